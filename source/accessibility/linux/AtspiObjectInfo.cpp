/*
 * Translates a JUCE accessibility handler and its component into what AT-SPI reports: name, role,
 * state bits, text, value and position. Nothing is stored between calls, so each answer reflects
 * the moment it is asked for. A value interface with a valid range counts as a number and one
 * without as text. Positions all start from screenBoundsOf(), in physical pixels, and the window
 * and parent systems only shift the origin.
 */
#include "AtspiObjectInfo.h"

#include "AtspiObjectTree.h"
#include "AtspiRoles.h"

#include <utility>

using namespace AtspiProtocol;

namespace
{
bool isTopLevel (juce::Component& component)
{
    return component.getParentComponent() == nullptr;
}

bool isActiveWindow (juce::Component& window)
{
    if (auto* topLevel = dynamic_cast<juce::TopLevelWindow*> (&window))
        return topLevel->isActiveWindow();

    // A desktop component that is not a TopLevelWindow has no active flag of its own, so the focus
    // of its native window decides. Without a peer it counts as inactive.
    if (auto* peer = window.getPeer())
        return peer->isFocused();

    return false;
}

// Only turns bits on: a false condition leaves whatever an earlier call set. State number 3 on an
// empty set gives 1 << 3 = 8. The one is 64 bits wide because shifting a plain int by 32 or more
// would be undefined.
void set (std::uint64_t& states, State state, bool condition = true)
{
    if (condition)
        states |= std::uint64_t { 1 } << state;
}
} // namespace

juce::String AtspiObjectInfo::nameOf (juce::AccessibilityHandler& handler)
{
    const auto title = handler.getTitle();

    if (title.isNotEmpty())
        return title;

    auto& component = handler.getComponent();
    auto* parent = component.getParentComponent();

    if (parent == nullptr)
        return component.getName();

    // Only siblings are searched, so a label under another parent is not found. The first trim
    // exposes a colon hidden by trailing spaces and the last removes a space before it: "Device :
    // " becomes "Device".
    for (auto* sibling : parent->getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (sibling); label != nullptr && label->getAttachedComponent() == &component)
            return label->getText().trim().trimCharactersAtEnd (":").trim();

    return {};
}

AtspiProtocol::Role AtspiObjectInfo::roleOf (juce::AccessibilityHandler& handler)
{
    const auto role = handler.getRole();

    // A window that is not the app's main window (the settings, a message) reads as a dialog.
    if (role == juce::AccessibilityRole::window && dynamic_cast<juce::DialogWindow*> (&handler.getComponent()) != nullptr)
        return roleDialog;

    return AtspiRoles::roleFor (role);
}

std::uint64_t AtspiObjectInfo::statesOf (juce::AccessibilityHandler& handler)
{
    auto& component = handler.getComponent();
    const auto state = handler.getCurrentState();
    std::uint64_t states = 0;

    // A control behind another component's modal state takes no input, so it is reported as
    // disabled although its own flag says enabled.
    const auto enabled = component.isEnabled() && ! component.isCurrentlyBlockedByAnotherModalComponent();
    set (states, stateEnabled, enabled);
    set (states, stateSensitive, enabled);
    set (states, stateVisible, component.isVisible());
    set (states, stateShowing, component.isShowing() && handler.isVisibleWithinParent());

    set (states, stateFocusable, state.isFocusable() && component.getWantsKeyboardFocus());
    // False leaves children out, so only the component that holds the focus itself is reported,
    // not every parent around it.
    set (states, stateFocused, component.hasKeyboardFocus (false));

    set (states, stateCheckable, state.isCheckable());
    set (states, stateChecked, state.isChecked());
    set (states, stateSelectable, state.isSelectable());
    set (states, stateSelected, state.isSelected());
    set (states, stateMultiSelectable, state.isMultiSelectable());
    set (states, stateExpandable, state.isExpandable());
    set (states, stateExpanded, state.isExpanded());
    set (states, stateCollapsed, state.isCollapsed());

    if (auto* value = handler.getValueInterface())
        set (states, stateReadOnly, value->isReadOnly());

    if (auto* text = handler.getTextInterface())
    {
        // Since set() never clears a bit, an object with both interfaces stays read-only if either
        // of them says so.
        set (states, stateReadOnly, text->isReadOnly());
        set (states, stateEditable, ! text->isReadOnly());
        set (states, stateSingleLine);
    }

    if (isTopLevel (component))
    {
        set (states, stateActive, isActiveWindow (component));
        // False asks for any modal component, not just the foremost, so a dialog that has opened
        // another modal one still reads as modal.
        set (states, stateModal, component.isCurrentlyModal (false));

        if (auto* resizable = dynamic_cast<juce::ResizableWindow*> (&component))
            set (states, stateResizable, resizable->isResizable());
    }

    return states;
}

