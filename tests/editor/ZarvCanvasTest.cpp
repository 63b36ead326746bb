/*
 * Tests the whole panel against a real processor: layout, keys, knob, lamps, meter, the turn to
 * the back and the editor that scales it all. Values travel two ways. The processor's measurements
 * and choices reach the widgets when timerCallback runs, while key clicks and knob drags write to
 * the parameters inside a host gesture. Most tests call timerCallback directly, so they need no
 * message loop; clicks sent with triggerClick and the running timer need messages to be pumped.
 * Clicks on the canvas itself go through mouseDown or handleClickAt, and their effect depends on
 * the side shown and on updateAvailable.
 */
#include "editor/ZarvCanvas.h"
#include "EditorTestSupport.h"
#include "editor/ZarvAudioProcessorEditor.h"
#include "engine/ZarvAudioProcessor.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

using namespace EditorTestSupport;

namespace
{
/** Counts what the host would see of a parameter: value changes and gesture edges. */
struct GestureCounter final : juce::AudioProcessorParameter::Listener
{
    // Registers with the parameter for the counter's whole life, so the parameter must outlive it.
    // In the tests the processor is a fixture member and the counter a local, which is destroyed
    // first.
    explicit GestureCounter (juce::AudioProcessorParameter& p)
        : parameter (p)
    {
        parameter.addListener (this);
    }
    ~GestureCounter() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float) override { ++valueChanges; }

    // The conditional yields the counter itself, not a copy, so the increment lands in begins or
    // ends.
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }

    juce::AudioProcessorParameter& parameter;
    int valueChanges = 0, begins = 0, ends = 0;
};

// Changes a choice as host automation would: the listeners hear a new value, but no gesture is
// opened. The parameter takes a normalised value, so with three choices index 1 becomes 0.5 and
// index 2 becomes 1.
void setChoice (juce::AudioParameterChoice* parameter, int index)
{
    parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) index));
}

using TestMessageLoop::pumpUntil;

void pumpMessages() { TestMessageLoop::pump(); }

// Lamps are 149 px wide and start every 158 px from x = 349, so band 1 has its centre at (349 +
// 158 + 74, 176) = (581, 176).
juce::Point<int> ledCentre (int band) { return { 349 + 158 * band + 74, 102 + 74 }; }

// Gives each test a fresh processor and canvas at design size, without an editor around them.
class CanvasTest : public ::testing::Test
{
protected:
    ZarvAudioProcessor processor;
    // Must be declared after the processor: the canvas is built from it and has to be destroyed
    // before it.
    ZarvCanvas canvas { processor };

    // JUCE components start hidden, and a hidden canvas would give the repaint probes nothing to
    // count.
    void SetUp() override { canvas.setVisible (true); } // as inside the editor

    // Gathers the widgets that belong to the front only, which have to vanish when the panel
    // turns.
    std::vector<juce::Component*> frontControls()
    {
        std::vector<juce::Component*> controls;
        for (int band = 0; band < 4; ++band)
            controls.push_back (&canvas.getLed (band));
        for (int index = 0; index < 3; ++index)
        {
            controls.push_back (&canvas.getReactionButton (index));
            controls.push_back (&canvas.getCalibrationButton (index));
        }
        controls.push_back (&canvas.getInputMeter());
        controls.push_back (&canvas.getInputGainSlider());
        return controls;
    }

    // True only if every control matches the wanted state. A mixture fails for both true and
    // false, so a control forgotten during the turn is noticed either way.
    bool allFrontControlsVisible (bool visible)
    {
        for (auto* control : frontControls())
            if (control->isVisible() != visible)
                return false;
        return true;
    }
};
} // namespace

