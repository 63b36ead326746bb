#pragma once

#include "AtspiProtocol.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <optional>

/** What AT-SPI says about one object, worked out from the framework's accessibility handler of
    its component: role, names, states, interfaces and where it lies on the screen.

    Screen readers on Linux know keyboard focus only, so "focusable" and "focused" follow the
    keyboard here, where the framework's handlers mark every element focusable for the
    navigation of VoiceOver and Narrator.
*/
namespace AtspiObjectInfo
{
/** The name of a component's object: its accessible title; for a window without one the text
    of its title bar, for a control without one the label attached beside it (the settings
    dialog's "Tipo de dispositivo" beside its list), without the label's colon. */
juce::String nameOf (juce::AccessibilityHandler& handler);

/** The role of a component's object. */
AtspiProtocol::Role roleOf (juce::AccessibilityHandler& handler);

/** The states of a component's object, as the two words of a state set (bit n is state n). */
std::uint64_t statesOf (juce::AccessibilityHandler& handler);

/** The name of a state ("focused", "checked") as state-change events spell it, or nullptr. */
const char* stateName (AtspiProtocol::State state);

/** The object's text for the Text interface: the framework's text, or a value that has no
    number (the lamps' readings); nothing if it has neither. */
std::optional<juce::String> textOf (juce::AccessibilityHandler& handler);

/** The framework's value, if it is a number within a range (the knob, the meter). */
juce::AccessibilityValueInterface* rangedValueOf (juce::AccessibilityHandler& handler);

/** The component's area on the screen, in physical pixels. */
juce::Rectangle<int> screenBoundsOf (juce::Component& component);

/** The area in the given coordinate system: the screen, its window, or its parent object. */
juce::Rectangle<int> boundsOf (juce::Component& component, std::uint32_t coordinateType);

/** A point given in a coordinate system, relative to a component, as a physical screen point. */
juce::Point<int> toScreen (juce::Component& component, juce::Point<int> point, std::uint32_t coordinateType);
} // namespace AtspiObjectInfo
