#pragma once

#include "DBusLibrary.h"

#include <juce_core/juce_core.h>

#include <set>
#include <utility>

/** Which screen readers listen to which events, as the registry tells: the answer to
    GetRegisteredEvents, then its EventListenerRegistered and EventListenerDeregistered signals.

    The bridge looks for changes only while someone listens, so an app that no screen reader
    follows costs nothing more than one without a bridge.
*/
class AtspiEventListeners final
{
public:
    /** The registry's object that announces the listeners. */
    static constexpr const char* registryPath = "/org/a11y/atspi/registry";
    /** Its interface. */
    static constexpr const char* registryInterface = "org.a11y.atspi.Registry";

    /** Forgets every listener (a new registry, or none). */
    void clear() { listeners.clear(); }

    /** Takes the registry's answer to GetRegisteredEvents: every (bus name, event) pair. */
    void setFromReply (const DBusLibrary& dbus, DBusMessage* reply);

    /** Follows a listener registered or deregistered; false if the message is neither. */
    bool update (const DBusLibrary& dbus, DBusMessage* signal);

    /** True while at least one event has a listener. */
    bool anyoneListens() const noexcept { return ! listeners.empty(); }

private:
    std::multiset<std::pair<juce::String, juce::String>> listeners;
};