//==============================================================================
TEST_F (CanvasTest, LaysOutEveryControlAtItsDesignPlace)
{
    EXPECT_EQ (canvas.getBounds(), juce::Rectangle<int> (0, 0, 1320, 660));

    for (int band = 0; band < 4; ++band)
        EXPECT_EQ (canvas.getLed (band).getBounds(), juce::Rectangle<int> (349 + 158 * band, 102, 149, 149));

    // Neighbouring keys start 173 px apart but are 187 wide, so their bounds overlap by 14 px.
    // Only the glow margins of 16 px on each side meet there; the key bodies stay 18 px apart.
    const int reactionX[] { 39, 212, 385 };
    const int calibrationX[] { 748, 921, 1094 };
    for (int index = 0; index < 3; ++index)
    {
        EXPECT_EQ (canvas.getReactionButton (index).getBounds(), juce::Rectangle<int> (reactionX[index], 379, 187, 122));
        EXPECT_EQ (canvas.getCalibrationButton (index).getBounds(), juce::Rectangle<int> (calibrationX[index], 379, 187, 122));
    }

    EXPECT_EQ (canvas.getInputMeter().getBounds(), juce::Rectangle<int> (579, 340, 161, 80));
    EXPECT_EQ (canvas.getInputGainSlider().getBounds(), juce::Rectangle<int> (634, 450, 51, 51));
    EXPECT_EQ (canvas.getLogoBounds(), juce::Rectangle<float> (565.0f, 525.0f, 191.0f, 96.0f));
    // The strip keeps 26.4 px to the canvas on both sides and at the bottom: 26.4 + 1267.2 =
    // 1293.6 = 1320 - 26.4, and 569.6 + 64 = 633.6 = 660 - 26.4.
    const auto strip = canvas.getUpdateNoticeBounds();
    EXPECT_NEAR (strip.getX(), 26.4f, 1.0e-3f);
    EXPECT_NEAR (strip.getY(), 569.6f, 1.0e-3f);
    EXPECT_NEAR (strip.getWidth(), 1267.2f, 1.0e-3f);
    EXPECT_NEAR (strip.getHeight(), 64.0f, 1.0e-3f);
}

// JUCE switches off the other buttons that share a parent and a radio group id. With one id for
// both rows, choosing a reaction key would also put out the lit calibration key.
TEST_F (CanvasTest, KeysCarryTheChoiceNamesInTwoSeparateRadioGroups)
{
    for (int index = 0; index < 3; ++index)
    {
        EXPECT_EQ (canvas.getReactionButton (index).getButtonText(), ZarvAudioProcessor::reactionPositionChoices[index]);
        EXPECT_EQ (canvas.getCalibrationButton (index).getButtonText(), ZarvAudioProcessor::calibrationModeChoices[index]);
        EXPECT_EQ (canvas.getReactionButton (index).getRadioGroupId(), 1001);
        EXPECT_EQ (canvas.getCalibrationButton (index).getRadioGroupId(), 1002);
    }

    // Defaults: "Normal" and "Balanceado" lit.
    EXPECT_TRUE (canvas.getReactionButton (1).getToggleState());
    EXPECT_TRUE (canvas.getCalibrationButton (1).getToggleState());
    EXPECT_FALSE (canvas.getReactionButton (0).getToggleState());
    EXPECT_FALSE (canvas.getCalibrationButton (2).getToggleState());
}

//==============================================================================
TEST_F (CanvasTest, KeyClickSetsItsParameterInsideExactlyOneGesture)
{
    GestureCounter reaction (*processor.reactionPositionParam);
    GestureCounter calibration (*processor.calibrationModeParam);

    canvas.getReactionButton (2).triggerClick();
    // triggerClick only posts a message, so nothing has happened yet when it returns. Waiting for
    // the end of the gesture means its start and the value change have been counted as well.
    ASSERT_TRUE (pumpUntil ([&reaction]
                            { return reaction.ends > 0; }));

    EXPECT_EQ (processor.reactionPositionParam->getIndex(), 2);
    EXPECT_EQ (reaction.begins, 1);
    EXPECT_EQ (reaction.ends, 1);
    // A second change here would mean that the key's new state was written back to the parameter
    // once more.
    EXPECT_EQ (reaction.valueChanges, 1);
    EXPECT_TRUE (canvas.getReactionButton (2).getToggleState());
    EXPECT_FALSE (canvas.getReactionButton (1).getToggleState());

    // The other group is untouched.
    EXPECT_EQ (calibration.begins + calibration.ends + calibration.valueChanges, 0);
    EXPECT_TRUE (canvas.getCalibrationButton (1).getToggleState());

    canvas.getCalibrationButton (0).triggerClick();
    ASSERT_TRUE (pumpUntil ([&calibration]
                            { return calibration.ends > 0; }));

    EXPECT_EQ (processor.calibrationModeParam->getIndex(), 0);
    EXPECT_EQ (calibration.begins, 1);
    EXPECT_EQ (calibration.ends, 1);
    EXPECT_EQ (calibration.valueChanges, 1);
    // Clicking in the calibration row must leave the reaction key chosen before it lit.
    EXPECT_TRUE (canvas.getReactionButton (2).getToggleState());
}

