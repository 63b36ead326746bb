#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A part of the panel that the canvas draws and answers clicks on itself (the maker's logo, the
    update strip on the back), shown to the keyboard and to assistive technology as a button.

    It draws nothing and lets every mouse click through to the canvas underneath, so the panel
    looks and behaves for the mouse exactly as before. Return, or a screen reader's press, runs
    the action a click there would. Its title, value and description are read when asked for,
    so they always follow the panel's state.
*/
class PanelAreaButton final : public juce::Component
{
public:
    /** What the button says: each function is called whenever a screen reader asks. */
    struct Voice
    {
        /** What the button is, e.g. "Girar el panel". */
        std::function<juce::String()> title;
        /** What it currently shows, e.g. "parte delantera". */
        std::function<juce::String()> value;
        /** More about it, read after the title and value. */
        std::function<juce::String()> description;
    };

    /** Creates the button with the action a click on its area runs and the texts it reads. */
    PanelAreaButton (std::function<void()> pressAction, Voice voiceToUse);

    /** Runs the button's action. */
    void press();

    /** Return presses the button. */
    bool keyPressed (const juce::KeyPress& key) override;

    /** A button with a press action and the texts of its voice. */
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    /** The texts the button reads. */
    const Voice& getVoice() const noexcept { return voice; }

private:
    std::function<void()> onPress;
    Voice voice;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelAreaButton)
};
