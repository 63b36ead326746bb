/*
 * Turns one band's deviation from its target into a lamp's colour and glow and into a spoken
 * reading. The two setters store the deviation and the flat-mode flag, then ask for a repaint and
 * let the tracker decide whether to raise an accessibility event. Nothing derived is kept:
 * tolerance, state and visual are worked out from those two values whenever they are needed.
 * Picture and reading go through the same classification, so they agree on the band's state.
 */
#include "LedComponent.h"

#include "ReadOnlyAccessibleText.h"
#include "accessibility/AccessibilityEventRelay.h"
#include "engine/Bands.h"

// An index outside the bands is moved to the nearest valid one, so the title, the tolerance lookup
// and the reading all refer to an existing band.
LedComponent::LedComponent (int bandIndexToShow)
    : bandIndex (juce::jlimit (0, Bands::count - 1, bandIndexToShow))
{
    setTitle ("Indicador " + getBandName (bandIndex));
}

LedComponent::~LedComponent() = default;

void LedComponent::setDeviationDb (float newDeviationDb)
{
    // Compared with the last stored deviation, so small steps add up until they pass the
    // threshold. A NaN fails the test and leaves the lamp unchanged.
    if (std::abs (newDeviationDb - deviationDb) > 0.001f)
    {
        deviationDb = newDeviationDb;
        repaint();
        announceIfWorthIt();
    }
}

void LedComponent::setFlatMode (bool shouldBeFlat)
{
    if (shouldBeFlat != flatMode)
    {
        flatMode = shouldBeFlat;
        repaint();
        // The flag selects other tolerances, so the state can change although the deviation has
        // not. The flag must be stored before this call, because getStatus reads it.
        announceIfWorthIt();
    }
}

void LedComponent::announceIfWorthIt()
{
    // Called from the refresh tick: the check compares numbers only, and the reading's text is
    // built later, when a screen reader asks for it.
    if (announcements.update ((int) getStatus(), deviationDb))
        AccessibilityEventRelay::announce (*this, juce::AccessibilityEvent::valueChanged);
}

juce::String LedComponent::getBandName (int band)
{
    return Bands::labels[(size_t) juce::jlimit (0, Bands::count - 1, band)];
}

LedComponent::Status LedComponent::classify (float deviation, float toleranceBelow, float toleranceAbove) noexcept
{
    return BandTolerance { toleranceBelow, toleranceAbove }.classify (deviation);
}

LedComponent::Visual LedComponent::computeVisual (float deviation, float toleranceBelow, float toleranceAbove, float fadeRange)
{
    const juce::Colour green (greenArgb);
    const juce::Colour red (redArgb);
    const juce::Colour off (offArgb);

    switch (classify (deviation, toleranceBelow, toleranceAbove))
    {
        case Status::tooLoud:
        {
            // The blend starts at the tolerance, so there is no jump in colour at the edge. With a
            // tolerance of 2 dB and a fade range of 3 dB, a deviation of 3.5 dB gives t = 0.5, and
            // from 5 dB on the lamp is fully red. The fade range must be positive.
            const auto t = juce::jlimit (0.0f, 1.0f, (deviation - toleranceAbove) / fadeRange);
            return { green.interpolatedWith (red, t), 1.0f };
        }

        case Status::tooQuiet:
        {
            // The lower edge is the negated tolerance: with 2 dB below and a range of 3 dB, -3.5
            // dB gives (-2 + 3.5) / 3 = 0.5, so colour and glow are both halfway. From -5 dB down
            // the intensity is 0 and paint leaves the glow out.
            const auto t = juce::jlimit (0.0f, 1.0f, (-toleranceBelow - deviation) / fadeRange);
            return { green.interpolatedWith (off, t), 1.0f - t };
        }

        case Status::within:
            break;
    }

    return { green, 1.0f };
}

BandTolerance LedComponent::getTolerance() const noexcept
{
    return BandTolerance::forBand (bandIndex, flatMode);
}

LedComponent::Visual LedComponent::getCurrentVisual() const
{
    const auto tolerance = getTolerance();
    return computeVisual (deviationDb, tolerance.belowDb, tolerance.aboveDb, fadeRangeDb);
}

LedComponent::Status LedComponent::getStatus() const noexcept
{
    return getTolerance().classify (deviationDb);
}

juce::String LedComponent::getAccessibleReading() const
{
    return PanelAccessibilityText::bandReading (getBandName (bandIndex), getStatus(), deviationDb);
}

std::unique_ptr<juce::AccessibilityHandler> LedComponent::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this,
                                                         juce::AccessibilityRole::staticText,
                                                         juce::AccessibilityActions {},
                                                         juce::AccessibilityHandler::Interfaces {
                                                             std::make_unique<ReadOnlyAccessibleText> ([this]
                                                                                                       { return getAccessibleReading(); }) });
}

void LedComponent::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();

    // The 24 px around the lens leave room for the bezel and the glow.
    const auto lensSize = juce::jmin (width, height) - 48.0f;
    // The lens is centred and sized by the shorter side: 100 px gives a lens of 52 px. Both sides
    // must exceed 48 px for the lens to have any size.
    const juce::Rectangle<float> lens (width * 0.5f - lensSize * 0.5f, height * 0.5f - lensSize * 0.5f, lensSize, lensSize);

    const auto visual = getCurrentVisual();

    if (visual.intensity > 0.0f)
    {
        // Six equally faint layers: where they overlap next to the lens the glow is densest.
        g.setColour (visual.colour.withAlpha (0.08f * visual.intensity));

        // The widest layer reaches 15 px, well inside the 24 px margin. The opaque bezel hides the
        // first 4 px, so just outside it five layers overlap, covering about 34 percent at full
        // intensity.
        for (auto spread : { 2.5f, 5.0f, 7.5f, 10.0f, 12.5f, 15.0f })
            g.fillEllipse (lens.expanded (spread));
    }

    const auto bezel = lens.expanded (4.0f);
    g.setColour (juce::Colour (0xFF000000));
    g.fillEllipse (bezel);
    g.setColour (juce::Colour (0xFF1A1A1A));
    g.drawEllipse (bezel, 1.5f);

    g.setGradientFill (juce::ColourGradient (visual.colour.brighter (0.4f),
                                             lens.getCentreX(),
                                             lens.getY(),
                                             visual.colour.darker (0.4f),
                                             lens.getCentreX(),
                                             lens.getBottom(),
                                             false));
    g.fillEllipse (lens);

    // The highlight fades to nothing at the lens's centre line. Its ellipse ends slightly lower,
    // at 0.525 of the lens height, so its bottom edge never shows.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x8CFFFFFF),
                                             lens.getCentreX(),
                                             lens.getY(),
                                             juce::Colour (0x00FFFFFF),
                                             lens.getCentreX(),
                                             lens.getCentreY(),
                                             false));
    g.fillEllipse (lens.getX() + 0.125f * lensSize, lens.getY() + 0.075f * lensSize, 0.75f * lensSize, 0.45f * lensSize);

    // Drawn last, the rim covers the edges of the lens and the highlight.
    g.setColour (juce::Colour (0xB2000000));
    g.drawEllipse (lens, 2.0f);
}

void LedComponent::parentHierarchyChanged()
{
    getAccessibilityHandler(); // nothing without a window
}
