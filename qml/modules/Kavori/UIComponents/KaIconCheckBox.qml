import QtQuick
import QtQuick.Controls.Basic

AbstractButton {
    id: root
    property color checkedColor: Style.colorForeground
    property color uncheckedColor: Style.colorBackground
    property url uncheckedIconSource: icon.source
    property string toolTipText: ""

    checkable: true
    hoverEnabled: enabled
    implicitWidth: Style.dimensionControlImplicitHeight
    implicitHeight: Style.dimensionControlImplicitHeight
    padding: Style.dimensionPadding

    contentItem: KaTintedImage {
        opacity: root.enabled ? 1 : Style.opacityDisabled
        source: root.checked ? root.icon.source : root.uncheckedIconSource
        color: root.checked ? root.checkedColor : root.uncheckedColor
    }
    background: Rectangle {
        color: "transparent"
        border.width: root.hovered ? 1 : 0
        border.color: Style.colorForegroundHover
    }
    KaHoverToolTip { text: root.toolTipText }
}
