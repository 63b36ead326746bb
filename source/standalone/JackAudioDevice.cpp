/*
 * Runs one JACK client as a JUCE audio device. The constructor opens the client and hooks up the
 * server's notices; open() registers, activates and connects the ports; start() lets a callback
 * in, and process() then feeds it each period. The server's notices store a value or trigger an
 * async update, and handleAsyncUpdate() takes the changes in on the message thread. callbackLock
 * guards the callback and its prepared block size, which both threads use.
 */
#include "JackAudioDevice.h"

#include "JackDeviceType.h"
#include "JackPorts.h"
#include "text/TextUtf8.h"

namespace
{
// Bit n stands for channel n. Channels from numChannels up are dropped: with two ports, a request
// for channels 0, 1 and 5 gives 0b11.
juce::uint32 maskOf (const juce::BigInteger& channels, int numChannels)
{
    juce::uint32 mask = 0;

    for (int channel = 0; channel < juce::jmin (numChannels, 32); ++channel)
        if (channels[channel])
            mask |= 1u << channel;

    return mask;
}

juce::BigInteger channelsOf (juce::uint32 mask)
{
    juce::BigInteger channels;
    channels.setBitRangeAsInt (0, 32, mask);
    return channels;
}

// Counts from 1, as registerPorts() does, so the names shown to the user match the ports on the
// server.
juce::StringArray numberedNames (const char* prefix, int count)
{
    juce::StringArray names;

    for (int i = 1; i <= count; ++i)
        names.add (prefix + juce::String (i));

    return names;
}
} // namespace

juce::String JackAudioDevice::getNoAutomaticConnectionName()
{
    return utf8 ("Sin conexi\xc3\xb3n autom\xc3\xa1tica");
}

// Port counts stop at 32 because channel sets are kept in 32-bit masks. The pointer arrays get
// their full size here, so process() never allocates; they rely on numInputs and numOutputs being
// declared before them in the class.
JackAudioDevice::JackAudioDevice (const JackLibrary& library,
                                  const juce::String& inputDeviceName,
                                  const juce::String& outputDeviceName,
                                  int numInputPorts,
                                  int numOutputPorts)
    : juce::AudioIODevice (outputDeviceName.isNotEmpty() ? outputDeviceName : inputDeviceName, JackDeviceType::typeName)
    , jack (library)
    , inputName (inputDeviceName)
    , outputName (outputDeviceName)
    , numInputs (juce::jlimit (0, 32, numInputPorts))
    , numOutputs (juce::jlimit (0, 32, numOutputPorts))
    , inputBuffers ((size_t) numInputs)
    , sliceInputs ((size_t) numInputs)
    , outputBuffers ((size_t) numOutputs)
    , sliceOutputs ((size_t) numOutputs)
{
    jack_status_t status {};
    client = jack.clientOpen (clientName, JackNoStartServer, &status);

    // The object stays usable without a client: open() returns this error and the destructor skips
    // closing.
    if (client == nullptr)
    {
        lastError = utf8 ("No hay ning\xc3\xba"
                          "n servidor JACK en marcha");
        return;
    }

    // JACK takes these callbacks only while the client is inactive, so they are set here, before
    // open() can activate it.
    jack.setProcessCallback (client, processCallback, this);
    jack.setBufferSizeCallback (client, bufferSizeCallback, this);
    jack.setSampleRateCallback (client, sampleRateCallback, this);
    jack.setPortConnectCallback (client, portConnectCallback, this);
    jack.onInfoShutdown (client, shutdownCallback, this);

    bufferSize = (int) jack.getBufferSize (client);
    sampleRate = (double) jack.getSampleRate (client);
}

JackAudioDevice::~JackAudioDevice()
{
    close();

    // Closing joins the client's threads: no callback comes after it.
    if (client != nullptr)
        jack.clientClose (client);

    // Comes last, because until the client is closed its threads could still trigger another
    // update on this object.
    cancelPendingUpdate();
}

juce::StringArray JackAudioDevice::getOutputChannelNames() { return numberedNames ("out_", numOutputs); }
juce::StringArray JackAudioDevice::getInputChannelNames() { return numberedNames ("in_", numInputs); }

juce::Array<double> JackAudioDevice::getAvailableSampleRates()
{
    if (sampleRate > 0.0)
        return { sampleRate };

    return {};
}

juce::Array<int> JackAudioDevice::getAvailableBufferSizes()
{
    if (bufferSize > 0)
        return { bufferSize };

    return {};
}

int JackAudioDevice::getDefaultBufferSize() { return bufferSize; }
int JackAudioDevice::getCurrentBufferSizeSamples() { return bufferSize; }
double JackAudioDevice::getCurrentSampleRate() { return sampleRate; }
bool JackAudioDevice::isOpen() { return deviceIsOpen; }
bool JackAudioDevice::isPlaying() { return callback != nullptr && ! serverShutDown.load(); }
juce::String JackAudioDevice::getLastError() { return lastError; }
juce::BigInteger JackAudioDevice::getActiveOutputChannels() const { return channelsOf (activeOutputMask); }
juce::BigInteger JackAudioDevice::getActiveInputChannels() const { return channelsOf (activeInputMask); }

