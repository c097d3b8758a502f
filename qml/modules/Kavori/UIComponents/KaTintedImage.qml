import QtQuick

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
    // since many buttons carry no icon. Its own file keeps the graphical effects out of the start.
    Loader {
        objectName: "tintOverlay"
        anchors.fill: parent
        active: root.tinted && root.source.toString() !== ""
        Component.onCompleted: setSource("KaTintOverlay.qml", { "tintedImage": root, "image": image })
    }
}
