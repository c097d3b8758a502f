import QtQuick
import Kavori.UIComponents 1.0

// The main document every window loads.
Rectangle {
    id: root
    color: "black"

    // The program loads the saved "style" object into this after the document loads.
    readonly property QtObject styleObject: Style

    Text {
        anchors.centerIn: parent
        color: "white"
        font.pixelSize: 24
        text: qsTr("Pellaris")
    }

    // Toasts from every presenter, through the process-wide toast manager.
    KaToastOverlay {}
}
