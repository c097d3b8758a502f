import QtQuick

// A glyph of the icon font, centred in the largest square that fits.
Item {
    id: root
    property string codePoint: ""
    property color color: Style.colorForeground
    property real iconRotation: 0

    implicitWidth: 20
    implicitHeight: 20

    Text {
        readonly property real side: Math.min(root.width, root.height)
        anchors.centerIn: parent
        width: side
        height: side
        text: root.codePoint
        color: root.color
        rotation: root.iconRotation
        font.family: Style.iconFontFamily
        font.pixelSize: Math.max(1, side)
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
