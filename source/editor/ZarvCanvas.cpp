/*
 * Draws a two-sided panel and keeps its child controls in step with the processor. A timer copies
 * the processor's readings and parameter choices into the lamps, meter and keys, while clicks on
 * the keys travel the other way as host gestures through setChoiceFromClick. The flags showingBack
 * and updateAvailable steer painting, clicks, spoken texts and the visibility of the two area
 * buttons, so a change to either has to reach both syncAreaButtons and a repaint. The constructor
 * must create the controls before it sets the size, because resized() dereferences them.
 */
#include "ZarvCanvas.h"

#include "PanelAccessibilityText.h"
#include "PanelOrnaments.h"
#include "engine/ZarvAudioProcessor.h"
#include "text/TextUtf8.h"
#include "update/DownloadLink.h"

#include <BinaryData.h>

#include <cmath>

namespace
{
constexpr float plateCornerSize = 47.5f;
constexpr float innerInset = 26.4f;
// Equals the plate's corner less the inset, 47.5 - 26.4 = 21.1, which keeps the inner and outer
// corners concentric. Change the three values together.
constexpr float innerCornerSize = 21.1f;
// The knob is laid out 51 units wide, a radius of 25.5, so the arc runs 8.5 units outside it.
constexpr float gainArcRadius = 34.0f;
constexpr float gainArcHalfAngle = 0.28f * juce::MathConstants<float>::pi;
// The arc's half angle plus a quarter turn: 0.28 + 0.5 = 0.78 of pi. An arrow drawn pointing up
// and turned this far lies along the arc's tangent at its end, so a new half angle needs a new
// value here.
constexpr float arrowHeadRotation = 0.78f * juce::MathConstants<float>::pi;

const juce::Colour pictureFallbackColour (0xFF1C1C1E);

constexpr const char* updateNoticeText = "Hay una actualizacion disponible. Haz click para actualizar.";
// Shared by the logo's tooltip, the logo's spoken description and the title of the notice button.
constexpr const char* updateTooltipText = "Actualizacion disponible";

// A null result is not an error for the callers: makeFont answers it with the default face.
juce::Typeface::Ptr loadTypeface (const char* data, int size)
{
    if (data == nullptr || size <= 0)
        return nullptr;

    return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
}

// The image cache identifies a picture by the address of its data, so canvases open at the same
// time share one decoded copy. Missing data gives an invalid image, which the paint methods test
// for before drawing.
juce::Image loadImage (const char* data, int size)
{
    if (data == nullptr || size <= 0)
        return {};

    return juce::ImageCache::getFromMemory (data, size);
}

/** A font of the embedded face, or of the default face in the given style if the embedded
        one could not be loaded. */
juce::Font makeFont (const juce::Typeface::Ptr& typeface, float height, int fallbackStyleFlags)
{
    // The embedded face already carries its own weight, so the style flags count only for the
    // fallback below.
    if (typeface != nullptr)
        return juce::Font (juce::FontOptions (typeface).withHeight (height));

    return juce::Font (juce::FontOptions (height, fallbackStyleFlags));
}

/** The plate's inner rectangle, inside the frame. */
juce::Rectangle<float> innerRectangle (float width, float height)
{
    // At 1320 x 660 this gives x and y 26.4, width 1267.2 and height 607.2. The clamps keep a
    // canvas smaller than the frame from producing a negative size.
    return { innerInset,
             innerInset,
             juce::jmax (width - 2.0f * innerInset, 0.0f),
             juce::jmax (height - 2.0f * innerInset, 0.0f) };
}
} // namespace

