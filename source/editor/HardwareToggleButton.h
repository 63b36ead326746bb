#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The panel's latching key: dark and unlit when off, glowing blue with a haloed white caption
    when on.

    All behaviour (mouse handling, toggling, radio groups, click callbacks, the Return key) is the
    framework's button; this class adds the look, the caption's font and a Spanish voice for
    assistive technology. Hovering or pressing a key changes nothing on screen: only its toggle
    state does.
*/
class HardwareToggleButton final : public juce::Button
{
public:
    /** The blue of a lit key. */
    static constexpr juce::uint32 onArgb = 0xFF1E60C6;

    /** Creates a key captioned with the given text, which is also its component name. */
    explicit HardwareToggleButton (const juce::String& labelText);

    /** Destroys the key. */
    ~HardwareToggleButton() override;

    /** The caption's font; a plain font of height 14 until the owner sets its own. */
    juce::Font labelFont;

    /** A key of a radio group reads as a radio button, any other as a toggle button; either is
        checkable, can be pressed, and has the value "activado" or "desactivado". Its title is
        the component's title, or the caption if it has none. */
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

protected:
    /** Draws the key from its toggle state alone. */
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HardwareToggleButton)
};
