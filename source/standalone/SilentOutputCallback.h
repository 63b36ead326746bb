#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <vector>

/** Sits between the audio device and the processor's player: every input reaches the player
    as the device delivers it, and every output leaves as silence.

    The Standalone is a meter. Whatever devices the user picks, and however a patchbay is wired,
    its outputs carry nothing, so it can never close a feedback loop; and because nothing can
    feed back, its input never needs muting.

    The player works in place: it copies the input into the output buffers it is given and lets
    the processor pass it through. Were those the device's own buffers, the input would sit in
    them for the length of the processing, and a device's output buffers are not private: a
    JACK server hands an output port's memory straight to the clients connected to it, and a
    client that runs late (a busy machine, a patchbay loop back into Grundvik) reads it while
    the period is still being processed. So the player never sees the device's buffers: it
    writes into scratch buffers of this object's own, sized when the device starts, and the
    device's outputs are only ever written with zeros.
*/
class SilentOutputCallback final : public juce::AudioIODeviceCallback
{
public:
    /** Feeds the given callback (the processor's player), which must outlive this object. */
    explicit SilentOutputCallback (juce::AudioIODeviceCallback& callbackToFeed) noexcept;

    /** Silences every output channel, then runs the player on the device's input with the
        scratch buffers as its outputs (in slices if the device hands over more samples than
        it announced). */
    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData,
                                           int numInputChannels,
                                           float* const* outputChannelData,
                                           int numOutputChannels,
                                           int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;

    /** Sizes the scratch buffers for the device, then prepares the player. */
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

    // What the player writes into instead of the device's outputs, and the pointers handed to
    // it per slice. Resized only in audioDeviceAboutToStart, while no block is running.
    juce::AudioBuffer<float> playerOutputs;
    std::vector<float*> playerOutputPointers;
    std::vector<const float*> sliceInputs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SilentOutputCallback)
};
