/*
 * Keeps the application's link to the accessibility bus alive as a chain of callbacks. connect()
 * opens either the accessibility bus directly or the session bus, which is asked for the other's
 * address; once the accessibility bus is ready, the object server is built, the signal matches are
 * added and embed() announces the application. A good answer starts the emitter and asks who
 * listens. A bus failure goes through fail() to handleAsyncUpdate(), which closes everything and
 * starts the retry timer. The status field decides what the timer and a registry signal do next,
 * and retryDelayMs is shared by both kinds of retry.
 */
#include "AtspiBridge.h"

#include "AtspiProtocol.h"
#include "DBusMessageReader.h"
#include "DBusMessageWriter.h"

using namespace AtspiProtocol;

namespace
{
/** A file path as a D-Bus address value: bytes other than the safe ones %-escaped. */
juce::String escapeAddressValue (const juce::String& value)
{
    juce::String escaped;

    // Works on the UTF-8 bytes, not on characters, so one character can give several escapes: a
    // space becomes "%20", and "é" becomes "%c3%a9".
    for (auto* byte = value.toRawUTF8(); *byte != 0; ++byte)
    {
        const auto c = (unsigned char) *byte;

        if (juce::CharacterFunctions::isLetterOrDigit ((char) c) || juce::String ("-_/.\\*").containsChar ((juce::juce_wchar) c))
            escaped << (char) c;
        else
            escaped << "%" << juce::String::toHexString ((int) c).paddedLeft ('0', 2);
    }

    return escaped;
}
} // namespace

// One class serves both buses, and the flag tells them apart. The session bus is needed for a
// single address lookup, so its incoming messages are left alone; the accessibility bus carries
// the registry's signals and the screen readers' calls.
class AtspiBridge::BusListener final : public DBusBusConnection::Listener
{
public:
    BusListener (AtspiBridge& bridgeToTell, bool isAccessibilityBus)
        : bridge (bridgeToTell)
        , accessibility (isAccessibilityBus)
    {
    }

    void busConnectionReady() override
    {
        if (accessibility)
            bridge.accessibilityBusReady();
        else
            bridge.lookUpAccessibilityBus();
    }

    void busConnectionLost() override { bridge.fail(); }

    bool busMessageReceived (DBusMessage* message) override
    {
        if (! accessibility)
            return false;

        // The order matters: signals about the registry's name are looked at first, then changes
        // to the list of listeners, and what is left goes to the object server. The server is null
        // until accessibilityBusReady() has run and again after closeBuses().
        if (bridge.dbus.message_is_signal (message, DBUS_INTERFACE_DBUS, "NameOwnerChanged"))
        {
            bridge.registryChanged (message);
            return false;
        }

        if (bridge.listeners.update (bridge.dbus, message))
        {
            bridge.emitter.setListening (bridge.listeners.anyoneListens());
            return true;
        }

        return bridge.server != nullptr && bridge.server->handle (message);
    }

private:
    AtspiBridge& bridge;
    const bool accessibility;
};

//==============================================================================
AtspiBridge::BusAddresses AtspiBridge::BusAddresses::fromEnvironment()
{
    BusAddresses found;
    found.accessibilityBus = juce::SystemStats::getEnvironmentVariable ("AT_SPI_BUS_ADDRESS", {});
    found.sessionBus = juce::SystemStats::getEnvironmentVariable ("DBUS_SESSION_BUS_ADDRESS", {});

    // Where systemd runs the session bus, the variable may be unset: the socket is then in the
    // user's runtime folder.
    if (found.sessionBus.isEmpty())
    {
        const auto runtime = juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {});
        // An empty or relative XDG_RUNTIME_DIR gives an empty File, which does not exist, so
        // sessionBus stays empty and connect() ends in noBus. A folder "/run/my user" that holds
        // the socket gives "unix:path=/run/my%20user/bus".
        const auto socket = juce::File::isAbsolutePath (runtime) ? juce::File (runtime).getChildFile ("bus") : juce::File();

        if (socket.exists())
            found.sessionBus = "unix:path=" + escapeAddressValue (socket.getFullPathName());
    }

    return found;
}

std::unique_ptr<AtspiBridge> AtspiBridge::create (const juce::String& applicationName, BusAddresses addresses)
{
    return create (applicationName, std::move (addresses), Timing());
}

std::unique_ptr<AtspiBridge> AtspiBridge::create (const juce::String& applicationName, BusAddresses addresses, Timing timing)
{
    const auto* library = DBusLibrary::get();

    if (library == nullptr)
        return nullptr;

    // The constructor is private, so std::make_unique cannot reach it.
    std::unique_ptr<AtspiBridge> bridge (new AtspiBridge (*library, applicationName, std::move (addresses), timing));
    bridge->connect();
    return bridge;
}

