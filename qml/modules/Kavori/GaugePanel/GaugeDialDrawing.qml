import QtQuick
import Kavori 1.0
import Kavori.UIComponents 1.0

// A radial gauge's drawing: the arc from the start angle to the end angle, filled to the value.
// It reads everything from the gauge it draws, which sizes it to its body.
Item {
    id: drawing
    objectName: "radialGauge"
    required property Item gauge
    required property real diameter
    visible: gauge.gaugeType === "radial"
    Canvas {
        id: radialCanvas
        anchors.fill: parent
        readonly property real ratio: gauge.drawnFillRatio
        readonly property color arcColor: gauge.gaugeColor
        onRatioChanged: requestPaint()
        onArcColorChanged: requestPaint()
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
        onVisibleChanged: if (visible) requestPaint()
        Connections {
            target: gauge
            function onStartAngleChanged() { radialCanvas.requestPaint() }
            function onEndAngleChanged() { radialCanvas.requestPaint() }
            function onHasValueChanged() { radialCanvas.requestPaint() }
        }
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            if (!visible)
                return
            const d = drawing.diameter
            const s = Math.max(9, 0.08 * d)
            const r = Math.max(8, d / 2 - s / 2)
            const cx = width / 2
            const cy = height / 2
            const toRad = a => (a - 90) * Math.PI / 180
            const a0 = toRad(gauge.startAngle)
            const a1 = toRad(gauge.endAngle)
            const counterClockwise = gauge.endAngle < gauge.startAngle
            ctx.lineWidth = s
            ctx.lineCap = "round"
            ctx.strokeStyle = Qt.rgba(1, 1, 1, 0.12)
            ctx.beginPath()
            ctx.arc(cx, cy, r, a0, a1, counterClockwise)
            ctx.stroke()
            if (gauge.hasValue && ratio > 0) {
                ctx.strokeStyle = arcColor
                ctx.beginPath()
                ctx.arc(cx, cy, r, a0, a0 + (a1 - a0) * ratio, counterClockwise)
                ctx.stroke()
            }
        }
    }
    Column {
        anchors.centerIn: parent
        anchors.verticalCenterOffset: -drawing.diameter * 0.04
        Text {
            objectName: "radialValueText"
            anchors.horizontalCenter: parent.horizontalCenter
            text: gauge.valueText
            color: Style.colorForegroundHighlight
            font.bold: true
            font.pixelSize: Math.min(34, Math.max(14, 0.20 * drawing.diameter))
        }
        Text {
            visible: drawing.diameter >= 96
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, drawing.diameter * 0.6)
            horizontalAlignment: Text.AlignHCenter
            text: gauge.units !== "" ? gauge.caption + " [" + gauge.units + "]" : gauge.caption
            color: Style.colorForeground
            font.pixelSize: Math.min(14, Math.max(10, 0.085 * drawing.diameter))
            elide: Text.ElideRight
        }
    }

    function repaint() { radialCanvas.requestPaint() }
}