// Each row must end with exactly one lit key after a single tick, including the default key going
// dark.
TEST_F (CanvasTest, HostAutomationReachesTheKeysWithinOneTick)
{
    setChoice (processor.reactionPositionParam, 0);
    setChoice (processor.calibrationModeParam, 2);
    canvas.timerCallback();

    EXPECT_TRUE (canvas.getReactionButton (0).getToggleState());
    EXPECT_FALSE (canvas.getReactionButton (1).getToggleState());
    EXPECT_FALSE (canvas.getReactionButton (2).getToggleState());
    EXPECT_FALSE (canvas.getCalibrationButton (0).getToggleState());
    EXPECT_FALSE (canvas.getCalibrationButton (1).getToggleState());
    EXPECT_TRUE (canvas.getCalibrationButton (2).getToggleState());
}

TEST_F (CanvasTest, SyncingTheKeysRunsNoClickHandler)
{
    GestureCounter reaction (*processor.reactionPositionParam);
    setChoice (processor.reactionPositionParam, 2);
    // The host's own change has already been counted here, so the later comparison sees only what
    // the tick adds.
    const auto changesFromHost = reaction.valueChanges;

    canvas.timerCallback();
    // Gives a click handler that was queued by the tick the chance to run before the counts are
    // read. Without it a late write to the parameter would go unnoticed.
    pumpMessages();

    EXPECT_TRUE (canvas.getReactionButton (2).getToggleState());
    EXPECT_EQ (reaction.valueChanges, changesFromHost);
    // The key handler would open a gesture, which a host could record as a user's edit although
    // the value came from the host.
    EXPECT_EQ (reaction.begins, 0);
}

// Follows the values from the processor's atomics to the widgets, then switches the calibration
// mode to see flat mode come and go.
TEST_F (CanvasTest, TickPushesMeasurementsAndFlatModeIntoTheWidgets)
{
    const float deviations[] { 1.0f, -2.0f, 5.0f, -7.0f };
    for (size_t band = 0; band < 4; ++band)
        processor.bandDeviationDb[band].store (deviations[band]);
    processor.inputLevelDb.store (-14.0f);

    canvas.timerCallback();

    for (int band = 0; band < 4; ++band)
    {
        EXPECT_FLOAT_EQ (canvas.getLed (band).getDeviationDb(), deviations[band]);
        EXPECT_FALSE (canvas.getLed (band).isFlatMode());
    }
    EXPECT_FLOAT_EQ (canvas.getInputMeter().getLevelDb(), -14.0f);

    setChoice (processor.calibrationModeParam, 0); // "Plano"
    canvas.timerCallback();
    for (int band = 0; band < 4; ++band)
        EXPECT_TRUE (canvas.getLed (band).isFlatMode());

    // Leaving the first choice must clear flat mode again on all four lamps, so the mode has to be
    // pushed on each change and not only when it turns on.
    setChoice (processor.calibrationModeParam, 2);
    canvas.timerCallback();
    for (int band = 0; band < 4; ++band)
        EXPECT_FALSE (canvas.getLed (band).isFlatMode());
}

TEST_F (CanvasTest, RefreshTimerRunsEvery33Milliseconds)
{
    EXPECT_TRUE (canvas.isTimerRunning());
    EXPECT_EQ (canvas.getTimerInterval(), 33);

    // The running timer, not a direct call, carries a new value to the lamp.
    processor.bandDeviationDb[3].store (2.5f);
    // Timer callbacks arrive through the message loop, so the new value shows up only while
    // messages are pumped.
    EXPECT_TRUE (pumpUntil ([this]
                            { return std::abs (canvas.getLed (3).getDeviationDb() - 2.5f) < 1.0e-6f; }));
    EXPECT_FLOAT_EQ (canvas.getLed (3).getDeviationDb(), 2.5f);
}

