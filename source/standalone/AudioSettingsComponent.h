#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

/** The content of the Standalone's "Ajustes de audio" dialog: the framework's device selector
    (device type, input and output devices, their channels, sample rate and buffer size), kept
    at the height the selector needs as its rows change with the device.

    The selector writes its buffer sizes in English with a decimal point ("512 samples (10.7
    ms)"), in text no translation reaches; they are rewritten in Spanish after every change the
    selector follows. */
class AudioSettingsComponent final : public juce::Component
    , private juce::ChangeListener
    , private juce::AsyncUpdater
{
public:
    /** The dialog's width. */
    static constexpr int preferredWidth = 500;

    /** Offers the devices of the manager, with up to the given numbers of channels. */
    AudioSettingsComponent (juce::AudioDeviceManager& deviceManager, int maxInputChannels, int maxOutputChannels);

    /** Stops following the device manager. */
    ~AudioSettingsComponent() override;

    /** A buffer size as the dialog lists it: "512 muestras (10,7 ms)" at 48 kHz. */
    static juce::String describeBufferSize (int samples, double sampleRate);

    /** Fills the background with the window colour. */
    void paint (juce::Graphics& g) override;

    /** Gives the selector the whole area. */
    void resized() override;

    /** Follows the selector's height when its rows change. */
    void childBoundsChanged (juce::Component* child) override;

    /** The framework's selector. */
    juce::AudioDeviceSelectorComponent& getSelector() noexcept { return selector; }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void handleAsyncUpdate() override;
    void translateBufferSizes();

    juce::AudioDeviceManager& devices;
    juce::AudioDeviceSelectorComponent selector;
    bool isResizing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioSettingsComponent)
};
