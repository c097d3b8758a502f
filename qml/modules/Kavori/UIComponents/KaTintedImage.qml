import QtQuick
import Qt5Compat.GraphicalEffects

// An image drawn in one colour (the icons follow the foreground colour).
Item {
    id: root
    property url source
    property color color: Style.colorForeground
    property bool tinted: true

    Image {
        id: image
        anchors.fill: parent
        source: root.source
        fillMode: Image.PreserveAspectFit
        visible: !root.tinted
        sourceSize: Qt.size(width, height)
    }
    ColorOverlay {
        anchors.fill: parent
        source: image
        color: root.color
        visible: root.tinted && image.status === Image.Ready
    }
}