// The probes sit on single widgets and on the canvas. A child's repaint travels up to its parent,
// so the canvas probe sees the dirty area of each child, including the keys that have no probe of
// their own.
TEST_F (CanvasTest, TickRepaintsOnlyWidgetsWhoseValueMoved)
{
    // Settles the widgets on the processor's starting values first; otherwise the first counted
    // tick could repaint for those.
    canvas.timerCallback();

    auto& meterProbe = RepaintProbe::attachTo (canvas.getInputMeter());
    std::vector<RepaintProbe*> ledProbes;
    for (int band = 0; band < 4; ++band)
        ledProbes.push_back (&RepaintProbe::attachTo (canvas.getLed (band)));
    auto& canvasProbe = RepaintProbe::attachTo (canvas);

    // Nothing moved: nothing is invalidated, not even the keys.
    canvas.timerCallback();
    EXPECT_EQ (canvasProbe.count(), 0);

    // Only band 2 and the meter move beyond their thresholds; band 0 moves by less.
    processor.bandDeviationDb[0].store (processor.bandDeviationDb[0].load() + 0.0005f);
    processor.bandDeviationDb[2].store (3.0f);
    processor.inputLevelDb.store (-20.0f);
    canvas.timerCallback();

    EXPECT_EQ (ledProbes[0]->count(), 0);
    EXPECT_EQ (ledProbes[1]->count(), 0);
    EXPECT_EQ (ledProbes[2]->count(), 1);
    EXPECT_EQ (ledProbes[3]->count(), 0);
    EXPECT_EQ (meterProbe.count(), 1);

    // The canvas only sees its dirty children's areas, never a repaint of its own.
    EXPECT_FALSE (canvasProbe.sawWholeComponent());
    // The allowed region is the two moved widgets' bounds in canvas coordinates, the same
    // coordinates in which the canvas receives its children's areas.
    juce::RectangleList<int> allowed (canvas.getLed (2).getBounds());
    allowed.add (canvas.getInputMeter().getBounds());
    for (const auto& area : canvasProbe.areas())
        EXPECT_TRUE (allowed.containsRectangle (area)) << area.toString();

    // The meter ignores a change of 0.05 dB.
    meterProbe.reset();
    // Exactly at the threshold the meter stays as it is; only a larger step is painted.
    processor.inputLevelDb.store (-20.05f);
    canvas.timerCallback();
    EXPECT_EQ (meterProbe.count(), 0);
}

//==============================================================================
TEST_F (CanvasTest, LogoClickTurnsThePanelAndAnyOtherClickTurnsItBack)
{
    // A starting condition for the rest: if a control were hidden already, the check after the
    // turn would prove nothing.
    ASSERT_TRUE (allFrontControlsVisible (true));

    // A click beside the logo (its right edge is exclusive) does nothing on the front.
    canvas.mouseDown (makeMouseDown (canvas, { 756.0f, 560.0f }));
    // The logo covers x = 565 up to but not including 756, so the click at 756 is the first pixel
    // beside it.
    EXPECT_FALSE (canvas.isShowingBack());

    auto& probe = RepaintProbe::attachTo (canvas);
    canvas.mouseDown (makeMouseDown (canvas, { 600.0f, 560.0f }));
    EXPECT_TRUE (canvas.isShowingBack());
    EXPECT_TRUE (allFrontControlsVisible (false));
    EXPECT_TRUE (probe.sawWholeComponent());

    // Without an update even a click in the strip's rectangle turns it back.
    probe.reset();
    // The point (300, 600) lies within the strip, which spans y = 569.6 to 633.6. The strip takes
    // clicks only while an update is available.
    canvas.mouseDown (makeMouseDown (canvas, { 300.0f, 600.0f }));
    EXPECT_FALSE (canvas.isShowingBack());
    EXPECT_TRUE (allFrontControlsVisible (true));
    // Both turns must invalidate the whole canvas, since nearly everything painted differs between
    // the two sides.
    EXPECT_TRUE (probe.sawWholeComponent());
}

// Keeps the tick independent of the side shown. If it skipped hidden widgets, the front would show
// old lamps and keys right after the panel turned back.
TEST_F (CanvasTest, HiddenControlsStillReceiveTheirValues)
{
    canvas.handleClickAt (canvas.getLogoBounds().getCentre());
    ASSERT_TRUE (canvas.isShowingBack());

    processor.bandDeviationDb[1].store (4.0f);
    setChoice (processor.reactionPositionParam, 0);
    canvas.timerCallback();

    EXPECT_FLOAT_EQ (canvas.getLed (1).getDeviationDb(), 4.0f);
    EXPECT_TRUE (canvas.getReactionButton (0).getToggleState());
}

