#include "AudioSettingsComponent.h"

namespace
{
/** Calls the function for every combo box in the component's tree. */
template <typename Function>
void forEachComboBox (juce::Component& root, Function&& function)
{
    if (auto* combo = dynamic_cast<juce::ComboBox*> (&root))
        function (*combo);

    for (auto* child : root.getChildren())
        forEachComboBox (*child, function);
}
} // namespace

AudioSettingsComponent::AudioSettingsComponent (juce::AudioDeviceManager& deviceManager, int maxInputChannels, int maxOutputChannels)
    : devices (deviceManager)
    , selector (deviceManager,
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

    // Registered after the selector, and acting a message later still: the selector has
    // rebuilt its lists by then.
    devices.addChangeListener (this);
    translateBufferSizes();
}

AudioSettingsComponent::~AudioSettingsComponent()
{
    devices.removeChangeListener (this);
}

juce::String AudioSettingsComponent::describeBufferSize (int samples, double sampleRate)
{
    // As the selector does: 48 kHz for a device that reports no rate.
    const auto rate = sampleRate > 0.0 ? sampleRate : 48000.0;
    const auto milliseconds = juce::String (samples * 1000.0 / rate, 1).replaceCharacter ('.', ',');
    return juce::String (samples) + " muestras (" + milliseconds + " ms)";
}

void AudioSettingsComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    triggerAsyncUpdate();
}

void AudioSettingsComponent::handleAsyncUpdate()
{
    translateBufferSizes();
}

void AudioSettingsComponent::translateBufferSizes()
{
    auto* device = devices.getCurrentAudioDevice();
    const auto sampleRate = device != nullptr ? device->getCurrentSampleRate() : 0.0;

    forEachComboBox (selector, [sampleRate] (juce::ComboBox& combo)
                     {
                         const auto isEnglishBufferSize = [] (const juce::String& text, int samples)
                         { return text.startsWith (juce::String (samples) + " samples ("); };

                         // Read before the items change: a box whose text no longer matches its
                         // item's reports no choice.
                         const auto chosen = combo.getSelectedId();

                         for (int index = 0; index < combo.getNumItems(); ++index)
                             if (const auto samples = combo.getItemId (index); isEnglishBufferSize (combo.getItemText (index), samples))
                                 combo.changeItemText (samples, describeBufferSize (samples, sampleRate));

                         // The box keeps showing the text its item had when it was chosen.
                         if (isEnglishBufferSize (combo.getText(), chosen))
                             combo.setText (describeBufferSize (chosen, sampleRate), juce::dontSendNotification); });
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
