#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Carries the panel's own accessibility announcements to a bridge that speaks for the platform.

    The framework hands notifyAccessibilityEvent to the accessibility layers of macOS and
    Windows only; elsewhere the call goes nowhere. Widgets that announce live readings (the band
    lamps, the input meter) call announce() instead: it notifies the framework exactly as before
    and also tells the one observer a platform bridge may have installed (the Standalone's
    AT-SPI bridge on Linux).

    Message thread only. Nothing here allocates, so the refresh tick may announce freely.
*/
class AccessibilityEventRelay final
{
public:
    /** Receives every announcement; installed by a platform bridge. */
    class Observer
    {
    public:
        /** Destroys the observer; it must have been removed first. */
        virtual ~Observer() = default;

        /** A widget announced an event. Called on the refresh tick: must neither allocate nor
            block, only note what to send later. */
        virtual void accessibilityEventAnnounced (juce::Component& component, juce::AccessibilityEvent event) noexcept = 0;
    };

    /** Notifies the component's accessibility handler, if it has one (only a component in a
        window has), and the observer. */
    static void announce (juce::Component& component, juce::AccessibilityEvent event);

    /** Installs the observer, or removes it with nullptr. */
    static void setObserver (Observer* newObserver) noexcept;

    /** The observer installed now, or nullptr. */
    static Observer* getObserver() noexcept;
};