// The fonts are made from the typefaces in the initialiser list, and members initialise in the
// order the class declares them, so the typefaces must stay declared ahead of the fonts.
ZarvCanvas::ZarvCanvas (ZarvAudioProcessor& processorToShow)
    : processor (processorToShow)
    , regularTypeface (loadTypeface (BinaryData::SourceSans3Regular_ttf, BinaryData::SourceSans3Regular_ttfSize))
    , semiBoldTypeface (loadTypeface (BinaryData::SourceSans3SemiBold_ttf, BinaryData::SourceSans3SemiBold_ttfSize))
    , boldTypeface (loadTypeface (BinaryData::SourceSans3Bold_ttf, BinaryData::SourceSans3Bold_ttfSize))
    , titleFont (makeFont (boldTypeface, 55.4f, juce::Font::bold))
    , bandLabelFont (makeFont (boldTypeface, 37.0f, juce::Font::bold))
    , groupCaptionFont (makeFont (boldTypeface, 38.0f, juce::Font::bold))
    , gainCaptionFont (makeFont (boldTypeface, 33.3f, juce::Font::bold))
    , knobSignFont (makeFont (boldTypeface, 32.0f, juce::Font::bold))
    , updateNoticeFont (makeFont (semiBoldTypeface, 32.0f, juce::Font::plain))
    , backgroundImage (loadImage (BinaryData::Fondo_ZARV_jpg, BinaryData::Fondo_ZARV_jpgSize))
    , logoImage (loadImage (BinaryData::Imagotipo_Orvenhal_Blanco_png, BinaryData::Imagotipo_Orvenhal_Blanco_pngSize))
    , backPanelImage (loadImage (BinaryData::Panel_trasero_ZARV_jpg, BinaryData::Panel_trasero_ZARV_jpgSize))
{
    for (int band = 0; band < 4; ++band)
    {
        leds[(size_t) band] = std::make_unique<LedComponent> (band);
        addAndMakeVisible (*leds[(size_t) band]);
    }

    const auto buttonLabelFont = makeFont (boldTypeface, 37.0f, juce::Font::bold);

    // Builds one group of mutually exclusive keys for a choice parameter. The array sets how many
    // keys there are, and choices supplies their labels in the same order.
    auto setUpGroup = [this, &buttonLabelFont] (auto& buttons,
                                                const juce::StringArray& choices,
                                                int radioGroup,
                                                const juce::String& parameterID)
    {
        // The index is both the key's place in the row and the choice sent to the parameter, so
        // the order of choices must match the parameter's own.
        for (int index = 0; index < (int) buttons.size(); ++index)
        {
            auto button = std::make_unique<HardwareToggleButton> (choices[index]);
            button->labelFont = buttonLabelFont;
            button->setClickingTogglesState (true);
            button->setRadioGroupId (radioGroup);

            // The callback refers to the button itself, not to the local pointer. Moving the
            // unique_ptr into the array leaves the button at the same address, so the reference
            // stays valid.
            auto& buttonRef = *button;
            button->onClick = [this, &buttonRef, parameterID, index]
            { setChoiceFromClick (parameterID, buttonRef, index); };

            addAndMakeVisible (*button);
            buttons[(size_t) index] = std::move (button);
        }
    };

    setUpGroup (reactionButtons, ZarvAudioProcessor::reactionPositionChoices, reactionRadioGroup, ZarvAudioProcessor::reactionPositionParamID);
    setUpGroup (calibrationButtons, ZarvAudioProcessor::calibrationModeChoices, calibrationRadioGroup, ZarvAudioProcessor::calibrationModeParamID);

    // Every control inherits the panel's look (its focus outline); the knob has its own face.
    setLookAndFeel (&panelLookAndFeel);
    inputGainSlider.setLookAndFeel (&knobLookAndFeel);
    inputGainSlider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    inputGainSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    addAndMakeVisible (inputGainSlider);
    addAndMakeVisible (inputMeter);

    inputGainAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processor.apvts,
                                                                                                  ZarvAudioProcessor::inputGainParamID,
                                                                                                  inputGainSlider);

    // Both areas start hidden; syncAreaButtons decides when each one shows.
    addChildComponent (logoArea);
    addChildComponent (updateNoticeArea);
    // Has to follow the creation of the slider attachment: JUCE's attachment installs its own text
    // conversion functions on the slider, which would replace the decibel functions set in here.
    setUpAccessibility();

    // The keys take the parameters' current choices before the first paint. Setting the size then
    // runs resized(), which needs every control in place, and the timer starts last so that a tick
    // finds a finished canvas.
    syncButtonStates();
    setSize (designWidth, designHeight);
    startTimer (refreshIntervalMs);
}

