#pragma once

#include "AtspiProtocol.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The framework's accessibility roles as AT-SPI roles, and their names. */
namespace AtspiRoles
{
/** The AT-SPI role of a framework role: a top-level window is a frame, a group a panel, an
    element of no particular kind a filler. */
AtspiProtocol::Role roleFor (juce::AccessibilityRole role);

/** The role's name in AT-SPI's own words ("push button", "slider"). */
const char* roleName (AtspiProtocol::Role role);

/** The role's name in Spanish, the language of the app ("botón", "control deslizante"). */
juce::String localizedRoleName (AtspiProtocol::Role role);
} // namespace AtspiRoles
