import QtQuick

Item {
    implicitWidth: 100
    implicitHeight: 20
    Rectangle {
        anchors.centerIn: parent
        width: parent.width * 0.8
        height: 2
        color: "#606060"
    }
}
