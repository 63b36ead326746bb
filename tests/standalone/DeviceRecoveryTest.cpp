// The Standalone keeping its audio without the user: a JACK (or PipeWire) server that is empty,
// that goes away and comes back, or that only starts after the app; an ALSA device that stops.
// The app's host runs on a fake JACK server and fake ALSA devices, and the test takes the
// looks a timer would take every second, on a clock of its own.

#include "FakeAudioDevices.h"
#include "FakeJackServer.h"
#include "JackAudioDevice.h"
#include "JackDeviceType.h"
#include "StandaloneProcessorHost.h"
#include "engine/ZarvAudioProcessor.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
std::unique_ptr<juce::AudioProcessor> makeProcessor() { return std::make_unique<ZarvAudioProcessor>(); }

ZarvAudioProcessor& zarv (StandaloneProcessorHost& host) { return dynamic_cast<ZarvAudioProcessor&> (host.getProcessor()); }

/** ALSA with the given cards, then the app's JACK type on the fake server. */
StandaloneDeviceManager::DeviceTypeFactory machineWith (juce::StringArray alsaDevices)
{
    return [alsaDevices] (juce::OwnedArray<juce::AudioIODeviceType>& types)
    {
        types.add (new FakeAudio::DeviceType ("ALSA", alsaDevices));
        types.add (new JackDeviceType ({ FakeJackServer::load }, 2, 2));
    };
}

juce::String currentType (StandaloneProcessorHost& host)
{
    auto* device = host.getDeviceManager().getCurrentAudioDevice();
    return device != nullptr ? device->getTypeName() : juce::String ("(none)");
}

/** The test's clock: each look comes a second after the one before. */
double lookClockMilliseconds = 0.0;

void look (StandaloneProcessorHost& host, int times, double secondsApart = 1.0)
{
    for (int i = 0; i < times; ++i)
    {
        lookClockMilliseconds += 1000.0 * secondsApart;
        host.checkAudioDevice (lookClockMilliseconds);
    }
}

/** A program playing a 50 Hz sine into both of Grundvik's inputs for a second. */
void playToneThroughJack (FakeJackServer& server)
{
    server.addProgram ("reproductor", 2, 0);
    FakeJackServer::library().connect (nullptr, "reproductor:capture_1", "Grundvik:in_1");
    FakeJackServer::library().connect (nullptr, "reproductor:capture_2", "Grundvik:in_2");
    TestMessageLoop::pump(); // the device learns of the connections

    for (int cycle = 0; cycle < 48; ++cycle)
    {
        server.runCycle (1024, [] (jack_nframes_t sample)
                         { return 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 50.0 * sample / 48000.0); });
    }
}

constexpr auto floorDb = ZarvAudioProcessor::floorDb;
} // namespace

struct ServerLoss
{
    const char* name;
    bool withShutdownNotice; // jackd says so; PipeWire 0.3's JACK interface just stops
    int looksToNotice;
};

/** Names the case in test listings instead of dumping its bytes. */
void PrintTo (const ServerLoss& loss, std::ostream* out) { *out << loss.name; }

class JackServerRestart : public ::testing::TestWithParam<ServerLoss>
{
};

