import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T

// A glyph button with an optional label; with `confirm` a click asks first.
AbstractButton {
    id: root
    property string codePoint: ""
    property string label: ""
    property color backgroundColor: Style.colorControl
    property color backgroundColorOverride: backgroundColor
    property int borderWidth: 0
    property color foregroundColorOverride: Style.colorForeground
    property color hoverColorOverride: Style.colorForegroundHover
    property bool noIconPadding: false
    property bool largeMode: false
    property string toolTipText: ""
    property bool confirm: false
    property string confirmMessage: qsTr("Are you sure?")
    property string yesText: qsTr("Yes")
    property string noText: qsTr("No")
    property bool confirming: false
    signal confirmed()

    property color foregroundColor: hovered ? hoverColorOverride : foregroundColorOverride
    Behavior on foregroundColor { ColorAnimation { duration: Style.animationDurationNormal } }

    implicitWidth: implicitHeight + (label !== "" ? labelText.implicitWidth + 4 : 0)
    implicitHeight: Style.dimensionControlImplicitHeight
    hoverEnabled: enabled
    // Tab reaches it; a click leaves the keys where they were, so that a popup the click opens
    // gives them back there as it closes.
    focusPolicy: Qt.TabFocus
    padding: noIconPadding ? 0 : Style.dimensionPadding

    onClicked: {
        if (confirm)
            confirming = true
        else
            confirmed()
    }
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            if (confirming) {
                confirming = false
                confirmed()
            } else if (confirm) {
                confirming = true
            } else {
                confirmed()
            }
            event.accepted = true
        } else if (event.key === Qt.Key_Escape && confirming) {
            confirming = false
            event.accepted = true
        }
    }

    contentItem: Item {
        opacity: root.enabled ? 1 : Style.opacityDisabled
        KaFontIcon {
            id: glyph
            width: height
            height: parent.height
            codePoint: root.codePoint
            color: root.foregroundColor
        }
        Item {
            id: labelBox
            anchors.left: glyph.right
            anchors.leftMargin: 4
            anchors.right: parent.right
            height: parent.height
            visible: root.label !== ""
            KaText {
                id: labelText
                width: labelBox.width
                height: parent.height
                text: root.label
                color: root.foregroundColor
                font.pixelSize: root.largeMode ? Math.round(0.7 * glyph.height) : root.font.pixelSize
                elide: Text.ElideRight
                verticalAlignment: Text.AlignVCenter
            }
        }
    }
    background: Rectangle {
        color: root.backgroundColorOverride
        border.width: root.activeFocus ? Math.max(1, root.borderWidth) : root.borderWidth
        border.color: root.activeFocus ? Style.colorFocusHint : Qt.lighter(root.foregroundColor, Style.lightnessControlBorder)
        radius: Style.dimensionControlRadius
    }

    // The tip and the question are made the first time they show: a window has many buttons,
    // and few of them are ever hovered or asked to confirm.
    KaHoverToolTip { text: root.toolTipText }
    KaOnFirstUse {
        wanted: root.confirming
        sourceComponent: KaConfirmPopup {
            parent: T.Overlay.overlay
            visible: root.confirming
            message: root.confirmMessage
            yesText: root.yesText
            noText: root.noText
            onAccepted: { root.confirming = false; root.confirmed() }
            onClosed: root.confirming = false
        }
    }
}
