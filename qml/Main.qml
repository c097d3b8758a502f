import QtQuick

// The main document every window loads.
Rectangle {
    id: root
    color: "black"

    Text {
        anchors.centerIn: parent
        color: "white"
        font.pixelSize: 24
        text: qsTr("Pellaris")
    }
}
