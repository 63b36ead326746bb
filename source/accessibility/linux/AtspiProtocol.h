#pragma once

#include <cstdint>

/** Names and numbers of the AT-SPI 2 protocol, as the accessibility bus and every screen reader
    on it use them (at-spi2-core's D-Bus interfaces and its role and state enumerations). */
namespace AtspiProtocol
{
/** The registry, where applications announce themselves and screen readers find them. */
constexpr const char* registryBusName = "org.a11y.atspi.Registry";
/** The path of an application's root object, and of the registry's desktop. */
constexpr const char* rootPath = "/org/a11y/atspi/accessible/root";
/** The prefix of every other accessible object's path. */
constexpr const char* objectPathPrefix = "/org/a11y/atspi/accessible/";
/** The path of an application's cache of objects. */
constexpr const char* cachePath = "/org/a11y/atspi/cache";
/** The signature of one object in the cache: itself, its application, its parent, its index
    and number of children, its interfaces, name, role, description and states. */
constexpr const char* cacheItemSignature = "((so)(so)(so)iiassusau)";
/** The path that stands for "no object". */
constexpr const char* nullPath = "/org/a11y/atspi/null";

constexpr const char* accessibleInterface = "org.a11y.atspi.Accessible";
constexpr const char* applicationInterface = "org.a11y.atspi.Application";
constexpr const char* componentInterface = "org.a11y.atspi.Component";
constexpr const char* actionInterface = "org.a11y.atspi.Action";
constexpr const char* valueInterface = "org.a11y.atspi.Value";
constexpr const char* textInterface = "org.a11y.atspi.Text";
constexpr const char* socketInterface = "org.a11y.atspi.Socket";
constexpr const char* objectEventInterface = "org.a11y.atspi.Event.Object";
constexpr const char* windowEventInterface = "org.a11y.atspi.Event.Window";
constexpr const char* focusEventInterface = "org.a11y.atspi.Event.Focus";
constexpr const char* propertiesInterface = "org.freedesktop.DBus.Properties";
constexpr const char* introspectableInterface = "org.freedesktop.DBus.Introspectable";

/** The signature of every event signal: detail, two numbers, a value and properties. */
constexpr const char* eventSignature = "siiva{sv}";

/** Roles (AtspiRole). */
enum Role : std::uint32_t
{
    roleCheckBox = 7,
    roleComboBox = 11,
    roleDialog = 16,
    roleFiller = 20,
    roleFrame = 23,
    roleImage = 27,
    roleLabel = 29,
    roleListItem = 32,
    roleMenuBar = 34,
    roleMenuItem = 35,
    rolePanel = 39,
    rolePopupMenu = 41,
    roleProgressBar = 42,
    rolePushButton = 43,
    roleRadioButton = 44,
    roleScrollBar = 48,
    roleSlider = 51,
    roleTable = 55,
    roleTableCell = 56,
    roleTableColumnHeader = 57,
    roleText = 61,
    roleToggleButton = 62,
    roleToolTip = 64,
    roleTree = 65,
    roleWindow = 69,
    roleApplication = 75,
    roleLink = 88,
    roleTableRow = 90,
    roleTreeItem = 91,
    roleListBox = 98
};

/** States (AtspiStateType): bit numbers in the two 32-bit words of a state set. */
enum State : std::uint32_t
{
    stateActive = 1,
    stateChecked = 4,
    stateCollapsed = 5,
    stateDefunct = 6,
    stateEditable = 7,
    stateEnabled = 8,
    stateExpandable = 9,
    stateExpanded = 10,
    stateFocusable = 11,
    stateFocused = 12,
    stateModal = 16,
    stateMultiSelectable = 18,
    stateResizable = 21,
    stateSelectable = 22,
    stateSelected = 23,
    stateSensitive = 24,
    stateShowing = 25,
    stateSingleLine = 26,
    stateVisible = 30,
    stateCheckable = 41,
    stateReadOnly = 43
};

/** Coordinate systems of the Component and Text interfaces (AtspiCoordType). */
enum CoordinateType : std::uint32_t
{
    coordinatesOnScreen = 0,
    coordinatesInWindow = 1,
    coordinatesInParent = 2
};

/** Layers of the Component interface (AtspiComponentLayer). */
enum Layer : std::uint32_t
{
    layerWidget = 3,
    layerWindow = 7
};

/** Text granularities (AtspiTextGranularity) and the older boundary types (AtspiTextBoundaryType). */
enum TextUnit : std::uint32_t
{
    granularityChar = 0,
    granularityWord = 1,
    boundaryChar = 0,
    boundaryWordStart = 1,
    boundaryWordEnd = 2
};
} // namespace AtspiProtocol
