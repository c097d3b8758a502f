import QtQuick

Item {
    id: root
    property string text: ""
    property font font
    property color textColor: Style.colorForeground

    implicitWidth: 400
    implicitHeight: Math.max(label.implicitHeight, 20)

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 10
        readonly property real lineWidth: Math.max(0, (root.width * 0.8 - label.implicitWidth - 2 * spacing) / 2)
        Rectangle { width: row.lineWidth; height: 2; color: "#606060"; anchors.verticalCenter: parent.verticalCenter }
        Text { id: label; text: root.text; font: root.font; color: root.textColor }
        Rectangle { width: row.lineWidth; height: 2; color: "#606060"; anchors.verticalCenter: parent.verticalCenter }
    }
}
