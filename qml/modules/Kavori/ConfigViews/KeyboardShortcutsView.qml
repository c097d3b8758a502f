import QtQuick
import QtQuick.Controls.Basic
import Kavori.UIComponents 1.0

// The Keyboard Shortcuts settings panel: every named shortcut with its key.
Rectangle {
    id: root
    property var shortcutsModel: typeof keyboardShortcuts !== "undefined" ? keyboardShortcuts : null
    color: Style.colorBackground

    KaHeaderBar {
        id: header
        width: parent.width
        title: qsTr("Keyboard Shortcuts")
    }
    ListView {
        id: list
        objectName: "shortcutList"
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: Style.dimensionIndent
        clip: true
        model: root.shortcutsModel
        ScrollBar.vertical: KaScrollBar { id: scrollBar; objectName: "shortcutScrollBar" }
        // Read by keys as well: the arrows step a row, the page keys a page, Home and End go to
        // the ends. The list takes the keys as it is shown.
        readonly property int rowHeight: 20
        function scrollTo(y) {
            contentY = Math.max(originY, Math.min(y, originY + contentHeight - height))
        }
        Keys.onPressed: (event) => {
            const page = Math.max(rowHeight, height - rowHeight)
            const steps = new Map([[Qt.Key_Up, -rowHeight], [Qt.Key_Down, rowHeight],
                                   [Qt.Key_PageUp, -page], [Qt.Key_PageDown, page]])
            if (steps.has(event.key))
                scrollTo(contentY + steps.get(event.key))
            else if (event.key === Qt.Key_Home)
                scrollTo(originY)
            else if (event.key === Qt.Key_End)
                scrollTo(originY + contentHeight)
            else
                return
            event.accepted = true
        }
        Component.onCompleted: forceActiveFocus()
        delegate: Rectangle {
            required property int index
            required property string description
            required property string keyName
            // The keys stay clear of the scroll bar.
            width: list.width - (scrollBar.visible ? scrollBar.width : 0)
            height: list.rowHeight
            color: index % 2 === 1 ? "#05FFFFFF" : "transparent"
            KaText {
                anchors.left: parent.left
                anchors.leftMargin: Style.dimensionPadding
                anchors.verticalCenter: parent.verticalCenter
                text: description
            }
            KaText {
                objectName: "shortcutKey"
                anchors.right: parent.right
                anchors.rightMargin: Style.dimensionPadding
                anchors.verticalCenter: parent.verticalCenter
                text: keyName
            }
        }
    }
}
