#include "ZarvAudioProcessorEditor.h"

#include "engine/ZarvAudioProcessor.h"

ZarvAudioProcessorEditor::ZarvAudioProcessorEditor (ZarvAudioProcessor& processorToEdit, UpdateCheck updateCheck, const juce::String& updateServiceAddress)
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

    // Last of all: the check may deliver a cached answer straight away (posted to the
    // message thread), or start its request in the background.
    if (updateCheck == UpdateCheck::enabled)
    {
        auto deliver = [safeEditor = juce::Component::SafePointer<ZarvAudioProcessorEditor> (this)]
        {
            if (safeEditor != nullptr)
                safeEditor->showUpdateResult();
        };

        versionChecker = std::make_unique<OrvenhalVersionChecker> ("ZARV", JucePlugin_VersionString, std::move (deliver), updateServiceAddress);
    }
}

void ZarvAudioProcessorEditor::showUpdateResult()
{
    if (versionChecker == nullptr)
        return;

    // The available version's text stays with the checker: the panel has no place for it.
    canvas.updateAvailable = versionChecker->isUpdateAvailable();
    canvas.updateIsMajor = versionChecker->isUpdateMajor();
    canvas.updateChangelog = versionChecker->getChangelog();
    canvas.updateDownloadUrl = versionChecker->getDownloadUrl();
    canvas.repaint();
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
