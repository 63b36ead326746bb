#include "SilentOutputCallback.h"

namespace
{
/** Channels enough for whatever the device may hand over: all it has, or at least the stereo
    pair the processor is laid out for. A block with more (which no device here sends) has its
    extra outputs silenced and left out of the player's view, as the player itself does with
    channels beyond its processor's. */
int channelsOf (juce::AudioIODevice& device, bool inputs)
{
    const auto active = (inputs ? device.getActiveInputChannels() : device.getActiveOutputChannels()).countNumberOfSetBits();
    const auto named = (inputs ? device.getInputChannelNames() : device.getOutputChannelNames()).size();
    return juce::jmax (active, named, 2);
}
} // namespace

SilentOutputCallback::SilentOutputCallback (juce::AudioIODeviceCallback& callbackToFeed) noexcept
    : inner (callbackToFeed)
{
}

void SilentOutputCallback::audioDeviceIOCallbackWithContext (const float* const* inputChannelData,
                                                             int numInputChannels,
                                                             float* const* outputChannelData,
                                                             int numOutputChannels,
                                                             int numSamples,
                                                             const juce::AudioIODeviceCallbackContext& context)
{
    // The device's outputs get zeros, first and only.
    for (int channel = 0; channel < numOutputChannels; ++channel)
        if (auto* output = outputChannelData[channel])
            juce::FloatVectorOperations::clear (output, numSamples);

    blockCount.fetch_add (1, std::memory_order_relaxed);

    const auto capacity = playerOutputs.getNumSamples();
    const auto playerChannels = juce::jmin (numOutputChannels, playerOutputs.getNumChannels());
    const auto inputs = juce::jmin (numInputChannels, (int) sliceInputs.size());

    if (capacity <= 0 || numSamples <= 0)
        return;

    for (int start = 0; start < numSamples; start += capacity)
    {
        const auto length = juce::jmin (capacity, numSamples - start);

        for (int channel = 0; channel < inputs; ++channel)
            sliceInputs[(size_t) channel] = inputChannelData[channel] != nullptr ? inputChannelData[channel] + start : nullptr;

        inner.audioDeviceIOCallbackWithContext (sliceInputs.data(), inputs, playerOutputPointers.data(), playerChannels, length, context);
    }
}

void SilentOutputCallback::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    if (device != nullptr)
    {
        const auto channels = channelsOf (*device, false);
        const auto samples = juce::jmax (1, device->getCurrentBufferSizeSamples());

        playerOutputs.setSize (channels, samples, false, true, true);
        playerOutputPointers.assign (playerOutputs.getArrayOfWritePointers(), playerOutputs.getArrayOfWritePointers() + channels);
        sliceInputs.assign ((size_t) channelsOf (*device, true), nullptr);
    }

    inner.audioDeviceAboutToStart (device);
}

void SilentOutputCallback::audioDeviceStopped()
{
    inner.audioDeviceStopped();
}

void SilentOutputCallback::audioDeviceError (const juce::String& errorMessage)
{
    inner.audioDeviceError (errorMessage);
}
