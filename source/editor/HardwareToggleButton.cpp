#include "HardwareToggleButton.h"

#include "ReadOnlyAccessibleText.h"

HardwareToggleButton::HardwareToggleButton (const juce::String& labelText)
    : juce::Button (labelText)
    , labelFont (juce::FontOptions (14.0f, juce::Font::plain))
{
}

HardwareToggleButton::~HardwareToggleButton() = default;

void HardwareToggleButton::paintButton (juce::Graphics& g, bool, bool)
{
    const juce::Colour onColour (onArgb);

    // The 16 px margin is room for the glow.
    const auto bounds = getLocalBounds().toFloat();
    const juce::Rectangle<float> key (16.0f, 16.0f, juce::jmax (0.0f, bounds.getWidth() - 32.0f), juce::jmax (0.0f, bounds.getHeight() - 32.0f));
    constexpr float cornerSize = 22.0f;

    const auto caption = getButtonText();
    g.setFont (labelFont);

    auto drawCaption = [&] (juce::Rectangle<float> area)
    {
        g.drawText (caption, area, juce::Justification::centred, true);
    };

    if (getToggleState())
    {
        // Ten equally faint layers, outermost first: the glow is densest next to the key.
        g.setColour (onColour.withAlpha ((juce::uint8) 0x0D));

        for (int spread = 10; spread >= 1; --spread)
            g.fillRoundedRectangle (key.expanded ((float) spread), cornerSize + (float) spread * 0.5f);

        g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF5889D4), // onColour brighter by 0.35
                                                 key.getCentreX(),
                                                 key.getY(),
                                                 juce::Colour (0xFF144288), // onColour darker by 0.45
                                                 key.getCentreX(),
                                                 key.getBottom(),
                                                 false));
        g.fillRoundedRectangle (key, cornerSize);

        g.setColour (juce::Colour (0x8082A6DF)); // onColour brighter by 0.8, half transparent
        g.drawRoundedRectangle (key.reduced (0.5f), 21.5f, 1.0f);

        // A soft blue halo of eight shifted copies behind the white caption.
        g.setColour (onColour.withAlpha ((juce::uint8) 0x59));

        constexpr float haloOffsets[8][2] { { -1.5f, -1.5f }, { -1.5f, 0.0f }, { -1.5f, 1.5f }, { 0.0f, -1.5f }, { 0.0f, 1.5f }, { 1.5f, -1.5f }, { 1.5f, 0.0f }, { 1.5f, 1.5f } };

        for (const auto& offset : haloOffsets)
            drawCaption (key.translated (offset[0], offset[1]));

        g.setColour (juce::Colour (0xFFFFFFFF));
        drawCaption (key);
    }
    else
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF4A4E57),
                                                 key.getCentreX(),
                                                 key.getY(),
                                                 juce::Colour (0xFF282B33),
                                                 key.getCentreX(),
                                                 key.getBottom(),
                                                 false));
        g.fillRoundedRectangle (key, cornerSize);

        g.setColour (juce::Colour (0xFF111216));
        g.drawRoundedRectangle (key, cornerSize, 1.0f);

        g.setColour (juce::Colour (0xFF000000));
        drawCaption (key);
    }
}

namespace
{
/** The framework's button handler, with Spanish values: a key is "activado" or "desactivado". */
class KeyAccessibilityHandler final : public juce::AccessibilityHandler
{
public:
    explicit KeyAccessibilityHandler (juce::Button& keyToWrap)
        : juce::AccessibilityHandler (keyToWrap,
                                      // A latching key, also inside its radio group: it reads as
                                      // on or off, and its title names the group.
                                      juce::AccessibilityRole::toggleButton,
                                      makeActions (keyToWrap),
                                      Interfaces { std::make_unique<ReadOnlyAccessibleText> ([&keyToWrap]
                                                                                             { return juce::String (keyToWrap.getToggleState() ? "activado" : "desactivado"); }) })
        , key (keyToWrap)
    {
    }

    juce::AccessibleState getCurrentState() const override
    {
        auto state = juce::AccessibilityHandler::getCurrentState().withCheckable();
        return key.getToggleState() ? state.withChecked() : state;
    }

    juce::String getTitle() const override
    {
        const auto title = juce::AccessibilityHandler::getTitle();
        return title.isNotEmpty() ? title : key.getButtonText();
    }

    juce::String getHelp() const override { return key.getTooltip(); }

private:
    static juce::AccessibilityActions makeActions (juce::Button& key)
    {
        // A click is what a mouse user does: it latches the key (a lit key of a radio group
        // stays lit) and runs the owner's click handler.
        auto click = [&key]
        { key.triggerClick(); };
        return juce::AccessibilityActions()
            .addAction (juce::AccessibilityActionType::press, click)
            .addAction (juce::AccessibilityActionType::toggle, click);
    }

    juce::Button& key;
};
} // namespace

std::unique_ptr<juce::AccessibilityHandler> HardwareToggleButton::createAccessibilityHandler()
{
    return std::make_unique<KeyAccessibilityHandler> (*this);
}
