/*
 * Keeps one private connection to a message bus. open() connects and greets the bus; the
 * greeting's reply makes the connection ready, while an error, the timer or a disconnection ends
 * in reportLost(). Outgoing messages go through call() or send(), which both take over the
 * caller's reference to the message. Replies come back through replyArrived(), and other incoming
 * messages reach the listener through filter().
 */
#include "DBusBusConnection.h"

#include "DBusMessageReader.h"

/** What a call awaiting its reply keeps: the handler and the connection to report to. */
struct DBusBusConnection::PendingCall
{
    // A plain pointer is enough, because the destructor cancels every waiting call before the
    // owner goes.
    DBusBusConnection* owner;
    ReplyHandler onReply;
};

bool DBusBusConnection::isUsableAddress (const juce::String& address)
{
    // An address may list several transports; only the first is tried, as libdbus does first.
    const auto first = address.upToFirstOccurrenceOf (";", false, false).trim();
    // Only local sockets pass. A list that starts with a tcp entry is refused even if a unix
    // socket follows it.
    return first.startsWith ("unix:path=") || first.startsWith ("unix:abstract=");
}

std::unique_ptr<DBusBusConnection> DBusBusConnection::open (const DBusLibrary& dbus, const juce::String& address, Listener& listener, int timeoutMs)
{
    if (! isUsableAddress (address))
        return nullptr;

    const auto first = address.upToFirstOccurrenceOf (";", false, false).trim();

    DBusError error;
    dbus.error_init (&error);
    // Connecting a local socket returns at once; authentication follows in the event loop.
    auto* connection = dbus.connection_open_private (first.toRawUTF8(), &error);
    dbus.error_free (&error);

    if (connection == nullptr)
        return nullptr;

    std::unique_ptr<DBusBusConnection> bus (new DBusBusConnection (dbus, connection, listener));
    bus->greet (timeoutMs);
    return bus;
}

DBusBusConnection::DBusBusConnection (const DBusLibrary& library, DBusConnection* connectionToUse, Listener& listenerToTell)
    : dbus (library)
    , connection (connectionToUse)
    , listener (listenerToTell)
{
    // A lost bus must never end the app.
    dbus.connection_set_exit_on_disconnect (connection, 0);
    dbus.connection_add_filter (connection, filter, this, nullptr);
    loop = std::make_unique<DBusMainLoopAdapter> (dbus, connection);
}

DBusBusConnection::~DBusBusConnection()
{
    // The order matters. Cancelled calls no longer run their handlers, and the removed filter
    // cannot reach a half-destroyed object. The loop adapter goes while the connection it was
    // built on still exists. A private connection must be closed before its last reference is
    // dropped.
    stopTimer();

    for (auto* pending : pendingCalls)
    {
        dbus.pending_call_cancel (pending);
        dbus.pending_call_unref (pending);
    }

    dbus.connection_remove_filter (connection, filter, this);
    loop = nullptr;
    dbus.connection_close (connection);
    dbus.connection_unref (connection);
}

void DBusBusConnection::greet (int timeoutMs)
{
    // The timer covers a greeting that could not be sent, since call() then drops the handler
    // without running it.
    startTimer (timeoutMs);
    call (dbus.message_new_method_call ("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello"),
          timeoutMs,
          [this] (DBusMessage* reply)
          {
              DBusMessageReader reader (dbus, reply);
              const auto name = reader.string();

              stopTimer();

              // An error reply, such as the one libdbus makes on a timeout, can also carry a
              // string as its first argument, so the message type has to be checked as well as the
              // name.
              if (dbus.message_get_type (reply) != DBUS_MESSAGE_TYPE_METHOD_RETURN || ! name.has_value())
              {
                  reportLost();
                  return;
              }

              // A privately opened connection does its own greeting, so libdbus must be told the
              // name. This comes before the listener is notified, so getUniqueName() already works
              // in busConnectionReady().
              dbus.bus_set_unique_name (connection, name->toRawUTF8());
              ready = true;
              listener.busConnectionReady();
          });
}

