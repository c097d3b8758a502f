import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts

// Every click asks first; only Yes emits confirmed.
Button {
    id: root
    property color foregroundColorOverride: Style.colorForeground
    property color hoverColorOverride: Style.colorForegroundHover
    property string confirmMessage: qsTr("Are you sure?")
    property string yesText: qsTr("Yes")
    property string noText: qsTr("No")
    property bool confirming: false
    signal confirmed()

    property color foregroundColor: (hovered || activeFocus) ? hoverColorOverride : foregroundColorOverride
    Behavior on foregroundColor { ColorAnimation { duration: Style.animationDurationNormal } }

    implicitHeight: Style.dimensionControlImplicitHeight
    hoverEnabled: enabled
    onClicked: confirming = true

    Keys.onPressed: event => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            if (confirming) {
                confirming = false
                confirmed()
            } else {
                confirming = true
            }
            event.accepted = true
        } else if (event.key === Qt.Key_Escape && confirming) {
            confirming = false
            event.accepted = true
        }
    }

    contentItem: RowLayout {
        opacity: root.enabled ? 1 : Style.opacityDisabled
        spacing: Style.dimensionPadding
        KaTintedImage {
            Layout.preferredHeight: root.height * 0.6
            Layout.preferredWidth: root.height * 0.6
            visible: root.icon.source.toString() !== ""
            source: root.icon.source
            color: root.foregroundColor
        }
        KaText {
            Layout.fillWidth: true
            text: root.text
            font: root.font
            color: root.foregroundColor
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }
    background: Rectangle {
        implicitWidth: 100
        implicitHeight: 40
        color: root.down ? Style.colorControlPressed : root.hovered ? Style.colorControlHover : Style.colorControl
        border.width: 1
        border.color: Qt.lighter(root.foregroundColor, Style.lightnessControlBorder)
        radius: Style.dimensionControlRadius
    }

    KaConfirmPopup {
        id: popup
        parent: T.Overlay.overlay
        visible: root.confirming
        message: root.confirmMessage
        yesText: root.yesText
        noText: root.noText
        onAccepted: { root.confirming = false; root.confirmed() }
        onClosed: root.confirming = false
    }
}
