#pragma once

#include "DeviceRecovery.h"
#include "SilentOutputCallback.h"
#include "StandaloneDeviceManager.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <functional>
#include <memory>

/** Runs the processor on the computer's audio devices for the Standalone app: the device
    manager (JACK first, then ALSA), the processor's player behind a callback that silences every
    output, and the user's settings.

    It keeps what the framework's own standalone holder keeps, under the same keys of the same
    settings file, so that settings from earlier versions carry over: the device choice
    ("audioSetup", saved as soon as the user changes it), the processor's state ("filterState",
    saved when the app closes) and the last state file ("lastStateFile"). Unlike that holder it
    never mutes the input: the outputs are silent, so the input can be analysed from the start.
*/
class StandaloneProcessorHost final : private juce::ChangeListener
{
public:
    /** Makes a new processor, in its default state. */
    using ProcessorFactory = std::function<std::unique_ptr<juce::AudioProcessor>()>;

    /** Settings key of the device choice. */
    static constexpr const char* audioSetupKey = "audioSetup";
    /** Settings key of the processor's state. */
    static constexpr const char* processorStateKey = "filterState";
    /** Settings key of the state file last saved or loaded. */
    static constexpr const char* lastStateFileKey = "lastStateFile";

    /** Creates the processor, restores its saved state and starts the audio devices: the saved
        choice if it can be opened, otherwise JACK if a server runs, otherwise ALSA. Nothing
        waits for a server: with none, the app runs without audio until keepAudioRunning()
        finds one. The settings must outlive the host. */
    StandaloneProcessorHost (juce::PropertySet& settingsToUse,
                             ProcessorFactory processorFactory,
                             StandaloneDeviceManager::DeviceTypeFactory deviceTypes = {});

    /** Saves the device choice, stops the audio and deletes the processor. Its state is saved
        by saveProcessorState(), which the app calls when it closes. */
    ~StandaloneProcessorHost() override;

    /** The processor being run. */
    juce::AudioProcessor& getProcessor() const noexcept { return *processor; }

    /** The audio devices, for the settings dialog. */
    juce::AudioDeviceManager& getDeviceManager() noexcept { return deviceManager; }

    /** The app's settings. */
    juce::PropertySet& getSettings() const noexcept { return settings; }

    /** Stores the processor's state in the settings. */
    void saveProcessorState();

    /** Replaces the processor by a new one in its default state and forgets the saved state.
        Whoever shows the processor's editor must delete it first. */
    void resetProcessor();

    /** Writes the processor's state to a file; false if it could not be written. */
    bool saveStateToFile (const juce::File& file);

    /** Restores the processor's state from a file; false if it could not be read. */
    bool loadStateFromFile (const juce::File& file);

    /** The state file last saved or loaded, or the user's documents folder. */
    juce::File getLastStateFile() const;

    /** From now on, opens devices later when none could be opened and reopens one whose
        server went away (DeviceRecovery), once a second. The app calls it; tests drive
        checkAudioDevice() themselves. */
    void keepAudioRunning();

    /** One look at the audio device, as keepAudioRunning() takes every second. */
    void checkAudioDevice (double nowMilliseconds = juce::Time::getMillisecondCounterHiRes());

    /** How many input channels the processor's main bus has. */
    int getNumInputChannels() const;
    /** How many output channels the processor's main bus has. */
    int getNumOutputChannels() const;

private:
    void createProcessor();
    void saveDeviceChoice();
    void showSilence();
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    juce::PropertySet& settings;
    ProcessorFactory makeProcessor;
    std::unique_ptr<juce::AudioProcessor> processor;
    StandaloneDeviceManager deviceManager;
    juce::AudioProcessorPlayer player;
    SilentOutputCallback silentOutput { player };
    DeviceRecovery recovery;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneProcessorHost)
};
