#pragma once

#include "DBusLibrary.h"

#include <juce_events/juce_events.h>

#include <map>
#include <memory>
#include <vector>

/** Serves one libdbus connection from the message thread, without ever blocking it.

    The connection's socket is watched by the framework's event loop, its timeouts (the
    deadlines of calls awaiting a reply) run as timers, and what arrives is dispatched as soon
    as it is complete: libdbus then calls the connection's filters and reply handlers, on the
    message thread.
*/
class DBusMainLoopAdapter final : private juce::AsyncUpdater
{
public:
    /** Takes over the connection's watches and timeouts; the connection must outlive this. */
    DBusMainLoopAdapter (const DBusLibrary& library, DBusConnection* connection);

    /** Hands the watches and timeouts back and stops watching the socket. */
    ~DBusMainLoopAdapter() override;

private:
    class TimeoutTimer;

    static dbus_bool_t addWatch (DBusWatch* watch, void* adapter);
    static void removeWatch (DBusWatch* watch, void* adapter);
    static void watchToggled (DBusWatch* watch, void* adapter);
    static dbus_bool_t addTimeout (DBusTimeout* timeout, void* adapter);
    static void removeTimeout (DBusTimeout* timeout, void* adapter);
    static void timeoutToggled (DBusTimeout* timeout, void* adapter);
    static void dispatchStatusChanged (DBusConnection* connection, DBusDispatchStatus status, void* adapter);

    void watchFileDescriptor (int fd);
    void handleReadiness (int fd);
    void handleAsyncUpdate() override;

    const DBusLibrary& dbus;
    DBusConnection* connection;
    std::vector<DBusWatch*> watches;
    std::map<int, short> watchedDescriptors;
    std::vector<std::unique_ptr<TimeoutTimer>> timeouts;
    bool detaching = false;

    JUCE_DECLARE_NON_COPYABLE (DBusMainLoopAdapter)
};
