import QtQuick
import Kavori 1.0
import Kavori.UIComponents 1.0

// A bar gauge's drawing: the bar filled to the value, with its caption, units and value beside it
// (wide) or above it (tall).
// It reads everything from the gauge it draws, which sizes it to its body.
Item {
    id: bar
    objectName: "barGauge"
    required property Item gauge
    visible: gauge.gaugeType === "bar"
    Rectangle {
        id: barFill
        objectName: "barFill"
        radius: 5
        opacity: 0.75
        color: gauge.gaugeColor
        width: gauge.horizontalBar ? bar.width * gauge.fillRatio : bar.width
        height: gauge.horizontalBar ? bar.height : bar.height * gauge.fillRatio
        x: gauge.barDirection === "rtl" ? bar.width - width : 0
        y: gauge.barDirection === "btt" ? bar.height - height : 0
        Behavior on width { NumberAnimation { duration: 80 } }
        Behavior on height { NumberAnimation { duration: 80 } }
    }
    // Wide layout.
    Item {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        visible: !gauge.tallLayout
        readonly property real valueColumn: Math.max(44, 0.32 * gauge.width)
        Column {
            anchors.left: parent.left
            anchors.right: barValue.left
            anchors.verticalCenter: parent.verticalCenter
            Text {
                width: parent.width
                text: gauge.caption
                color: Style.colorForeground
                font.pixelSize: 12
                elide: Text.ElideRight
            }
            Text {
                width: parent.width
                visible: bar.height > 30 && text !== ""
                text: gauge.units
                color: Style.colorForeground
                opacity: 0.7
                font.pixelSize: 11
                elide: Text.ElideRight
            }
        }
        Text {
            id: barValue
            objectName: "barValueText"
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: parent.valueColumn
            horizontalAlignment: Text.AlignRight
            verticalAlignment: Text.AlignVCenter
            text: gauge.valueText
            color: Style.colorForegroundHighlight
            font.bold: true
            font.pixelSize: Math.min(26, Math.max(14, Math.min(0.115 * gauge.width, 0.62 * gauge.height)))
            fontSizeMode: Text.Fit
            minimumPixelSize: 9
        }
    }
    // Tall layout.
    Item {
        anchors.fill: parent
        visible: gauge.tallLayout
        Text {
            anchors.top: parent.top
            anchors.topMargin: 4
            anchors.horizontalCenter: parent.horizontalCenter
            width: parent.width - 4
            horizontalAlignment: Text.AlignHCenter
            text: gauge.valueText
            color: Style.colorForegroundHighlight
            font.bold: true
            font.pixelSize: Math.min(40, Math.max(18, Math.min(0.48 * gauge.width, 0.26 * gauge.height)))
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 9
        }
        Text {
            // Written upwards along the left edge.
            width: parent.height - 8
            x: -width / 2 + 4 + height / 2
            y: parent.height / 2 - height / 2
            rotation: -90
            horizontalAlignment: Text.AlignHCenter
            text: gauge.units !== "" ? gauge.caption + "\n" + gauge.units : gauge.caption
            color: Style.colorForeground
            font.pixelSize: 12
            elide: Text.ElideRight
        }
    }
    Grid {
        visible: gauge.hovered && !gauge.locked && !gauge.readOnlyMode
        anchors.left: parent.left
        anchors.leftMargin: 2
        anchors.verticalCenter: parent.verticalCenter
        columns: 2
        columnSpacing: 5
        rowSpacing: 5
        Repeater {
            model: 6
            Rectangle { width: 2; height: 2; color: Style.colorForeground; opacity: 0.6 }
        }
    }
}
