/*
 * Draws the input level as a horizontal coloured bar and offers the same level to screen readers.
 * New levels arrive through setLevelDb, which stores them, asks for a repaint and raises an
 * accessibility event when the tracker finds the change worth reporting. resized turns the
 * component's size into the bar rectangle and three paths, and paint only reads these, so the
 * geometry must be rebuilt there whenever its proportions change. The stored level stays
 * unclamped: painting and the numeric accessibility value each limit it to the scale, while the
 * spoken reading uses it as it is.
 */
#include "InputMeterComponent.h"

#include "PanelAccessibilityText.h"
#include "accessibility/AccessibilityEventRelay.h"

namespace
{
// Fixed points of the scale, as positions along the bar.
constexpr float blueEndPosition = 9.0f / 28.0f; // -19 dB
// Each numerator is the level plus 28, so -16 dB gives 12 / 28. The scale's length is written out
// here, so these positions must be changed together with minimumDb.
constexpr float lowMarkPosition = 12.0f / 28.0f; // -16 dB
constexpr float highMarkPosition = 16.0f / 28.0f; // -12 dB
constexpr float redStartPosition = 19.0f / 28.0f; // -9 dB

constexpr juce::uint32 blueArgb = 0xFF04508A;
constexpr juce::uint32 greenArgb = 0xFF2ECC71;
constexpr juce::uint32 redArgb = 0xFFE74C3C;
} // namespace

// The tracker is seeded from levelDb, which works because the header declares levelDb before
// announcements and members are initialised in that order. Both start at -100 dB in the silent
// zone.
InputMeterComponent::InputMeterComponent()
    : announcements ((int) PanelAccessibilityText::levelZone (levelDb), levelDb, 1.0f)
{
    setTitle ("Nivel de entrada");
}

InputMeterComponent::~InputMeterComponent() = default;

void InputMeterComponent::setLevelDb (float newLevelDb)
{
    // The comparison is with the last accepted level, not the last one passed in, so a slow drift
    // still gets through: from -20.00, -20.04 is ignored but -20.08 is taken. A NaN fails the
    // comparison and is never stored.
    if (std::abs (newLevelDb - levelDb) > 0.05f)
    {
        levelDb = newLevelDb;
        repaint();

        // Called from the refresh tick: the reading's text is built only when it is asked for.
        if (announcements.update ((int) PanelAccessibilityText::levelZone (levelDb), levelDb))
            AccessibilityEventRelay::announce (*this, juce::AccessibilityEvent::valueChanged);
    }
}

juce::String InputMeterComponent::getAccessibleReading() const
{
    return PanelAccessibilityText::levelReading (levelDb);
}

namespace
{
/** The meter's level as a ranged value that only the audio can change. */
class MeterLevelValue final : public juce::AccessibilityValueInterface
{
public:
    explicit MeterLevelValue (const InputMeterComponent& meterToRead)
        : meter (meterToRead)
    {
    }

    bool isReadOnly() const override { return true; }
    // Limited to the range reported below, so -100 dB gives -28 here while the text still says
    // that there is no signal.
    double getCurrentValue() const override { return juce::jlimit ((double) InputMeterComponent::minimumDb, 0.0, (double) meter.getLevelDb()); }
    juce::String getCurrentValueAsString() const override { return meter.getAccessibleReading(); }
    void setValue (double) override {}
    void setValueAsString (const juce::String&) override {}
    AccessibleValueRange getRange() const override { return { { InputMeterComponent::minimumDb, 0.0 }, 0.1 }; }

private:
    const InputMeterComponent& meter;
};
} // namespace

std::unique_ptr<juce::AccessibilityHandler> InputMeterComponent::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this,
                                                         juce::AccessibilityRole::progressBar,
                                                         juce::AccessibilityActions {},
                                                         juce::AccessibilityHandler::Interfaces { std::make_unique<MeterLevelValue> (*this) });
}

float InputMeterComponent::levelToPosition (float level) noexcept
{
    // Linear in dB: -14 gives 14 / 28 = 0.5. Anything below -28 dB gives 0 and anything above 0 dB
    // gives 1.
    return juce::jlimit (0.0f, 1.0f, (level - minimumDb) / -minimumDb);
}

