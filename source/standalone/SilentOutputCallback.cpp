#include "SilentOutputCallback.h"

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
    inner.audioDeviceIOCallbackWithContext (inputChannelData, numInputChannels, outputChannelData, numOutputChannels, numSamples, context);

    for (int channel = 0; channel < numOutputChannels; ++channel)
        if (auto* output = outputChannelData[channel])
            juce::FloatVectorOperations::clear (output, numSamples);

    blockCount.fetch_add (1, std::memory_order_relaxed);
}

void SilentOutputCallback::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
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
