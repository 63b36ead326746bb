/*
 * Gives an area painted by another component a place in keyboard and screen reader navigation.
 * Both routes, the Return key and the accessibility press action, end in press(), which runs the
 * one stored callback. The handler keeps no text of its own: each query goes through getVoice() to
 * a stored function, so the handler must not outlive the button it refers to.
 */
#include "PanelAreaButton.h"

#include "ReadOnlyAccessibleText.h"

namespace
{
// A text function that was never set reads as an empty string; calling an empty std::function
// would throw std::bad_function_call.
juce::String read (const std::function<juce::String()>& text)
{
    return text != nullptr ? text() : juce::String();
}

class AreaAccessibilityHandler final : public juce::AccessibilityHandler
{
public:
    explicit AreaAccessibilityHandler (PanelAreaButton& buttonToWrap)
        : juce::AccessibilityHandler (buttonToWrap,
                                      juce::AccessibilityRole::button,
                                      juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press,
                                                                              [&buttonToWrap]
                                                                              { buttonToWrap.press(); }),
                                      Interfaces { std::make_unique<ReadOnlyAccessibleText> ([&buttonToWrap]
                                                                                             { return read (buttonToWrap.getVoice().value); }) })
        , button (buttonToWrap)
    {
    }

    juce::String getTitle() const override { return read (button.getVoice().title); }
    juce::String getDescription() const override { return read (button.getVoice().description); }

private:
    PanelAreaButton& button;
};
} // namespace

PanelAreaButton::PanelAreaButton (std::function<void()> pressAction, Voice voiceToUse)
    : onPress (std::move (pressAction))
    , voice (std::move (voiceToUse))
{
    // The canvas underneath keeps answering the mouse; only the keyboard and assistive
    // technology reach this component.
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false);
    setHasFocusOutline (true);
}

void PanelAreaButton::press()
{
    if (onPress != nullptr)
        onPress();
}

bool PanelAreaButton::keyPressed (const juce::KeyPress& key)
{
    // Only the key code is compared, so Return pressed together with a modifier also counts.
    if (key.isKeyCode (juce::KeyPress::returnKey))
    {
        press();
        return true;
    }

    // Returning false lets every other key travel on to the parent components.
    return false;
}

std::unique_ptr<juce::AccessibilityHandler> PanelAreaButton::createAccessibilityHandler()
{
    return std::make_unique<AreaAccessibilityHandler> (*this);
}
