import QtQuick

// A glyph of the icon font, centred in the largest square that fits.
Item {
    id: root
    property string codePoint: ""
    property color color: Style.colorForeground
    property real iconRotation: 0

    implicitWidth: 20
    implicitHeight: 20

    // Laid out at one size and scaled to the square: the icons of every size share one font
    // engine in each thread that lays out or draws them, where each size would load its own.
    Text {
        readonly property real side: Math.min(root.width, root.height)
        readonly property int layoutSize: 32
        anchors.centerIn: parent
        width: layoutSize
        height: layoutSize
        scale: side / layoutSize
        text: root.codePoint
        color: root.color
        rotation: root.iconRotation
        font.family: Style.iconFontFamily
        font.pixelSize: layoutSize
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
