import QtQuick
import QtQuick.Controls.Basic

MenuItem {
    id: root
    implicitWidth: 200
    implicitHeight: 25
    opacity: enabled ? 1 : 0.3

    indicator: Item {
        width: root.height
        height: root.height
        Rectangle {
            visible: root.checkable
            anchors.centerIn: parent
            width: 20
            height: 20
            color: "transparent"
            border.color: Style.colorBorder
            radius: 3
            Text {
                anchors.centerIn: parent
                visible: root.checked
                text: "\ue876"
                color: Style.colorForeground
                font.family: Style.iconFontFamily
                font.pixelSize: 16
            }
        }
        Text {
            visible: !root.checkable && root.icon.name !== ""
            anchors.centerIn: parent
            text: root.icon.name
            color: root.highlighted ? Style.colorForegroundActive : Style.colorForeground
            font.family: Style.iconFontFamily
            font.pixelSize: Math.max(1, root.height * 0.95)
        }
    }
    arrow: Canvas {
        x: root.width - width
        width: 25
        height: 25
        visible: root.subMenu
        property color fill: root.highlighted ? Style.colorForegroundActive : Style.colorForeground
        onFillChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const s = 8, x0 = (width - s / 2) / 2, y0 = (height - s) / 2
            ctx.moveTo(x0, y0); ctx.lineTo(x0 + s / 2, y0 + s / 2); ctx.lineTo(x0, y0 + s); ctx.closePath()
            ctx.fillStyle = fill
            ctx.fill()
        }
    }
    contentItem: KaText {
        leftPadding: root.height
        rightPadding: 25
        text: root.text
        font: root.font
        color: root.highlighted ? Style.colorForegroundActive : Style.colorForeground
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        color: root.highlighted ? Style.menuHighlightColour : "transparent"
        border.width: root.highlighted ? 1 : 0
        border.color: Style.colorPrimary
    }
}
