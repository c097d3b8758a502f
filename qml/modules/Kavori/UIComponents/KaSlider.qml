import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

Item {
    id: root
    property alias from: slider.from
    property alias to: slider.to
    property alias value: slider.value
    property alias stepSize: slider.stepSize
    property alias snapMode: slider.snapMode
    property alias focusPolicy: slider.focusPolicy
    readonly property alias pressed: slider.pressed
    property bool showTextInput: false
    property string lowText: String(from)
    property string highText: String(to)
    signal moved()
    signal lowTextEditingFinished(string text)
    signal highTextEditingFinished(string text)

    implicitWidth: Style.dimensionControlImplicitWidth
    implicitHeight: Style.dimensionControlImplicitHeight

    RowLayout {
        anchors.fill: parent
        spacing: Style.dimensionSpacing
        KaTextInput {
            visible: root.showTextInput
            Layout.preferredWidth: 50
            text: root.lowText
            validator: DoubleValidator {}
            onEditingFinished: root.lowTextEditingFinished(text)
        }
        Slider {
            id: slider
            objectName: "slider"
            Layout.fillWidth: true
            Layout.fillHeight: true
            value: 0.5
            onMoved: root.moved()
            background: Rectangle {
                x: slider.leftPadding
                y: slider.topPadding + slider.availableHeight / 2 - height / 2
                width: slider.availableWidth
                height: 2
                color: Style.colorForegroundDisabled
                Rectangle { width: slider.visualPosition * parent.width; height: parent.height; color: Style.colorForeground }
            }
            handle: Rectangle {
                x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
                y: slider.topPadding + slider.availableHeight / 2 - height / 2
                width: 16
                height: 16
                radius: 8
                color: Style.colorControl
                border.width: 2
                border.color: slider.activeFocus ? Style.colorFocusHint : Style.colorForeground
            }
        }
        KaTextInput {
            visible: root.showTextInput
            Layout.preferredWidth: 50
            text: root.highText
            validator: DoubleValidator {}
            onEditingFinished: root.highTextEditingFinished(text)
        }
    }
}