AtspiBridge::AtspiBridge (const DBusLibrary& library, const juce::String& applicationName, BusAddresses busAddresses, Timing timingToUse)
    : dbus (library)
    , addresses (std::move (busAddresses))
    , timing (timingToUse)
    , retryDelayMs (timingToUse.firstRetryDelayMs)
{
    application.name = applicationName;
}

AtspiBridge::~AtspiBridge()
{
    // The timer and the pending update go first, so that neither can call back into a bridge that
    // is being taken apart; the buses are then closed while the members they refer to still exist.
    stopTimer();
    cancelPendingUpdate();
    closeBuses();
}

juce::String AtspiBridge::getBusName() const
{
    return accessibilityBus != nullptr ? accessibilityBus->getUniqueName() : juce::String();
}

void AtspiBridge::connect()
{
    ++connectionAttempts;
    status = Status::connecting;

    // A given accessibility bus address wins: the session bus is then not opened at all.
    if (addresses.accessibilityBus.isNotEmpty())
    {
        openAccessibilityBus (addresses.accessibilityBus);
        return;
    }

    // Without a session bus there is no accessibility bus to find: the bridge stays silent.
    if (! DBusBusConnection::isUsableAddress (addresses.sessionBus))
    {
        // No timer is started here, which is what makes this state final.
        status = Status::noBus;
        return;
    }

    // The listener is made before the connection because open() takes a reference to it. It must
    // live as long as the connection does.
    sessionListener = std::make_unique<BusListener> (*this, false);
    sessionBus = DBusBusConnection::open (dbus, addresses.sessionBus, *sessionListener, timing.callTimeoutMs);

    if (sessionBus == nullptr)
        fail();
}

