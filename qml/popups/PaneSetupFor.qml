import QtQuick
import Kavori.Views 1.0

// A pane's setup, made from this file the first time its button asks for it.
PaneSetup {
    required property Item pane
    plot: pane.plot
    logs: pane.logs
    // Opened by the keys from this control: they go back to the data view by it on closing.
    property Item keysReturnTo: null
    onOpened: pane.page.editedPane = pane
    onClosed: {
        if (pane.page.editedPane === pane)
            pane.page.editedPane = null
        if (keysReturnTo)
            pane.page.keysDone(keysReturnTo)
        keysReturnTo = null
    }
}
