// The Standalone never puts its input on its outputs, at any moment. A device's output buffers
// are not private to the app: a JACK server hands an output port's memory to the clients wired
// to it, and one that runs late reads it while Grundvik's period is still being processed. So
// these tests look into the device's output memory from inside the processor, the moment the
// input is being analysed, as well as after each period, through every state the audio path
// goes through: start-up, period changes, a new rate, the processor replaced, the device
// reopened, a server that goes away and comes back.

#include "FakeAudioDevices.h"
#include "FakeJackServer.h"
#include "JackDeviceType.h"
#include "StandaloneProcessorHost.h"
#include "engine/ZarvAudioProcessor.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
/** The plug-in's processor with a listener inside: after each block it has measured (and
    passed through, as it does in every host), it calls the probe, which looks at the device's
    memory. Everything else is the processor's own. */
class ProbedProcessor final : public juce::AudioProcessor
{
public:
    explicit ProbedProcessor (std::function<void()> probeToCall)
        : juce::AudioProcessor (BusesProperties()
                                    .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                    .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
        , probe (std::move (probeToCall))
    {
    }

    const juce::String getName() const override { return inner.getName(); }
    void prepareToPlay (double rate, int block) override
    {
        inner.setBusesLayout (getBusesLayout());
        inner.prepareToPlay (rate, block);
    }
    void releaseResources() override { inner.releaseResources(); }
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        inner.processBlock (buffer, midi);
        ++blocks;
        probe();
    }
    using juce::AudioProcessor::processBlock;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override { return inner.isBusesLayoutSupported (layouts); }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& data) override { inner.getStateInformation (data); }
    void setStateInformation (const void* data, int size) override { inner.setStateInformation (data, size); }

    ZarvAudioProcessor inner;
    int blocks = 0;

private:
    std::function<void()> probe;
};

/** What the outputs carried: the loudest sample seen in the device's output memory while the
    processor ran, and after each period. */
struct OutputWatch
{
    float loudestDuringProcessing = 0.0f;
    float loudestAfterPeriods = 0.0f;
};

float loudestGrundvikOutput (FakeJackServer& server)
{
    float loudest = 0.0f;

    for (auto& port : server.ports)
        if (port.fullName.rfind ("Grundvik:out_", 0) == 0)
            for (auto sample : port.buffer)
                loudest = juce::jmax (loudest, std::abs (sample));

    return loudest;
}

float tone (jack_nframes_t sample)
{
    return 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 50.0 * sample / 48000.0);
}

/** The app on the fake JACK server, a player wired into its inputs, the probe on its outputs. */
class JackPath
{
public:
    JackPath()
    {
        server.bufferSize = 512;
        server.addProgram ("reproductor", 2, 0);
        host = std::make_unique<StandaloneProcessorHost> (
            settings,
            [this]
            { return makeProcessor(); },
            [] (juce::OwnedArray<juce::AudioIODeviceType>& types)
            { types.add (new JackDeviceType ({ FakeJackServer::load }, 2, 2)); });
        wire();
    }

    ~JackPath() { host.reset(); }

    void wire()
    {
        FakeJackServer::library().connect (nullptr, "reproductor:capture_1", "Grundvik:in_1");
        FakeJackServer::library().connect (nullptr, "reproductor:capture_2", "Grundvik:in_2");
        TestMessageLoop::pump();
    }

    void play (int periods, jack_nframes_t length)
    {
        for (int i = 0; i < periods; ++i)
        {
            server.runCycle (length, tone);
            watch.loudestAfterPeriods = juce::jmax (watch.loudestAfterPeriods, loudestGrundvikOutput (server));
        }
    }

    ProbedProcessor& processor() { return dynamic_cast<ProbedProcessor&> (host->getProcessor()); }

    FakeJackServer server;
    juce::PropertySet settings;
    std::unique_ptr<StandaloneProcessorHost> host;
    OutputWatch watch;
    int blocksProbed = 0;

private:
    std::unique_ptr<juce::AudioProcessor> makeProcessor()
    {
        return std::make_unique<ProbedProcessor> ([this]
                                                  {
                                                      ++blocksProbed;
                                                      watch.loudestDuringProcessing = juce::jmax (watch.loudestDuringProcessing, loudestGrundvikOutput (server)); });
    }
};

double lookClock = 0.0;

void look (StandaloneProcessorHost& host, int times)
{
    for (int i = 0; i < times; ++i)
        host.checkAudioDevice (lookClock += 1000.0);
}
} // namespace