// A fresh PipeWire with no sound card has no ports at all: the app still joins it, ready to be
// patched. When the server goes away the panel falls silent and the app waits for it (the
// sound card stays free for the server); when it is back the app is there again.
TEST_P (JackServerRestart, TheAppJoinsAnEmptyServerWaitsWhileItIsAwayAndComesBackWithIt)
{
    const auto& loss = GetParam();
    FakeJackServer server;
    juce::PropertySet settings;
    StandaloneProcessorHost host (settings, makeProcessor, machineWith ({ "hw:0" }));

    ASSERT_EQ (currentType (host), "JACK");
    EXPECT_EQ (host.getDeviceManager().getCurrentAudioDevice()->getName(), JackAudioDevice::getNoAutomaticConnectionName());
    ASSERT_NE (server.findPort ("Grundvik:in_2"), nullptr);

    look (host, 1);
    playToneThroughJack (server);
    look (host, 1);
    ASSERT_NEAR (zarv (host).inputLevelDb.load(), -9.0f, 0.5f);
    ASSERT_GT (zarv (host).bandDeviationDb[1].load(), -20.0f) << "the 50 Hz band hears the tone";

    if (loss.withShutdownNotice)
        server.shutDownWithNotice();
    else
        server.running = false;

    look (host, loss.looksToNotice - 1);
    EXPECT_EQ (currentType (host), "JACK") << "not given up too early";
    look (host, 1);
    EXPECT_EQ (currentType (host), "(none)");
    EXPECT_EQ (zarv (host).inputLevelDb.load(), floorDb) << "the panel shows silence, not the last reading";
    EXPECT_LT (zarv (host).bandDeviationDb[1].load(), -60.0f) << "the 50 Hz lamp goes dark";

    look (host, 10);
    EXPECT_EQ (currentType (host), "(none)") << "ALSA's card is left to the server";

    server.restart();
    look (host, DeviceRecovery::looksBetweenAttempts);
    ASSERT_EQ (currentType (host), "JACK");
    ASSERT_NE (server.findPort ("Grundvik:in_1"), nullptr);

    playToneThroughJack (server);
    EXPECT_NEAR (zarv (host).inputLevelDb.load(), -9.0f, 0.5f);
}

INSTANTIATE_TEST_SUITE_P (Servers,
                          JackServerRestart,
                          ::testing::Values (ServerLoss { "JackdWithShutdownNotice", true, 1 },
                                             ServerLoss { "PipeWireSilently", false, DeviceRecovery::looksBeforeStopped }),
                          [] (const auto& info)
                          { return std::string (info.param.name); });

TEST (DeviceRecovery, WithNothingToOpenAtStartTheAppJoinsTheServerThatStartsLater)
{
    FakeJackServer server;
    server.running = false;
    juce::PropertySet settings;
    StandaloneProcessorHost host (settings, makeProcessor, machineWith ({}));
    ASSERT_EQ (currentType (host), "(none)");

    look (host, 4);
    EXPECT_EQ (currentType (host), "(none)");

    server.running = true;
    server.addProgram ("system", 2, 2, true);
    look (host, DeviceRecovery::looksBetweenAttempts);
    ASSERT_EQ (currentType (host), "JACK");
    EXPECT_EQ (server.connectionsOf ("Grundvik:in_1"), std::vector<std::string> { "system:capture_1" });
    EXPECT_FALSE (settings.containsKey (StandaloneProcessorHost::audioSetupKey)) << "a fallback is not the user's choice";

    // A user who then chooses no device at all is not overruled.
    auto& devices = host.getDeviceManager();
    auto none = devices.getAudioDeviceSetup();
    none.inputDeviceName = none.outputDeviceName = {};
    devices.setAudioDeviceSetup (none, true);
    TestMessageLoop::pump();
    look (host, 4);
    EXPECT_EQ (currentType (host), "(none)");
}

// ALSA's default device through PipeWire is a stream that runs once it is linked, and stops
// when PipeWire restarts. Not yet linked, it is left waiting; stopped, the same device is opened
// again, and a JACK server running meanwhile does not take its place.
TEST (DeviceRecovery, AnAlsaDeviceThatStopsIsOpenedAgainAsItWas)
{
    FakeJackServer server;
    server.running = false;
    juce::PropertySet settings;
    StandaloneProcessorHost host (settings, makeProcessor, machineWith ({ "default", "hw:0" }));
    ASSERT_EQ (currentType (host), "ALSA");
    auto* device = dynamic_cast<FakeAudio::Device*> (host.getDeviceManager().getCurrentAudioDevice());
    ASSERT_NE (device, nullptr);

    look (host, 10);
    ASSERT_EQ (host.getDeviceManager().getCurrentAudioDevice(), device) << "a device that has not delivered yet is waiting";

    for (int i = 0; i < 10; ++i)
    {
        device->renderBlock (0.1f, 50.0f);
        look (host, 1);
    }

    ASSERT_EQ (currentType (host), "ALSA") << "a device that delivers is left alone";

    server.running = true;
    look (host, DeviceRecovery::looksBeforeStopped);
    EXPECT_EQ (currentType (host), "(none)");

    look (host, DeviceRecovery::looksBetweenAttempts);
    ASSERT_EQ (currentType (host), "ALSA");
    EXPECT_EQ (host.getDeviceManager().getCurrentAudioDevice()->getName(), "default");
}

