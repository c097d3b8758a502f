import QtQuick
import QtQuick.Controls.Basic

Button {
    id: root
    property bool iconOnly: false
    property color foregroundColorOverride: Style.colorForeground
    property color hoverColorOverride: Style.colorForegroundHover
    property color backgroundColorOverride: Style.colorControl

    property color foregroundColor: (hovered || activeFocus) ? hoverColorOverride : foregroundColorOverride
    Behavior on foregroundColor { ColorAnimation { duration: Style.animationDurationNormal } }

    implicitHeight: Style.dimensionControlImplicitHeight
    hoverEnabled: enabled
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    contentItem: Item {
        opacity: root.enabled ? 1 : Style.opacityDisabled
        KaText {
            anchors.fill: parent
            text: root.text
            font: root.font
            color: root.foregroundColor
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        KaTintedImage {
            anchors.centerIn: parent
            width: Math.min(parent.width, parent.height)
            height: width
            visible: root.icon.source.toString() !== ""
            source: root.icon.source
            color: root.foregroundColor
        }
    }
    background: Rectangle {
        implicitWidth: 100
        implicitHeight: 40
        color: root.iconOnly ? "transparent"
                             : root.down ? Style.colorControlPressed
                                         : root.hovered ? Style.colorControlHover : root.backgroundColorOverride
        border.width: root.iconOnly ? 0 : 1
        // A button Tab has reached shows it.
        border.color: root.iconOnly ? "transparent"
                                    : root.visualFocus ? Style.colorPrimary
                                                       : Qt.lighter(root.foregroundColor, Style.lightnessControlBorder)
        radius: Style.dimensionControlRadius
    }
}