void InputMeterComponent::resized()
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();

    // The bar is 20 px high and leaves 2 px free below it, just enough for the lower ends of the
    // marks.
    barArea = { 0.0f, height - 22.0f, width, 20.0f };

    // The marks reach 2 px beyond the bar at both ends.
    const auto markTop = barArea.getY() - 2.0f;
    const auto markBottom = barArea.getY() + 22.0f;

    const auto lowX = width * lowMarkPosition;
    lowMarkPath.clear();
    // This bracket opens to the right and the other to the left, so together they enclose the
    // target zone. At a width of 280 px they stand at x = 120 and x = 160.
    lowMarkPath.startNewSubPath (lowX + 4.0f, markTop);
    lowMarkPath.lineTo (lowX, markTop);
    lowMarkPath.lineTo (lowX, markBottom);
    lowMarkPath.lineTo (lowX + 4.0f, markBottom);

    const auto highX = width * highMarkPosition;
    highMarkPath.clear();
    highMarkPath.startNewSubPath (highX - 4.0f, markTop);
    highMarkPath.lineTo (highX, markTop);
    highMarkPath.lineTo (highX, markBottom);
    highMarkPath.lineTo (highX - 4.0f, markBottom);

    // A shaft above a wide head whose tip stops 1 px above the bar, at -14 dB.
    const auto centreX = barArea.getWidth() * 0.5f;
    const auto tip = barArea.getY() - 1.0f;
    pointerPath.clear();
    // The arrow's top lies 57.64 px above the component's bottom edge, so a lower component cuts
    // it off.
    pointerPath.startNewSubPath (centreX - 4.0f, tip - 34.64f);
    pointerPath.lineTo (centreX + 4.0f, tip - 34.64f);
    pointerPath.lineTo (centreX + 4.0f, tip - 16.0f);
    pointerPath.lineTo (centreX + 10.0f, tip - 16.0f);
    pointerPath.lineTo (centreX, tip);
    pointerPath.lineTo (centreX - 10.0f, tip - 16.0f);
    pointerPath.lineTo (centreX - 4.0f, tip - 16.0f);
    pointerPath.closeSubPath();

    repaint();
}

void InputMeterComponent::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xFF3A3B3A));
    g.fillRoundedRectangle (barArea, 3.0f);

    g.setColour (juce::Colour (0xFF000000));
    g.drawRoundedRectangle (barArea, 3.0f, 1.0f);

    g.setColour (juce::Colour (0x26FFFFFF));
    g.drawRoundedRectangle (barArea.reduced (0.5f), 3.0f, 1.0f);

    const auto position = levelToPosition (levelDb);

    if (position > 0.0f)
    {
        // The gradient spans the whole bar, so the fill shows the scale's colours up to the level.
        juce::ColourGradient scale (juce::Colour (blueArgb),
                                    barArea.getX(),
                                    barArea.getY(),
                                    juce::Colour (redArgb),
                                    barArea.getRight(),
                                    barArea.getY(),
                                    false);
        // Repeating blue here and starting red before the end keeps both ends of the scale in one
        // solid colour; blending happens only from -19 to -16 dB and from -12 to -9 dB. At -17.5
        // dB the position is 10.5 / 28, halfway from blue to green.
        scale.addColour (blueEndPosition, juce::Colour (blueArgb));
        scale.addColour (lowMarkPosition, juce::Colour (greenArgb));
        scale.addColour (highMarkPosition, juce::Colour (greenArgb));
        scale.addColour (redStartPosition, juce::Colour (redArgb));

        g.setGradientFill (scale);
        g.fillRoundedRectangle (barArea.withWidth (position * barArea.getWidth()), 3.0f);
    }

    // Marks and arrow come last so that the fill never covers them.
    g.setColour (juce::Colour (0xB2FFFFFF));
    g.strokePath (lowMarkPath, juce::PathStrokeType (2.0f));
    g.strokePath (highMarkPath, juce::PathStrokeType (2.0f));

    g.setColour (juce::Colour (greenArgb));
    g.fillPath (pointerPath);
}

void InputMeterComponent::parentHierarchyChanged()
{
    getAccessibilityHandler(); // nothing without a window
}
