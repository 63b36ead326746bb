// What the panel tells assistive technology, read through the framework's accessibility
// interface: each control's handler as the framework creates it, in the order a screen reader
// walks the panel. No display is needed.

#include "editor/AccessibleReadingTracker.h"
#include "editor/PanelAccessibilityText.h"
#include "editor/ZarvCanvas.h"
#include "engine/ZarvAudioProcessor.h"
#include "support/MessageLoop.h"
#include "text/TextUtf8.h"

#include <gtest/gtest.h>

namespace
{
// Gives the Spanish word for a role so that the expected lines read as sentences. A role not
// listed here becomes "otro", so a control that changes to an unforeseen role shows up as a
// difference in the walk.
const char* roleName (juce::AccessibilityRole role)
{
    switch (role)
    {
        case juce::AccessibilityRole::button:
            return "botón";
        case juce::AccessibilityRole::radioButton:
            return "botón de opción";
        case juce::AccessibilityRole::toggleButton:
            return "interruptor";
        case juce::AccessibilityRole::slider:
            return "control deslizante";
        case juce::AccessibilityRole::staticText:
            return "texto";
        case juce::AccessibilityRole::progressBar:
            return "indicador de nivel";
        case juce::AccessibilityRole::group:
            return "grupo";
        default:
            return "otro";
    }
}

/** What a screen reader says for one control: title, role, value and state. */
juce::String speak (juce::Component& component)
{
    // The handler is created here and not asked of the component, because JUCE hands out a
    // component's own handler only once it sits in a window.
    const auto handler = component.createAccessibilityHandler();
    auto line = handler->getTitle() + ", " + utf8 (roleName (handler->getRole()));

    // Controls without a value have no value interface, and their line then ends with the role.
    if (auto* value = handler->getValueInterface())
        line << ": " << value->getCurrentValueAsString();

    const auto state = handler->getCurrentState();
    // Only a checkable state gets the suffix: the "Normal" key that is on ends in "activado
    // (marcado)", while a lamp's line stops after its value.
    if (state.isCheckable())
        line << (state.isChecked() ? " (marcado)" : " (sin marcar)");

    return line;
}

/** The controls in the order the accessibility layer walks the panel. */
std::vector<juce::Component*> walkOrder (ZarvCanvas& canvas)
{
    // The traverser is a temporary that dies with this statement; the pointers it returned belong
    // to the canvas and stay good as long as the controls do. JUCE's traverser leaves out hidden
    // and disabled components, which is how the two sides of the panel give different walks.
    return canvas.createFocusTraverser()->getAllComponents (&canvas);
}

juce::StringArray walk (ZarvCanvas& canvas)
{
    juce::StringArray lines;

    for (auto* component : walkOrder (canvas))
        lines.add (speak (*component));

    return lines;
}

// For controls that have a value interface only, since the pointer is used without a check. The
// temporary handler lives until the text has been returned.
juce::String valueOf (juce::Component& component)
{
    return component.createAccessibilityHandler()->getValueInterface()->getCurrentValueAsString();
}

// Also fails when the control offers no such action, because invoke() then returns false. The
// ASSERT leaves only this helper, so the calling test carries on after a failure.
void invoke (juce::Component& component, juce::AccessibilityActionType action)
{
    ASSERT_TRUE (component.createAccessibilityHandler()->getActions().invoke (action));
}

// GoogleTest builds a new fixture for each test, so parameters and panel side start from their
// defaults every time. The processor is declared before the canvas because the canvas is built on
// it and must be destroyed first.
class PanelAccessibility : public ::testing::Test
{
protected:
    ZarvAudioProcessor processor;
    ZarvCanvas canvas { processor };

    void SetUp() override { canvas.setVisible (true); } // as inside the editor

    // Stores the readings where the audio thread would publish them, then runs one timer tick by
    // hand. The stores have to come first, as the tick is what carries them to the lamps and the
    // meter; no message loop is needed.
    void showReadings (std::array<float, 4> deviationsDb, float inputDb)
    {
        for (size_t band = 0; band < 4; ++band)
            processor.bandDeviationDb[band].store (deviationsDb[band]);

        processor.inputLevelDb.store (inputDb);
        canvas.timerCallback();
    }
};
} // namespace

