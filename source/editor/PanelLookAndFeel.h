#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The look every control of the panel inherits from it: the framework's standard look, with
    the keyboard-focus outline drawn in the panel's own style (PanelFocusOutline). The knob's
    look derives from it, so every control that can take the focus shows the same outline.
*/
class PanelLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** Creates the look. */
    PanelLookAndFeel();

    /** Destroys the look; no component may still use it. */
    ~PanelLookAndFeel() override;

    /** The panel's focus outline, shaped after the control. */
    std::unique_ptr<juce::FocusOutline> createFocusOutlineForComponent (juce::Component& control) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelLookAndFeel)
};
