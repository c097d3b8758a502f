import QtQuick
import Kavori 1.0
import Kavori.UIComponents 1.0

// A steering gauge's drawing: the wheel turned to the steering angle.
// It reads everything from the gauge it draws, which sizes it to its body.
Item {
    id: drawing
    objectName: "steeringGauge"
    required property Item gauge
    required property real diameter
    visible: gauge.gaugeType === "steeringWheel"
    Canvas {
        id: wheelCanvas
        anchors.centerIn: parent
        width: drawing.diameter
        height: drawing.diameter
        rotation: gauge.steeringRotation
        readonly property color rimColor: gauge.hasValue ? gauge.gaugeColor : Qt.rgba(0.83, 0.83, 0.83, 0.5)
        readonly property color hubColor: gauge.hasValue ? gauge.gaugeColor : Qt.rgba(1, 1, 1, 0.18)
        onRimColorChanged: requestPaint()
        onHubColorChanged: requestPaint()
        onWidthChanged: requestPaint()
        onVisibleChanged: if (visible) requestPaint()
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            if (!visible)
                return
            const d = width
            const rim = Math.max(11, 0.082 * d)
            const R = Math.max(28, d / 2 - rim / 2)
            const c = d / 2
            ctx.lineWidth = rim
            ctx.strokeStyle = rimColor
            ctx.beginPath()
            ctx.arc(c, c, R, 0, 2 * Math.PI)
            ctx.stroke()
            ctx.fillStyle = "#181818"
            ctx.fillRect(c - 0.42 * R, c - 0.25 * R, 0.84 * R, 0.50 * R)
            ctx.strokeStyle = "#c8c8c8"
            ctx.lineWidth = Math.max(7, 0.95 * rim)
            ctx.lineCap = "round"
            ctx.beginPath()
            ctx.moveTo(c, c)
            ctx.lineTo(c, c + 0.97 * R)
            ctx.moveTo(c, c)
            ctx.lineTo(c - 0.82 * R, c)
            ctx.moveTo(c, c)
            ctx.lineTo(c + 0.82 * R, c)
            ctx.stroke()
            ctx.fillStyle = hubColor
            ctx.beginPath()
            ctx.arc(c, c, 0.23 * R, 0, 2 * Math.PI)
            ctx.fill()
        }
    }
    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.verticalCenter
        anchors.topMargin: drawing.diameter * 0.12
        spacing: 3
        GaugeBubble {
            anchors.horizontalCenter: parent.horizontalCenter
            text: gauge.valueText
            pixelSize: Math.min(22, Math.max(12, 0.12 * drawing.diameter))
            bold: true
        }
        GaugeBubble {
            visible: drawing.diameter >= 120
            anchors.horizontalCenter: parent.horizontalCenter
            text: gauge.caption
            pixelSize: 11
        }
    }

    function repaint() { wheelCanvas.requestPaint() }
}
