#pragma once

#include "ZarvCanvas.h"
#include "update/OrvenhalVersionChecker.h"

#include <juce_audio_processors/juce_audio_processors.h>

class ZarvAudioProcessor;

/** The window content the host shows: the panel, scaled uniformly to the window, and the
    tooltip window for the panel's tooltips.

    The window is resizable between 440 x 220 and 1320 x 660, always at 2:1, and opens at
    610 x 305. The panel is always laid out at its design size and shown through a scale
    transform, so resizing never lays it out again.
*/
class ZarvAudioProcessorEditor final : public juce::AudioProcessorEditor
{
public:
    /** The size the window opens at. */
    static constexpr int initialWidth = 610, initialHeight = 305;
    /** The smallest window. */
    static constexpr int minimumWidth = 440, minimumHeight = 220;
    /** The largest window: the panel's design size. */
    static constexpr int maximumWidth = 1320, maximumHeight = 660;
    /** How long the mouse must rest before a tooltip shows, in milliseconds. */
    static constexpr int tooltipDelayMs = 300;

    /** Whether opening the editor asks the update service for a newer version. */
    enum class UpdateCheck
    {
        enabled,
        disabled
    };

    /** Builds the panel for the processor, opens at 610 x 305 and starts the update check.
        Offline tools that only draw the panel pass UpdateCheck::disabled; tests may point the
        check at a service of their own. */
    explicit ZarvAudioProcessorEditor (ZarvAudioProcessor& processorToEdit,
                                       UpdateCheck updateCheck = UpdateCheck::enabled,
                                       const juce::String& updateServiceAddress = OrvenhalVersionChecker::getDefaultServiceAddress());

    /** Stops the update check, then destroys the tooltip window and the panel. */
    ~ZarvAudioProcessorEditor() override;

    /** Fills the window with black; the panel covers it in normal use. */
    void paint (juce::Graphics& g) override;

    /** Scales the panel to the window's width. */
    void resized() override;

    /** The panel. */
    ZarvCanvas& getCanvas() noexcept { return canvas; }

private:
    ZarvCanvas canvas;
    juce::TooltipWindow tooltipWindow;

    // Declared last so that it is destroyed first: a request in flight is cancelled and its
    // thread stopped before the panel it reports to goes away.
    std::unique_ptr<OrvenhalVersionChecker> versionChecker;

    void showUpdateResult();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZarvAudioProcessorEditor)
};
