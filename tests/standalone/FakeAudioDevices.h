#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <vector>

namespace FakeAudio
{
/** A device that opens whenever asked and runs its callback only when the test renders a
    block, on the test's own thread. */
class Device final : public juce::AudioIODevice
{
public:
    Device (const juce::String& deviceName, const juce::String& typeName, int inputs, int outputs)
        : juce::AudioIODevice (deviceName, typeName)
        , numInputs (inputs)
        , numOutputs (outputs)
    {
    }

    ~Device() override { close(); }

    juce::StringArray getOutputChannelNames() override { return channelNames ("salida", numOutputs); }
    juce::StringArray getInputChannelNames() override { return channelNames ("entrada", numInputs); }
    juce::Array<double> getAvailableSampleRates() override { return { sampleRate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { blockSize }; }
    int getDefaultBufferSize() override { return blockSize; }

    juce::String open (const juce::BigInteger& inputs, const juce::BigInteger& outputs, double, int) override
    {
        // Only the channels the device has can be active.
        activeInputs = inputs;
        activeInputs.setRange (numInputs, 256, false);
        activeOutputs = outputs;
        activeOutputs.setRange (numOutputs, 256, false);
        opened = true;
        return {};
    }

    void close() override
    {
        stop();
        opened = false;
    }

    bool isOpen() override { return opened; }

    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        if (newCallback != nullptr)
            newCallback->audioDeviceAboutToStart (this);

        callback = newCallback;
    }

    void stop() override
    {
        if (auto* old = std::exchange (callback, nullptr))
            old->audioDeviceStopped();
    }

    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return blockSize; }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    /** Runs one block: the input is the same sine on every active input channel, the outputs
        start out full of garbage. Returns the largest magnitude found on any output. */
    float renderBlock (float amplitude, float frequencyHz)
    {
        const auto ins = activeInputs.countNumberOfSetBits();
        const auto outs = activeOutputs.countNumberOfSetBits();
        std::vector<std::vector<float>> inputData ((size_t) ins, std::vector<float> ((size_t) blockSize));
        std::vector<std::vector<float>> outputData ((size_t) outs, std::vector<float> ((size_t) blockSize, 1.0f));

        for (int i = 0; i < blockSize; ++i)
        {
            const auto phase = juce::MathConstants<double>::twoPi * frequencyHz * (double) (samplePosition + i) / sampleRate;
            for (auto& channel : inputData)
                channel[(size_t) i] = amplitude * (float) std::sin (phase);
        }

        samplePosition += blockSize;

        std::vector<const float*> inputPointers;
        std::vector<float*> outputPointers;

        for (auto& channel : inputData)
            inputPointers.push_back (channel.data());

        for (auto& channel : outputData)
            outputPointers.push_back (channel.data());

        renderingOutputs = &outputData;

        if (callback != nullptr)
            callback->audioDeviceIOCallbackWithContext (inputPointers.data(), ins, outputPointers.data(), outs, blockSize, {});

        const auto loudest = loudestOutputNow();
        renderingOutputs = nullptr;
        return loudest;
    }

    /** While a block renders, the largest magnitude in the device's output buffers at this
        moment: what a reader of the device's memory (a JACK client wired to the outputs) would
        find if it looked now. 0 outside a block. */
    float loudestOutputNow() const
    {
        float loudest = 0.0f;

        if (renderingOutputs != nullptr)
            for (auto& channel : *renderingOutputs)
                for (auto sample : channel)
                    loudest = juce::jmax (loudest, std::abs (sample));

        return loudest;
    }

    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 480;

private:
    static juce::StringArray channelNames (const juce::String& prefix, int count)
    {
        juce::StringArray names;

        for (int i = 1; i <= count; ++i)
            names.add (prefix + " " + juce::String (i));

        return names;
    }

    int numInputs, numOutputs;
    juce::BigInteger activeInputs, activeOutputs;
    bool opened = false;
    juce::AudioIODeviceCallback* callback = nullptr;
    juce::int64 samplePosition = 0;
    const std::vector<std::vector<float>>* renderingOutputs = nullptr;
};

/** A device type offering the named devices (none, to stand for a JACK server that is not
    running), each with the given numbers of channels. */
class DeviceType final : public juce::AudioIODeviceType
{
public:
    DeviceType (const juce::String& typeName, juce::StringArray devices, int inputs = 2, int outputs = 2)
        : juce::AudioIODeviceType (typeName)
        , deviceNames (std::move (devices))
        , numInputs (inputs)
        , numOutputs (outputs)
    {
    }

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool) const override { return deviceNames; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool) const override { return device != nullptr ? deviceNames.indexOf (device->getName()) : -1; }
    bool hasSeparateInputsAndOutputs() const override { return true; }

    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String& inputName) override
    {
        const auto name = outputName.isNotEmpty() ? outputName : inputName;
        return deviceNames.contains (name) ? new Device (name, getTypeName(), numInputs, numOutputs) : nullptr;
    }

private:
    juce::StringArray deviceNames;
    int numInputs, numOutputs;
};

/** The device types of a machine, in the platform's order: ALSA, then JACK. */
struct Machine
{
    juce::StringArray alsaDevices;
    juce::StringArray jackDevices;
    int inputs = 2, outputs = 2;

    /** A factory for the Standalone's device manager. */
    std::function<void (juce::OwnedArray<juce::AudioIODeviceType>&)> deviceTypes() const
    {
        return [machine = *this] (juce::OwnedArray<juce::AudioIODeviceType>& types)
        {
            types.add (new DeviceType ("ALSA", machine.alsaDevices, machine.inputs, machine.outputs));
            types.add (new DeviceType ("JACK", machine.jackDevices, machine.inputs, machine.outputs));
        };
    }
};
} // namespace FakeAudio
