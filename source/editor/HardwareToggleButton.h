#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The panel's latching key: dark and unlit when off, glowing blue with a haloed white caption
    when on.

    All behaviour (mouse handling, toggling, radio groups, click callbacks, accessibility) is the
    framework's button; this class adds only the look and the caption's font. Hovering or
    pressing a key changes nothing on screen: only its toggle state does.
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

protected:
    /** Draws the key from its toggle state alone. */
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HardwareToggleButton)
};
