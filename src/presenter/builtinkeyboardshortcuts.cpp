/*
 * Keeps two constant shortcut tables and turns them into rows of one list model. A row of either
 * table is reduced to a name, a description and a single integer code, so a reader of the model
 * cannot tell which table it came from. loadKeyboardShortcuts walks the plain table first and the
 * modified one second, and appendShortcut builds the row for both.
 */
#include "builtinkeyboardshortcuts.h"

#include <QString>

#include <memory>

namespace {

constexpr Qt::KeyboardModifiers kControl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers kControlShift = Qt::ControlModifier | Qt::ShiftModifier;

// Takes the code as a plain int because both callers have already merged key and modifiers into
// one number. The row is handed over as a unique_ptr, so nothing here keeps a pointer to it.
void appendShortcut(ListModel<KeyboardShortcut> *model, const char *name, const char *description, int code)
{
    model->append(
        std::make_unique<KeyboardShortcut>(QString::fromUtf8(name), QString::fromUtf8(description), quint32(code)));
}

} // namespace

// The size is part of the type and is repeated in the header, so a new row means raising 17 in
// both places. A size larger than the list would still compile and leave a last row with null
// texts. Codes are not unique, as Key_Semicolon stands under two names, so look up from name to
// code and not the other way.
const std::array<PlainKeyShortcut, 17> plainKeyShortcuts = {{
    {"toggleFileManagementDraw", "Toggle the visibility of the file manager", Qt::Key_F7},
    {"toggleMeasurementsDraw", "Toggle the visibility of the cursor measurements", Qt::Key_F8},
    {"showMathChannelSetup", "Show the maths setup", Qt::Key_F6},
    {"toggleDistanceTime", "Toggle between distance and time mode", Qt::Key_F9},
    {"toggleTrackMapMode", "Toggle track map follow mode", Qt::Key_F10},
    {"toggleDualCursorMode", "Toggle dual cursor mode", Qt::Key_D},
    {"switchPrimarySecondaryCursor", "Switch the primary and secondary cursor", Qt::Key_S},
    {"moveSecondaryCursorToPrimary", "Move the secondary cursor to primary", Qt::Key_B},
    {"selectPreviousPage", "Select Previous Page", Qt::Key_PageUp},
    {"selectNextPage", "Select Next Page", Qt::Key_PageDown},
    {"selectNextActiveSection", "Select Next Active Race Section", Qt::Key_BracketRight},
    {"selectPreviousActiveSection", "Select Previous Active Race Section", Qt::Key_BracketLeft},
    {"toggleVisibilityOfSelectedActiveRaceSection", "Toggle Visibility of the Selected Active Race Section",
     Qt::Key_Semicolon},
    {"reduceOffsetOfSelectedActiveSection", "Reduce Offset of the Selected Active Section", Qt::Key_Comma},
    {"increaseOffsetOfSelectedActiveSection", "Increase Offset of the Selected Active Section", Qt::Key_Period},
    {"setOffsetOfSelectedActiveSectionToCursor",
     "Single Cursor: Offset set to Cursor Value / Dual Cursor: Offset adjusted by difference", Qt::Key_Apostrophe},
    {"toggleCurrentSectionVisibility", "Toggle the visibility of the current section", Qt::Key_Semicolon},
}};

// Comma, Period, PageUp and PageDown also occur in the plain table; only the modifier bits keep
// those codes apart.
const std::array<ModifiedKeyShortcut, 13> modifiedKeyShortcuts = {{
    {"selectPreviousSubwindow", "Select Previous Subwindow", kControl, Qt::Key_PageUp},
    {"selectNextSubwindow", "Select Next Subwindow", kControl, Qt::Key_PageDown},
    {"showPageSearch", "Show Page Search", kControl, Qt::Key_P},
    {"showWorkspaceSearch", "Show Workspace Search", kControl, Qt::Key_W},
    {"closeSelectedPage", "Close Selected Page", kControl, Qt::Key_Q},
    {"closeAllPages", "Close All Pages", kControlShift, Qt::Key_Q},
    {"setWorkspaceLayout1", "Set Workspace Layout #1", kControl, Qt::Key_1},
    {"setWorkspaceLayout2", "Set Workspace Layout #2", kControl, Qt::Key_2},
    {"setWorkspaceLayout3", "Set Workspace Layout #3", kControl, Qt::Key_3},
    {"setWorkspaceLayout4", "Set Workspace Layout #4", kControl, Qt::Key_4},
    {"toggleWorkspaceAuxPage", "Toggle Auxilary Page", kControl, Qt::Key_QuoteLeft},
    {"reduceOffsetOfSelectedActiveSectionFast", "Quickly Reduce Offset of the Selected Active Section", kControl,
     Qt::Key_Comma},
    {"increaseOffsetOfSelectedActiveSectionFast", "Quickly Increase Offset of the Selected Active Section", kControl,
     Qt::Key_Period},
}};

// Appends without clearing first, so a second call on the same model would list every shortcut
// twice.
void loadKeyboardShortcuts(ListModel<KeyboardShortcut> *model)
{
    if (!model)
        return;
    for (const PlainKeyShortcut &row : plainKeyShortcuts)
        appendShortcut(model, row.name, row.description, int(row.key));
    // Modifier flags use bits that the key values here leave free, so OR loses nothing:
    // Ctrl+Shift+Q is 0x06000000 | 0x51 = 0x06000051, while Ctrl+Q is 0x04000051.
    for (const ModifiedKeyShortcut &row : modifiedKeyShortcuts)
        appendShortcut(model, row.name, row.description, int(row.modifiers.toInt()) | int(row.key));
}
