import QtQuick
import QtQuick.Controls.Basic

Button {
    id: root
    property string collapseIcon: "-"
    property string expandIcon: "+"
    property bool isCollapsed: false

    readonly property color foregroundColor: hovered ? Style.colorForegroundHover : Style.colorForeground
    width: 16
    height: 16
    padding: 0
    hoverEnabled: enabled
    onPressed: isCollapsed = !isCollapsed
    contentItem: Text {
        text: root.isCollapsed ? root.expandIcon : root.collapseIcon
        color: root.foregroundColor
        font.family: Style.iconFontFamily
        font.pixelSize: Math.max(1, root.height * 0.8)
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        color: "transparent"
        border.color: root.foregroundColor
        radius: 2
    }
}
