#pragma once

#include "QuietAlsaLibrary.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>

/** The Standalone's audio device manager: JACK first while a JACK server answers, otherwise
    the platform's order (ALSA first on Linux).

    The framework opens the first device type that has devices unless the user's saved choice
    says otherwise. With a running JACK server (or PipeWire's JACK) listed first, JACK is used
    by default; without one the order is the platform's, so ALSA is used and shown first, as
    before. A choice the user made in the settings is saved and wins on the next start; if its
    device is missing then, the same order picks the fallback, and the saved choice is kept for
    later runs. The JACK type is the app's own (JackDeviceType), which also finds a server that
    has no ports yet.

    ALSA's library says nothing on the terminal while it exists (QuietAlsaLibrary, a base made
    before the framework's manager).

    It also opens devices again later: those preferred at start when none could be opened then
    (no server yet), and a device that stopped (its server went away), as soon as it is back.
*/
class StandaloneDeviceManager final : private QuietAlsaLibrary
    , public juce::AudioDeviceManager
{
public:
    /** Fills a list with the device types to offer. */
    using DeviceTypeFactory = std::function<void (juce::OwnedArray<juce::AudioIODeviceType>&)>;

    /** Ports the JACK client registers: the processor's widest layout, stereo. */
    static constexpr int jackInputPorts = 2;
    /** Output ports of the JACK client. */
    static constexpr int jackOutputPorts = 2;

    /** Offers the platform's device types with the app's JACK type in place of the
        framework's, or those the factory makes (tests use their own). */
    explicit StandaloneDeviceManager (DeviceTypeFactory deviceTypeFactory = {});

    /** Creates the device types, JACK first if a server answers. */
    void createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types) override;

    /** Moves the JACK type to the front if it finds devices, that is if a JACK server answers;
        the others keep their order. */
    static void putRunningJackFirst (juce::OwnedArray<juce::AudioIODeviceType>& types);

    /** Opens the saved choice if it can be opened, otherwise the first type's default devices
        (JACK if a server answered, else ALSA); remembers the channel counts for later. */
    juce::String openPreferredDevices (int numInputChannels, int numOutputChannels, const juce::XmlElement* savedChoice);

    /** Looks for devices anew and opens the preferred ones, JACK first if a server answers now;
        for when none could be opened. True if a device is open. */
    bool retryPreferredDevices (const juce::XmlElement* savedChoice);

    /** Opens again a device of the given type that stopped, with the same setup if its devices
        are listed again, or else, for a type that lists devices again (a JACK server back
        without the client Grundvik connected to), that type's default. Never another type: a
        device that went away is waited for, not replaced by a sound card its server needs
        back. True if a device is open. */
    bool reopenDevice (const juce::String& typeName, const AudioDeviceSetup& setup);

private:
    juce::AudioIODeviceType* findTypeNamed (const juce::String& typeName);

    DeviceTypeFactory factory;
    int inputChannelsNeeded = 0, outputChannelsNeeded = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneDeviceManager)
};
