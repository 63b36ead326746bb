// The Standalone's audio path and device choice, on fake devices that the test drives itself.

#include "StandaloneProcessorHost.h"
#include "FakeAudioDevices.h"
#include "engine/ZarvAudioProcessor.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
std::unique_ptr<juce::AudioProcessor> makeProcessor() { return std::make_unique<ZarvAudioProcessor>(); }

ZarvAudioProcessor& zarv (StandaloneProcessorHost& host) { return dynamic_cast<ZarvAudioProcessor&> (host.getProcessor()); }

FakeAudio::Device* currentDevice (StandaloneProcessorHost& host)
{
    return dynamic_cast<FakeAudio::Device*> (host.getDeviceManager().getCurrentAudioDevice());
}

/** What a user does in the settings dialog: picks a device type and a device other than the
    one open, which the framework records as the user's choice. */
void chooseDevice (StandaloneProcessorHost& host, const juce::String& typeName, const juce::String& deviceName)
{
    auto& devices = host.getDeviceManager();
    devices.setCurrentAudioDeviceType (typeName, true);
    auto setup = devices.getAudioDeviceSetup();
    setup.inputDeviceName = setup.outputDeviceName = deviceName;
    ASSERT_EQ (devices.setAudioDeviceSetup (setup, true), juce::String());
    TestMessageLoop::pump(); // the change message that saves the choice
}
} // namespace

struct ChannelLayoutCase
{
    int deviceInputs, deviceOutputs;
};

/** Names the case in test listings instead of dumping its bytes. */
void PrintTo (const ChannelLayoutCase& layout, std::ostream* out)
{
    *out << layout.deviceInputs << " in, " << layout.deviceOutputs << " out";
}

class HostAudioPath : public ::testing::TestWithParam<ChannelLayoutCase>
{
};

// The app's whole point: whatever channels the device has, the input is measured from the very
// first block (no muting) and nothing ever comes out, not even the garbage the outputs held.
TEST_P (HostAudioPath, AnalysesTheInputAndSendsOnlySilence)
{
    const auto layout = GetParam();
    juce::PropertySet settings;
    FakeAudio::Machine machine { { "Tarjeta" }, {}, layout.deviceInputs, layout.deviceOutputs };
    StandaloneProcessorHost host (settings, makeProcessor, machine.deviceTypes());

    auto* device = currentDevice (host);
    ASSERT_NE (device, nullptr);
    ASSERT_TRUE (device->isPlaying());

    float loudestOutput = 0.0f;

    // A 50 Hz sine of amplitude 0.5 for one second: -9 dBFS RMS once the half-second window
    // is full.
    for (int block = 0; block < 100; ++block)
        loudestOutput = juce::jmax (loudestOutput, device->renderBlock (0.5f, 50.0f));

    EXPECT_EQ (loudestOutput, 0.0f);
    EXPECT_NEAR (zarv (host).inputLevelDb.load(), -9.03f, 0.2f);
    EXPECT_GT (zarv (host).bandDeviationDb[1].load(), -20.0f) << "the 50 Hz band hears the tone";
}

INSTANTIATE_TEST_SUITE_P (Layouts,
                          HostAudioPath,
                          ::testing::Values (ChannelLayoutCase { 2, 2 },
                                             ChannelLayoutCase { 1, 2 },
                                             ChannelLayoutCase { 2, 0 },
                                             ChannelLayoutCase { 2, 8 }));

struct DeviceChoiceCase
{
    const char* name;
    FakeAudio::Machine before; // the machine when the user made the saved choice, if any
    const char* savedType; // what the user chose then ("" for no choice)
    FakeAudio::Machine now;
    const char* expectedType;
    const char* expectedDevice; // "" for none
};

/** Names the case in test listings instead of dumping its bytes. */
void PrintTo (const DeviceChoiceCase& choice, std::ostream* out)
{
    *out << choice.name;
}

class HostDeviceChoice : public ::testing::TestWithParam<DeviceChoiceCase>
{
};

