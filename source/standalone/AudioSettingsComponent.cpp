#include "AudioSettingsComponent.h"

AudioSettingsComponent::AudioSettingsComponent (juce::AudioDeviceManager& deviceManager, int maxInputChannels, int maxOutputChannels)
    : selector (deviceManager,
                0,
                maxInputChannels,
                0,
                maxOutputChannels,
                false, // no MIDI input: the processor takes none
                false, // no MIDI output
                true, // channels as stereo pairs
                false) // advanced options shown
{
    setOpaque (true);
    addAndMakeVisible (selector);
    setSize (preferredWidth, 400);
}

void AudioSettingsComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void AudioSettingsComponent::resized()
{
    const juce::ScopedValueSetter<bool> scope (isResizing, true);
    selector.setBounds (getLocalBounds());
}

void AudioSettingsComponent::childBoundsChanged (juce::Component* child)
{
    // The selector sets its own height when its rows change; the dialog follows.
    if (! isResizing && child == &selector)
        setSize (getWidth(), selector.getHeight());
}
