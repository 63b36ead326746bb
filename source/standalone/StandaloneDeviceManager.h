#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>

/** The Standalone's audio device manager: JACK first while a JACK server answers, otherwise
    the platform's order (ALSA first on Linux).

    The framework opens the first device type that has devices unless the user's saved choice
    says otherwise. With a running JACK server (or PipeWire's JACK) listed first, JACK is used
    by default; without one the order is the platform's, so ALSA is used and shown first, as
    before. A choice the user made in the settings is saved and wins on the next start; if its
    device is missing then, the same order picks the fallback, and the saved choice is kept for
    later runs.
*/
class StandaloneDeviceManager final : public juce::AudioDeviceManager
{
public:
    /** Fills a list with the device types to offer. */
    using DeviceTypeFactory = std::function<void (juce::OwnedArray<juce::AudioIODeviceType>&)>;

    /** Offers the platform's device types, or those the factory makes (tests use their own). */
    explicit StandaloneDeviceManager (DeviceTypeFactory deviceTypeFactory = {});

    /** Creates the device types, JACK first if a server answers. */
    void createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types) override;

    /** Moves the JACK type to the front if it finds devices, that is if a JACK server answers;
        the others keep their order. */
    static void putRunningJackFirst (juce::OwnedArray<juce::AudioIODeviceType>& types);

private:
    DeviceTypeFactory factory;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneDeviceManager)
};