TEST_F (PanelAccessibility, AScreenReaderWalksThePanelInSpanish)
{
    // One reading for each kind of wording: +0.5 dB is within tolerance, +4.2 dB too loud, -7 and
    // -100 dB too quiet, and an input of -14 dB lies inside the target zone of -16 to -12 dB.
    showReadings ({ 0.5f, 4.2f, -7.0f, -100.0f }, -14.0f);

    // The order of the lines is part of the check. Literals are cut after \xa9 because a hex
    // escape swallows every hex digit that follows, and the "b" of "bil" is one; joining the two
    // halves would break the text.
    const juce::StringArray expected {
        utf8 ("Indicador 30Hz, texto: 30Hz: dentro de tolerancia, +0,5 dB"),
        utf8 ("Indicador 50Hz, texto: 50Hz: demasiado fuerte, +4,2 dB"),
        utf8 ("Indicador 70Hz, texto: 70Hz: demasiado d\xc3\xa9"
              "bil, -7,0 dB"),
        utf8 ("Indicador 90Hz, texto: 90Hz: demasiado d\xc3\xa9"
              "bil, -100,0 dB"),
        utf8 ("Nivel de entrada, indicador de nivel: -14,0 dB: dentro de la zona objetivo"),
        utf8 ("Compensaci\xc3\xb3n ganancia, control deslizante: 0,0 dB"),
        utf8 ("Respuesta: R\xc3\xa1pida, interruptor: desactivado (sin marcar)"),
        utf8 ("Respuesta: Normal, interruptor: activado (marcado)"),
        utf8 ("Respuesta: Lenta, interruptor: desactivado (sin marcar)"),
        utf8 ("Objetivo: Plano, interruptor: desactivado (sin marcar)"),
        utf8 ("Objetivo: Balanceado, interruptor: activado (marcado)"),
        utf8 ("Objetivo: Extremo, interruptor: desactivado (sin marcar)"),
        utf8 ("Girar el panel, bot\xc3\xb3n: parte delantera"),
    };

    EXPECT_EQ (walk (canvas), expected) << walk (canvas).joinIntoString ("\n");

    const auto panel = canvas.createAccessibilityHandler();
    EXPECT_EQ (panel->getRole(), juce::AccessibilityRole::group);
    EXPECT_EQ (panel->getTitle(), "Grundvik");
    EXPECT_TRUE (canvas.isFocusContainer());
}

TEST_F (PanelAccessibility, TheBackReadsTheWayBackAndTheUpdateStripWhileAnUpdateExists)
{
    juce::String opened;
    // Replaces the opener with one that records the address, so no browser starts. It holds a
    // reference to a local variable and may be called only while this test runs.
    canvas.openDownloadPage = [&opened] (const juce::URL& url)
    { opened = url.toString (false); };
    // The update is set directly on the canvas, before the flip, so the strip is expected in the
    // very first walk of the back.
    canvas.updateAvailable = true;
    canvas.updateDownloadUrl = "https://orvenhal.com/descargas";

    invoke (canvas.getLogoArea(), juce::AccessibilityActionType::press);
    ASSERT_TRUE (canvas.isShowingBack());

    const juce::StringArray expected {
        utf8 ("Girar el panel, bot\xc3\xb3n: parte trasera"),
        utf8 ("Actualizacion disponible, bot\xc3\xb3n: https://orvenhal.com/descargas"),
    };
    EXPECT_EQ (walk (canvas), expected) << walk (canvas).joinIntoString ("\n");
    EXPECT_EQ (canvas.getLogoArea().createAccessibilityHandler()->getDescription(), "Logotipo Orvenhal. Actualizacion disponible");

    invoke (canvas.getUpdateNoticeArea(), juce::AccessibilityActionType::press);
    EXPECT_EQ (opened, "https://orvenhal.com/descargas");
    // Opening the download page leaves the panel on its back.
    EXPECT_TRUE (canvas.isShowingBack());

    // Without an update the back has only the way back.
    canvas.updateAvailable = false;
    // The tick gives the panel the chance to drop the strip before the next walk.
    canvas.timerCallback();
    EXPECT_EQ (walk (canvas).size(), 1);

    invoke (canvas.getLogoArea(), juce::AccessibilityActionType::press);
    EXPECT_FALSE (canvas.isShowingBack());
    // The front again: four lamps, the meter, the knob, six keys and the logo make 13.
    EXPECT_EQ (walk (canvas).size(), 13);
}