struct DeliveryPace
{
    const char* name;
    double secondsOfAudioPerLook;
    double secondsBetweenLooks;
    bool countsAsFailing;
};

void PrintTo (const DeliveryPace& pace, std::ostream* out) { *out << pace.name; }

class AlsaDevicePace : public ::testing::TestWithParam<DeliveryPace>
{
};

// When PipeWire restarts under ALSA's default device, every read fails as an xrun that the
// framework's ALSA thread recovers from at once and hands on as a block: the device "delivers"
// in a loop far faster than any clock, never stops by itself, and would never be reopened. A
// device at its own pace, or a late look that finds the blocks queued meanwhile, is left alone.
TEST_P (AlsaDevicePace, ADeviceFarFasterThanItsClockIsOpenedAgain)
{
    const auto& pace = GetParam();
    FakeJackServer server;
    server.running = false;
    juce::PropertySet settings;
    StandaloneProcessorHost host (settings, makeProcessor, machineWith ({ "default" }));
    auto* device = dynamic_cast<FakeAudio::Device*> (host.getDeviceManager().getCurrentAudioDevice());
    ASSERT_NE (device, nullptr);
    look (host, 1);

    const auto blocksPerLook = (int) std::lround (pace.secondsOfAudioPerLook * FakeAudio::Device::sampleRate / FakeAudio::Device::blockSize);

    // Until the app closes it, when the device (and the pointer to it) is gone.
    for (int i = 0; i < 3 && host.getDeviceManager().getCurrentAudioDevice() == device; ++i)
    {
        for (int block = 0; block < blocksPerLook; ++block)
            device->renderBlock (0.1f, 50.0f);

        look (host, 1, pace.secondsBetweenLooks);
    }

    if (! pace.countsAsFailing)
    {
        EXPECT_EQ (host.getDeviceManager().getCurrentAudioDevice(), device);
        return;
    }

    EXPECT_EQ (currentType (host), "(none)");
    EXPECT_EQ (zarv (host).inputLevelDb.load(), floorDb) << "the panel shows silence, not the last reading";
    look (host, DeviceRecovery::looksBetweenAttempts);
    ASSERT_EQ (currentType (host), "ALSA");
    EXPECT_EQ (host.getDeviceManager().getCurrentAudioDevice()->getName(), "default");
}

INSTANTIATE_TEST_SUITE_P (Paces,
                          AlsaDevicePace,
                          ::testing::Values (DeliveryPace { "OwnClock", 1.0, 1.0, false },
                                             DeliveryPace { "LateLookAfterAStall", 5.0, 5.0, false },
                                             DeliveryPace { "BurstsOfTwiceItsClock", 2.0, 1.0, false },
                                             DeliveryPace { "SpinningOnFailedReads", 30.0, 1.0, true },
                                             DeliveryPace { "SpinningSeenByALateLook", 60.0, 3.0, true }),
                          [] (const auto& info)
                          { return std::string (info.param.name); });

// A JACK server in freewheel (a session being exported) runs its clients as fast as it can: the
// app keeps its JACK device.
TEST (DeviceRecovery, AJackServerInFreewheelKeepsTheApp)
{
    FakeJackServer server;
    juce::PropertySet settings;
    StandaloneProcessorHost host (settings, makeProcessor, machineWith ({ "hw:0" }));
    ASSERT_EQ (currentType (host), "JACK");
    auto* device = host.getDeviceManager().getCurrentAudioDevice();
    look (host, 1);

    for (int i = 0; i < 3; ++i)
    {
        for (int cycle = 0; cycle < 48 * 30; ++cycle)
            server.runCycle (1024, [] (jack_nframes_t) { return 0.0f; });

        look (host, 1);
    }

    EXPECT_EQ (host.getDeviceManager().getCurrentAudioDevice(), device);
}
