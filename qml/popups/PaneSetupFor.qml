import QtQuick
import Kavori.Views 1.0

// A pane's setup, made from this file the first time its button asks for it.
PaneSetup {
    required property Item pane
    plot: pane.plot
    logs: pane.logs
    onOpened: pane.page.editedPane = pane
    onClosed: if (pane.page.editedPane === pane) pane.page.editedPane = null
}