TEST_F (CanvasTest, NoticeStripOpensTheDownloadPageOnlyWithAnUpdate)
{
    std::vector<juce::URL> opened;
    // Replaces the action that opens a page, so the test records the address and no browser is
    // started.
    canvas.openDownloadPage = [&opened] (const juce::URL& url)
    { opened.push_back (url); };

    // The centre (660, 601.6) also lies within the logo's area, which reaches down to y = 621. The
    // side shown decides which meaning a click there has, so the panel has to be turned first.
    const auto inStrip = canvas.getUpdateNoticeBounds().getCentre();

    // No update: the click turns the panel to the front and opens nothing.
    canvas.updateDownloadUrl = "https://orvenhal.com/descargas/grundvik";
    // The address is set but the flag is not: the flag alone must keep the strip from acting.
    canvas.handleClickAt (canvas.getLogoBounds().getCentre());
    canvas.handleClickAt (inStrip);
    EXPECT_TRUE (opened.empty());
    EXPECT_FALSE (canvas.isShowingBack());

    // With an update: the page opens and the back stays.
    canvas.updateAvailable = true;
    canvas.handleClickAt (canvas.getLogoBounds().getCentre());
    canvas.mouseDown (makeMouseDown (canvas, inStrip));
    ASSERT_EQ (opened.size(), 1u);
    EXPECT_EQ (opened[0].toString (true), "https://orvenhal.com/descargas/grundvik");
    EXPECT_TRUE (canvas.isShowingBack());

    // Above the strip the click still turns the panel back.
    canvas.handleClickAt ({ 600.0f, 300.0f });
    EXPECT_FALSE (canvas.isShowingBack());
    EXPECT_EQ (opened.size(), 1u);
}

TEST_F (CanvasTest, AddressesThatAreNotPlainWebAddressesAreNeverOpened)
{
    std::vector<juce::URL> opened;
    canvas.openDownloadPage = [&opened] (const juce::URL& url)
    { opened.push_back (url); };
    canvas.updateAvailable = true;

    // The first five entries are no complete web address: empty, a file path, another scheme or no
    // host. The last four start like a proper address but carry quotes, a command substitution,
    // backticks or a space, and these characters alone must be enough to refuse them.
    const char* refused[] {
        "",
        "/usr/bin/xterm",
        "file:///etc/passwd",
        "javascript:alert(1)",
        "https://",
        "https://orvenhal.com/\"; rm -rf ~; \"",
        "https://orvenhal.com/$(reboot)",
        "https://orvenhal.com/`id`",
        "https://orvenhal.com/a b",
    };

    for (auto* address : refused)
    {
        SCOPED_TRACE (address);
        canvas.updateDownloadUrl = address;
        canvas.handleClickAt (canvas.getLogoBounds().getCentre());
        canvas.handleClickAt (canvas.getUpdateNoticeBounds().getCentre());
        // A refused address still counts as a click on the strip, so the panel stays on its back.
        EXPECT_TRUE (canvas.isShowingBack());
        // Turns the panel to the front again, because the next round's click on the logo must
        // start from there.
        canvas.handleClickAt ({ 600.0f, 300.0f });
    }

    EXPECT_TRUE (opened.empty());

    // A plain address with a query and a fragment is opened as it is.
    canvas.updateDownloadUrl = "http://orvenhal.com/descargas?producto=ZARV&v=1.1.0#notas";
    canvas.handleClickAt (canvas.getLogoBounds().getCentre());
    canvas.handleClickAt (canvas.getUpdateNoticeBounds().getCentre());
    ASSERT_EQ (opened.size(), 1u);
    // The argument true keeps the query in the text, so the comparison shows that nothing was lost
    // or escaped on the way.
    EXPECT_EQ (opened[0].toString (true), canvas.updateDownloadUrl);
}

TEST_F (CanvasTest, TooltipOverTheLogoOnlyWithAnUpdate)
{
    // Tooltips are asked for in whole pixels. The top left corner (565, 525) belongs to the area,
    // while x = 756 is already outside it.
    const auto logo = canvas.getLogoBounds().toNearestInt();

    EXPECT_TRUE (canvas.getTooltipAt (logo.getCentre()).isEmpty());

    canvas.updateAvailable = true;
    EXPECT_EQ (canvas.getTooltipAt (logo.getCentre()), "Actualizacion disponible");
    EXPECT_EQ (canvas.getTooltipAt (logo.getTopLeft()), "Actualizacion disponible");
    EXPECT_TRUE (canvas.getTooltipAt ({ 756, 560 }).isEmpty());
    EXPECT_TRUE (canvas.getTooltipAt ({ 100, 100 }).isEmpty());

    // Same area on the back, where no logo is drawn.
    canvas.handleClickAt (logo.getCentre().toFloat());
    EXPECT_EQ (canvas.getTooltipAt (logo.getCentre()), "Actualizacion disponible");
}