// Gives the controls their spoken texts and one continuous focus order: the lamps take 1 to 4, the
// meter 5, the knob 6, the two groups of keys 7 to 12, the logo 13 and the update strip 14.
void ZarvCanvas::setUpAccessibility()
{
    setTitle ("Grundvik");
    setDescription ("Analizador de graves");
    setFocusContainerType (FocusContainerType::focusContainer);

    // The panel takes the keyboard focus when its window does, so that no control is outlined
    // until the user tabs to it; a click never moves the focus.
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false);

    // Reading order: what the panel shows, then what sets it.
    int focusOrder = 1;

    for (auto& led : leds)
        led->setExplicitFocusOrder (focusOrder++);

    inputMeter.setDescription ("Zona objetivo: de -16 a -12 dB");
    inputMeter.setExplicitFocusOrder (focusOrder++);

    // The accented letters are written as UTF-8 byte pairs, which the plain char constructor of
    // juce::String does not accept because it expects ASCII.
    inputGainSlider.setTitle (utf8 ("Compensaci\xc3\xb3n ganancia"));
    inputGainSlider.setDescription (utf8 ("Ganancia del an\xc3\xa1lisis, de -10 a +6 dB; el audio no cambia"));
    inputGainSlider.setExplicitFocusOrder (focusOrder++);
    inputGainSlider.setWantsKeyboardFocus (true);
    inputGainSlider.setMouseClickGrabsKeyboardFocus (false);
    inputGainSlider.setHasFocusOutline (true);

    // The knob has no text box: its text is what a screen reader reads and sets.
    inputGainSlider.textFromValueFunction = [] (double valueDb)
    { return PanelAccessibilityText::decibels (valueDb); };
    inputGainSlider.valueFromTextFunction = [] (const juce::String& text)
    { return PanelAccessibilityText::parseDecibels (text); };

    // The counter is captured by reference, so the second group carries on where the first one
    // stopped.
    auto describeKeys = [&focusOrder] (auto& keys, const juce::String& group, const juce::String& description)
    {
        for (auto& key : keys)
        {
            key->setTitle (group + ": " + key->getButtonText());
            key->setDescription (description);
            key->setExplicitFocusOrder (focusOrder++);
            key->setMouseClickGrabsKeyboardFocus (false);
            key->setHasFocusOutline (true);
        }
    };

    describeKeys (reactionButtons, "Respuesta", "Tiempo que promedia cada banda");
    describeKeys (calibrationButtons, "Objetivo", utf8 ("Curva objetivo y calibraci\xc3\xb3n"));

    logoArea.setExplicitFocusOrder (focusOrder++);
    updateNoticeArea.setExplicitFocusOrder (focusOrder++);
}

// The title is fixed, while the value and description read the canvas's flags at each query, so
// flipping the panel needs no update here. The functions hold a pointer to this canvas and must
// not be called after it is gone.
PanelAreaButton::Voice ZarvCanvas::makeLogoVoice()
{
    return { []
             { return juce::String ("Girar el panel"); },
             [this]
             { return juce::String (showingBack ? "parte trasera" : "parte delantera"); },
             [this]
             {
                 return juce::String ("Logotipo Orvenhal") + (updateAvailable ? juce::String (". ") + updateTooltipText : juce::String());
             } };
}

// The value is the raw download address, as delivered with the update result; it is not passed
// through downloadPageFor as it is when the page is opened.
PanelAreaButton::Voice ZarvCanvas::makeUpdateNoticeVoice()
{
    return { []
             { return juce::String (updateTooltipText); },
             [this]
             { return updateDownloadUrl; },
             []
             { return juce::String (updateNoticeText); } };
}

