#pragma once

#include "JackLibrary.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <vector>

/** The Standalone on a JACK server, or on PipeWire's JACK interface: one client, "Grundvik",
    with the inputs in_1, in_2 … and the outputs out_1, out_2 …, registered whatever the server
    holds, so that a server with nothing on it yet is patched by hand later. When it opens, the
    inputs are connected to the ports of the client chosen as input device and the outputs to
    those of the client chosen as output device (noAutomaticConnection connects nothing).

    What a server may do while the device runs, and PipeWire does more often than jackd:
    - The buffer size changes (PipeWire's quantum follows whatever latency its programs ask
      for). The callback is never re-prepared for it: periods longer than the block size it
      was prepared for are handed over in slices of that size, so nothing is dropped or
      repeated and no buffer the callback sized is overrun.
    - The sample rate changes: the callback is stopped and started again at the new rate, from
      the message thread; the periods in between are silent.
    - The server goes away. JACK's shutdown notice (PipeWire 0.3 sends none) makes isPlaying()
      false; either way the periods stop coming, which is what the Standalone watches for
      before it opens a device anew (a client cannot outlive its server).

    Inputs with nothing connected are left out of the callback, as the framework's JACK device
    does: a source connected to one input only is measured on both channels, at its own level.
*/
class JackAudioDevice final : public juce::AudioIODevice
    , private juce::AsyncUpdater
{
public:
    /** The client's name on the server. */
    static constexpr const char* clientName = "Grundvik";

    /** The device name that stands for no automatic connection: the ports are registered and
        left for the user to patch. */
    static juce::String getNoAutomaticConnectionName();

    /** Opens a client on the running server (getLastError() says if there is none); the ports
        are registered when the device opens. inputDeviceName and outputDeviceName name the
        clients to connect to. The library must outlive the device. */
    JackAudioDevice (const JackLibrary& library,
                     const juce::String& inputDeviceName,
                     const juce::String& outputDeviceName,
                     int numInputPorts,
                     int numOutputPorts);

    /** Stops, deactivates and closes the client. */
    ~JackAudioDevice() override;

    /** The client the inputs are connected to when the device opens. */
    const juce::String& getInputDeviceName() const noexcept { return inputName; }
    /** The client the outputs are connected to when the device opens. */
    const juce::String& getOutputDeviceName() const noexcept { return outputName; }

    /** "out_1", "out_2" … */
    juce::StringArray getOutputChannelNames() override;
    /** "in_1", "in_2" … */
    juce::StringArray getInputChannelNames() override;
    /** The server's rate: a client cannot choose one. */
    juce::Array<double> getAvailableSampleRates() override;
    /** The server's buffer size: a client cannot choose one. */
    juce::Array<int> getAvailableBufferSizes() override;
    /** The server's buffer size. */
    int getDefaultBufferSize() override;

    /** Registers the ports, activates the client and connects the chosen channels to the
        chosen clients' ports; the rate and buffer size asked for are the server's business. */
    juce::String open (const juce::BigInteger& inputChannels,
                       const juce::BigInteger& outputChannels,
                       double sampleRate,
                       int bufferSizeSamples) override;
    /** Stops the callback and deactivates the client (its ports stay registered). */
    void close() override;
    /** True between open() and close(). */
    bool isOpen() override;
    /** Prepares the callback for the server's rate and buffer size, then lets it run. */
    void start (juce::AudioIODeviceCallback* callback) override;
    /** Stops the callback. */
    void stop() override;
    /** True while a callback runs and the server has not shut the client down. */
    bool isPlaying() override;
    /** Why the client could not be opened, registered or activated. */
    juce::String getLastError() override;

    /** The server's buffer size, as last reported to the message thread. */
    int getCurrentBufferSizeSamples() override;
    /** The server's rate, as last reported to the message thread. */
    double getCurrentSampleRate() override;
    /** JACK carries 32-bit floats. */
    int getCurrentBitDepth() override { return 32; }
    /** The output channels opened. */
    juce::BigInteger getActiveOutputChannels() const override;
    /** The input channels opened. */
    juce::BigInteger getActiveInputChannels() const override;
    /** The largest playback latency the server reports for the outputs. */
    int getOutputLatencyInSamples() override;
    /** The largest capture latency the server reports for the inputs. */
    int getInputLatencyInSamples() override;

private:
    static int processCallback (jack_nframes_t frames, void* device);
    static int bufferSizeCallback (jack_nframes_t frames, void* device);
    static int sampleRateCallback (jack_nframes_t rate, void* device);
    static void portConnectCallback (jack_port_id_t, jack_port_id_t, int, void* device);
    static void shutdownCallback (jack_status_t, const char*, void* device);

    void process (jack_nframes_t frames) noexcept;
    void handleAsyncUpdate() override;
    bool registerPorts();
    void connectToChosenClients();
    void updateConnectedInputs();
    void restartCallback();
    int largestLatency (const std::vector<jack_port_t*>& ports, jack_latency_callback_mode_t mode) const;

    const JackLibrary& jack;
    const juce::String inputName, outputName;
    const int numInputs, numOutputs;
    jack_client_t* client = nullptr;
    juce::String lastError;

    std::vector<jack_port_t*> inputPorts, outputPorts;
    std::vector<const float*> inputBuffers, sliceInputs;
    std::vector<float*> outputBuffers, sliceOutputs;

    // Written on the message thread while the client is inactive, read by the process thread.
    juce::uint32 activeInputMask = 0, activeOutputMask = 0;
    std::atomic<juce::uint32> connectedInputMask { 0 };

    // What the server reported last (from its own threads), and what the message thread has
    // taken in and prepared the callback for.
    std::atomic<jack_nframes_t> serverBufferSize { 0 }, serverSampleRate { 0 };
    std::atomic<bool> serverShutDown { false };
    int bufferSize = 0;
    double sampleRate = 0.0;
    bool deviceIsOpen = false;

    juce::SpinLock callbackLock;
    juce::AudioIODeviceCallback* callback = nullptr;
    int preparedBlockSize = 1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JackAudioDevice)
};