//==============================================================================
TEST_F (CanvasTest, KnobAttachmentFollowsTheParameterBothWays)
{
    auto& knob = canvas.getInputGainSlider();
    EXPECT_DOUBLE_EQ (knob.getMinimum(), -10.0);
    EXPECT_DOUBLE_EQ (knob.getMaximum(), 6.0);
    EXPECT_NEAR (knob.getValue(), 0.0, 1.0e-6);

    processor.inputGainParam->setValueNotifyingHost (processor.inputGainParam->convertTo0to1 (-4.0f));
    // No messages are pumped here: on the message thread a JUCE attachment updates its slider at
    // once. The tolerance leaves room for the trip through the normalised float.
    EXPECT_NEAR (knob.getValue(), -4.0, 1.0e-4);

    // A drag upwards turns the knob up: one gesture from press to release.
    GestureCounter gain (*processor.inputGainParam);
    // The events are built in the knob's own coordinates. The drag ends 50 px higher, outside the
    // 51 px knob, which is how a real drag usually goes.
    const auto centre = knob.getLocalBounds().getCentre().toFloat();
    const auto above = centre.translated (0.0f, -50.0f);
    // Press, drag and release must come in this order: the press opens the gesture and the release
    // closes it.
    knob.mouseDown (makeMouseDown (knob, centre));
    knob.mouseDrag (makeMouseEvent (knob, above, centre));
    knob.mouseUp (makeMouseEvent (knob, above, centre));

    EXPECT_GT (knob.getValue(), -4.0);
    EXPECT_NEAR (processor.inputGainParam->get(), (float) knob.getValue(), 1.0e-4f);
    EXPECT_EQ (gain.begins, 1);
    EXPECT_EQ (gain.ends, 1);
    // Only a lower bound, as the number of steps a drag is split into is not what matters here.
    EXPECT_GE (gain.valueChanges, 1);
}

//==============================================================================
TEST_F (CanvasTest, RenderedFrontShowsLampsKeysAndMeterFromTheProcessor)
{
    const float deviations[] { 0.0f, 8.0f, -8.0f, -100.0f }; // green, red, dark, dark
    for (size_t band = 0; band < 4; ++band)
        processor.bandDeviationDb[band].store (deviations[band]);
    processor.inputLevelDb.store (-14.0f);
    setChoice (processor.reactionPositionParam, 0);
    canvas.timerCallback();

    auto image = paintToImage (canvas);
    // Captures the image variable by reference, so after the later assignment the same lambda
    // reads the new rendering.
    auto pixel = [&image] (juce::Point<int> p)
    { return image.getPixelAt (p.x, p.y); };

    EXPECT_TRUE (isGreen (pixel (ledCentre (0)))) << pixel (ledCentre (0)).toDisplayString (true);
    EXPECT_TRUE (isRed (pixel (ledCentre (1)))) << pixel (ledCentre (1)).toDisplayString (true);
    EXPECT_TRUE (isDark (pixel (ledCentre (2)))) << pixel (ledCentre (2)).toDisplayString (true);
    EXPECT_TRUE (isDark (pixel (ledCentre (3))));

    // The lit keys' bodies are blue, the unlit keys' bodies are not (probed above the caption).
    EXPECT_TRUE (isBlue (pixel ({ 39 + 93, 405 })));
    // x is the key's middle (93 of 187) and y = 405 lies 26 px below the key's top, 10 px inside
    // the body.
    EXPECT_FALSE (isBlue (pixel ({ 212 + 93, 405 })));
    EXPECT_TRUE (isBlue (pixel ({ 921 + 93, 405 })));
    EXPECT_FALSE (isBlue (pixel ({ 1094 + 93, 405 })));

    // The meter at -14 dB is filled up to the arrow: green just before it, empty after it.
    EXPECT_TRUE (isGreen (pixel ({ 579 + 76, 408 })));
    // y = 408 is the middle of the meter's bar, 340 + 68. The arrow stands at x = 579 + 80.5, so
    // the probes at 76 and 90 lie on either side of it.
    EXPECT_FALSE (isGreen (pixel ({ 579 + 90, 408 })));

    // In flat mode the -8 dB lamp is green.
    setChoice (processor.calibrationModeParam, 0);
    canvas.timerCallback();
    image = paintToImage (canvas);
    EXPECT_TRUE (isGreen (pixel (ledCentre (2))));
}

