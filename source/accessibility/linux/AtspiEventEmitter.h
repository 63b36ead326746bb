#pragma once

#include "AtspiObjectTree.h"
#include "DBusBusConnection.h"
#include "DBusMessageWriter.h"
#include "accessibility/AccessibilityEventRelay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <map>

/** Sends the events a screen reader follows: focus, state, name, value and children changes,
    and windows opening, closing and becoming active.

    The framework tells no one on Linux when something changes, so the emitter looks: while a
    screen reader listens, every 100 ms it walks the application's objects and compares their
    states, names and children with what it saw before, and the value of the object that has the
    keyboard focus (the knob as the user turns it). Live readings (the lamps, the meter) are not polled: their widgets announce
    through the AccessibilityEventRelay when their own rules say a change is worth it, the
    relay notes the widget here without allocating, and the next walk sends the event. So a
    reading reaches a screen reader exactly as often as the panel announces it.

    Message thread only.
*/
class AtspiEventEmitter final : private juce::Timer
    , private AccessibilityEventRelay::Observer
{
public:
    /** How often the objects are compared with what was seen before, while someone listens. */
    static constexpr int walkIntervalMs = 100;

    /** How many widgets' announcements can wait for the next walk, far more than the panel's
        five live readings; an announcement beyond them waits for the widget's next one. */
    static constexpr size_t announcementCapacity = 32;

    /** Installs itself as the relay's observer; sends nothing until start(). */
    explicit AtspiEventEmitter (AtspiObjectTree& tree);

    /** Removes itself from the relay. */
    ~AtspiEventEmitter() override;

    /** Sends on the bus from now on, while someone listens. */
    void start (DBusBusConnection& bus);

    /** Stops sending; the bus may be about to go. */
    void stop();

    /** Looks for changes only while a screen reader listens to events: what is on screen when
        one starts listening is taken as known, not announced. */
    void setListening (bool someoneListens);

    /** Compares and sends at once instead of at the next walk. */
    void walkNow() { timerCallback(); }

    /** How many widgets' announcements wait for the next walk. */
    size_t getNumWaitingAnnouncements() const noexcept { return numAnnounced; }

private:
    /** What a walk saw of one object. */
    struct Seen
    {
        juce::Component* component = nullptr;
        std::uint64_t states = 0;
        juce::String name, description;
        std::vector<juce::String> children;
        bool hadFocus = false;
        double number = 0.0;
        juce::String text;
    };

    void timerCallback() override;
    void accessibilityEventAnnounced (juce::Component& component, juce::AccessibilityEvent event) noexcept override;

    std::map<juce::String, Seen> look();
    void compare (const std::map<juce::String, Seen>& now);
    void sendAnnouncedReadings (const std::map<juce::String, Seen>& now);
    void sendReading (const Seen& object, const juce::String& path);
    void sendTextReplaced (const juce::String& path, const juce::String& oldText, const juce::String& newText);

    void send (const char* interface, const char* member, const juce::String& path, const char* detail, int detail1, int detail2, const std::function<void (DBusMessageWriter&)>& writeData = {});
    void writeReference (DBusMessageWriter& writer, const juce::String& path);

    AtspiObjectTree& tree;
    DBusBusConnection* bus = nullptr;
    bool listening = false;
    std::map<juce::String, Seen> seen;
    std::map<juce::String, juce::String> announcedTexts;

    // Filled on the refresh tick: fixed storage, so noting an announcement never allocates.
    std::array<juce::Component*, announcementCapacity> announced {};
    size_t numAnnounced = 0;

    JUCE_DECLARE_NON_COPYABLE (AtspiEventEmitter)
};
