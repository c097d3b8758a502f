import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Templates as T
import Kavori.UIComponents 1.0
import Kavori.Helpers 1.0

// The page files of the page folder: a page is added to the selected sub-window, cloned,
// renamed, deleted or exported; a new page is created there, and a page file imported.
Popup {
    id: explorer
    property var layout: null
    property var names: []
    property string selectedName: ""
    // The sub-window selected when the explorer was asked for; a press inside the explorer must
    // not move the page to the sub-window under it.
    property int subWindow: 1
    readonly property var settings: typeof settingsPresenter !== "undefined" ? settingsPresenter : null

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: 560
    height: parent ? Math.min(parent.height * 0.8, 560) : 560
    modal: true
    focus: true
    padding: 2 * Style.dimensionPadding
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    // The operations do not all announce themselves: the list is read again after each.
    function refresh() {
        names = layout ? layout.loadedPageNames() : []
        if (names.indexOf(selectedName) < 0)
            selectedName = names.length > 0 ? names[0] : ""
    }
    // Page files are imported and exported in a folder of their own, apart from the logs.
    function pagesFolder() {
        return settings ? settings.pagesPath : ""
    }
    function keepPagesFolder(folder) {
        if (settings && folder.toString() !== "")
            settings.pagesPath = folder
    }
    function addSelected() {
        if (layout && selectedName !== "") {
            layout.selectedSubWindowIndex = subWindow
            layout.addPageByShortNameToCurrentPageView(selectedName)
            close()
        }
    }
    function createPage() {
        if (!layout)
            return
        layout.selectedSubWindowIndex = subWindow
        if (layout.createPage())
            close()
        else
            refresh() // refused by the disk, the page is still the window's: listed with the others
    }
    function rename(newName) {
        if (layout && newName !== "" && newName !== selectedName && layout.renamePage(selectedName, newName))
            selectedName = newName
        refresh()
    }

    onAboutToShow: {
        subWindow = layout ? layout.selectedSubWindowIndex : 1
        renameField.text = ""
        refresh()
    }

    background: Rectangle { color: Style.colorBackground; border.color: Style.colorForegroundActive }
    contentItem: Item {
        KaText {
            id: heading
            text: qsTr("Pages")
            font.bold: true
        }
        ListView {
            id: list
            objectName: "pageList"
            anchors.top: heading.bottom
            anchors.topMargin: Style.dimensionSpacing
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: actions.top
            anchors.bottomMargin: Style.dimensionSpacing
            clip: true
            model: explorer.names
            ScrollBar.vertical: KaScrollBar {}
            // The keys start on the list as the explorer opens, and Tab comes back to it. Up and
            // Down choose the page above or below, Home and End the first and the last, and Return
            // adds the chosen page as a double click does.
            focus: true
            activeFocusOnTab: true
            // The chosen page is the current row; a new list of names resets the view's own.
            function showChosen() {
                currentIndex = explorer.names.indexOf(explorer.selectedName)
                if (currentIndex >= 0)
                    positionViewAtIndex(currentIndex, ListView.Contain)
            }
            onModelChanged: showChosen()
            onCountChanged: showChosen()
            Connections {
                target: explorer
                function onSelectedNameChanged() { list.showChosen() }
            }
            function choose(row) {
                if (count > 0)
                    explorer.selectedName = explorer.names[Math.max(0, Math.min(count - 1, row))]
            }
            Keys.onPressed: event => {
                if (event.modifiers !== Qt.NoModifier && event.modifiers !== Qt.KeypadModifier)
                    return
                const row = explorer.names.indexOf(explorer.selectedName)
                switch (event.key) {
                case Qt.Key_Up: choose(row - 1); break
                case Qt.Key_Down: choose(row + 1); break
                case Qt.Key_Home: choose(0); break
                case Qt.Key_End: choose(count - 1); break
                case Qt.Key_Return:
                case Qt.Key_Enter: explorer.addSelected(); break
                default: return
                }
                event.accepted = true
            }
            delegate: Rectangle {
                required property var modelData
                objectName: "pageRow"
                readonly property string pageName: modelData
                // The row the keys act on, while the list has them.
                readonly property bool keyed: ListView.isCurrentItem && ListView.view.activeFocus
                width: ListView.view.width
                height: 24
                color: pageName === explorer.selectedName ? Style.colorOnButtonSelected : "transparent"
                border.width: keyed ? 1 : 0
                border.color: Style.colorPrimary
                KaText {
                    anchors.fill: parent
                    anchors.leftMargin: Style.dimensionPadding
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    text: parent.pageName
                }
                TapHandler {
                    // The keys go on from the row clicked.
                    onTapped: {
                        explorer.selectedName = parent.pageName
                        list.forceActiveFocus(Qt.MouseFocusReason)
                    }
                    onDoubleTapped: {
                        explorer.selectedName = parent.pageName
                        explorer.addSelected()
                    }
                }
            }
        }
        Column {
            id: actions
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            spacing: Style.dimensionSpacing
            readonly property bool chosen: explorer.selectedName !== ""
            Row {
                spacing: Style.dimensionSpacing
                KaFitButton { objectName: "addPageButton"; text: qsTr("Add to Sub-window"); enabled: actions.chosen; onClicked: explorer.addSelected() }
                KaFitButton { objectName: "newPageButton"; text: qsTr("New Page"); onClicked: explorer.createPage() }
                KaFitButton {
                    objectName: "clonePageButton"
                    text: qsTr("Clone")
                    enabled: actions.chosen
                    onClicked: { explorer.layout.clonePage(explorer.selectedName); explorer.refresh() }
                }
                KaFontIconButton {
                    objectName: "deletePageButton"
                    codePoint: FontIcons._delete
                    label: qsTr("Delete")
                    enabled: actions.chosen
                    confirm: true
                    confirmMessage: qsTr("Delete the page “%1”?").arg(explorer.selectedName)
                    onConfirmed: { explorer.layout.deletePageFile(explorer.selectedName); explorer.refresh() }
                }
            }
            Row {
                spacing: Style.dimensionSpacing
                KaTextInput {
                    id: renameField
                    objectName: "renamePageField"
                    width: 260
                    height: Style.dimensionControlImplicitHeight
                    placeholderText: qsTr("New name")
                    onAccepted: explorer.rename(text)
                }
                KaFitButton {
                    objectName: "renamePageButton"
                    text: qsTr("Rename")
                    enabled: actions.chosen && renameField.text !== ""
                    onClicked: explorer.rename(renameField.text)
                }
            }
            Row {
                spacing: Style.dimensionSpacing
                KaFitButton {
                    objectName: "exportPageButton"
                    text: qsTr("Export…")
                    enabled: actions.chosen
                    onClicked: { exportDialog.active = true; exportDialog.item.open() }
                }
                KaFitButton {
                    objectName: "importPageButton"
                    text: qsTr("Import…")
                    onClicked: { importDialog.active = true; importDialog.item.open() }
                }
            }
        }
    }

    // Made when first asked for, so that each dialog has the window as its parent.
    Loader {
        id: exportDialog
        objectName: "exportPageDialog"
        active: false
        sourceComponent: KaFileDialog {
            objectName: "exportPageFileDialog"
            parentWindow: explorer.parent ? explorer.parent.Window.window : null
            title: qsTr("Export Page")
            fileMode: FileDialog.SaveFile
            defaultSuffix: "klp"
            nameFilters: [qsTr("Pages (*.klp)"), qsTr("All files (*)")]
            currentFolder: explorer.pagesFolder()
            onAccepted: {
                explorer.keepPagesFolder(currentFolder)
                explorer.layout.exportPage(explorer.selectedName, FileUrls.localPath(chosenFile))
            }
        }
    }
    Loader {
        id: importDialog
        objectName: "importPageDialog"
        active: false
        sourceComponent: KaFileDialog {
            objectName: "importPageFileDialog"
            parentWindow: explorer.parent ? explorer.parent.Window.window : null
            title: qsTr("Import Page")
            fileMode: FileDialog.OpenFile
            nameFilters: [qsTr("Pages (*.klp)"), qsTr("All files (*)")]
            currentFolder: explorer.pagesFolder()
            onAccepted: {
                explorer.keepPagesFolder(currentFolder)
                explorer.layout.importPage(FileUrls.localPath(chosenFile))
                explorer.refresh()
            }
        }
    }
}