std::unique_ptr<juce::AccessibilityHandler> ZarvCanvas::createAccessibilityHandler()
{
    // JUCE's default handler for a plain component has an unspecified role; the group role
    // presents the panel as a named container of its controls.
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::group);
}

ZarvCanvas::~ZarvCanvas()
{
    // The slider must not point at the look once it is gone, and no tick may reach a canvas
    // whose members are being torn down.
    inputGainSlider.setLookAndFeel (nullptr);
    // JUCE expects no component to refer to a look when that look is destroyed. Children that
    // merely inherit the look from this canvas need no reset of their own.
    setLookAndFeel (nullptr);
    stopTimer();
}

//==============================================================================
void ZarvCanvas::resized()
{
    // The lamps stand 158 units apart. The first is centred on x 423.5, over its caption in
    // paintFront, which is centred on 423; both use the same step, so move them together.
    for (int band = 0; band < 4; ++band)
        leds[(size_t) band]->setBounds (349 + 158 * band, 102, 149, 149);

    for (int index = 0; index < 3; ++index)
    {
        // The keys are 187 wide but only 173 apart, so neighbouring components overlap by 14
        // units. The drawn body lies 16 units inside each side, which still leaves 18 units
        // between two bodies.
        reactionButtons[(size_t) index]->setBounds (39 + 173 * index, 379, 187, 122);
        calibrationButtons[(size_t) index]->setBounds (748 + 173 * index, 379, 187, 122);
    }

    // The meter and the knob sit centred in the gap between the two groups of keys.
    const auto lastReactionKey = reactionButtons[2]->getBoundsInParent().toFloat();
    const auto firstCalibrationKey = calibrationButtons[0]->getBoundsInParent().toFloat();
    // The gap is measured from three quarters across the last left key to one quarter across the
    // first right key: 385 + 140.25 = 525.25 to 748 + 46.75 = 794.75, a gap of 269.5. The meter
    // takes 60 percent of it and lands at x 579, 161 wide; the knob lands at x 634.
    const auto gapStart = lastReactionKey.getX() + 0.75f * lastReactionKey.getWidth();
    const auto gap = (firstCalibrationKey.getX() + 0.25f * firstCalibrationKey.getWidth()) - gapStart;

    const auto meterWidth = 0.6f * gap;
    inputMeter.setBounds ((int) (gapStart + (gap - meterWidth) * 0.5f), 340, (int) meterWidth, 80);
    inputGainSlider.setBounds ((int) (gapStart + (gap - 51.2f) * 0.5f), 450, 51, 51);

    // Without a logo picture the bounds are not set here, and empty bounds switch off the logo's
    // click area, its tooltip and its button alike.
    if (logoImage.isValid())
        logoBounds = { 565.0f, 525.0f, 191.0f, 96.0f };

    const auto inner = innerRectangle ((float) getWidth(), (float) getHeight());
    // The strip is at most 64 units high and sits on the inner rectangle's bottom edge; at 1320 x
    // 660 it covers y 569.6 to 633.6.
    const auto stripHeight = juce::jmin (inner.getHeight(), 64.0f);
    updateNoticeBounds = inner.withTop (inner.getBottom() - stripHeight);

    // Rounded outwards, so the focusable component covers the whole painted area even where its
    // edges are fractional.
    logoArea.setBounds (logoBounds.getSmallestIntegerContainer());
    updateNoticeArea.setBounds (updateNoticeBounds.getSmallestIntegerContainer());
    syncAreaButtons();
}