juce::String JackAudioDevice::open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels, double, int)
{
    if (client == nullptr)
        return lastError;

    // A device that is already open is deactivated first: the port lists and channel masks below
    // are read by process() without a lock, so they may change only while it cannot run.
    close();
    lastError.clear();

    // The flag is never reset, so once the server has shut this client down every later open()
    // fails and a new device is needed.
    if (serverShutDown.load())
        lastError = "El servidor JACK ha cerrado el cliente";
    else if (! registerPorts())
        lastError = "El servidor JACK no admite los puertos de Grundvik";

    if (lastError.isNotEmpty())
        return lastError;

    activeInputMask = maskOf (inputChannels, numInputs);
    activeOutputMask = maskOf (outputChannels, numOutputs);
    // Read again, since the server may have changed either value after the constructor asked.
    bufferSize = (int) jack.getBufferSize (client);
    sampleRate = (double) jack.getSampleRate (client);

    if (jack.activate (client) != 0)
        return lastError = "El servidor JACK no ha activado el cliente";

    deviceIsOpen = true;
    // JACK connects only ports of active clients, so this follows activation. The mask is then
    // refreshed at once rather than with the next connection notice.
    connectToChosenClients();
    updateConnectedInputs();
    return {};
}

void JackAudioDevice::close()
{
    stop();

    if (deviceIsOpen)
        jack.deactivate (client);

    deviceIsOpen = false;
}

// Swaps callbacks; nullptr just stops the current one. The callback already running is ignored,
// which is why restartCallback() has to clear it before calling this.
void JackAudioDevice::start (juce::AudioIODeviceCallback* newCallback)
{
    if (! deviceIsOpen || newCallback == callback)
        return;

    // The new callback is prepared before it is let in, for the block size it will be given.
    if (newCallback != nullptr)
        newCallback->audioDeviceAboutToStart (this);

    auto* const oldCallback = callback;

    {
        // Both values change under one lock, so process() never runs a callback with another's
        // block size. The minimum of 1 keeps its slicing loop advancing.
        const juce::SpinLock::ScopedLockType lock (callbackLock);
        callback = newCallback;
        preparedBlockSize = juce::jmax (1, bufferSize);
    }

    // process() holds the lock for as long as it uses the callback, so after the swap the old one
    // is no longer being called and can be told it stopped.
    if (oldCallback != nullptr)
        oldCallback->audioDeviceStopped();
}

void JackAudioDevice::stop()
{
    start (nullptr);
}

void JackAudioDevice::restartCallback()
{
    auto* const current = callback;

    if (current == nullptr)
        return;

    {
        const juce::SpinLock::ScopedLockType lock (callbackLock);
        callback = nullptr;
    }

    current->audioDeviceStopped();
    start (current);
}

// Registers only what is missing: ports outlive close(), so reopening adds none, and after a
// failure the next attempt resumes at the first port not yet registered. With one of two inputs
// present, only in_2 is added.
bool JackAudioDevice::registerPorts()
{
    const auto registerAll = [this] (std::vector<jack_port_t*>& ports, int count, const char* prefix, unsigned long flags)
    {
        while ((int) ports.size() < count)
        {
            const auto name = prefix + juce::String ((int) ports.size() + 1);
            auto* port = jack.portRegister (client, name.toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, flags, 0);

            if (port == nullptr)
                return false;

            ports.push_back (port);
        }

        return true;
    };

    return registerAll (inputPorts, numInputs, "in_", JackPortIsInput)
           && registerAll (outputPorts, numOutputs, "out_", JackPortIsOutput);
}

// Pairs ports by position: the chosen client's first port goes with in_1 or out_1, the second with
// the next. Surplus ports on either side stay unconnected, and so do channels that were not
// opened.
void JackAudioDevice::connectToChosenClients()
{
    const auto noConnection = getNoAutomaticConnectionName();

    if (inputName.isNotEmpty() && inputName != noConnection)
    {
        const auto sources = JackPorts::ofClient (JackPorts::find (jack, client, JackPortIsOutput), inputName);

        for (int i = 0; i < juce::jmin (numInputs, sources.size()); ++i)
            if ((activeInputMask >> i) & 1u)
                jack.connect (client, sources[i].toRawUTF8(), jack.portName (inputPorts[(size_t) i]));
    }

    if (outputName.isNotEmpty() && outputName != noConnection)
    {
        const auto destinations = JackPorts::ofClient (JackPorts::find (jack, client, JackPortIsInput), outputName);

        for (int i = 0; i < juce::jmin (numOutputs, destinations.size()); ++i)
            if ((activeOutputMask >> i) & 1u)
                jack.connect (client, jack.portName (outputPorts[(size_t) i]), destinations[i].toRawUTF8());
    }
}

void JackAudioDevice::updateConnectedInputs()
{
    juce::uint32 mask = 0;

    for (size_t i = 0; i < inputPorts.size(); ++i)
        if (jack.portConnected (inputPorts[i]) > 0)
            mask |= 1u << i;

    connectedInputMask.store (mask);
}

