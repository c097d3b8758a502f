import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import ColorPicker 1.0

// One colour component, 0 to 1: a label, a text field and a slider over a gradient track.
Control {
    id: root

    property string label: ""
    property real value: 0
    property color sliderBackgroundColor: "transparent"
    property Gradient sliderBackgroundGradient: null

    signal editFinished()
    signal valueModified(real newValue)

    // The shown value follows outside changes; edits go out through valueModified.
    property real _value: value
    onValueChanged: _value = value

    implicitWidth: 150
    implicitHeight: 32
    leftPadding: 12
    spacing: 0

    function _step(event) {
        if ((event.modifiers & Qt.ControlModifier) && (event.modifiers & Qt.ShiftModifier))
            return 0.001
        if (event.modifiers & Qt.ShiftModifier)
            return 0.01
        return 0.1
    }
    function _emit(v) {
        // Rounding keeps repeated steps on the grid of three decimals.
        v = Math.round(Math.min(1, Math.max(0, v)) * 1000) / 1000
        _value = v
        valueModified(v)
    }

    contentItem: RowLayout {
        spacing: 0
        Text {
            Layout.minimumWidth: 18
            text: root.label
            color: "#ffffff"
            font.pixelSize: 14
        }
        TextField {
            id: field
            objectName: "valueField"
            Layout.preferredWidth: 20
            Layout.fillWidth: true
            Layout.fillHeight: true
            focus: true
            text: root._value.toFixed(3)
            color: acceptableInput ? "#ffffff" : "#FF0000"
            leftPadding: 6
            rightPadding: 3
            validator: TextFieldDoubleValidator { bottom: 0; top: 1; decimals: 3 }
            background: Rectangle {
                color: "#181818"
                border.color: field.activeFocus ? "#0080FF" : "#606060"
                border.width: field.activeFocus ? 2 : 1
            }
            ToolTip.visible: hover.hovered
            ToolTip.delay: 1500
            ToolTip.timeout: 3000
            ToolTip.text: qsTr("Use the Plus or Minus key to increase or decrease values.\nPress Shift or Ctrl+Shift Key to more precise adjustments")
            HoverHandler { id: hover }

            Keys.onPressed: event => {
                if (event.key === Qt.Key_Plus) {
                    root._emit(root._value + root._step(event))
                    event.accepted = true
                } else if (event.key === Qt.Key_Minus) {
                    root._emit(root._value - root._step(event))
                    event.accepted = true
                } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                    if (acceptableInput) {
                        root._emit(Number(text))
                        root.editFinished()
                    } else {
                        undo()
                    }
                    event.accepted = true
                }
            }
            onEditingFinished: root.editFinished()
        }
        Slider {
            id: slider
            objectName: "slider"
            Layout.preferredWidth: 80
            Layout.fillWidth: true
            Layout.fillHeight: true
            from: 0
            to: 1
            value: root._value
            wheelEnabled: true
            focusPolicy: Qt.ClickFocus
            padding: 0
            onMoved: {
                root._emit(value)
                if (!pressed)
                    settle.restart()
            }
            onPressedChanged: if (!pressed) root.editFinished()
            Keys.onReturnPressed: root.editFinished()
            Keys.onEnterPressed: root.editFinished()
            Timer { id: settle; interval: 300; onTriggered: root.editFinished() }

            handle: Rectangle {
                x: slider.visualPosition * (slider.width - width)
                width: 2
                height: 32
                color: slider.pressed ? "#f0f0f0" : "#f6f6f6"
                border.color: "#bdbebf"
            }
            background: Item {
                implicitHeight: 32
                Image {
                    anchors.fill: parent
                    source: "alphaBackground.png"
                    fillMode: Image.Tile
                    horizontalAlignment: Image.AlignLeft
                    verticalAlignment: Image.AlignTop
                }
                Rectangle {
                    anchors.fill: parent
                    // A rectangle whose colour is transparent draws nothing, its gradient with it;
                    // under a gradient the colour itself is never seen.
                    color: root.sliderBackgroundGradient ? "white" : root.sliderBackgroundColor
                    gradient: root.sliderBackgroundGradient
                }
            }
        }
    }
}
