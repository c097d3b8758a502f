import QtQuick
import Kavori 1.0
import Kavori.UIComponents 1.0

// A readout gauge's drawing: the value in large type, with its caption and units.
// It reads everything from the gauge it draws, which sizes it to its body.
Item {
    id: drawing
    objectName: "valueGauge"
    required property Item gauge
    anchors.margins: 6
    visible: gauge.gaugeType === "value"
    readonly property real headerSize: Math.min(16, Math.max(10, Math.min(0.08 * gauge.width, 0.18 * gauge.height)))
    Text {
        id: readoutCaption
        anchors.left: parent.left
        anchors.right: readoutUnits.left
        anchors.top: parent.top
        text: gauge.caption
        color: Style.colorForeground
        font.pixelSize: parent.headerSize
        elide: Text.ElideRight
    }
    Text {
        id: readoutUnits
        anchors.right: parent.right
        anchors.top: parent.top
        width: Math.min(implicitWidth, 0.45 * gauge.width)
        horizontalAlignment: Text.AlignRight
        text: gauge.units
        opacity: 0.5
        color: Style.colorForeground
        font.pixelSize: parent.headerSize
        elide: Text.ElideRight
    }
    Text {
        objectName: "readoutValueText"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: readoutCaption.bottom
        anchors.bottom: parent.bottom
        horizontalAlignment: Text.AlignRight
        verticalAlignment: Text.AlignBottom
        text: gauge.valueText
        color: gauge.readoutColor
        font.family: "Jetbrains Mono"
        font.bold: true
        font.pixelSize: Math.min(64, Math.max(18, 0.48 * gauge.height))
        fontSizeMode: Text.Fit
        minimumPixelSize: 12
    }
}