namespace
{
/** Counts white and pure red pixels of the logo's area. */
std::pair<int, int> countLogoWhiteAndRed (const juce::Image& image, juce::Rectangle<int> logo)
{
    int white = 0, red = 0;
    for (int y = logo.getY(); y < logo.getBottom(); ++y)
        for (int x = logo.getX(); x < logo.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            // Blended edge pixels pass neither test, so both counts are lower than the logo's real
            // area and can serve only for rough comparisons.
            if (c.getRed() > 230 && c.getGreen() > 230 && c.getBlue() > 230)
                ++white;
            else if (c.getRed() > 230 && c.getGreen() < 40 && c.getBlue() < 40)
                ++red;
        }
    return { white, red };
}
} // namespace

TEST_F (CanvasTest, RenderedLogoTurnsRedOnlyWithAnUpdate)
{
    const auto logo = canvas.getLogoBounds().toNearestInt();

    const auto [whiteBefore, redBefore] = countLogoWhiteAndRed (paintToImage (canvas), logo);
    EXPECT_GT (whiteBefore, 200);
    EXPECT_EQ (redBefore, 0);

    // Only the flag changes; the colour must be chosen while painting, not stored earlier.
    canvas.updateAvailable = true;
    const auto [whiteAfter, redAfter] = countLogoWhiteAndRed (paintToImage (canvas), logo);
    EXPECT_EQ (whiteAfter, 0);
    // Edge pixels blend differently in red than in white, so the red count need only exceed half
    // of the white one rather than equal it.
    EXPECT_GT (redAfter, whiteBefore / 2);
}

TEST_F (CanvasTest, RenderedBackShowsTheRedStripOnlyWithAnUpdate)
{
    const juce::Point<int> inStrip (100, 600);
    const juce::Point<int> stripTextArea (660, 601);

    // Paints the canvas anew on each call, so each check sees the flag and side as they are at
    // that moment.
    auto stripPixel = [this, inStrip]
    {
        const auto image = paintToImage (canvas);
        return image.getPixelAt (inStrip.x, inStrip.y);
    };

    EXPECT_FALSE (isRed (stripPixel())); // front, no update
    canvas.updateAvailable = true;
    EXPECT_FALSE (isRed (stripPixel())); // front, update: the strip belongs to the back

    canvas.handleClickAt (canvas.getLogoBounds().getCentre());
    const auto back = paintToImage (canvas);
    EXPECT_TRUE (isRed (back.getPixelAt (inStrip.x, inStrip.y)));

    // The notice's white text lies in the middle of the strip.
    int whitePixels = 0;
    // Scans one row through the text, keeping well away from the strip's ends. More than 20 bright
    // pixels are needed, so a few stray ones do not pass for lettering.
    for (int x = 200; x < 1120; ++x)
        if (back.getPixelAt (x, stripTextArea.y).getBrightness() > 0.9f)
            ++whitePixels;
    EXPECT_GT (whitePixels, 20);

    // Corners outside the plate stay black; the strip respects the inner rounded corner.
    EXPECT_EQ (back.getPixelAt (1, 1), juce::Colour (0xFF000000));
    // The point (28, 631) lies inside the strip's rectangle, 26.4 to 1293.6 by 569.6 to 633.6, but
    // outside its rounded corner.
    EXPECT_FALSE (isRed (back.getPixelAt (28, 631)));

    // The panel is still on its back here, so the strip's absence is due to the flag and not to
    // the side.
    canvas.updateAvailable = false;
    canvas.repaint();
    EXPECT_FALSE (isRed (stripPixel()));
}

//==============================================================================
TEST (ZarvAudioProcessorEditor, OpensAt610By305WithTheCanvasScaledToCoverIt)
{
    ZarvAudioProcessor processor;
    ZarvAudioProcessorEditor editor (processor);
    auto& canvas = editor.getCanvas();

    EXPECT_EQ (editor.getWidth(), 610);
    EXPECT_EQ (editor.getHeight(), 305);
    EXPECT_EQ (canvas.getBounds(), juce::Rectangle<int> (0, 0, 1320, 660));
    // The canvas keeps its 1320 by 660 design size and is only scaled: 660 * 610 / 1320 = 305,
    // which fills the editor exactly.
    EXPECT_EQ (canvas.getTransform(), juce::AffineTransform::scale (610.0f / 1320.0f));
    EXPECT_EQ (canvas.getBoundsInParent(), editor.getLocalBounds());

    // Shrinks, grows and shrinks again, so a scale that built on the previous one instead of the
    // design size would drift and fail.
    for (auto width : { 440, 1320, 880 })
    {
        editor.setSize (width, width / 2);
        EXPECT_EQ (canvas.getBounds(), juce::Rectangle<int> (0, 0, 1320, 660));
        EXPECT_EQ (canvas.getBoundsInParent(), editor.getLocalBounds()) << width;
    }
}

