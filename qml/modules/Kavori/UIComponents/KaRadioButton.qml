import QtQuick
import QtQuick.Controls.Basic

RadioButton {
    id: root
    property color foregroundColorOverride: Style.colorForeground
    property color hoverColorOverride: Style.colorForegroundHover
    property color backgroundColorOverride: "transparent"

    property color foregroundColor: hovered ? hoverColorOverride : foregroundColorOverride
    Behavior on foregroundColor { ColorAnimation { duration: Style.animationDurationNormal } }
    implicitHeight: Style.dimensionControlImplicitHeight
    hoverEnabled: enabled

    indicator: Rectangle {
        x: root.leftPadding
        y: (root.height - height) / 2
        width: root.height * 0.7
        height: width
        radius: width / 2
        color: root.backgroundColorOverride
        border.width: 2
        border.color: root.foregroundColor
        Rectangle {
            anchors.centerIn: parent
            width: parent.width - 2 * 3
            height: width
            radius: width / 2
            color: root.foregroundColor
            visible: root.checked
        }
    }
    contentItem: KaText {
        leftPadding: root.indicator.width + root.spacing
        text: root.text
        font: root.font
        color: root.foregroundColor
        opacity: root.enabled ? 1 : Style.opacityDisabled
        verticalAlignment: Text.AlignVCenter
    }
}
