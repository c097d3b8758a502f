import QtQuick

Item {
    implicitWidth: 20
    implicitHeight: 100
    Rectangle {
        anchors.centerIn: parent
        width: 2
        height: parent.height * 0.8
        color: "#606060"
    }
}
