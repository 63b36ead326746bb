#include "AtspiObjectInfo.h"

#include "AtspiObjectTree.h"
#include "text/TextUtf8.h"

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

    if (auto* peer = window.getPeer())
        return peer->isFocused();

    return false;
}

void set (std::uint64_t& states, State state, bool condition = true)
{
    if (condition)
        states |= std::uint64_t { 1 } << state;
}
} // namespace

AtspiProtocol::Role AtspiObjectInfo::roleFor (juce::AccessibilityRole role)
{
    using R = juce::AccessibilityRole;

    switch (role)
    {
        case R::button:
            return rolePushButton;
        case R::toggleButton:
            return roleToggleButton;
        case R::radioButton:
            return roleRadioButton;
        case R::comboBox:
            return roleComboBox;
        case R::image:
            return roleImage;
        case R::slider:
            return roleSlider;
        case R::label:
        case R::staticText:
            return roleLabel;
        case R::editableText:
            return roleText;
        case R::menuItem:
            return roleMenuItem;
        case R::menuBar:
            return roleMenuBar;
        case R::popupMenu:
            return rolePopupMenu;
        case R::table:
            return roleTable;
        case R::tableHeader:
        case R::column:
            return roleTableColumnHeader;
        case R::row:
            return roleTableRow;
        case R::cell:
            return roleTableCell;
        case R::hyperlink:
            return roleLink;
        case R::list:
            return roleListBox;
        case R::listItem:
            return roleListItem;
        case R::tree:
            return roleTree;
        case R::treeItem:
            return roleTreeItem;
        case R::progressBar:
            return roleProgressBar;
        case R::group:
            return rolePanel;
        case R::dialogWindow:
            return roleDialog;
        case R::window:
            return roleFrame;
        case R::scrollBar:
            return roleScrollBar;
        case R::tooltip:
            return roleToolTip;
        case R::splashScreen:
            return roleWindow;
        case R::ignored:
        case R::unspecified:
            break;
    }

    return roleFiller;
}

namespace
{
/** A role's name in AT-SPI's own words and in Spanish. */
struct RoleNames
{
    Role role;
    const char* name;
    const char* spanish;
};

constexpr RoleNames roleNames[] {
    { roleCheckBox, "check box", "casilla de verificaci\xc3\xb3n" },
    { roleComboBox, "combo box", "lista desplegable" },
    { roleDialog, "dialog", "di\xc3\xa1logo" },
    { roleFiller, "filler", "relleno" },
    { roleFrame, "frame", "ventana" },
    { roleImage, "image", "imagen" },
    { roleLabel, "label", "etiqueta" },
    { roleListItem, "list item", "elemento de lista" },
    { roleMenuBar, "menu bar", "barra de men\xc3\xba" },
    { roleMenuItem, "menu item", "elemento de men\xc3\xba" },
    { rolePanel, "panel", "panel" },
    { rolePopupMenu, "popup menu", "men\xc3\xba emergente" },
    { roleProgressBar, "progress bar", "indicador de nivel" },
    { rolePushButton, "push button", "bot\xc3\xb3n" },
    { roleRadioButton, "radio button", "bot\xc3\xb3n de opci\xc3\xb3n" },
    { roleScrollBar, "scroll bar", "barra de desplazamiento" },
    { roleSlider, "slider", "control deslizante" },
    { roleTable, "table", "tabla" },
    { roleTableCell, "table cell", "celda" },
    { roleTableColumnHeader, "table column header", "encabezado de columna" },
    { roleText, "text", "texto" },
    { roleToggleButton, "toggle button", "interruptor" },
    { roleToolTip, "tool tip", "sugerencia" },
    { roleTree, "tree", "\xc3\xa1rbol" },
    { roleWindow, "window", "ventana" },
    { roleApplication, "application", "aplicaci\xc3\xb3n" },
    { roleLink, "link", "enlace" },
    { roleTableRow, "table row", "fila" },
    { roleTreeItem, "tree item", "elemento de \xc3\xa1rbol" },
    { roleListBox, "list box", "lista" },
};

const RoleNames* namesOf (Role role)
{
    for (const auto& names : roleNames)
        if (names.role == role)
            return &names;

    return nullptr;
}
} // namespace

const char* AtspiObjectInfo::roleName (Role role)
{
    const auto* names = namesOf (role);
    return names != nullptr ? names->name : "unknown";
}

juce::String AtspiObjectInfo::localizedRoleName (Role role)
{
    const auto* names = namesOf (role);
    return names != nullptr ? utf8 (names->spanish) : juce::String ("desconocido");
}

AtspiProtocol::Role AtspiObjectInfo::roleOf (juce::AccessibilityHandler& handler)
{
    const auto role = handler.getRole();

    // A window that is not the app's main window (the settings, a message) reads as a dialog.
    if (role == juce::AccessibilityRole::window && dynamic_cast<juce::DialogWindow*> (&handler.getComponent()) != nullptr)
        return roleDialog;

    return roleFor (role);
}

std::uint64_t AtspiObjectInfo::statesOf (juce::AccessibilityHandler& handler)
{
    auto& component = handler.getComponent();
    const auto state = handler.getCurrentState();
    std::uint64_t states = 0;

    const auto enabled = component.isEnabled() && ! component.isCurrentlyBlockedByAnotherModalComponent();
    set (states, stateEnabled, enabled);
    set (states, stateSensitive, enabled);
    set (states, stateVisible, component.isVisible());
    set (states, stateShowing, component.isShowing() && handler.isVisibleWithinParent());

    set (states, stateFocusable, state.isFocusable() && component.getWantsKeyboardFocus());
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
        set (states, stateReadOnly, text->isReadOnly());
        set (states, stateEditable, ! text->isReadOnly());
        set (states, stateSingleLine);
    }

    if (isTopLevel (component))
    {
        set (states, stateActive, isActiveWindow (component));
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
    if (auto* text = handler.getTextInterface())
        return text->isDisplayingProtectedText() ? juce::String() : text->getText ({ 0, text->getTotalNumCharacters() });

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
    if (! component.isShowing())
        return {};

    return juce::Desktop::getInstance().getDisplays().logicalToPhysical (component.getScreenBounds());
}

juce::Rectangle<int> AtspiObjectInfo::boundsOf (juce::Component& component, std::uint32_t coordinateType)
{
    const auto onScreen = screenBoundsOf (component);

    if (coordinateType == coordinatesInWindow)
        return onScreen - screenBoundsOf (*component.getTopLevelComponent()).getPosition();

    if (coordinateType == coordinatesInParent)
        if (auto* parent = AtspiObjectTree::getParent (component))
            return onScreen - screenBoundsOf (*parent).getPosition();

    return onScreen;
}

juce::Point<int> AtspiObjectInfo::toScreen (juce::Component& component, juce::Point<int> point, std::uint32_t coordinateType)
{
    if (coordinateType == coordinatesInWindow)
        return point + screenBoundsOf (*component.getTopLevelComponent()).getPosition();

    if (coordinateType == coordinatesInParent)
        if (auto* parent = AtspiObjectTree::getParent (component))
            return point + screenBoundsOf (*parent).getPosition();

    return point;
}