//==============================================================================
void ZarvCanvas::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    const auto inner = innerRectangle (width, height);

    g.fillAll (juce::Colour (0xFF000000));

    juce::Path plate;
    plate.addRoundedRectangle (0.0f, 0.0f, width, height, plateCornerSize);
    g.setColour (juce::Colour (0xFF262628));
    g.fillPath (plate);

    juce::Path innerPlate;
    innerPlate.addRoundedRectangle (inner, innerCornerSize);

    {
        // The rounded clip must be lifted again before the frame lines are drawn, since they lie
        // on and outside its edge. The saved state restores it at the end of this block.
        const juce::Graphics::ScopedSaveState savedState (g);
        g.reduceClipRegion (innerPlate);

        if (showingBack)
            paintBack (g, inner);
        else
            paintFront (g);
    }

    g.setColour (juce::Colour (0x29FFFFFF));
    g.drawRoundedRectangle (1.98f, 1.98f, juce::jmax (width - 3.96f, 0.0f), juce::jmax (height - 3.96f, 0.0f), plateCornerSize, 2.64f);

    g.setColour (juce::Colour (0x8C000000));
    g.drawRoundedRectangle (inner, innerCornerSize, 3.17f);

    if (! showingBack)
    {
        // The inner width serves as an x position here: width - 2 x 26.4 is the same as width -
        // 52.8, so the right screws sit as far from their edge as the left ones do from theirs.
        // The height works the same way.
        const auto right = inner.getWidth();
        const auto bottom = inner.getHeight();
        PanelOrnaments::drawScrew (g, { 52.8f, 52.8f }, 0.4f);
        PanelOrnaments::drawScrew (g, { right, 52.8f }, -0.7f);
        PanelOrnaments::drawScrew (g, { 52.8f, bottom }, 1.2f);
        PanelOrnaments::drawScrew (g, { right, bottom }, -0.2f);
    }
}

void ZarvCanvas::paintBack (juce::Graphics& g, juce::Rectangle<float> inner)
{
    if (backPanelImage.isValid())
    {
        // Keeps the picture's proportions and scales it until it covers inner. Whatever spills
        // over is cut by the clip that paint() has set.
        g.drawImage (backPanelImage, inner, juce::RectanglePlacement::fillDestination);
    }
    else
    {
        g.setColour (pictureFallbackColour);
        g.fillRect (inner);
    }

    if (updateAvailable)
    {
        g.setColour (juce::Colour (0xE0FF0000));
        g.fillRect (updateNoticeBounds);

        g.setColour (juce::Colour (0xFFFFFFFF));
        g.setFont (updateNoticeFont);
        g.drawText (updateNoticeText,
                    updateNoticeBounds.withTrimmedLeft (16.0f).withTrimmedRight (16.0f),
                    juce::Justification::centred,
                    true);
    }
}

