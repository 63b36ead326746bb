// The bridge must never hold the app up, whatever the buses do: with no bus it gives up at
// once, with a bus that is not there or does not answer it keeps the message loop running and
// tries again later. No display and no real bus are needed: the silent bus is a socket of the
// test's own that accepts connections and never says a word.

#include "accessibility/linux/AtspiBridge.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
/** A Unix socket that takes connections into its backlog and never answers them. */
class SilentBus final
{
public:
    SilentBus()
    {
        const auto path = juce::File::createTempFile (".sock");
        address = "unix:path=" + path.getFullPathName();

        fd = socket (AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un name {};
        name.sun_family = AF_UNIX;
        path.getFullPathName().copyToUTF8 (name.sun_path, sizeof (name.sun_path));
        listening = bind (fd, reinterpret_cast<sockaddr*> (&name), sizeof (name)) == 0 && listen (fd, 16) == 0;
        socketFile = path;
    }

    ~SilentBus()
    {
        close (fd);
        socketFile.deleteFile();
    }

    juce::String address;
    bool listening = false;

private:
    int fd = -1;
    juce::File socketFile;
};

constexpr AtspiBridge::Timing quickTiming { 200, 50, 100 };

std::unique_ptr<AtspiBridge> startBridge (juce::String accessibilityBus, juce::String sessionBus)
{
    return AtspiBridge::create ("Grundvik", { std::move (accessibilityBus), std::move (sessionBus) }, quickTiming);
}
} // namespace

TEST (AtspiBridgeStartUp, WithoutAUsableBusGivesUpAtOnceAndForGood)
{
    // No session bus at all, or only one reached over TCP, whose connecting could block.
    for (const auto* sessionBus : { "", "tcp:host=localhost,port=1" })
    {
        const auto bridge = startBridge ({}, sessionBus);
        ASSERT_NE (bridge, nullptr) << "libdbus-1.so.3 is installed here";

        TestMessageLoop::pumpFor (300);
        EXPECT_EQ (bridge->getStatus(), AtspiBridge::Status::noBus) << sessionBus;
        EXPECT_EQ (bridge->getConnectionAttempts(), 1) << sessionBus;
    }
}

TEST (AtspiBridgeStartUp, ABusThatIsNotThereIsTriedAgainLater)
{
    const auto missing = juce::File::createTempFile (".sock");

    for (const auto& [accessibilityBus, sessionBus] : { std::pair<juce::String, juce::String> { "", "unix:path=" + missing.getFullPathName() },
                                                        std::pair<juce::String, juce::String> { "unix:path=" + missing.getFullPathName(), "" } })
    {
        const auto bridge = startBridge (accessibilityBus, sessionBus);

        EXPECT_TRUE (TestMessageLoop::pumpUntil ([&]
                                                 { return bridge->getConnectionAttempts() >= 3; }))
            << "attempts: " << bridge->getConnectionAttempts();
        EXPECT_NE (bridge->getStatus(), AtspiBridge::Status::registered);
    }
}

TEST (AtspiBridgeStartUp, ABusThatNeverAnswersNeitherBlocksNorStopsTheRetries)
{
    SilentBus bus;
    ASSERT_TRUE (bus.listening);

    for (const auto& [accessibilityBus, sessionBus] : { std::pair<juce::String, juce::String> { "", bus.address },
                                                        std::pair<juce::String, juce::String> { bus.address, "" } })
    {
        // The bridge is made and the loop runs on while the bus keeps silent: a timer set now
        // fires long before the bus's answer would be given up on.
        const auto bridge = startBridge (accessibilityBus, sessionBus);
        EXPECT_EQ (bridge->getStatus(), AtspiBridge::Status::connecting);

        bool timerFired = false;
        juce::Timer::callAfterDelay (20, [&timerFired]
                                     { timerFired = true; });
        EXPECT_TRUE (TestMessageLoop::pumpUntil ([&timerFired]
                                                 { return timerFired; },
                                                 150));
        EXPECT_EQ (bridge->getStatus(), AtspiBridge::Status::connecting);

        // Each greeting times out and the bridge starts again.
        EXPECT_TRUE (TestMessageLoop::pumpUntil ([&]
                                                 { return bridge->getConnectionAttempts() >= 3; }))
            << "attempts: " << bridge->getConnectionAttempts();
    }
}