TEST_F (PanelAccessibility, ValuesFollowTheParametersAndTheLamps)
{
    auto& knob = canvas.getInputGainSlider();
    // Parameters take a normalised value from 0 to 1, hence the conversion from dB. The knob is
    // read straight afterwards without a tick, whereas the keys below are read after one.
    processor.inputGainParam->setValueNotifyingHost (processor.inputGainParam->convertTo0to1 (-3.5f));
    EXPECT_EQ (valueOf (knob), "-3,5 dB");

    processor.reactionPositionParam->setValueNotifyingHost (processor.reactionPositionParam->convertTo0to1 (0.0f));
    canvas.timerCallback();
    EXPECT_EQ (valueOf (canvas.getReactionButton (0)), "activado");
    // "Normal" was on by default, so this shows that choosing one key releases the other.
    EXPECT_EQ (valueOf (canvas.getReactionButton (1)), "desactivado");

    // 50 Hz at -4 dB is too quiet against its usual 3 dB tolerance, within the 9 dB of "Plano".
    showReadings ({ 0.0f, -4.0f, 0.0f, 0.0f }, -30.0f);
    EXPECT_EQ (valueOf (canvas.getLed (1)), utf8 ("50Hz: demasiado d\xc3\xa9"
                                                  "bil, -4,0 dB"));
    EXPECT_EQ (valueOf (canvas.getInputMeter()), "-30,0 dB: por debajo de la zona objetivo");

    // The stored reading stays at -4 dB; only the target changes to "Plano", whose wider tolerance
    // of 9 dB turns the same reading into one within tolerance.
    processor.calibrationModeParam->setValueNotifyingHost (processor.calibrationModeParam->convertTo0to1 (0.0f));
    canvas.timerCallback();
    EXPECT_EQ (valueOf (canvas.getLed (1)), "50Hz: dentro de tolerancia, -4,0 dB");

    // The meter reads its level on its own scale, and silence as such.
    const auto meter = canvas.getInputMeter().createAccessibilityHandler();
    const auto range = meter->getValueInterface()->getRange();
    EXPECT_TRUE (meter->getValueInterface()->isReadOnly());
    EXPECT_EQ (range.getMinimumValue(), -28.0);
    EXPECT_EQ (range.getMaximumValue(), 0.0);
    // The level is still the -30 dB stored above. As a number it is held at the lower end of the
    // scale, -28, although the text goes on reading the real -30,0 dB.
    EXPECT_EQ (meter->getValueInterface()->getCurrentValue(), -28.0);
    showReadings ({ 0.0f, 0.0f, 0.0f, 0.0f }, -100.0f);
    EXPECT_EQ (valueOf (canvas.getInputMeter()), utf8 ("sin se\xc3\xb1"
                                                       "al"));
}