struct JackPathState
{
    const char* name;
    std::function<void (JackPath&)> enter;
};

void PrintTo (const JackPathState& state, std::ostream* out) { *out << state.name; }

class SilentOutputsOnJack : public ::testing::TestWithParam<JackPathState>
{
};

// Each state is entered with the tone playing, and then played through for a second: the
// processor must hear the tone (so the probe looked while there was something to leak) and the
// outputs hold zeros throughout.
TEST_P (SilentOutputsOnJack, TheInputNeverReachesTheOutputPorts)
{
    JackPath path;
    ASSERT_NE (path.host->getDeviceManager().getCurrentAudioDevice(), nullptr);

    path.play (10, 512);
    GetParam().enter (path);
    path.play (100, path.server.bufferSize);

    EXPECT_GT (path.blocksProbed, 0);
    EXPECT_GT (path.processor().inner.inputLevelDb.load(), -20.0f) << "the tone was analysed";
    EXPECT_EQ (path.watch.loudestDuringProcessing, 0.0f) << "input in the output ports while the period was processed";
    EXPECT_EQ (path.watch.loudestAfterPeriods, 0.0f) << "input in the output ports after the period";
}

INSTANTIATE_TEST_SUITE_P (
    States,
    SilentOutputsOnJack,
    ::testing::Values (
        JackPathState { "StartUp", [] (JackPath&) {} },
        JackPathState { "LongerPeriodInSlices", [] (JackPath& path)
                        {
                            path.server.changeBufferSize (4096);
                            TestMessageLoop::pump();
                        } },
        JackPathState { "ShorterPeriod", [] (JackPath& path)
                        {
                            path.server.changeBufferSize (64);
                            TestMessageLoop::pump();
                        } },
        JackPathState { "NewSampleRate", [] (JackPath& path)
                        {
                            path.server.changeSampleRate (44100);
                            TestMessageLoop::pump();
                        } },
        JackPathState { "ProcessorReplaced", [] (JackPath& path)
                        { path.host->resetProcessor(); } },
        JackPathState { "DeviceReopened", [] (JackPath& path)
                        {
                            auto& devices = path.host->getDeviceManager();
                            auto setup = devices.getAudioDeviceSetup();
                            devices.closeAudioDevice();
                            ASSERT_EQ (devices.setAudioDeviceSetup (setup, true), juce::String());
                            path.wire();
                        } },
        JackPathState { "ServerGoneAndBack", [] (JackPath& path)
                        {
                            look (*path.host, 1);
                            path.play (10, 512);
                            look (*path.host, 1);
                            path.server.shutDownWithNotice();
                            path.play (5, 512);
                            look (*path.host, 1);
                            path.server.restart();
                            path.server.addProgram ("reproductor", 2, 0);
                            look (*path.host, DeviceRecovery::looksBetweenAttempts);
                            ASSERT_NE (path.server.findPort ("Grundvik:in_1"), nullptr) << "the app is back on the server";
                            path.wire();
                        } }),
    [] (const auto& info)
    { return std::string (info.param.name); });

// The same on a device of the framework's kind (ALSA), whose output buffers the device reads
// once the callback returns.
TEST (SilentOutputs, TheInputNeverReachesAnAlsaDevicesOutputs)
{
    FakeAudio::Device* device = nullptr;
    float loudestDuringProcessing = 0.0f;
    juce::PropertySet settings;
    StandaloneProcessorHost host (
        settings,
        [&]
        {
            return std::make_unique<ProbedProcessor> ([&]
                                                      {
                                                          if (device != nullptr)
                                                              loudestDuringProcessing = juce::jmax (loudestDuringProcessing, device->loudestOutputNow()); });
        },
        FakeAudio::Machine { { "hw:0" }, {} }.deviceTypes());

    device = dynamic_cast<FakeAudio::Device*> (host.getDeviceManager().getCurrentAudioDevice());
    ASSERT_NE (device, nullptr);

    float loudestAfter = 0.0f;

    for (int block = 0; block < 100; ++block)
        loudestAfter = juce::jmax (loudestAfter, device->renderBlock (0.5f, 50.0f));

    EXPECT_GT (dynamic_cast<ProbedProcessor&> (host.getProcessor()).blocks, 0);
    EXPECT_EQ (loudestDuringProcessing, 0.0f) << "input in the device's outputs while the block was processed";
    EXPECT_EQ (loudestAfter, 0.0f);
}