void AtspiBridge::lookUpAccessibilityBus()
{
    // The session bus starts the accessibility bus's launcher if it is not running yet.
    sessionBus->call (dbus.message_new_method_call ("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"),
                      timing.callTimeoutMs,
                      [this] (DBusMessage* reply)
                      {
                          DBusMessageReader reader (dbus, reply);
                          const auto address = reader.string();

                          // The session bus is of no further use; it is closed outside its own dispatch.
                          sessionBusDone = true;
                          // The flag is set before the outcome is looked at, so the session bus is
                          // dropped whether the lookup worked or not. If it failed, fail()
                          // triggers the same update again, and one run of handleAsyncUpdate()
                          // deals with both flags.
                          triggerAsyncUpdate();

                          if (dbus.message_get_type (reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN && address.has_value())
                              openAccessibilityBus (*address);
                          else
                              fail();
                      });
}

void AtspiBridge::openAccessibilityBus (const juce::String& address)
{
    accessibilityListener = std::make_unique<BusListener> (*this, true);
    accessibilityBus = DBusBusConnection::open (dbus, address, *accessibilityListener, timing.callTimeoutMs);

    if (accessibilityBus == nullptr)
        fail();
}

void AtspiBridge::accessibilityBusReady()
{
    server = std::make_unique<AtspiObjectServer> (*accessibilityBus, tree, application);
    // Both matches are asked for before embed(), so that a registry starting while the
    // announcement is under way is heard too. The arg0 filter limits the first one to changes of
    // the registry's own name.
    accessibilityBus->addMatch (juce::String ("type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
                                              "member='NameOwnerChanged',arg0='")
                                + registryBusName + "'");
    accessibilityBus->addMatch (juce::String ("type='signal',path='") + AtspiEventListeners::registryPath
                                + "',interface='" + AtspiEventListeners::registryInterface + "'");
    embed();
}

void AtspiBridge::embed()
{
    // Both the retry timer and a registry signal can lead here; the embedding flag keeps a second
    // announcement from going out while the first is still unanswered.
    if (accessibilityBus == nullptr || ! accessibilityBus->isReady() || embedding)
        return;

    auto* call = dbus.message_new_method_call (registryBusName, rootPath, socketInterface, "Embed");

    if (call == nullptr)
        return;

    DBusMessageWriter writer (dbus, call);
    const auto busName = accessibilityBus->getUniqueName();
    // The argument is a reference to the application's root object: its unique bus name and the
    // object path. The reply has the same form and names the desktop object.
    writer.structure ([&] (DBusMessageWriter& reference)
                      {
                          reference.string (busName);
                          reference.objectPath (rootPath); });

    embedding = true;
    accessibilityBus->call (call, timing.callTimeoutMs, [this] (DBusMessage* reply)
                            {
                                embedding = false;
                                DBusMessageReader reader (dbus, reply);
                                auto desktop = reader.enter();
                                const auto desktopBusName = desktop.has_value() ? desktop->string() : std::nullopt;
                                const auto desktopPath = desktop.has_value() ? desktop->string() : std::nullopt;

                                // An error reply and a reply without the expected reference are
                                // treated alike.
                                if (dbus.message_get_type (reply) != DBUS_MESSAGE_TYPE_METHOD_RETURN || ! desktopPath.has_value())
                                {
                                    // No registry to be had now: ask again later, on the same bus.
                                    status = Status::waitingForRegistry;
                                    startTimer (retryDelayMs);
                                    // Doubled after the timer has started, so this wait uses the
                                    // old value. With the usual timing, 16000 ms is followed by
                                    // 30000, because 32000 is cut to the longest delay.
                                    retryDelayMs = juce::jmin (retryDelayMs * 2, timing.longestRetryDelayMs);
                                    return;
                                }

                                application.desktopBusName = *desktopBusName;
                                application.desktopPath = *desktopPath;
                                status = Status::registered;
                                // Only a completed registration resets the delay. A bus that
                                // connects but then fails before this point keeps lengthening the
                                // waits.
                                retryDelayMs = timing.firstRetryDelayMs;
                                // The emitter gets its bus before the listeners are asked for, so
                                // the answer can start it walking at once.
                                emitter.start (*accessibilityBus);
                                askWhoListens(); });
}

// Fetches the listeners that registered before the application arrived; later changes come in as
// signals through BusListener.
void AtspiBridge::askWhoListens()
{
    accessibilityBus->call (dbus.message_new_method_call (registryBusName, AtspiEventListeners::registryPath, AtspiEventListeners::registryInterface, "GetRegisteredEvents"),
                            timing.callTimeoutMs,
                            [this] (DBusMessage* reply)
                            {
                                listeners.setFromReply (dbus, reply);
                                emitter.setListening (listeners.anyoneListens());
                            });
}

void AtspiBridge::registryChanged (DBusMessage* signal)
{
    DBusMessageReader reader (dbus, signal);
    const auto name = reader.string();
    // NameOwnerChanged carries the name, the old owner and the new owner. The old owner is read
    // only to get past it.
    reader.string();
    const auto newOwner = reader.string();

    if (name != juce::String (registryBusName) || ! newOwner.has_value())
        return;

    if (newOwner->isEmpty())
    {
        // The registry is gone, and the application with it; a new one must be told again.
        emitter.stop();
        listeners.clear();
        // No timer is started: the next step comes from the signal that announces a new owner.
        status = Status::waitingForRegistry;
        return;
    }

    // A registry has started: unless it already knows the application, it is told now.
    if (status != Status::registered)
    {
        // A retry still pending from an unanswered or refused announcement is dropped, since the
        // new registry is told right now.
        stopTimer();
        embed();
    }
}

void AtspiBridge::fail()
{
    // Called from within a bus's dispatch: the buses are closed once it is over.
    failurePending = true;
    triggerAsyncUpdate();
}

void AtspiBridge::handleAsyncUpdate()
{
    // Each flag is cleared as it is read, so one request is acted on once, even if several calls
    // to fail() were merged into a single update.
    if (std::exchange (sessionBusDone, false))
    {
        sessionBus = nullptr;
        sessionListener = nullptr;
    }

    if (! std::exchange (failurePending, false))
        return;

    closeBuses();
    status = Status::waitingToRetry;
    startTimer (retryDelayMs);
    retryDelayMs = juce::jmin (retryDelayMs * 2, timing.longestRetryDelayMs);
}

void AtspiBridge::timerCallback()
{
    // A juce::Timer repeats until stopped; stopping it here makes each retry a single shot. What
    // follows starts it again if it fails.
    stopTimer();

    if (status == Status::waitingToRetry)
        connect();
    else if (status == Status::waitingForRegistry)
        embed();
}

void AtspiBridge::closeBuses()
{
    // Users go before what they use: the emitter lets go of its bus pointer, the server goes
    // before the bus it was built on, and each connection goes before the listener it refers to.
    emitter.stop();
    listeners.clear();
    server = nullptr;
    accessibilityBus = nullptr;
    accessibilityListener = nullptr;
    sessionBus = nullptr;
    sessionListener = nullptr;
    // The answer to an announcement on the closed bus is no longer awaited. Were the flag left
    // set, embed() would return at once on the next bus and the application would stay
    // unannounced.
    embedding = false;
    application.desktopBusName = {};
    application.desktopPath = {};
}