void ZarvCanvas::paintFront (juce::Graphics& g)
{
    const auto width = getWidth();
    const auto height = getHeight();

    if (backgroundImage.isValid())
    {
        // Scaled to cover the whole canvas rather than the inner plate, so the clip hides the
        // outer 26.4 units of the picture on each side.
        g.drawImage (backgroundImage, getLocalBounds().toFloat(), juce::RectanglePlacement::fillDestination);
    }
    else
    {
        g.setColour (pictureFallbackColour);
        g.fillRect (getLocalBounds());
    }

    g.setColour (juce::Colour (0xFFFFFFFF));
    g.setFont (titleFont);
    // The clamps keep the box from turning negative on a tiny canvas; at 1320 x 660 it is 1226
    // wide and 74 high.
    g.drawText ("GRUNDVIK",
                juce::Rectangle<int> (47, 32, juce::jmax (width - 94, 0), juce::jmin (juce::jmax (height - 64, 0), 74)),
                juce::Justification::centred,
                true);

    g.setColour (juce::Colour (0xE6FFFFFF));
    g.setFont (bandLabelFont);

    for (int band = 0; band < Bands::count; ++band)
        g.drawText (Bands::labels[(size_t) band], juce::Rectangle<int> (333 + 158 * band, 236, 180, 30), juce::Justification::centred, true);

    PanelOrnaments::drawGroupBracket (g, { 55, 395, 501, 116 }, "RESPUESTA", groupCaptionFont);
    PanelOrnaments::drawGroupBracket (g, { 764, 395, 501, 116 }, "OBJETIVO", groupCaptionFont);

    g.setColour (juce::Colour (0xD9FFFFFF));
    g.setFont (gainCaptionFont);
    g.drawFittedText (juce::String (juce::CharPointer_UTF8 ("Compensaci\xc3\xb3n\nganancia")),
                      juce::Rectangle<int> (556, 280, 208, 90),
                      juce::Justification::centred,
                      2);

    // The signs, the arc and its heads follow the knob wherever it is laid out.
    const auto knob = inputGainSlider.getBounds().toFloat();
    g.setColour (juce::Colour (0xB2FFFFFF));
    g.setFont (knobSignFont);
    g.drawText ("-", juce::Rectangle<float> (knob.getX() - 26.0f, knob.getY() - 5.0f, 30.0f, 30.0f), juce::Justification::centred, true);
    g.drawText ("+", juce::Rectangle<float> (knob.getRight() - 4.0f, knob.getY() - 5.0f, 30.0f, 30.0f), juce::Justification::centred, true);

    const auto centre = knob.getCentre();
    juce::Path arc;
    // Angles count clockwise from twelve o'clock, so the arc spans 50.4 degrees to either side of
    // the top.
    arc.addCentredArc (centre.x, centre.y, gainArcRadius, gainArcRadius, 0.0f, -gainArcHalfAngle, gainArcHalfAngle, true);
    g.setColour (juce::Colour (0xD9FFFFFF));
    g.strokePath (arc, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    auto drawArrowHead = [&g, centre] (float arcAngle, float rotation)
    {
        juce::Path head;
        // The head points up and surrounds the origin, so the rotation turns it in place before
        // the translation carries it to the arc.
        head.addTriangle (-3.5f, 4.0f, 3.5f, 4.0f, 0.0f, -4.5f);

        // Sine gives x and negative cosine gives y because the angle starts at the top and y grows
        // downwards. For the right end that is about 26.2 right of and 21.7 above the knob's
        // centre.
        const juce::Point<float> anchor (centre.x + gainArcRadius * std::sin (arcAngle),
                                         centre.y - gainArcRadius * std::cos (arcAngle));
        head.applyTransform (juce::AffineTransform::rotation (rotation).translated (anchor));
        g.fillPath (head);
    };

    drawArrowHead (gainArcHalfAngle, arrowHeadRotation);
    drawArrowHead (-gainArcHalfAngle, -arrowHeadRotation);

    if (logoImage.isValid())
    {
        // An available update shows the logo as a solid red silhouette; otherwise it is drawn
        // as it is, at full opacity.
        g.setColour (updateAvailable ? juce::Colour (0xFFFF0000) : juce::Colour (0xFFFFFFFF));
        // When the last argument is true, the picture's alpha acts as a stencil for the current
        // colour; when false, the picture keeps its own colours and only the opacity set above
        // applies.
        g.drawImage (logoImage, logoBounds, juce::RectanglePlacement::stretchToFit, updateAvailable);
    }
}

//==============================================================================
void ZarvCanvas::timerCallback()
{
    // Without the parameter the lamps are treated as not flat.
    const auto flat = processor.calibrationModeParam != nullptr && Bands::isFlatMode (processor.calibrationModeParam->getIndex());

    for (size_t band = 0; band < leds.size(); ++band)
    {
        // Each reading stands alone and nothing else is inferred from having seen it, so relaxed
        // loads are enough.
        leds[band]->setDeviationDb (processor.bandDeviationDb[band].load (std::memory_order_relaxed));
        leds[band]->setFlatMode (flat);
    }

    inputMeter.setLevelDb (processor.inputLevelDb.load (std::memory_order_relaxed));
    syncButtonStates();

    // An update result may arrive while the back is shown.
    syncAreaButtons();
}

void ZarvCanvas::syncAreaButtons()
{
    // The logo button stays available on both sides, and its voice tells which one is showing. The
    // notice button exists for the user only while the strip is painted, under the same two
    // conditions.
    logoArea.setVisible (! logoBounds.isEmpty());
    updateNoticeArea.setVisible (showingBack && updateAvailable);
}

// Copies the parameters' choices to the keys, which also picks up changes made by host automation
// or a loaded state. A missing parameter lights the middle key, index 1. No notification is sent,
// because a notified change would run the keys' click callbacks and write the value back to the
// host.
void ZarvCanvas::syncButtonStates()
{
    const auto reaction = processor.reactionPositionParam != nullptr ? processor.reactionPositionParam->getIndex() : 1;

    for (int index = 0; index < 3; ++index)
        reactionButtons[(size_t) index]->setToggleState (reaction == index, juce::dontSendNotification);

    const auto calibration = processor.calibrationModeParam != nullptr ? processor.calibrationModeParam->getIndex() : 1;

    for (int index = 0; index < 3; ++index)
        calibrationButtons[(size_t) index]->setToggleState (calibration == index, juce::dontSendNotification);
}

void ZarvCanvas::setChoiceFromClick (const juce::String& parameterID, const HardwareToggleButton& button, int index)
{
    // A click on a key of a radio group also turns its lit neighbour off, and the framework runs
    // that neighbour's click callback too: only the key that ends up lit speaks for the click,
    // so the host sees exactly one gesture.
    if (! button.getToggleState())
        return;

    if (auto* parameter = processor.apvts.getParameter (parameterID))
    {
        parameter->beginChangeGesture();
        // The host works with values from 0 to 1, so with three choices the indices 0, 1 and 2
        // become 0, 0.5 and 1. The gesture calls around it let the host record the change as one
        // user action.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) index));
        parameter->endChangeGesture();
    }
}

// The controls are child components that paint over the canvas, so turning the panel has to hide
// them; a repaint alone would leave them on top of the back. Hidden controls also drop out of
// keyboard navigation.
void ZarvCanvas::setFrontControlsVisible (bool visible)
{
    for (auto& led : leds)
        if (led != nullptr)
            led->setVisible (visible);

    for (auto& button : reactionButtons)
        if (button != nullptr)
            button->setVisible (visible);

    for (auto& button : calibrationButtons)
        if (button != nullptr)
            button->setVisible (visible);

    inputMeter.setVisible (visible);
    inputGainSlider.setVisible (visible);
}

//==============================================================================
void ZarvCanvas::mouseDown (const juce::MouseEvent& event)
{
    handleClickAt (event.getEventRelativeTo (this).position);
}

void ZarvCanvas::handleClickAt (juce::Point<float> position)
{
    // On the back, a click anywhere turns the panel round except on the strip while an update is
    // available. On the front only the logo reacts.
    if (showingBack)
    {
        if (updateAvailable && updateNoticeBounds.contains (position))
            launchDownloadPage(); // the panel stays on its back
        else
            showSide (false);
    }
    else if (logoBounds.contains (position))
    {
        showSide (true);
    }
}

void ZarvCanvas::showSide (bool back)
{
    // Set first, because syncAreaButtons and the coming repaint both read it.
    showingBack = back;
    setFrontControlsVisible (! back);
    syncAreaButtons();
    repaint();
}

// Does nothing unless an update is known, downloadPageFor yields an address and a handler is set.
// The handler receives the address downloadPageFor returned, not the raw text.
void ZarvCanvas::launchDownloadPage()
{
    // An address that is not a plain web address is never handed to the system.
    if (const auto page = downloadPageFor (updateDownloadUrl); updateAvailable && page.has_value() && openDownloadPage != nullptr)
        openDownloadPage (*page);
}

juce::String ZarvCanvas::getTooltip()
{
    // JUCE asks for a tooltip without giving a position, so the mouse is looked up on the screen.
    // The conversion also undoes the editor's scaling: in a window 610 wide, x 305 becomes 660 on
    // a canvas 1320 wide.
    const auto mouse = getLocalPoint (nullptr, juce::Desktop::getInstance().getMainMouseSource().getScreenPosition());
    return getTooltipAt (mouse.roundToInt());
}

juce::String ZarvCanvas::getTooltipAt (juce::Point<int> position) const
{
    if (updateAvailable && logoBounds.contains (position.toFloat()))
        return updateTooltipText;

    // An empty text means that no tooltip is shown.
    return {};
}
