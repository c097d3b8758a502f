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
    // The overlay draws through an offscreen copy of the image: made only for an image to tint,
    // since many buttons carry no icon.
    Loader {
        anchors.fill: parent
        active: root.tinted && root.source.toString() !== ""
        sourceComponent: ColorOverlay {
            source: image
            color: root.color
            visible: image.status === Image.Ready
        }
    }
}
