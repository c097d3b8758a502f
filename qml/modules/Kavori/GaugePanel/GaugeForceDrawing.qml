import QtQuick
import Kavori 1.0
import Kavori.UIComponents 1.0

// A force gauge's drawing: the circle of lateral and longitudinal force with its dot.
// It reads everything from the gauge it draws, which sizes it to its body.
Item {
    id: drawing
    objectName: "forceGauge"
    required property Item gauge
    required property real diameter
    visible: gauge.gaugeType === "force"
    Canvas {
        id: forceCanvas
        anchors.fill: parent
        readonly property var state: gauge.drawnForce
        readonly property color dotColor: gauge.gaugeColor
        onStateChanged: requestPaint()
        onDotColorChanged: requestPaint()
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
        onVisibleChanged: if (visible) requestPaint()
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            if (!visible)
                return
            const d = drawing.diameter
            const w = Math.max(8, 0.05 * d)
            const O = Math.max(24, d / 2 - w / 2)
            const cx = width / 2
            const cy = height / 2
            ctx.strokeStyle = Qt.rgba(1, 1, 1, 0.25)
            ctx.lineWidth = w
            ctx.beginPath()
            ctx.arc(cx, cy, O, 0, 2 * Math.PI)
            ctx.stroke()
            ctx.lineWidth = 1
            for (const f of [0.68, 0.34]) {
                ctx.beginPath()
                ctx.arc(cx, cy, f * O, 0, 2 * Math.PI)
                ctx.stroke()
            }
            ctx.beginPath()
            ctx.moveTo(cx - O, cy)
            ctx.lineTo(cx + O, cy)
            ctx.moveTo(cx, cy - O)
            ctx.lineTo(cx, cy + O)
            ctx.stroke()
            ctx.fillStyle = Qt.rgba(1, 1, 1, 0.5)
            ctx.beginPath()
            ctx.arc(cx, cy, 2, 0, 2 * Math.PI)
            ctx.fill()
            if (!gauge.force.valid)
                return
            const travel = O - w / 2
            const px = cx + state.x * travel
            const py = cy - state.y * travel
            ctx.strokeStyle = dotColor
            ctx.lineWidth = 2
            ctx.beginPath()
            ctx.moveTo(cx, cy)
            ctx.lineTo(px, py)
            ctx.stroke()
            ctx.fillStyle = dotColor
            ctx.beginPath()
            ctx.arc(px, py, Math.max(7, 0.12 * O), 0, 2 * Math.PI)
            ctx.fill()
        }
    }
    GaugeBubble {
        objectName: "forceValueText"
        anchors.horizontalCenter: parent.horizontalCenter
        y: parent.height / 2 - drawing.diameter / 2 + drawing.diameter * 0.1
        text: gauge.forceText
        pixelSize: Math.min(20, Math.max(11, 0.1 * drawing.diameter))
        bold: true
    }
    GaugeBubble {
        visible: drawing.diameter >= 120
        anchors.horizontalCenter: parent.horizontalCenter
        y: parent.height / 2 + drawing.diameter / 2 - drawing.diameter * 0.1 - height
        text: gauge.forceCaption
        pixelSize: 11
    }

    function repaint() { forceCanvas.requestPaint() }
}
