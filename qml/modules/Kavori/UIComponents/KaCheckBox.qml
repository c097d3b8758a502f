import QtQuick
import QtQuick.Controls.Basic

CheckBox {
    id: root
    property bool showBox: true
    property real labelWidth: text !== "" ? labelText.implicitWidth + Style.dimensionSpacing : 0

    property color foregroundColor: hovered ? Style.colorForegroundHover : Style.colorForeground
    Behavior on foregroundColor { ColorAnimation { duration: Style.animationDurationNormal } }

    implicitHeight: Style.dimensionControlImplicitHeight
    implicitWidth: labelWidth + implicitHeight
    leftPadding: 0
    spacing: 0
    hoverEnabled: enabled
    // As Space does: toggle() alone would not tell the handlers of `toggled`.
    Keys.onReturnPressed: { toggle(); toggled() }
    Keys.onEnterPressed: { toggle(); toggled() }

    contentItem: KaText {
        id: labelText
        text: root.text
        font: root.font
        color: root.foregroundColor
        opacity: root.enabled ? 1 : 0.5
        verticalAlignment: Text.AlignVCenter
        width: root.labelWidth
        elide: Text.ElideRight
    }
    indicator: Rectangle {
        x: root.labelWidth
        y: (root.height - height) / 2
        width: root.height
        height: root.height
        color: Style.colorControl
        border.width: root.showBox || root.activeFocus ? 1 : 0
        border.color: root.activeFocus ? Style.colorPrimary : Qt.lighter(root.foregroundColor, Style.lightnessControlBorder)
        radius: Style.dimensionControlRadius
        Text {
            anchors.centerIn: parent
            text: "\u2713"
            color: root.foregroundColor
            font.pixelSize: parent.height * 0.7
            opacity: root.checked ? (root.enabled ? 1 : 0.5) : 0
            Behavior on opacity { NumberAnimation { duration: Style.animationDurationFast } }
        }
    }
}
