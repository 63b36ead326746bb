// The keyboard-focus outline of the panel's controls: the panel's own ring, shaped after each
// control, never the framework's yellow rectangle. The outline is drawn into an image the size
// the framework would give its window; no display is needed.

#include "EditorTestSupport.h"
#include "editor/PanelFocusOutline.h"
#include "editor/PanelLookAndFeel.h"
#include "editor/ZarvCanvas.h"
#include "engine/ZarvAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
bool isYellowish (juce::Colour c)
{
    return c.getAlpha() > 0 && c.getRed() > 120 && c.getGreen() > 120 && c.getBlue() < 90;
}

/** The outline of a control, drawn over black into an image of its outline window's size. */
juce::Image drawOutline (juce::Component& control)
{
    PanelFocusOutline outline (PanelFocusOutline::shapeFor (control));
    const auto area = outline.getOutlineBounds (control);
    juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
    juce::Graphics g (image);
    outline.drawOutline (g, area.getWidth(), area.getHeight());
    return image;
}
} // namespace

TEST (PanelFocusOutline, EveryControlTheKeyboardReachesIsOutlinedInThePanelsStyle)
{
    ZarvAudioProcessor processor;
    ZarvCanvas canvas (processor);

    std::vector<juce::Component*> controls { &canvas.getInputGainSlider(), &canvas.getLogoArea(), &canvas.getUpdateNoticeArea() };
    for (int index = 0; index < 3; ++index)
    {
        controls.push_back (&canvas.getReactionButton (index));
        controls.push_back (&canvas.getCalibrationButton (index));
    }

    for (auto* control : controls)
    {
        SCOPED_TRACE (control->getTitle().toStdString());
        EXPECT_TRUE (control->hasFocusOutline());
        EXPECT_NE (dynamic_cast<PanelLookAndFeel*> (&control->getLookAndFeel()), nullptr) << "the framework's look would draw it yellow";

        const auto image = drawOutline (*control);
        int ring = 0;

        for (int y = 0; y < image.getHeight(); ++y)
        {
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto pixel = image.getPixelAt (x, y);
                ASSERT_FALSE (isYellowish (pixel)) << x << ", " << y;
                ring += pixel.getAlpha() > 200 && pixel.getRed() > 200 && pixel.getGreen() > 200 && pixel.getBlue() > 200 ? 1 : 0;
            }
        }

        EXPECT_GT (ring, 100) << "a white ring";
        // The control itself stays uncovered.
        EXPECT_EQ (image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2).getAlpha(), 0);
    }
}

TEST (PanelFocusOutline, TheRingFollowsTheShapeOfEachControl)
{
    ZarvAudioProcessor processor;
    ZarvCanvas canvas (processor);

    struct Case
    {
        juce::Component* control;
        PanelFocusOutline::Shape shape;
    };

    for (const auto& [control, shape] : { Case { &canvas.getInputGainSlider(), PanelFocusOutline::Shape::round },
                                          Case { &canvas.getReactionButton (0), PanelFocusOutline::Shape::key },
                                          Case { &canvas.getLogoArea(), PanelFocusOutline::Shape::frame } })
    {
        EXPECT_EQ (PanelFocusOutline::shapeFor (*control), shape);

        PanelFocusOutline outline (shape);
        const auto area = outline.getOutlineBounds (*control).toFloat();
        const auto ring = outline.getRingPath (area.getWidth(), area.getHeight()).getBounds();
        const auto controlArea = control->getBoundsInParent().toFloat() - area.getPosition();

        switch (shape)
        {
            case PanelFocusOutline::Shape::round:
                // A circle around the knob's face, not around its square bounds.
                EXPECT_NEAR (ring.getWidth(), ring.getHeight(), 0.01f);
                EXPECT_NEAR (ring.getCentreX(), controlArea.getCentreX(), 0.5f);
                EXPECT_NEAR (ring.getWidth(), 2.0f * (0.5f * controlArea.getWidth() + PanelFocusOutline::gap), 1.5f);
                break;

            case PanelFocusOutline::Shape::key:
                // Around the key's body, inside the margin its glow takes.
                EXPECT_NEAR (ring.getX(), controlArea.getX() + 16.0f - PanelFocusOutline::gap, 0.5f);
                EXPECT_NEAR (ring.getRight(), controlArea.getRight() - 16.0f + PanelFocusOutline::gap, 0.5f);
                break;

            case PanelFocusOutline::Shape::frame:
                EXPECT_NEAR (ring.getX(), controlArea.getX() - PanelFocusOutline::gap, 0.5f);
                EXPECT_NEAR (ring.getBottom(), controlArea.getBottom() + PanelFocusOutline::gap, 0.5f);
                break;
        }
    }
}
