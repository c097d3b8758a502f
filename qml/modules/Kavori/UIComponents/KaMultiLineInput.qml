import QtQuick
import QtQuick.Controls.Basic
import "InputKeys.js" as InputKeys

// A wrapping text area; Return, Up, Down, Tab and Escape go to the owner's hooks first.
FocusScope {
    id: root
    property string label: ""
    property alias text: area.text
    property alias cursorPosition: area.cursorPosition
    property alias font: area.font
    property alias color: area.color
    readonly property alias textArea: area
    readonly property bool editorHasFocus: area.activeFocus
    property var tabOverride: null
    property var returnOverride: null
    property var upOverride: null
    property var downOverride: null
    property var escapeOverride: null
    signal editingFinished()

    implicitWidth: Style.dimensionControlImplicitWidth
    implicitHeight: 100

    function _hook(fn, event) { return typeof fn === "function" && fn(event) === true }

    // The box starts at the top when there is no label; a label's height is never bound to its
    // own visibility, which asks for the height it is laying out.
    KaText {
        id: labelItem
        visible: root.label !== ""
        text: root.label
    }
    Rectangle {
        anchors.top: labelItem.visible ? labelItem.bottom : parent.top
        anchors.topMargin: labelItem.visible ? Style.dimensionPadding : 0
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        color: Style.colorControl
        border.width: area.activeFocus ? 2 : 1
        border.color: Qt.lighter(area.activeFocus ? Style.colorForegroundHover : Style.colorForeground,
                                 Style.lightnessControlBorder)
        radius: Style.dimensionControlRadius

        ScrollView {
            id: scroll
            anchors.fill: parent
            anchors.margins: 1
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
            ScrollBar.vertical: KaScrollBar { parent: scroll; x: scroll.width - width; height: scroll.height }
            TextArea {
                id: area
                objectName: "textArea"
                focus: true
                wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
                color: Style.colorForeground
                selectionColor: Qt.darker(Style.colorPrimary, 2)
                selectedTextColor: Style.colorForeground
                font.pixelSize: Style.fontSizeNormalPx
                background: null
                Keys.onPressed: event => {
                    if (InputKeys.handleUndoKeys(event, typeof config !== "undefined" ? config : null, area)) {
                        event.accepted = true
                    } else if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                               && (event.modifiers & Qt.ControlModifier)) {
                        root.editingFinished()
                        event.accepted = true
                    } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                        event.accepted = root._hook(root.returnOverride, event)
                    } else if (event.key === Qt.Key_Up) {
                        event.accepted = root._hook(root.upOverride, event)
                    } else if (event.key === Qt.Key_Down) {
                        event.accepted = root._hook(root.downOverride, event)
                    } else if (event.key === Qt.Key_Escape) {
                        event.accepted = root._hook(root.escapeOverride, event)
                    } else if (event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab) {
                        if (!root._hook(root.tabOverride, event)) {
                            const forward = event.key === Qt.Key_Tab && !(event.modifiers & Qt.ShiftModifier)
                            const next = area.nextItemInFocusChain(forward)
                            if (next)
                                next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
                        }
                        event.accepted = true
                    }
                }
            }
        }
    }
}
