#include "DBusMainLoopAdapter.h"

#include <algorithm>
#include <poll.h>

/** Runs one libdbus timeout at its interval while it is enabled. */
class DBusMainLoopAdapter::TimeoutTimer final : public juce::Timer
{
public:
    TimeoutTimer (const DBusLibrary& library, DBusTimeout* timeoutToRun)
        : dbus (library)
        , timeout (timeoutToRun)
    {
        update();
    }

    ~TimeoutTimer() override { stopTimer(); }

    void update()
    {
        if (dbus.timeout_get_enabled (timeout))
            startTimer (juce::jmax (1, dbus.timeout_get_interval (timeout)));
        else
            stopTimer();
    }

    void timerCallback() override { dbus.timeout_handle (timeout); }

    DBusTimeout* const timeout;

private:
    const DBusLibrary& dbus;
};

DBusMainLoopAdapter::DBusMainLoopAdapter (const DBusLibrary& library, DBusConnection* connectionToServe)
    : dbus (library)
    , connection (connectionToServe)
{
    dbus.connection_set_watch_functions (connection, addWatch, removeWatch, watchToggled, this, nullptr);
    dbus.connection_set_timeout_functions (connection, addTimeout, removeTimeout, timeoutToggled, this, nullptr);
    dbus.connection_set_dispatch_status_function (connection, dispatchStatusChanged, this, nullptr);

    // Messages may have arrived while the connection had no loop.
    triggerAsyncUpdate();
}

DBusMainLoopAdapter::~DBusMainLoopAdapter()
{
    cancelPendingUpdate();
    detaching = true;

    dbus.connection_set_dispatch_status_function (connection, nullptr, nullptr, nullptr);
    dbus.connection_set_timeout_functions (connection, nullptr, nullptr, nullptr, nullptr, nullptr);
    dbus.connection_set_watch_functions (connection, nullptr, nullptr, nullptr, nullptr, nullptr);

    for (const auto& [fd, events] : watchedDescriptors)
        juce::LinuxEventLoop::unregisterFdCallback (fd);
}

dbus_bool_t DBusMainLoopAdapter::addWatch (DBusWatch* watch, void* adapterPointer)
{
    auto& adapter = *static_cast<DBusMainLoopAdapter*> (adapterPointer);
    adapter.watches.push_back (watch);
    adapter.watchFileDescriptor (adapter.dbus.watch_get_unix_fd (watch));
    return 1;
}

void DBusMainLoopAdapter::removeWatch (DBusWatch* watch, void* adapterPointer)
{
    auto& adapter = *static_cast<DBusMainLoopAdapter*> (adapterPointer);
    auto& list = adapter.watches;
    list.erase (std::remove (list.begin(), list.end(), watch), list.end());

    if (! adapter.detaching)
        adapter.watchFileDescriptor (adapter.dbus.watch_get_unix_fd (watch));
}

void DBusMainLoopAdapter::watchToggled (DBusWatch* watch, void* adapterPointer)
{
    auto& adapter = *static_cast<DBusMainLoopAdapter*> (adapterPointer);
    adapter.watchFileDescriptor (adapter.dbus.watch_get_unix_fd (watch));
}

void DBusMainLoopAdapter::watchFileDescriptor (int fd)
{
    // libdbus may watch one socket twice (reading, writing): the event loop takes one callback
    // per descriptor, asked for the union of what the enabled watches wait for.
    short events = 0;

    for (auto* watch : watches)
    {
        if (dbus.watch_get_unix_fd (watch) != fd || ! dbus.watch_get_enabled (watch))
            continue;

        const auto flags = dbus.watch_get_flags (watch);

        if ((flags & DBUS_WATCH_READABLE) != 0)
            events |= POLLIN;

        if ((flags & DBUS_WATCH_WRITABLE) != 0)
            events |= POLLOUT;
    }

    const auto existing = watchedDescriptors.find (fd);

    if (existing != watchedDescriptors.end())
    {
        if (existing->second == events)
            return;

        juce::LinuxEventLoop::unregisterFdCallback (fd);
        watchedDescriptors.erase (existing);
    }

    if (events != 0)
    {
        juce::LinuxEventLoop::registerFdCallback (
            fd, [this] (int readyFd)
            { handleReadiness (readyFd); },
            events);
        watchedDescriptors.emplace (fd, events);
    }
}

void DBusMainLoopAdapter::handleReadiness (int fd)
{
    // The event loop does not say which event came, so every enabled watch of the descriptor
    // handles its own: a read or write that is not ready yet just finds nothing to do. Handling
    // may add or remove watches, hence the copy.
    const auto current = watches;

    for (auto* watch : current)
    {
        if (std::find (watches.begin(), watches.end(), watch) == watches.end())
            continue;

        if (dbus.watch_get_unix_fd (watch) == fd && dbus.watch_get_enabled (watch))
            dbus.watch_handle (watch, dbus.watch_get_flags (watch));
    }

    triggerAsyncUpdate();
}

dbus_bool_t DBusMainLoopAdapter::addTimeout (DBusTimeout* timeout, void* adapterPointer)
{
    auto& adapter = *static_cast<DBusMainLoopAdapter*> (adapterPointer);
    adapter.timeouts.push_back (std::make_unique<TimeoutTimer> (adapter.dbus, timeout));
    return 1;
}

void DBusMainLoopAdapter::removeTimeout (DBusTimeout* timeout, void* adapterPointer)
{
    auto& list = static_cast<DBusMainLoopAdapter*> (adapterPointer)->timeouts;
    list.erase (std::remove_if (list.begin(), list.end(), [timeout] (const auto& timer)
                                { return timer->timeout == timeout; }),
                list.end());
}

void DBusMainLoopAdapter::timeoutToggled (DBusTimeout* timeout, void* adapterPointer)
{
    for (auto& timer : static_cast<DBusMainLoopAdapter*> (adapterPointer)->timeouts)
        if (timer->timeout == timeout)
            timer->update();
}

void DBusMainLoopAdapter::dispatchStatusChanged (DBusConnection*, DBusDispatchStatus status, void* adapterPointer)
{
    if (status == DBUS_DISPATCH_DATA_REMAINS)
        static_cast<DBusMainLoopAdapter*> (adapterPointer)->triggerAsyncUpdate();
}

void DBusMainLoopAdapter::handleAsyncUpdate()
{
    // One message at a time, so that a handler that closes the connection (and deletes this
    // adapter through its owner, later) is never followed by another dispatch here.
    if (dbus.connection_dispatch (connection) == DBUS_DISPATCH_DATA_REMAINS)
        triggerAsyncUpdate();
}
