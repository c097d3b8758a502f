import QtQuick
import Kavori 1.0
import Kavori.UIComponents 1.0

// A caption in a dark pill, laid over a round gauge's drawing.
Rectangle {
    property alias text: bubbleText.text
    property int pixelSize: 12
    property bool bold: false
    width: bubbleText.implicitWidth + 10
    height: bubbleText.implicitHeight + 4
    radius: height / 2
    color: Qt.rgba(0.05, 0.05, 0.05, 0.85)
    Text {
        id: bubbleText
        anchors.centerIn: parent
        color: Style.colorForegroundHighlight
        font.pixelSize: parent.pixelSize
        font.bold: parent.bold
    }
}