TEST_F (PanelAccessibility, ScreenReaderActionsWorkLikeTheMouse)
{
    // Pressing a key selects its choice, as a click does (the click arrives as a message).
    invoke (canvas.getCalibrationButton (2), juce::AccessibilityActionType::press);
    EXPECT_TRUE (TestMessageLoop::pumpUntil ([this]
                                             { return processor.calibrationModeParam->getIndex() == 2; }));

    // The toggle action has to select a key just as a press does. This key starts off, since
    // "Normal" is the default.
    invoke (canvas.getReactionButton (2), juce::AccessibilityActionType::toggle);
    EXPECT_TRUE (TestMessageLoop::pumpUntil ([this]
                                             { return processor.reactionPositionParam->getIndex() == 2; }));

    // The knob is set in dB, as a number or as the text it reads.
    const auto knob = canvas.getInputGainSlider().createAccessibilityHandler();
    // The value interface belongs to the handler, which is therefore kept in a local for as long
    // as the pointer is used.
    auto* value = knob->getValueInterface();
    ASSERT_FALSE (value->isReadOnly());
    value->setValue (2.0);
    EXPECT_FLOAT_EQ (processor.inputGainParam->get(), 2.0f);
    value->setValueAsString ("-6,5 dB");
    EXPECT_FLOAT_EQ (processor.inputGainParam->get(), -6.5f);
    // The step is compared with the float 0.1f on purpose: widened to double it is not equal to
    // 0.1, and the comparison is exact.
    EXPECT_EQ (value->getRange().getInterval(), 0.1f);

    // Read-only readings refuse to change.
    auto lamp = canvas.getLed (0).createAccessibilityHandler();
    const auto reading = lamp->getValueInterface()->getCurrentValueAsString();
    EXPECT_TRUE (lamp->getValueInterface()->isReadOnly());
    // The text read beforehand is the reference: the attempt must leave the lamp's reading as it
    // was.
    lamp->getValueInterface()->setValueAsString ("nada");
    EXPECT_EQ (lamp->getValueInterface()->getCurrentValueAsString(), reading);
}

TEST_F (PanelAccessibility, TheKeyboardReachesTheKnobTheKeysAndTheLogoAndOperatesThem)
{
    std::vector<juce::Component*> tabOrder;

    for (auto* component : canvas.createKeyboardFocusTraverser()->getAllComponents (&canvas))
        if (component->getWantsKeyboardFocus())
            tabOrder.push_back (component);

    // Pointers are compared, so both identity and order count. Of the 13 controls in the
    // accessible walk, the four lamps and the meter are absent, because they only show readings,
    // which leaves eight stops.
    const std::vector<juce::Component*> expected { &canvas.getInputGainSlider(),
                                                   &canvas.getReactionButton (0),
                                                   &canvas.getReactionButton (1),
                                                   &canvas.getReactionButton (2),
                                                   &canvas.getCalibrationButton (0),
                                                   &canvas.getCalibrationButton (1),
                                                   &canvas.getCalibrationButton (2),
                                                   &canvas.getLogoArea() };
    EXPECT_EQ (tabOrder, expected);

    // The panel itself takes the focus first, so that no control is outlined until the user
    // moves to it; a mouse click never takes it away from where it is.
    EXPECT_TRUE (canvas.getWantsKeyboardFocus());
    for (auto* control : expected)
    {
        EXPECT_FALSE (control->getMouseClickGrabsKeyboardFocus());
        EXPECT_TRUE (control->hasFocusOutline());
    }

    // What the window does with a key press: offer it to the focused component.
    auto press = [] (juce::Component& focused, int keyCode)
    { return focused.keyPressed (juce::KeyPress (keyCode)); };

    auto& knob = canvas.getInputGainSlider();
    // One key press moves the knob by its 0.1 dB step: up from 0 to 0.1, then down to 0 and left
    // to -0.1. The small tolerance covers the trip through the normalised float value.
    EXPECT_TRUE (press (knob, juce::KeyPress::upKey));
    EXPECT_NEAR (processor.inputGainParam->get(), 0.1f, 1.0e-4f);
    EXPECT_TRUE (press (knob, juce::KeyPress::downKey));
    EXPECT_TRUE (press (knob, juce::KeyPress::leftKey));
    EXPECT_NEAR (processor.inputGainParam->get(), -0.1f, 1.0e-4f);

    EXPECT_TRUE (press (canvas.getReactionButton (0), juce::KeyPress::returnKey));
    EXPECT_TRUE (TestMessageLoop::pumpUntil ([this]
                                             { return processor.reactionPositionParam->getIndex() == 0; }));

    // Space is left to the host (its transport), not taken by the keys.
    EXPECT_FALSE (press (canvas.getReactionButton (1), juce::KeyPress::spaceKey));

    // The logo flips the panel at once, so nothing is pumped here, unlike the key above, whose
    // click arrives as a message.
    EXPECT_TRUE (press (canvas.getLogoArea(), juce::KeyPress::returnKey));
    EXPECT_TRUE (canvas.isShowingBack());
}

