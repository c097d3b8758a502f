import QtQuick

Rectangle {
    id: root
    property url icon
    property color hoverColor: Style.colorBackgroundAlt
    readonly property bool containsMouse: area.containsMouse
    signal activated()

    color: containsMouse ? hoverColor : Style.colorAppBackground
    Image {
        anchors.centerIn: parent
        width: 12
        height: 12
        source: root.icon
    }
    MouseArea { id: area; anchors.fill: parent; hoverEnabled: true; onClicked: root.activated() }
}