const char* AtspiObjectInfo::stateName (State state)
{
    static constexpr std::pair<State, const char*> names[] {
        { stateActive, "active" },
        { stateChecked, "checked" },
        { stateCollapsed, "collapsed" },
        { stateDefunct, "defunct" },
        { stateEditable, "editable" },
        { stateEnabled, "enabled" },
        { stateExpandable, "expandable" },
        { stateExpanded, "expanded" },
        { stateFocusable, "focusable" },
        { stateFocused, "focused" },
        { stateModal, "modal" },
        { stateMultiSelectable, "multiselectable" },
        { stateResizable, "resizable" },
        { stateSelectable, "selectable" },
        { stateSelected, "selected" },
        { stateSensitive, "sensitive" },
        { stateShowing, "showing" },
        { stateSingleLine, "single-line" },
        { stateVisible, "visible" },
        { stateCheckable, "checkable" },
        { stateReadOnly, "read-only" },
    };

    for (const auto& [candidate, name] : names)
        if (candidate == state)
            return name;

    return nullptr;
}

std::optional<juce::String> AtspiObjectInfo::textOf (juce::AccessibilityHandler& handler)
{
    // Protected text gives an empty string, not nullopt: the object still has text, but its
    // content does not leave the application.
    if (auto* text = handler.getTextInterface())
        return text->isDisplayingProtectedText() ? juce::String() : text->getText ({ 0, text->getTotalNumCharacters() });

    // This is the reverse of the test in rangedValueOf(), so a value on an object without a text
    // interface is offered as text or as a number, never both.
    if (auto* value = handler.getValueInterface(); value != nullptr && ! value->getRange().isValid())
        return value->getCurrentValueAsString();

    return std::nullopt;
}

juce::AccessibilityValueInterface* AtspiObjectInfo::rangedValueOf (juce::AccessibilityHandler& handler)
{
    auto* value = handler.getValueInterface();
    return value != nullptr && value->getRange().isValid() ? value : nullptr;
}

juce::Rectangle<int> AtspiObjectInfo::screenBoundsOf (juce::Component& component)
{
    // A component that is not showing yields an empty rectangle at the origin.
    if (! component.isShowing())
        return {};

    return juce::Desktop::getInstance().getDisplays().logicalToPhysical (component.getScreenBounds());
}

juce::Rectangle<int> AtspiObjectInfo::boundsOf (juce::Component& component, std::uint32_t coordinateType)
{
    const auto onScreen = screenBoundsOf (component);

    // Both rectangles are already physical, so display scaling does not distort the difference. A
    // control at (350, 220) in a window at (300, 200) gives (50, 20), with its size unchanged.
    if (coordinateType == coordinatesInWindow)
        return onScreen - screenBoundsOf (*component.getTopLevelComponent()).getPosition();

    if (coordinateType == coordinatesInParent)
        if (auto* parent = AtspiObjectTree::getParent (component))
            return onScreen - screenBoundsOf (*parent).getPosition();

    // Also reached for the parent system when there is no parent object, as with a window directly
    // under the root, and for a coordinate type not handled above.
    return onScreen;
}

// The inverse of the shift in boundsOf(), so the two must treat coordinate types alike: (50, 20)
// in a window at (300, 200) becomes (350, 220).
juce::Point<int> AtspiObjectInfo::toScreen (juce::Component& component, juce::Point<int> point, std::uint32_t coordinateType)
{
    if (coordinateType == coordinatesInWindow)
        return point + screenBoundsOf (*component.getTopLevelComponent()).getPosition();

    if (coordinateType == coordinatesInParent)
        if (auto* parent = AtspiObjectTree::getParent (component))
            return point + screenBoundsOf (*parent).getPosition();

    return point;
}
