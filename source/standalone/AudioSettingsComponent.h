#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

/** The content of the Standalone's "Ajustes de audio" dialog: the framework's device selector
    (device type, input and output devices, their channels, sample rate and buffer size), kept
    at the height the selector needs as its rows change with the device. */
class AudioSettingsComponent final : public juce::Component
{
public:
    /** The dialog's width. */
    static constexpr int preferredWidth = 500;

    /** Offers the devices of the manager, with up to the given numbers of channels. */
    AudioSettingsComponent (juce::AudioDeviceManager& deviceManager, int maxInputChannels, int maxOutputChannels);

    /** Fills the background with the window colour. */
    void paint (juce::Graphics& g) override;

    /** Gives the selector the whole area. */
    void resized() override;

    /** Follows the selector's height when its rows change. */
    void childBoundsChanged (juce::Component* child) override;

    /** The framework's selector. */
    juce::AudioDeviceSelectorComponent& getSelector() noexcept { return selector; }

private:
    juce::AudioDeviceSelectorComponent selector;
    bool isResizing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioSettingsComponent)
};
