#pragma once

#include "CustomSliderLookAndFeel.h"
#include "HardwareToggleButton.h"
#include "InputMeterComponent.h"
#include "LedComponent.h"
#include "PanelAreaButton.h"
#include "PanelLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>

class ZarvAudioProcessor;

/** The plug-in's hardware-styled panel: the one component that owns, lays out, draws and
    refreshes every control and answers clicks on the panel itself.

    It is laid out for one design size, 1320 x 660; the editor scales it to the window with a
    transform, so every coordinate here is a design-space coordinate. A 33 ms timer carries the
    processor's published measurements to the LEDs and the meter and keeps the keys in step with
    the parameters. A click on the maker's logo turns the panel round to its back, where a red
    strip offers the download page while an update is available; any other click on the back
    turns it to the front again.

    For assistive technology the panel is a group of controls with Spanish titles and values,
    read in a fixed order: the four lamps, the meter, the knob, the keys of RESPUESTA and of
    OBJETIVO, the logo (a button that turns the panel) and, on the back, the update strip. The
    keyboard reaches the knob, the keys, the logo and the strip; the panel itself takes the focus
    when its window does, so that no control is outlined until the user moves to it.
*/
class ZarvCanvas final : public juce::Component
    , public juce::Timer
    , public juce::TooltipClient
{
public:
    /** The panel's design width. */
    static constexpr int designWidth = 1320;
    /** The panel's design height. */
    static constexpr int designHeight = 660;
    /** The refresh timer's period in milliseconds. */
    static constexpr int refreshIntervalMs = 33;
    /** Radio group of the reaction-position keys. */
    static constexpr int reactionRadioGroup = 1001;
    /** Radio group of the calibration-mode keys. */
    static constexpr int calibrationRadioGroup = 1002;

    /** Builds the panel for the processor, at its design size, with the refresh timer running. */
    explicit ZarvCanvas (ZarvAudioProcessor& processorToShow);

    /** Detaches the looks and stops the timer before any member goes away. */
    ~ZarvCanvas() override;

    /** Turns the panel round on a logo click, or back to the front, or opens the download page. */
    void mouseDown (const juce::MouseEvent& event) override;

    /** Draws the plate, the side shown and everything on it that is not a child control. */
    void paint (juce::Graphics& g) override;

    /** Lays the child controls out at their design-space places. */
    void resized() override;

    /** "Actualizacion disponible" while the mouse rests over the logo area and an update exists. */
    juce::String getTooltip() override;

    /** Pushes the published measurements into the LEDs and the meter and syncs the keys. */
    void timerCallback() override;

    /** Sets the six keys from the two choice parameters, without running their click handlers. */
    void syncButtonStates();

    /** Shows or hides every child control (LEDs, keys, meter, knob). */
    void setFrontControlsVisible (bool visible);

    /** A group named after the product, holding the panel's controls. */
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    //==============================================================================
    /** Handles a click at a canvas position, as mouseDown does for a click no child took. */
    void handleClickAt (juce::Point<float> position);

    /** The tooltip for a mouse resting at the given canvas position. */
    juce::String getTooltipAt (juce::Point<int> position) const;

    /** True while the back side is shown. */
    bool isShowingBack() const noexcept { return showingBack; }

    /** Where the logo is drawn and clicked; empty without a logo picture. */
    juce::Rectangle<float> getLogoBounds() const noexcept { return logoBounds; }

    /** The strip at the bottom of the back side that offers the download page. */
    juce::Rectangle<float> getUpdateNoticeBounds() const noexcept { return updateNoticeBounds; }

    /** The lamp of band 0 to 3. */
    LedComponent& getLed (int band) const { return *leds[(size_t) band]; }

    /** The reaction-position key 0 to 2. */
    HardwareToggleButton& getReactionButton (int index) const { return *reactionButtons[(size_t) index]; }

    /** The calibration-mode key 0 to 2. */
    HardwareToggleButton& getCalibrationButton (int index) const { return *calibrationButtons[(size_t) index]; }

    /** The input level meter. */
    InputMeterComponent& getInputMeter() noexcept { return inputMeter; }

    /** The input gain knob. */
    juce::Slider& getInputGainSlider() noexcept { return inputGainSlider; }

    /** The logo, as the keyboard and assistive technology reach it. */
    PanelAreaButton& getLogoArea() noexcept { return logoArea; }

    /** The update strip on the back, as the keyboard and assistive technology reach it. */
    PanelAreaButton& getUpdateNoticeArea() noexcept { return updateNoticeArea; }

private:
    void setChoiceFromClick (const juce::String& parameterID, const HardwareToggleButton& button, int index);
    void setUpAccessibility();
    void showSide (bool back);
    void launchDownloadPage();
    void syncAreaButtons();
    PanelAreaButton::Voice makeLogoVoice();
    PanelAreaButton::Voice makeUpdateNoticeVoice();
    void paintFront (juce::Graphics& g);
    void paintBack (juce::Graphics& g, juce::Rectangle<float> inner);

    ZarvAudioProcessor& processor;
    PanelLookAndFeel panelLookAndFeel;
    CustomSliderLookAndFeel knobLookAndFeel;

    juce::Typeface::Ptr regularTypeface, semiBoldTypeface, boldTypeface;
    juce::Font titleFont, bandLabelFont, groupCaptionFont, gainCaptionFont, knobSignFont, updateNoticeFont;
    juce::Image backgroundImage, logoImage, backPanelImage;

    bool showingBack = false;
    juce::Rectangle<float> logoBounds;

    std::array<std::unique_ptr<LedComponent>, 4> leds;
    std::array<std::unique_ptr<HardwareToggleButton>, 3> reactionButtons;
    std::array<std::unique_ptr<HardwareToggleButton>, 3> calibrationButtons;
    InputMeterComponent inputMeter;
    juce::Slider inputGainSlider;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> inputGainAttachment;

public:
    /** A newer version exists; written by the editor when the update check has finished. */
    bool updateAvailable = false;
    /** The newer version is a major one. */
    bool updateIsMajor = false;
    /** Change notes of the newer version. */
    juce::String updateChangelog;
    /** Address of the download page. */
    juce::String updateDownloadUrl;

    /** Opens the download page; the system's default browser unless replaced. */
    std::function<void (const juce::URL&)> openDownloadPage = [] (const juce::URL& url)
    { url.launchInDefaultBrowser(); };

private:
    juce::Rectangle<float> updateNoticeBounds;

    // The logo and the strip are drawn by the canvas; these give them to the keyboard and to
    // assistive technology without taking any click from the canvas.
    PanelAreaButton logoArea { [this]
                               { showSide (! showingBack); },
                               makeLogoVoice() };
    PanelAreaButton updateNoticeArea { [this]
                                       { launchDownloadPage(); },
                                       makeUpdateNoticeVoice() };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZarvCanvas)
};
