// The Standalone's JACK back end on a fake server: which devices it offers, how it connects,
// and what it hands the callback when the server changes its period or rate or goes away.

#include "JackAudioDevice.h"
#include "FakeJackServer.h"
#include "JackDeviceType.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
/** Keeps what the device hands over; writes into every output it is given. */
struct RecordingCallback final : public juce::AudioIODeviceCallback
{
    std::vector<float> firstInput;
    std::vector<int> blockSizes, inputCounts;
    int starts = 0, stops = 0, preparedBlockSize = 0;
    double preparedRate = 0.0;

    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs, int numOutputs, int numSamples, const juce::AudioIODeviceCallbackContext&) override
    {
        blockSizes.push_back (numSamples);
        inputCounts.push_back (numInputs);

        if (numInputs > 0)
            firstInput.insert (firstInput.end(), inputs[0], inputs[0] + numSamples);

        for (int channel = 0; channel < numOutputs; ++channel)
            std::fill (outputs[channel], outputs[channel] + numSamples, 0.5f);
    }

    void audioDeviceAboutToStart (juce::AudioIODevice* device) override
    {
        ++starts;
        preparedRate = device->getCurrentSampleRate();
        preparedBlockSize = device->getCurrentBufferSizeSamples();
    }

    void audioDeviceStopped() override { ++stops; }
};

float ramp (jack_nframes_t sample) { return (float) (sample % 10000) * 1.0e-4f; }

/** A device of the JACK type on the fake server, opened with both channels and started. */
std::unique_ptr<JackAudioDevice> startDevice (const juce::String& inputName, const juce::String& outputName, RecordingCallback& callback)
{
    JackDeviceType type ({ FakeJackServer::load }, 2, 2);
    type.scanForDevices();
    std::unique_ptr<JackAudioDevice> device (dynamic_cast<JackAudioDevice*> (type.createDevice (outputName, inputName)));

    if (device == nullptr || device->getLastError().isNotEmpty())
        return nullptr;

    juce::BigInteger both;
    both.setRange (0, 2, true);

    if (device->open (both, both, 0.0, 0).isNotEmpty())
        return nullptr;

    device->start (&callback);
    return device;
}

const juce::String manual = JackAudioDevice::getNoAutomaticConnectionName();

jack_client_t* findNoServer (const char*, jack_options_t, jack_status_t* status, ...)
{
    *status = JackServerFailed;
    return nullptr;
}

/** A JACK library that finds no server, as jackd's does on a PipeWire desk. */
const JackLibrary* libraryWithoutServer()
{
    static const auto library = []
    {
        auto table = FakeJackServer::library();
        table.clientOpen = findNoServer;
        return table;
    }();
    return &library;
}

const JackLibrary* noLibrary() { return nullptr; }
} // namespace

struct ServerListing
{
    const char* name;
    void (*prepare) (FakeJackServer&);
    std::vector<JackDeviceType::LibraryLoader> libraries;
    juce::StringArray inputs, outputs;
};

/** Names the case in test listings instead of dumping its bytes. */
void PrintTo (const ServerListing& listing, std::ostream* out) { *out << listing.name; }

class JackDeviceListing : public ::testing::TestWithParam<ServerListing>
{
};

// A server with no ports at all is still a JACK desk: the entry for patching by hand is there
// whenever a server answers. Sound cards come first, MIDI-only clients and Grundvik itself
// are no audio devices to connect to. Where the system's JACK library finds no server,
// PipeWire's own library is asked next.
TEST_P (JackDeviceListing, OffersTheClientsWithAudioPortsAndPatchingByHand)
{
    const auto& listing = GetParam();
    FakeJackServer server;
    listing.prepare (server);

    JackDeviceType type (listing.libraries, 2, 2);
    type.scanForDevices();

    EXPECT_EQ (type.getDeviceNames (true), listing.inputs);
    EXPECT_EQ (type.getDeviceNames (false), listing.outputs);
}

INSTANTIATE_TEST_SUITE_P (
    Servers,
    JackDeviceListing,
    ::testing::Values (
        ServerListing { "EmptyServer", [] (FakeJackServer&) {}, { FakeJackServer::load }, { manual }, { manual } },
        ServerListing { "DeskWithASoundCard", [] (FakeJackServer& server)
                        {
                            server.addProgram ("reproductor", 2, 0);
                            server.addMidiProgram ("puente-midi");
                            server.addProgram ("system", 2, 2, true);
                            server.addProgram ("Grundvik", 2, 2); },
                        { FakeJackServer::load },
                        { "system", "reproductor", manual },
                        { "system", manual } },
        ServerListing { "NoServer", [] (FakeJackServer& server)
                        { server.running = false; },
                        { libraryWithoutServer, FakeJackServer::load },
                        {},
                        {} },
        ServerListing { "NoJackLibrary", [] (FakeJackServer& server)
                        { server.addProgram ("system", 2, 2, true); },
                        { noLibrary },
                        {},
                        {} },
        ServerListing { "PipeWireAfterJackFindsNoServer", [] (FakeJackServer& server)
                        { server.addProgram ("system", 2, 2, true); },
                        { libraryWithoutServer, noLibrary, FakeJackServer::load },
                        { "system", manual },
                        { "system", manual } }),
    [] (const auto& info)
    { return std::string (info.param.name); });

