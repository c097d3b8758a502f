import QtQuick
import QtQuick.Layouts
import Kavori 1.0
import Kavori.UIComponents 1.0

// Remove, duplicate, copy, paste and move on one element of a repeated field of the client
// configuration, through the configuration presenter. After each the list's selection moves to
// the element the user will look at next: the neighbour of a removed one, the copy at the end, the
// pasted one after the selection.
GridLayout {
    id: root
    // The view whose undo history the edits belong to.
    property Item context: null
    property var configuration: null
    // The repeated field, such as "math.groups", and the selected element's index in it.
    property string listPath: ""
    property int index: -1
    property int count: 0
    property string removeText: qsTr("Remove")
    // The fields the copy of a duplicate gets in place of the original's.
    property var duplicateOverrides: function() { return ({}) }
    signal selectionMoved(int index)

    readonly property bool hasSelection: configuration !== null && listPath !== "" && index >= 0 && index < count
    readonly property string elementPath: hasSelection ? listPath + "[" + index + "]" : ""

    columns: 2
    columnSpacing: 4
    rowSpacing: 4

    function modify(cmd, path, value) {
        configuration.modify(context, cmd, path, value, ConfigurationPresenter.Client)
    }
    function removeSelected() {
        if (!hasSelection)
            return
        const removed = index
        modify(ConfigurationCommand.Remove, elementPath, null)
        const left = configuration.size(listPath, ConfigurationPresenter.Client)
        selectionMoved(left === 0 ? -1 : Math.min(removed, left - 1))
    }
    function duplicateSelected() {
        if (!hasSelection)
            return
        modify(ConfigurationCommand.Duplicate, elementPath, duplicateOverrides())
        selectionMoved(configuration.size(listPath, ConfigurationPresenter.Client) - 1)
    }
    function copySelected() {
        if (hasSelection)
            modify(ConfigurationCommand.Copy, elementPath, null)
    }
    // A dragged element; the selection moves with it or makes room for it.
    function move(from, to) {
        if (configuration === null || from === to || from < 0 || to < 0 || from >= count || to >= count)
            return
        const shown = index
        modify(ConfigurationCommand.Move, listPath + "[" + from + "]", to)
        if (shown === from)
            selectionMoved(to)
        else if (from < shown && to >= shown)
            selectionMoved(shown - 1)
        else if (from > shown && to <= shown)
            selectionMoved(shown + 1)
    }
    // After the selection, or at the end of an empty list.
    function paste() {
        if (configuration === null || listPath === "")
            return
        const before = configuration.size(listPath, ConfigurationPresenter.Client)
        modify(ConfigurationCommand.Paste, hasSelection ? elementPath : listPath, null)
        if (configuration.size(listPath, ConfigurationPresenter.Client) > before)
            selectionMoved(hasSelection ? index + 1 : before)
    }

    KaButton {
        objectName: "removeButton"
        Layout.fillWidth: true
        text: root.removeText
        enabled: root.hasSelection
        onClicked: root.removeSelected()
    }
    KaButton {
        objectName: "duplicateButton"
        Layout.fillWidth: true
        text: qsTr("Duplicate")
        enabled: root.hasSelection
        onClicked: root.duplicateSelected()
    }
    KaButton {
        objectName: "copyButton"
        Layout.fillWidth: true
        text: qsTr("Copy")
        enabled: root.hasSelection
        onClicked: root.copySelected()
    }
    KaButton {
        objectName: "pasteButton"
        Layout.fillWidth: true
        text: qsTr("Paste")
        enabled: root.configuration !== null && root.listPath !== ""
        onClicked: root.paste()
    }
}
