#pragma once

#include "DBusLibrary.h"
#include "DBusMainLoopAdapter.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <set>

/** A private connection to one message bus, served from the message thread.

    Opening only connects the socket; the greeting with the bus ("Hello") and every call after
    it are sent without waiting, and their replies arrive through callbacks. Nothing here ever
    blocks the message thread, whatever the bus does: a bus that does not answer only makes the
    calls time out, and one that never finishes greeting (libdbus delivers nothing, timeouts
    included, before the bus has accepted the connection) is given up as lost.
*/
class DBusBusConnection final : private juce::Timer
{
public:
    /** What the owner hears from the bus. */
    struct Listener
    {
        /** Destroys the listener. */
        virtual ~Listener() = default;

        /** The bus answered the greeting: calls and signals may now be sent. */
        virtual void busConnectionReady() = 0;

        /** The bus went away, or refused the greeting. The connection is of no further use;
            it must not be deleted from within this call. */
        virtual void busConnectionLost() = 0;

        /** A method call or a signal arrived; true if it was handled. */
        virtual bool busMessageReceived (DBusMessage* message) = 0;
    };

    /** Receives the reply of a call, or an error message (also for a timeout); never null. */
    using ReplyHandler = std::function<void (DBusMessage* reply)>;

    /** Connects to a bus address ("unix:path=…", "unix:abstract=…"; other transports are not
        used, since connecting to them may block) and greets it; a bus that has not answered
        the greeting within the timeout is lost. Nullptr if the address is of another kind or
        nothing listens there. */
    static std::unique_ptr<DBusBusConnection> open (const DBusLibrary& library, const juce::String& address, Listener& listener, int timeoutMs);

    /** Cancels the calls awaiting a reply and closes the connection. */
    ~DBusBusConnection() override;

    /** Sends a method call; the handler gets the reply or an error within the timeout. Takes
        over the message. */
    void call (DBusMessage* message, int timeoutMs, ReplyHandler onReply);

    /** Sends a message that expects no reply (a signal, a reply, an error). Takes it over. */
    void send (DBusMessage* message);

    /** Subscribes to signals matching the rule, without waiting for the bus to confirm. */
    void addMatch (const juce::String& rule);

    /** The connection's unique name on the bus, once it is ready. */
    juce::String getUniqueName() const;

    /** True once the bus has answered the greeting. */
    bool isReady() const noexcept { return ready; }

    /** The library the connection was opened with. */
    const DBusLibrary& getLibrary() const noexcept { return dbus; }

    /** True for an address whose transport open() accepts. */
    static bool isUsableAddress (const juce::String& address);

private:
    struct PendingCall;

    DBusBusConnection (const DBusLibrary& library, DBusConnection* connection, Listener& listener);

    static DBusHandlerResult filter (DBusConnection* connection, DBusMessage* message, void* self);
    static void replyArrived (DBusPendingCall* pending, void* call);
    static void freePendingCall (void* call);
    void greet (int timeoutMs);
    void timerCallback() override;
    void reportLost();

    const DBusLibrary& dbus;
    DBusConnection* connection;
    Listener& listener;
    std::unique_ptr<DBusMainLoopAdapter> loop;
    std::set<DBusPendingCall*> pendingCalls;
    bool ready = false;
    bool lost = false;

    JUCE_DECLARE_NON_COPYABLE (DBusBusConnection)
};
