/*
 * Keeps the set of (bus name, event) pairs in step with the registry. A reply replaces the whole
 * set, and later signals add or remove pairs, each message being read through a DBusMessageReader.
 * Only whether the set is empty decides if anyone listens.
 */
#include "AtspiEventListeners.h"

#include "DBusMessageReader.h"

void AtspiEventListeners::setFromReply (const DBusLibrary& dbus, DBusMessage* reply)
{
    listeners.clear();

    // The set is already cleared here, so an error reply leaves nobody listening.
    if (dbus.message_get_type (reply) != DBUS_MESSAGE_TYPE_METHOD_RETURN)
        return;

    DBusMessageReader reader (dbus, reply);
    auto list = reader.enter();

    while (list.has_value() && ! list->atEnd())
    {
        auto entry = list->enter();

        if (! entry.has_value())
            break;

        const auto busName = entry->string();
        const auto event = entry->string();

        if (busName.has_value() && event.has_value())
            listeners.emplace (*busName, *event);
    }
}

bool AtspiEventListeners::update (const DBusLibrary& dbus, DBusMessage* signal)
{
    const auto registered = dbus.message_is_signal (signal, registryInterface, "EventListenerRegistered") != 0;

    if (! registered && ! dbus.message_is_signal (signal, registryInterface, "EventListenerDeregistered"))
        return false;

    DBusMessageReader reader (dbus, signal);
    const auto busName = reader.string();
    const auto event = reader.string();

    // A signal of the right kind counts as recognised even if its arguments cannot be read; the
    // set then stays as it was.
    if (! busName.has_value() || ! event.has_value())
        return true;

    if (registered)
    {
        listeners.emplace (*busName, *event);
        return true;
    }

    // An empty event stands for every listener of that client, which has gone.
    if (event->isEmpty())
    {
        for (auto listener = listeners.begin(); listener != listeners.end();)
            listener = listener->first == *busName ? listeners.erase (listener) : std::next (listener);

        return true;
    }

    // Erasing by iterator removes one copy; erasing by key would drop every duplicate of the pair.
    if (const auto found = listeners.find ({ *busName, *event }); found != listeners.end())
        listeners.erase (found);

    return true;
}
