/*
 * Turns a key press into one action by looking it up in a fixed table of shortcut names. The
 * matching row either asks the view for a drawer or popup through a signal, or works on a
 * presenter through method and property names given as text, so a rename in a presenter has to be
 * repeated here. Presenters are fetched anew for each action and may be absent. The search popups
 * opened by two of the signals hand their choice back through the last two methods.
 */
#include "dataviewshortcuts.h"

#include <QVariant>

#include <cmath>

// The order matters when two names have the same key code, as the first row wins. The third field
// is read only for the two Call actions and the fourth only for LayoutMode; the shortcut's name
// and the method it calls may differ.
const DataViewShortcuts::Row DataViewShortcuts::kRows[] = {
    {"toggleFileManagementDraw", Action::FileDrawer},
    {"toggleMeasurementsDraw", Action::MeasurementsDrawer},
    {"showMathChannelSetup", Action::MathSetup},
    {"toggleDualCursorMode", Action::CallLogsData, "toggleDualCursorMode"},
    {"switchPrimarySecondaryCursor", Action::CallLogsData, "swapPrimaryAndSecondaryCursors"},
    {"moveSecondaryCursorToPrimary", Action::CallLogsData, "moveSecondaryCursorToPrimary"},
    {"selectPreviousPage", Action::CallLayout, "selectPreviousPage"},
    {"selectNextPage", Action::CallLayout, "selectNextPage"},
    {"selectPreviousSubwindow", Action::CallLayout, "selectPreviousSubwindow"},
    {"selectNextSubwindow", Action::CallLayout, "selectNextSubwindow"},
    {"showPageSearch", Action::PageSearch},
    {"showWorkspaceSearch", Action::WorkspaceSearch},
    {"closeSelectedPage", Action::CallLayout, "closeSelectedPage"},
    {"closeAllPages", Action::CallLayout, "closeAllPages"},
    {"setWorkspaceLayout1", Action::LayoutMode, nullptr, 1},
    {"setWorkspaceLayout2", Action::LayoutMode, nullptr, 2},
    {"setWorkspaceLayout3", Action::LayoutMode, nullptr, 3},
    {"setWorkspaceLayout4", Action::LayoutMode, nullptr, 4},
    {"toggleWorkspaceAuxPage", Action::ToggleAuxPage},
    {"selectNextActiveSection", Action::CallLogsData, "selectNextSection"},
    {"selectPreviousActiveSection", Action::CallLogsData, "selectPreviousSection"},
    {"setOffsetOfSelectedActiveSectionToCursor", Action::OffsetToCursor},
    {"toggleCurrentSectionVisibility", Action::ToggleSection},
};

DataViewShortcuts::DataViewShortcuts(QObject *parent) : KeyboardTargets(parent) { }

bool DataViewShortcuts::handlePress(const Press &press)
{
    // Key and modifiers share one integer, as in Qt's key combinations: Ctrl+1 is 0x31 |
    // 0x04000000 = 0x04000031. A press with an extra modifier therefore gives another code and
    // does not match.
    const int code = press.key | int(press.modifiers.toInt());
    for (const Row &row : kRows) {
        if (shortcutCode(row.name) == code) {
            act(row);
            // The press counts as handled even when the action found no presenter to work on.
            return true;
        }
    }
    return false;
}

void DataViewShortcuts::act(const Row &row)
{
    switch (row.action) {
    case Action::FileDrawer:
        emit fileManagementDrawToggleRequested();
        return;
    case Action::MeasurementsDrawer:
        emit measurementsDrawToggleRequested();
        return;
    case Action::MathSetup:
        emit mathChannelSetupRequested();
        return;
    case Action::CallLogsData:
        invokeNamed(logsDataPresenter(), row.method);
        return;
    case Action::CallLayout:
        invokeNamed(layoutPresenter(), row.method);
        return;
    case Action::PageSearch:
        emit pageSearchRequested();
        return;
    case Action::WorkspaceSearch:
        emit workspaceSearchRequested();
        return;
    case Action::LayoutMode:
        if (layoutPresenter())
            layoutPresenter()->setProperty("layoutMode", row.layoutMode);
        return;
    case Action::ToggleAuxPage:
        if (layoutPresenter())
            layoutPresenter()->setProperty("auxPageVisible", !layoutPresenter()->property("auxPageVisible").toBool());
        return;
    case Action::OffsetToCursor:
        setOffsetToCursor();
        return;
    case Action::ToggleSection:
        // The selected section is read from one presenter and toggled on another, so the first
        // must exist before its property is read.
        if (logsDataPresenter())
            invokeNamed(logsSummaryPresenter(), "toggleSectionVisibility",
                        {logsDataPresenter()->property("selectedSection").toInt()});
        return;
    }
}

void DataViewShortcuts::setOffsetToCursor()
{
    QObject *logsData = logsDataPresenter();
    if (!logsData)
        return;
    // A property the presenter lacks reads as 0 or false, so a missing scale factor ends in the
    // return below.
    const int section = logsData->property("selectedSection").toInt();
    const double f = logsData->property("xAxisScaleFactor").toDouble();
    // A scale of zero would turn the offset into an infinity.
    if (f == 0.0 || !std::isfinite(f))
        return;
    const bool dual = logsData->property("dualCursorMode").toBool();
    QList<double> cursors;
    for (const QVariant &v : logsData->property("cursorPositions").value<QVariantList>())
        cursors.append(v.toDouble());
    const double cursor = logsData->property("cursorPosition").toDouble();

    // The first section needs only the primary cursor, while a later one measures the distance
    // between both. Returning here keeps the indexing below within the list.
    if (dual && cursors.size() < (section == 0 ? 1 : 2))
        return;
    if (section == 0) {
        const double delta = -(dual ? cursors[0] : cursor) / f;
        invokeNamed(logsSummaryPresenter(), "adjustOffsetOfIndexedSectionAndScroll", {0, delta});
    } else {
        // With a factor of 2 and cursors at 10 and 4, a later section moves by (10 - 4) / 2 = 3;
        // with a single cursor at 10 it moves by -10 / 2 = -5.
        const double delta = dual ? (cursors[0] - cursors[1]) / f : -cursor / f;
        invokeNamed(logsSummaryPresenter(), "adjustOffsetOfIndexedSection", {section, delta});
    }
}

void DataViewShortcuts::addPageByShortName(const QString &tabName)
{
    invokeNamed(layoutPresenter(), "addPageByShortNameToCurrentPageView", {tabName});
}

void DataViewShortcuts::selectWorkspace(const QString &workspaceName)
{
    invokeNamed(workspacePresenter(), "selectWorkspace", {workspaceName});
}
