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
        delegate: Rectangle {
            required property int index
            required property string description
            required property string keyName
            // The keys stay clear of the scroll bar.
            width: list.width - (scrollBar.visible ? scrollBar.width : 0)
            height: 20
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