TEST_P (HostDeviceChoice, PrefersARunningJackAndOtherwiseAlsaButKeepsTheUsersChoice)
{
    const auto& scenario = GetParam();
    juce::PropertySet settings;

    if (juce::String (scenario.savedType).isNotEmpty())
    {
        StandaloneProcessorHost earlierRun (settings, makeProcessor, scenario.before.deviceTypes());
        chooseDevice (earlierRun, scenario.savedType, juce::String (scenario.savedType) == "JACK" ? "Ardour" : "hw:0");
    }

    StandaloneProcessorHost host (settings, makeProcessor, scenario.now.deviceTypes());
    auto& devices = host.getDeviceManager();

    ASSERT_NE (devices.getCurrentDeviceTypeObject(), nullptr);
    EXPECT_EQ (devices.getCurrentDeviceTypeObject()->getTypeName(), scenario.expectedType);

    auto* device = devices.getCurrentAudioDevice();
    EXPECT_EQ (device != nullptr ? device->getName() : juce::String(), scenario.expectedDevice);

    // A choice is only ever saved when the user makes one, and a fallback does not replace it.
    const auto saved = settings.getXmlValue (StandaloneProcessorHost::audioSetupKey);
    EXPECT_EQ (saved != nullptr ? saved->getStringAttribute ("deviceType") : juce::String(), scenario.savedType);
}

INSTANTIATE_TEST_SUITE_P (
    Machines,
    HostDeviceChoice,
    ::testing::Values (
        DeviceChoiceCase { "JackRunning", {}, "", { { "hw:0" }, { "system" } }, "JACK", "system" },
        DeviceChoiceCase { "NoJackServer", {}, "", { { "hw:0" }, {} }, "ALSA", "hw:0" },
        DeviceChoiceCase { "NoDeviceAtAll", {}, "", { {}, {} }, "ALSA", "" },
        DeviceChoiceCase { "AlsaChosenWhileJackRuns", { { "hw:0" }, { "system" } }, "ALSA", { { "hw:0" }, { "system" } }, "ALSA", "hw:0" },
        DeviceChoiceCase { "JackChosenServerGone", { { "hw:0" }, { "system", "Ardour" } }, "JACK", { { "hw:0" }, {} }, "ALSA", "hw:0" },
        DeviceChoiceCase { "JackChosenServerBack", { { "hw:0" }, { "system", "Ardour" } }, "JACK", { { "hw:0" }, { "system", "Ardour" } }, "JACK", "Ardour" }),
    [] (const auto& info)
    { return std::string (info.param.name); });

TEST (StandaloneProcessorHost, RemembersTheProcessorStateAcrossRunsAndResetsIt)
{
    juce::PropertySet settings;
    const FakeAudio::Machine machine { { "hw:0" }, {} };

    {
        StandaloneProcessorHost firstRun (settings, makeProcessor, machine.deviceTypes());
        zarv (firstRun).inputGainParam->setValueNotifyingHost (zarv (firstRun).inputGainParam->convertTo0to1 (-3.5f));
        firstRun.saveProcessorState();
    }

    StandaloneProcessorHost secondRun (settings, makeProcessor, machine.deviceTypes());
    EXPECT_FLOAT_EQ (zarv (secondRun).inputGainParam->get(), -3.5f);

    // The reset makes a new processor at its defaults, still running, and forgets the state.
    secondRun.resetProcessor();
    EXPECT_FLOAT_EQ (zarv (secondRun).inputGainParam->get(), 0.0f);
    EXPECT_FALSE (settings.containsKey (StandaloneProcessorHost::processorStateKey));
    currentDevice (secondRun)->renderBlock (0.5f, 50.0f);
    EXPECT_GT (zarv (secondRun).inputLevelDb.load(), -100.0f);
}

TEST (StandaloneProcessorHost, SavesAndLoadsStateFiles)
{
    juce::PropertySet settings;
    StandaloneProcessorHost host (settings, makeProcessor, FakeAudio::Machine { { "hw:0" }, {} }.deviceTypes());
    auto& processor = zarv (host);
    const juce::TemporaryFile file ("estado");

    processor.calibrationModeParam->setValueNotifyingHost (processor.calibrationModeParam->convertTo0to1 (2.0f));
    ASSERT_TRUE (host.saveStateToFile (file.getFile()));
    EXPECT_EQ (host.getLastStateFile(), file.getFile());

    processor.calibrationModeParam->setValueNotifyingHost (processor.calibrationModeParam->convertTo0to1 (0.0f));
    ASSERT_TRUE (host.loadStateFromFile (file.getFile()));
    EXPECT_EQ (processor.calibrationModeParam->getIndex(), 2);

    // Files that cannot be read or written are reported, and change nothing.
    const auto missing = file.getFile().getSiblingFile ("no-existe").getChildFile ("estado");
    EXPECT_FALSE (host.loadStateFromFile (missing));
    EXPECT_FALSE (host.saveStateToFile (missing));
    EXPECT_EQ (processor.calibrationModeParam->getIndex(), 2);
    EXPECT_EQ (host.getLastStateFile(), file.getFile());
}