TEST (PanelAccessibilityText, DecibelsReadTheSpanishWay)
{
    // The awkward cases are around zero: -0.04 rounds to zero and must lose its minus sign, while
    // 0.05 rounds up to "+0,1 dB" and gets a plus.
    const std::pair<double, const char*> cases[] {
        { 4.24, "+4,2 dB" },
        { -3.5, "-3,5 dB" },
        { 0.0, "0,0 dB" },
        { -0.04, "0,0 dB" },
        { 0.05, "+0,1 dB" },
        { -100.0, "-100,0 dB" },
        { 6.0, "+6,0 dB" },
    };

    for (const auto& [value, text] : cases)
    {
        EXPECT_EQ (PanelAccessibilityText::decibels (value), text) << value;
        // Reading the text back can be off by the rounding to one decimal, at most 0.05 (0.05
        // becomes 0.1); the extra 0.001 absorbs floating-point error.
        EXPECT_NEAR (PanelAccessibilityText::parseDecibels (text), value, 0.051) << text;
    }

    // The parser also takes a decimal point, surrounding spaces with a plus sign, and the
    // typographic minus sign U+2212; a text without a number gives 0.
    for (const auto& [text, value] : std::vector<std::pair<juce::String, double>> { { "2.5", 2.5 }, { " +3 dB ", 3.0 }, { utf8 ("\xe2\x88\x92"
                                                                                                                                "1,5 dB"),
                                                                                                                          -1.5 },
                                                                                    { "nada", 0.0 } })
        EXPECT_DOUBLE_EQ (PanelAccessibilityText::parseDecibels (text), value) << text;
}

TEST (PanelAccessibilityText, MeterZonesMatchTheBrackets)
{
    using Zone = PanelAccessibilityText::LevelZone;
    // Levels sit on each edge and 0.1 dB beyond it: -100 and below is silent, and both -16 and -12
    // still count as on target.
    const std::pair<float, Zone> cases[] {
        { -100.0f, Zone::silent },
        { -120.0f, Zone::silent },
        { -99.9f, Zone::belowTarget },
        { -16.1f, Zone::belowTarget },
        { -16.0f, Zone::onTarget },
        { -12.0f, Zone::onTarget },
        { -11.9f, Zone::aboveTarget },
        { 3.0f, Zone::aboveTarget },
    };

    for (const auto& [level, zone] : cases)
        EXPECT_EQ (PanelAccessibilityText::levelZone (level), zone) << level;
}

TEST (AccessibleReadingTracker, AnnouncesStateChangesAndWholeStepsOnly)
{
    // Starts in state 0 at value 0, with a step of 1.0. The same tracker takes all the rows below,
    // so each result depends on the rows before it and their order cannot change.
    AccessibleReadingTracker tracker (0, 0.0f, 1.0f);

    struct Step
    {
        int state;
        float value;
        bool announced;
    };

    const Step steps[] {
        { 0, 0.4f, false }, // small moves are not worth a word
        { 0, 0.99f, false }, //
        { 0, 1.0f, true }, // a whole step since the last announcement
        { 0, 1.9f, false }, // measured from 1.0 now, not from 0
        { 0, 0.0f, true }, // down a whole step
        { 1, 0.01f, true }, // the state changed
        { 1, -0.5f, false },
    };

    // A change of state also moves the reference value: after 0.01 is announced, -0.5 is only 0.51
    // away and stays silent.
    for (const auto& step : steps)
        EXPECT_EQ (tracker.update (step.state, step.value), step.announced) << step.state << " " << step.value;
}
