#include "StandaloneProcessorHost.h"

StandaloneProcessorHost::StandaloneProcessorHost (juce::PropertySet& settingsToUse,
                                                  ProcessorFactory processorFactory,
                                                  StandaloneDeviceManager::DeviceTypeFactory deviceTypes)
    : settings (settingsToUse)
    , makeProcessor (std::move (processorFactory))
    , deviceManager (std::move (deviceTypes))
    , recovery (deviceManager, silentOutput, settings, audioSetupKey)
{
    createProcessor();

    juce::MemoryBlock state;

    if (state.fromBase64Encoding (settings.getValue (processorStateKey)) && state.getSize() > 0)
        processor->setStateInformation (state.getData(), (int) state.getSize());

    player.setProcessor (processor.get());
    deviceManager.addAudioCallback (&silentOutput);
    recovery.onAudioLost = [this]
    { showSilence(); };

    const auto savedChoice = settings.getXmlValue (audioSetupKey);
    deviceManager.openPreferredDevices (getNumInputChannels(), getNumOutputChannels(), savedChoice.get());
    deviceManager.addChangeListener (this);
}

StandaloneProcessorHost::~StandaloneProcessorHost()
{
    deviceManager.removeChangeListener (this);
    saveDeviceChoice();

    deviceManager.removeAudioCallback (&silentOutput);
    player.setProcessor (nullptr);
    deviceManager.closeAudioDevice();
}

void StandaloneProcessorHost::createProcessor()
{
    processor = makeProcessor();
    jassert (processor != nullptr);

    // As the framework's standalone holder does: the app drives the main buses only, and the
    // processor has sensible details before the first device starts.
    processor->disableNonMainBuses();
    processor->setRateAndBufferSizeDetails (44100.0, 512);
}

int StandaloneProcessorHost::getNumInputChannels() const
{
    return processor->getMainBusNumInputChannels();
}

int StandaloneProcessorHost::getNumOutputChannels() const
{
    return processor->getMainBusNumOutputChannels();
}

void StandaloneProcessorHost::keepAudioRunning()
{
    recovery.start();
}

void StandaloneProcessorHost::checkAudioDevice (double nowMilliseconds)
{
    recovery.check (nowMilliseconds);
}

void StandaloneProcessorHost::showSilence()
{
    // The device is closed, so the player has let go of the processor: one block of silence
    // run here brings its readings (and the panel) down instead of leaving the last ones lit.
    const auto sampleRate = processor->getSampleRate() > 0.0 ? processor->getSampleRate() : 48000.0;
    const auto blockSize = juce::jmax (1, processor->getBlockSize());
    juce::AudioBuffer<float> silence (juce::jmax (getNumInputChannels(), getNumOutputChannels(), 1), blockSize);
    silence.clear();
    juce::MidiBuffer noMidi;

    const juce::ScopedLock lock (processor->getCallbackLock());
    processor->prepareToPlay (sampleRate, blockSize);
    processor->processBlock (silence, noMidi);
    processor->releaseResources();
}

void StandaloneProcessorHost::saveProcessorState()
{
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    settings.setValue (processorStateKey, state.toBase64Encoding());
}

void StandaloneProcessorHost::resetProcessor()
{
    player.setProcessor (nullptr);
    settings.removeValue (processorStateKey);
    createProcessor();
    player.setProcessor (processor.get());
}

bool StandaloneProcessorHost::saveStateToFile (const juce::File& file)
{
    juce::MemoryBlock state;
    processor->getStateInformation (state);

    if (! file.replaceWithData (state.getData(), state.getSize()))
        return false;

    settings.setValue (lastStateFileKey, file.getFullPathName());
    return true;
}

bool StandaloneProcessorHost::loadStateFromFile (const juce::File& file)
{
    juce::MemoryBlock state;

    if (! file.loadFileAsData (state))
        return false;

    settings.setValue (lastStateFileKey, file.getFullPathName());
    processor->setStateInformation (state.getData(), (int) state.getSize());
    return true;
}

juce::File StandaloneProcessorHost::getLastStateFile() const
{
    const auto path = settings.getValue (lastStateFileKey);

    if (juce::File::isAbsolutePath (path))
        return juce::File (path);

    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

void StandaloneProcessorHost::saveDeviceChoice()
{
    // Only a choice the user made is saved: a device picked by default or as a fallback is
    // picked again on the next start, so that a JACK server started later is used.
    if (auto choice = deviceManager.createStateXml())
        settings.setValue (audioSetupKey, choice.get());
}

void StandaloneProcessorHost::changeListenerCallback (juce::ChangeBroadcaster*)
{
    saveDeviceChoice();
}
