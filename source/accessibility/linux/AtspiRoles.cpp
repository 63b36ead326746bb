/*
 * Translates framework roles to protocol roles and gives protocol roles their English and Spanish
 * names. The translation is a switch, while both names come from one table searched by namesOf(),
 * so a role added to the switch also needs a row in the table. Without one it is announced as
 * unknown.
 */
#include "AtspiRoles.h"

#include "text/TextUtf8.h"

using namespace AtspiProtocol;

AtspiProtocol::Role AtspiRoles::roleFor (juce::AccessibilityRole role)
{
    using R = juce::AccessibilityRole;

    // The switch has no default, so a compiler that checks enum switches can point out a framework
    // role added later. Until it gets a case, such a role leaves the switch and becomes a filler.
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
        // Two framework roles share one result here, as do tableHeader and column below, so the
        // translation cannot be reversed.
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

    // Reached by ignored, unspecified and values without a case. Filler has a row in the table, so
    // even these objects get a proper name.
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

// The table also holds roles that roleFor() does not return, such as check box and application,
// for code that picks a protocol role directly. Accented letters are UTF-8 bytes in hex escapes.
// An escape swallows every hex digit after it, so a name with a letter from a to f right behind an
// accent needs its literal split in two.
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

// Searches from the top, so the order of rows does not matter but a second row for a role would
// never be found. The pointer stays valid for the whole run, since the table is static.
const RoleNames* namesOf (Role role)
{
    for (const auto& names : roleNames)
        if (names.role == role)
            return &names;

    return nullptr;
}
} // namespace

const char* AtspiRoles::roleName (Role role)
{
    const auto* names = namesOf (role);
    return names != nullptr ? names->name : "unknown";
}

juce::String AtspiRoles::localizedRoleName (Role role)
{
    const auto* names = namesOf (role);
    // Only the table's names need decoding from UTF-8; the fallback is plain ASCII, which
    // juce::String takes as it is.
    return names != nullptr ? utf8 (names->spanish) : juce::String ("desconocido");
}
