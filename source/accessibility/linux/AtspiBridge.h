#pragma once

#include "AtspiEventEmitter.h"
#include "AtspiEventListeners.h"
#include "AtspiObjectServer.h"
#include "AtspiObjectTree.h"
#include "DBusBusConnection.h"
#include "accessibility/PlatformAccessibilityBridge.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The Linux accessibility bridge: the application on AT-SPI 2, spoken directly over D-Bus.

    It finds the accessibility bus (AT_SPI_BUS_ADDRESS, or the session bus's org.a11y.Bus),
    connects to it, announces the application to the registry ("Embed"), then answers screen
    readers' calls and sends events. Every step is a message sent without waiting for its
    answer, on the message thread, so nothing ever holds the app up: without a session bus the
    bridge gives up at once and for good; when a bus does not answer, goes away or the registry
    cannot be reached, it tries again after 1 s, then 2, 4 … up to 30 s. A registry that
    restarts is told about the application again as soon as it appears.
*/
class AtspiBridge final : public PlatformAccessibilityBridge
    , private juce::Timer
    , private juce::AsyncUpdater
{
public:
    /** Where the buses are: what the environment says, unless a test says otherwise. */
    struct BusAddresses
    {
        /** AT_SPI_BUS_ADDRESS: the accessibility bus itself, when set. */
        juce::String accessibilityBus;
        /** DBUS_SESSION_BUS_ADDRESS, or the socket "bus" in XDG_RUNTIME_DIR where one is. */
        juce::String sessionBus;

        /** The addresses of this process's environment. */
        static BusAddresses fromEnvironment();
    };

    /** How long calls may take and how retries space out. */
    struct Timing
    {
        /** The longest wait for any answer of a bus or the registry. */
        int callTimeoutMs = 5000;
        /** The first wait before trying again; each failure doubles it. */
        int firstRetryDelayMs = 1000;
        /** The longest wait before trying again. */
        int longestRetryDelayMs = 30000;
    };

    /** Where the bridge stands. */
    enum class Status
    {
        /** No session bus and no accessibility bus address: nothing to do, ever. */
        noBus,
        /** Looking up the accessibility bus, connecting, or announcing the application. */
        connecting,
        /** Waiting to try again after a failure. */
        waitingToRetry,
        /** Connected; waiting for a registry to be there. */
        waitingForRegistry,
        /** The registry knows the application: screen readers see it. */
        registered
    };

    /** Starts the bridge, or nullptr if libdbus is not installed. Returns at once. */
    static std::unique_ptr<AtspiBridge> create (const juce::String& applicationName, BusAddresses addresses, Timing timing);

    /** Starts the bridge with the usual timing. */
    static std::unique_ptr<AtspiBridge> create (const juce::String& applicationName, BusAddresses addresses);

    /** Leaves the buses; screen readers see the application go. */
    ~AtspiBridge() override;

    /** Where the bridge stands now. */
    Status getStatus() const noexcept { return status; }

    /** How many times the bridge has started to connect (1 + the retries). */
    int getConnectionAttempts() const noexcept { return connectionAttempts; }

    /** The bridge's name on the accessibility bus, once connected. */
    juce::String getBusName() const;

private:
    /** Hears one of the two buses and reports to the bridge. */
    class BusListener;

    AtspiBridge (const DBusLibrary& library, const juce::String& applicationName, BusAddresses addresses, Timing timing);

    void connect();
    void lookUpAccessibilityBus();
    void openAccessibilityBus (const juce::String& address);
    void accessibilityBusReady();
    void embed();
    void registryChanged (DBusMessage* signal);
    void askWhoListens();
    void fail();
    void timerCallback() override;
    void handleAsyncUpdate() override;
    void closeBuses();

    const DBusLibrary& dbus;
    const BusAddresses addresses;
    const Timing timing;

    AtspiObjectTree tree;
    AtspiApplication application;
    AtspiEventEmitter emitter { tree };
    AtspiEventListeners listeners;

    std::unique_ptr<BusListener> sessionListener, accessibilityListener;
    std::unique_ptr<DBusBusConnection> sessionBus, accessibilityBus;
    std::unique_ptr<AtspiObjectServer> server;

    Status status = Status::connecting;
    int connectionAttempts = 0;
    int retryDelayMs;
    bool failurePending = false, sessionBusDone = false, embedding = false;

    JUCE_DECLARE_NON_COPYABLE (AtspiBridge)
};