TEST (ZarvAudioProcessorEditor, ConstrainerKeepsTheLimitsAndTheTwoToOneRatio)
{
    ZarvAudioProcessor processor;
    ZarvAudioProcessorEditor editor (processor);

    EXPECT_TRUE (editor.isResizable());
    auto* constrainer = editor.getConstrainer();
    // Stops the test here if there is no constrainer, as the following lines use the pointer.
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 440);
    EXPECT_EQ (constrainer->getMinimumHeight(), 220);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1320);
    EXPECT_EQ (constrainer->getMaximumHeight(), 660);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 2.0);

    struct ResizeCase
    {
        juce::Rectangle<int> requested;
        juce::Rectangle<int> expected;
    };

    // One request above the largest size, one below the smallest and one between them, all at 2:1
    // already, so only the limits can change them.
    const ResizeCase cases[] {
        { { 0, 0, 2000, 1000 }, { 0, 0, 1320, 660 } },
        { { 0, 0, 200, 100 }, { 0, 0, 440, 220 } },
        { { 0, 0, 800, 400 }, { 0, 0, 800, 400 } },
    };

    for (const auto& c : cases)
    {
        editor.setBoundsConstrained (c.requested);
        EXPECT_EQ (editor.getBounds(), c.expected) << c.requested.toString();
        EXPECT_EQ (editor.getCanvas().getBoundsInParent(), editor.getLocalBounds());
    }

    // Off the ratio: brought back to 2:1 within the limits.
    editor.setBoundsConstrained ({ 0, 0, 900, 300 });
    // Either side could be adjusted, giving for example 900 by 450 or 600 by 300. The test fixes
    // only the ratio and the limits, not which of these is chosen.
    EXPECT_EQ (editor.getWidth(), editor.getHeight() * 2);
    EXPECT_GE (editor.getWidth(), 440);
    EXPECT_LE (editor.getWidth(), 1320);
}

TEST (ZarvAudioProcessorEditor, ProcessorCreatesThePanelEditor)
{
    ZarvAudioProcessor processor;
    // createEditor hands over ownership. The pointer is declared after the processor so that the
    // editor is deleted first, as JUCE requires.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    EXPECT_NE (dynamic_cast<ZarvAudioProcessorEditor*> (editor.get()), nullptr);
}

TEST (ZarvAudioProcessorEditor, MinimumSizeDrawsTheWholePanelAtOneThird)
{
    ZarvAudioProcessor processor;
    // Only band 0 gets a measurement; band 1 keeps its starting value and serves as the dark lamp
    // to compare with.
    processor.bandDeviationDb[0].store (0.0f);
    ZarvAudioProcessorEditor editor (processor);
    editor.setSize (440, 220);
    // No message loop runs in this test, so the tick is called by hand; without it the lamp would
    // not show the stored value.
    editor.getCanvas().timerCallback();

    const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    ASSERT_EQ (image.getWidth(), 440);

    // The plate's colour reaches the far corner region, and the 30 Hz lamp sits at a third of its place.
    EXPECT_TRUE (isGreen (image.getPixelAt ((349 + 74) / 3, (102 + 74) / 3)));
    // Canvas coordinates are divided by 1320 / 440 = 3. The second lamp's centre (581, 176) lands
    // at (193, 58).
    EXPECT_TRUE (isDark (image.getPixelAt ((507 + 74) / 3, (102 + 74) / 3)));

    // The plate reaches the editor's right and bottom edges: no black from the editor shows.
    EXPECT_NE (image.getPixelAt (438, 110), juce::Colour (0xFF000000));
    // Both probes stay a pixel inside the last column or row, where rounding of the scaled canvas
    // would first leave a gap.
    EXPECT_NE (image.getPixelAt (220, 218), juce::Colour (0xFF000000));
}
