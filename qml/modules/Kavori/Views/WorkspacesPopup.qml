import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Kavori.UIComponents 1.0

// The workspaces of the window: one is selected, renamed or deleted, and a new one created under
// the name typed, which the window then shows. The workspace presenter says with a toast why a
// name or a deletion was refused.
Popup {
    id: popup
    property var workspaces: null
    property string selectedName: ""
    readonly property var names: workspaces ? workspaces.workspaceNames : []
    readonly property string current: workspaces ? workspaces.currentWorkspaceName : ""

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: 480
    height: parent ? Math.min(parent.height * 0.8, 480) : 480
    modal: true
    focus: true
    padding: 2 * Style.dimensionPadding
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    // Opens with the field for a new workspace's name focused.
    function openToCreate() {
        open()
        nameField.forceActiveFocus()
    }
    function create(name) {
        if (!workspaces || name === "")
            return
        workspaces.createWorkspace(name)
        if (current === name)
            close()
    }
    function rename(newName) {
        if (!workspaces || newName === "" || selectedName === "")
            return
        workspaces.renameWorkspace(selectedName, newName)
        if (names.indexOf(newName) >= 0)
            selectedName = newName
    }

    onAboutToShow: {
        nameField.text = ""
        selectedName = current
    }

    background: Rectangle { color: Style.colorBackground; border.color: Style.colorForegroundActive }
    contentItem: Item {
        KaText {
            id: heading
            text: qsTr("Workspaces")
            font.bold: true
        }
        ListView {
            id: list
            objectName: "workspaceList"
            anchors.top: heading.bottom
            anchors.topMargin: Style.dimensionSpacing
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: actions.top
            anchors.bottomMargin: Style.dimensionSpacing
            clip: true
            model: popup.names
            delegate: Rectangle {
                required property var modelData
                objectName: "workspaceRow"
                readonly property string workspaceName: modelData
                width: ListView.view.width
                height: 24
                color: workspaceName === popup.selectedName ? Style.colorOnButtonSelected : "transparent"
                KaText {
                    anchors.fill: parent
                    anchors.leftMargin: Style.dimensionPadding
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    text: parent.workspaceName + (parent.workspaceName === popup.current ? " \u2713" : "")
                }
                TapHandler {
                    onTapped: popup.selectedName = parent.workspaceName
                    onDoubleTapped: popup.workspaces.selectWorkspace(parent.workspaceName)
                }
            }
        }
        Column {
            id: actions
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            spacing: Style.dimensionSpacing
            readonly property bool chosen: popup.selectedName !== ""
            KaTextInput {
                id: nameField
                objectName: "workspaceNameField"
                width: parent.width
                height: Style.dimensionControlImplicitHeight
                placeholderText: qsTr("Name of a new workspace, or the new name")
                onAccepted: popup.create(text)
            }
            Row {
                spacing: Style.dimensionSpacing
                KaFitButton {
                    objectName: "createWorkspaceButton"
                    text: qsTr("Create")
                    enabled: nameField.text !== ""
                    onClicked: popup.create(nameField.text)
                }
                KaFitButton {
                    objectName: "renameWorkspaceButton"
                    text: qsTr("Rename")
                    enabled: actions.chosen && nameField.text !== ""
                    onClicked: popup.rename(nameField.text)
                }
                KaFitButton {
                    objectName: "selectWorkspaceButton"
                    text: qsTr("Select")
                    enabled: actions.chosen && popup.selectedName !== popup.current
                    onClicked: popup.workspaces.selectWorkspace(popup.selectedName)
                }
                KaFontIconButton {
                    objectName: "deleteWorkspaceButton"
                    codePoint: FontIcons._delete
                    label: qsTr("Delete")
                    // The workspace shown cannot go; another one first takes its place.
                    enabled: actions.chosen && popup.selectedName !== popup.current
                    confirm: true
                    confirmMessage: qsTr("Delete the workspace “%1”?").arg(popup.selectedName)
                    onConfirmed: popup.workspaces.deleteWorkspace(popup.selectedName)
                }
            }
        }
    }
}
