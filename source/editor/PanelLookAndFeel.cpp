/*
 * Replaces JUCE's default focus outline by forwarding each request to PanelFocusOutline, which
 * picks the shape by control type.
 */
#include "PanelLookAndFeel.h"

#include "PanelFocusOutline.h"

PanelLookAndFeel::PanelLookAndFeel() = default;

PanelLookAndFeel::~PanelLookAndFeel() = default;

std::unique_ptr<juce::FocusOutline> PanelLookAndFeel::createFocusOutlineForComponent (juce::Component& control)
{
    return PanelFocusOutline::createFor (control);
}
