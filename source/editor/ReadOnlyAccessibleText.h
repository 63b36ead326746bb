#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A value that assistive technology can read but not change, produced on demand: the text is
    built only when a screen reader asks for it, never while the panel refreshes. */
class ReadOnlyAccessibleText final : public juce::AccessibilityTextValueInterface
{
public:
    /** Reads the value through the given function each time it is asked for. */
    explicit ReadOnlyAccessibleText (std::function<juce::String()> textToRead)
        : text (std::move (textToRead))
    {
    }

    /** Always true: the reading follows the widget, not the other way round. */
    bool isReadOnly() const override { return true; }

    /** The reading as it stands now. */
    juce::String getCurrentValueAsString() const override { return text(); }

    /** Ignored: the value is read-only. */
    void setValueAsString (const juce::String&) override {}

private:
    std::function<juce::String()> text;

    JUCE_DECLARE_NON_COPYABLE (ReadOnlyAccessibleText)
};
