import QtQuick
import QtQuick.Controls.Basic

Button {
    id: root
    property color foregroundColorOverride: Style.colorForeground
    property bool noIconPadding: false
    property string toolTipText: ""

    property color foregroundColor: hovered ? Style.colorForegroundHover : foregroundColorOverride
    Behavior on foregroundColor { ColorAnimation { duration: Style.animationDurationNormal } }

    implicitWidth: Style.dimensionControlImplicitHeight
    implicitHeight: Style.dimensionControlImplicitHeight
    hoverEnabled: enabled
    padding: noIconPadding ? 0 : Style.dimensionPadding

    contentItem: KaTintedImage {
        opacity: root.enabled ? 1 : Style.opacityDisabled
        source: root.icon.source
        color: root.foregroundColor
    }
    background: Rectangle { color: Style.iconButtonBackgroupColour; radius: Style.dimensionControlRadius }

    KaHoverToolTip { text: root.toolTipText }
}
