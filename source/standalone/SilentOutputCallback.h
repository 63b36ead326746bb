#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>

/** Sits between the audio device and the processor's player: every input reaches the player
    as the device delivers it, and every output leaves as silence.

    The Standalone is a meter. Whatever devices the user picks, and however a patchbay is wired,
    its outputs carry nothing, so it can never close a feedback loop; and because nothing can
    feed back, its input never needs muting. The outputs are cleared after the player has run,
    within the same callback, so the device never sees anything else.
*/
class SilentOutputCallback final : public juce::AudioIODeviceCallback
{
public:
    /** Feeds the given callback (the processor's player), which must outlive this object. */
    explicit SilentOutputCallback (juce::AudioIODeviceCallback& callbackToFeed) noexcept;

    /** Runs the player on the device's input, then silences every output channel. */
    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData,
                                           int numInputChannels,
                                           float* const* outputChannelData,
                                           int numOutputChannels,
                                           int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;

    /** Prepares the player for the device. */
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;

    /** Tells the player that the device stopped. */
    void audioDeviceStopped() override;

    /** Passes a device error on to the player. */
    void audioDeviceError (const juce::String& errorMessage) override;

    /** How many blocks the device has handed over so far (it wraps round): the app watches it
        to notice a device whose server went away. */
    juce::uint32 getBlockCount() const noexcept { return blockCount.load (std::memory_order_relaxed); }

private:
    juce::AudioIODeviceCallback& inner;
    std::atomic<juce::uint32> blockCount { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SilentOutputCallback)
};