void DBusBusConnection::timerCallback()
{
    stopTimer();

    if (! ready)
        reportLost();
}

void DBusBusConnection::reportLost()
{
    // A failed greeting, the timer and a disconnection can follow one another; the exchange lets
    // the listener hear of the loss once.
    if (! std::exchange (lost, true))
        listener.busConnectionLost();
}

void DBusBusConnection::call (DBusMessage* message, int timeoutMs, ReplyHandler onReply)
{
    if (message == nullptr)
        return;

    DBusPendingCall* pending = nullptr;

    // On a closed connection libdbus can report success and leave the pending call null, hence
    // both tests. In either case onReply is never run.
    if (dbus.connection_send_with_reply (connection, message, &pending, timeoutMs) && pending != nullptr)
    {
        pendingCalls.insert (pending);
        // The new PendingCall belongs to the libdbus pending call, which frees it through
        // freePendingCall().
        dbus.pending_call_set_notify (pending, replyArrived, new PendingCall { this, std::move (onReply) }, freePendingCall);
    }

    dbus.message_unref (message);
}

void DBusBusConnection::replyArrived (DBusPendingCall* pending, void* callPointer)
{
    auto& call = *static_cast<PendingCall*> (callPointer);
    auto& self = *call.owner;
    // The library is kept apart: a handler may have the owner deleted later, never during.
    const auto& dbus = self.dbus;
    // Erased before the handler runs, so the destructor will not cancel and release this call a
    // second time.
    self.pendingCalls.erase (pending);

    auto* reply = dbus.pending_call_steal_reply (pending);
    // Moved out first: unreferencing the pending call frees what the handler lives in.
    auto handler = std::move (call.onReply);
    dbus.pending_call_unref (pending);

    if (reply == nullptr)
        return;

    if (handler != nullptr)
        handler (reply);

    dbus.message_unref (reply);
}

void DBusBusConnection::freePendingCall (void* call)
{
    delete static_cast<PendingCall*> (call);
}

void DBusBusConnection::send (DBusMessage* message)
{
    if (message == nullptr)
        return;

    // libdbus takes its own reference when it queues the message, so the caller's is released
    // here. The null means that the serial number is not wanted, as no reply is awaited.
    dbus.connection_send (connection, message, nullptr);
    dbus.message_unref (message);
}

void DBusBusConnection::addMatch (const juce::String& rule)
{
    auto* message = dbus.message_new_method_call ("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "AddMatch");

    if (message == nullptr)
        return;

    const char* text = rule.toRawUTF8();
    // libdbus takes the address of the string pointer and copies the characters, so the rule need
    // not outlive this call.
    DBusMessageIter iter;
    dbus.message_iter_init_append (message, &iter);
    dbus.message_iter_append_basic (&iter, DBUS_TYPE_STRING, &text);
    // Nothing waits for the bus to confirm a subscription.
    call (message, DBUS_TIMEOUT_USE_DEFAULT, nullptr);
}

juce::String DBusBusConnection::getUniqueName() const
{
    if (const auto* name = dbus.bus_get_unique_name (connection))
        return juce::String::fromUTF8 (name);

    return {};
}

DBusHandlerResult DBusBusConnection::filter (DBusConnection*, DBusMessage* message, void* selfPointer)
{
    auto& self = *static_cast<DBusBusConnection*> (selfPointer);

    // libdbus itself raises this signal on the local side when the connection drops; it does not
    // come from the bus.
    if (self.dbus.message_is_signal (message, DBUS_INTERFACE_LOCAL, "Disconnected"))
    {
        self.reportLost();
        return DBUS_HANDLER_RESULT_HANDLED;
    }

    // Declining a message lets libdbus pass it on, and a method call that nobody handles is
    // answered with an unknown method error.
    return self.listener.busMessageReceived (message) ? DBUS_HANDLER_RESULT_HANDLED
                                                      : DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
}
