#include "ZarvAudioProcessorEditor.h"

#include "engine/ZarvAudioProcessor.h"

ZarvAudioProcessorEditor::ZarvAudioProcessorEditor (ZarvAudioProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit)
    , canvas (processorToEdit)
    , tooltipWindow (this, tooltipDelayMs)
{
    addAndMakeVisible (canvas);

    setResizable (true, true);
    setResizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);

    if (auto* sizeConstrainer = getConstrainer())
        sizeConstrainer->setFixedAspectRatio (2.0);

    setSize (initialWidth, initialHeight);

    // The background update check starts here, as the last step, once it exists.
}

ZarvAudioProcessorEditor::~ZarvAudioProcessorEditor() = default;

void ZarvAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFF000000));
}

void ZarvAudioProcessorEditor::resized()
{
    canvas.setBounds (0, 0, ZarvCanvas::designWidth, ZarvCanvas::designHeight);

    if (getWidth() > 0)
        canvas.setTransform (juce::AffineTransform::scale ((float) getWidth() / (float) ZarvCanvas::designWidth));
}
