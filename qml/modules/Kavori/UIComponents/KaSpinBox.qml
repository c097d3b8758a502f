import QtQuick
import QtQuick.Templates as T
import "InputKeys.js" as InputKeys

// On the templates' spin box, as every part of it is drawn here: the styled one's paddings read
// its buttons' indicators while it is made, before ours are set, so each button's indicator was
// made twice and the first left unfinished (the engine counted it as still being made at its end).
T.SpinBox {
    id: root
    property string label: ""
    readonly property real labelWidth: label !== "" ? labelItem.implicitWidth + 2 * Style.dimensionPadding : 0
    readonly property alias textField: valueInput

    property color foregroundColor: hovered ? Style.colorForegroundHover : Style.colorForeground
    Behavior on foregroundColor { ColorAnimation { duration: Style.animationDurationNormal } }

    value: 50
    editable: true
    hoverEnabled: enabled
    implicitWidth: Style.dimensionControlImplicitWidth
    implicitHeight: Style.dimensionControlImplicitHeight
    padding: 6
    leftPadding: labelWidth + height
    rightPadding: height
    validator: IntValidator {
        locale: root.locale.name
        bottom: Math.min(root.from, root.to)
        top: Math.max(root.from, root.to)
    }

    KaText {
        id: labelItem
        parent: root
        anchors.verticalCenter: parent.verticalCenter
        visible: root.label !== ""
        text: root.label
        opacity: root.enabled ? 1 : 0.5
    }

    contentItem: TextInput {
        id: valueInput
        objectName: "valueInput"
        text: root.displayText
        color: acceptableInput ? root.foregroundColor : Style.colorError
        font: root.font
        horizontalAlignment: Qt.AlignHCenter
        verticalAlignment: Qt.AlignVCenter
        readOnly: !root.editable
        validator: root.validator
        inputMethodHints: Qt.ImhFormattedNumbersOnly
        selectByMouse: true
        selectionColor: Qt.darker(Style.colorPrimary, 2)
        clip: true
        opacity: root.enabled ? 1 : Style.opacityDisabled
        Keys.onPressed: event => {
            if (InputKeys.handleUndoKeys(event, typeof config !== "undefined" ? config : null, valueInput)) {
                event.accepted = true
            } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                // The spin box takes the typed value when the text loses focus.
                valueInput.focus = false
                root.focus = false
                event.accepted = true
            }
        }
    }

    down.indicator: Rectangle {
        x: root.labelWidth
        height: root.height
        width: height
        color: root.down.pressed ? Style.colorControlPressed : Style.colorControl
        border.color: Qt.lighter(root.foregroundColor, Style.lightnessControlBorder)
        KaText { anchors.centerIn: parent; text: "-"; color: root.foregroundColor }
    }
    up.indicator: Rectangle {
        x: root.width - width
        height: root.height
        width: height
        color: root.up.pressed ? Style.colorControlPressed : Style.colorControl
        border.color: Qt.lighter(root.foregroundColor, Style.lightnessControlBorder)
        KaText { anchors.centerIn: parent; text: "+"; color: root.foregroundColor }
    }
    background: Rectangle {
        x: root.labelWidth
        width: root.width - root.labelWidth
        color: Style.colorControl
        border.width: valueInput.activeFocus ? 3 : 1
        border.color: valueInput.activeFocus ? Style.colorFocusHint : root.foregroundColor
        radius: Style.dimensionControlRadius
    }
}
