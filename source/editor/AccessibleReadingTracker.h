#pragma once

/** Decides when a live reading (a band lamp, the input meter) is worth announcing to assistive
    technology: when its spoken state changes, or when its value has moved by at least one step
    since the last announcement. Announcing every refresh would flood a screen reader thirty
    times a second with changes too small to matter.

    It only compares numbers and builds no text, so the refresh tick can ask it freely.
*/
class AccessibleReadingTracker final
{
public:
    /** Starts from the reading the widget shows when it is created. */
    AccessibleReadingTracker (int initialState, float initialValue, float stepToAnnounce) noexcept
        : step (stepToAnnounce)
        , lastState (initialState)
        , lastValue (initialValue)
    {
    }

    /** Records a new reading; true if it should be announced, which makes it the reference for
        the next one. */
    bool update (int state, float value) noexcept
    {
        const auto moved = value - lastValue;

        if (state == lastState && moved < step && moved > -step)
            return false;

        lastState = state;
        lastValue = value;
        return true;
    }

private:
    float step;
    int lastState;
    float lastValue;
};