TEST (JackAudioDevice, RegistersItsPortsAndConnectsThemToTheChosenClientsOnly)
{
    FakeJackServer server;
    server.addProgram ("system", 2, 2, true);
    server.ports.push_back ({ "reproductor:monitor_FL", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0, {} }); // as PipeWire shows a sink
    server.addProgram ("reproductor", 2, 0);

    RecordingCallback callback;
    auto device = startDevice ("reproductor", "system", callback);
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getName(), "system");
    EXPECT_EQ (device->getInputChannelNames(), juce::StringArray ({ "in_1", "in_2" }));
    EXPECT_EQ (server.connectionsOf ("Grundvik:in_1"), std::vector<std::string> { "reproductor:capture_1" });
    EXPECT_EQ (server.connectionsOf ("Grundvik:in_2"), std::vector<std::string> { "reproductor:capture_2" });
    EXPECT_EQ (server.connectionsOf ("Grundvik:out_2"), std::vector<std::string> { "system:playback_2" });
    device = nullptr;

    // Patched by hand: the same ports, nothing connected, and still a running client.
    server.connections.clear();
    auto byHand = startDevice (manual, manual, callback);
    ASSERT_NE (byHand, nullptr);
    ASSERT_NE (server.findPort ("Grundvik:in_1"), nullptr);
    ASSERT_NE (server.findPort ("Grundvik:out_2"), nullptr);
    EXPECT_TRUE (server.connections.empty());
    EXPECT_TRUE (byHand->isPlaying());
}

// PipeWire changes its period whenever a program asks for another latency. The callback was
// prepared for 256 samples: a 1024-sample period must reach it as four slices, in order, with
// no re-preparation (that would reset the analysis) and no sample lost or repeated.
TEST (JackAudioDevice, HandsLongerPeriodsOverInSlicesOfThePreparedSize)
{
    FakeJackServer server;
    server.bufferSize = 256;
    server.addProgram ("reproductor", 2, 0);

    RecordingCallback callback;
    auto device = startDevice ("reproductor", manual, callback);
    ASSERT_NE (device, nullptr);
    ASSERT_EQ (callback.preparedBlockSize, 256);

    server.runCycle (256, ramp);
    server.changeBufferSize (1024);
    TestMessageLoop::pump();
    EXPECT_EQ (device->getCurrentBufferSizeSamples(), 1024) << "the settings show the server's period";

    for (int cycle = 0; cycle < 3; ++cycle)
        server.runCycle (1024, ramp);

    server.changeBufferSize (64);
    server.runCycle (64, ramp);

    EXPECT_EQ (callback.starts, 1);
    EXPECT_EQ (callback.stops, 0);
    EXPECT_EQ (*std::max_element (callback.blockSizes.begin(), callback.blockSizes.end()), 256);
    EXPECT_EQ (callback.blockSizes.back(), 64);

    ASSERT_EQ (callback.firstInput.size(), 256u + 3u * 1024u + 64u);
    for (size_t i = 0; i < callback.firstInput.size(); ++i)
        ASSERT_EQ (callback.firstInput[i], ramp ((jack_nframes_t) i)) << "sample " << i;
}

// Only what is connected is handed over: a source on one input is the callback's only input
// (the player then measures it on both channels), and more arrive as they are connected.
TEST (JackAudioDevice, HandsOverTheConnectedInputsOnly)
{
    FakeJackServer server;
    server.addProgram ("reproductor", 1, 0);

    RecordingCallback callback;
    auto device = startDevice (manual, manual, callback);
    ASSERT_NE (device, nullptr);

    server.runCycle (128, ramp);
    EXPECT_EQ (callback.inputCounts.back(), 0);

    const auto connectAndRun = [&] (const char* destination)
    {
        auto& library = FakeJackServer::library();
        library.connect (nullptr, "reproductor:capture_1", destination);
        TestMessageLoop::pump();
        server.runCycle (128, ramp);
    };

    connectAndRun ("Grundvik:in_2");
    EXPECT_EQ (callback.inputCounts.back(), 1);
    EXPECT_EQ (callback.firstInput.back(), ramp (255));

    connectAndRun ("Grundvik:in_1");
    EXPECT_EQ (callback.inputCounts.back(), 2);
}

TEST (JackAudioDevice, PreparesTheCallbackAgainAtANewSampleRate)
{
    FakeJackServer server;
    RecordingCallback callback;
    auto device = startDevice (manual, manual, callback);
    ASSERT_NE (device, nullptr);

    server.changeSampleRate (48000); // told again at the same rate, as on activation
    TestMessageLoop::pump();
    EXPECT_EQ (callback.starts, 1);

    server.changeSampleRate (44100);
    TestMessageLoop::pump();
    EXPECT_EQ (callback.stops, 1);
    EXPECT_EQ (callback.starts, 2);
    EXPECT_EQ (callback.preparedRate, 44100.0);
    EXPECT_EQ (device->getAvailableSampleRates(), juce::Array<double> ({ 44100.0 }));
}

TEST (JackAudioDevice, StopsPlayingWhenTheServerShutsItDownAndCannotOpenWithoutAServer)
{
    FakeJackServer server;
    RecordingCallback callback;
    auto device = startDevice (manual, manual, callback);
    ASSERT_NE (device, nullptr);

    server.shutDownWithNotice();
    EXPECT_FALSE (device->isPlaying());
    device = nullptr; // closing a client whose server is gone must be safe

    JackAudioDevice withoutServer (FakeJackServer::library(), manual, manual, 2, 2);
    EXPECT_TRUE (withoutServer.getLastError().isNotEmpty());
    EXPECT_TRUE (withoutServer.open (3, 3, 48000.0, 512).isNotEmpty());
    EXPECT_FALSE (withoutServer.isOpen());
}