// Takes the highest maximum over the ports; without ports the latency is 0.
int JackAudioDevice::largestLatency (const std::vector<jack_port_t*>& ports, jack_latency_callback_mode_t mode) const
{
    jack_nframes_t latency = 0;

    for (auto* port : ports)
    {
        jack_latency_range_t range {};
        jack.portGetLatencyRange (port, mode, &range);
        latency = juce::jmax (latency, range.max);
    }

    return (int) latency;
}

int JackAudioDevice::getOutputLatencyInSamples() { return largestLatency (outputPorts, JackPlaybackLatency); }
int JackAudioDevice::getInputLatencyInSamples() { return largestLatency (inputPorts, JackCaptureLatency); }

void JackAudioDevice::handleAsyncUpdate()
{
    // Zero means the server has reported nothing yet. The size is taken in before the rate, so a
    // restart below prepares the callback for the new size; a size change alone leaves
    // preparedBlockSize as it was.
    if (const auto size = serverBufferSize.load(); size > 0)
        bufferSize = (int) size;

    if (const auto rate = (double) serverSampleRate.load(); rate > 0.0 && ! juce::exactlyEqual (rate, sampleRate))
    {
        sampleRate = rate;
        restartCallback();
    }

    if (deviceIsOpen)
        updateConnectedInputs();
}

// Runs on JACK's real-time thread, so it neither allocates nor waits.
void JackAudioDevice::process (jack_nframes_t frames) noexcept
{
    const auto numSamples = (int) frames;
    // With both inputs active (0b11) and only in_2 connected (0b10) this gives 0b10, and the
    // callback receives in_2 as its single input channel. The mask publishes no other data, so a
    // relaxed load is enough.
    const auto inputsToRead = activeInputMask & connectedInputMask.load (std::memory_order_relaxed);
    int numInputBuffers = 0, numOutputBuffers = 0;

    for (size_t i = 0; i < inputPorts.size(); ++i)
        if ((inputsToRead >> i) & 1u)
            if (auto* buffer = static_cast<const float*> (jack.portGetBuffer (inputPorts[i], frames)))
                inputBuffers[(size_t) numInputBuffers++] = buffer;

    for (size_t i = 0; i < outputPorts.size(); ++i)
    {
        // Every output port carries silence unless the callback writes something else.
        if (auto* buffer = static_cast<float*> (jack.portGetBuffer (outputPorts[i], frames)))
        {
            // Done before the lock is tried, so the early return below leaves silence, not
            // whatever the buffer held.
            juce::FloatVectorOperations::clear (buffer, numSamples);

            if ((activeOutputMask >> i) & 1u)
                outputBuffers[(size_t) numOutputBuffers++] = buffer;
        }
    }

    // The message thread holds the lock only to swap the callback; this period then stays
    // silent rather than waiting for it.
    const juce::SpinLock::ScopedTryLockType lock (callbackLock);

    if (! lock.isLocked() || callback == nullptr)
        return;

    // A period of 600 frames with a callback prepared for 256 goes out as slices of 256, 256 and
    // 88. The slice pointers have their own arrays, so the period's start addresses stay intact.
    for (int start = 0; start < numSamples; start += preparedBlockSize)
    {
        const auto sliceLength = juce::jmin (preparedBlockSize, numSamples - start);

        for (int i = 0; i < numInputBuffers; ++i)
            sliceInputs[(size_t) i] = inputBuffers[(size_t) i] + start;

        for (int i = 0; i < numOutputBuffers; ++i)
            sliceOutputs[(size_t) i] = outputBuffers[(size_t) i] + start;

        callback->audioDeviceIOCallbackWithContext (sliceInputs.data(), numInputBuffers, sliceOutputs.data(), numOutputBuffers, sliceLength, {});
    }
}

int JackAudioDevice::processCallback (jack_nframes_t frames, void* device)
{
    static_cast<JackAudioDevice*> (device)->process (frames);
    // Zero tells JACK that the period went well, even when it was left silent.
    return 0;
}

// The value is stored before the update is triggered, so the message thread finds it. Notices
// arriving close together may share one update, which takes the latest value.
int JackAudioDevice::bufferSizeCallback (jack_nframes_t frames, void* device)
{
    auto* self = static_cast<JackAudioDevice*> (device);
    self->serverBufferSize.store (frames);
    self->triggerAsyncUpdate();
    return 0;
}

int JackAudioDevice::sampleRateCallback (jack_nframes_t rate, void* device)
{
    auto* self = static_cast<JackAudioDevice*> (device);
    self->serverSampleRate.store (rate);
    self->triggerAsyncUpdate();
    return 0;
}

// Which ports changed does not matter, as the update recomputes the whole input mask.
void JackAudioDevice::portConnectCallback (jack_port_id_t, jack_port_id_t, int, void* device)
{
    static_cast<JackAudioDevice*> (device)->triggerAsyncUpdate();
}

void JackAudioDevice::shutdownCallback (jack_status_t, const char*, void* device)
{
    static_cast<JackAudioDevice*> (device)->serverShutDown.store (true);
}
