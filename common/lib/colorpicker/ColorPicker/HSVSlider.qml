import QtQuick
import QtQuick.Layouts
import ColorPicker 1.0

// Hue, saturation, value and alpha sliders of the backend's current colour.
Item {
    id: root
    required property ColorPickerBackend backend
    signal editFinished()

    readonly property color c: backend.currentColor
    // A grey has no hue (-1): show it at 0.
    readonly property real hue: Math.max(0, c.hsvHue)
    implicitWidth: 150
    implicitHeight: column.implicitHeight

    ColumnLayout {
        id: column
        anchors.fill: parent
        spacing: 1

        ColorSlider {
            objectName: "hue"
            label: "H"; Layout.fillWidth: true; Layout.preferredHeight: 32
            value: root.hue
            onValueModified: v => root.backend.currentColor.hsvHue = v
            onEditFinished: root.editFinished()
            sliderBackgroundGradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: "#ff0000" }
                GradientStop { position: 60 / 360; color: "#ffff00" }
                GradientStop { position: 120 / 360; color: "#00ff00" }
                GradientStop { position: 180 / 360; color: "#00ffff" }
                GradientStop { position: 240 / 360; color: "#0000ff" }
                GradientStop { position: 300 / 360; color: "#ff00ff" }
                GradientStop { position: 1; color: "#ff0000" }
            }
        }
        ColorSlider {
            objectName: "saturation"
            label: "S"; Layout.fillWidth: true; Layout.preferredHeight: 32
            value: root.c.hsvSaturation
            onValueModified: v => root.backend.currentColor.hsvSaturation = v
            onEditFinished: root.editFinished()
            sliderBackgroundGradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: Qt.hsva(root.hue, 0, root.c.hsvValue, 1) }
                GradientStop { position: 1; color: root.c }
            }
        }
        ColorSlider {
            objectName: "value"
            label: "V"; Layout.fillWidth: true; Layout.preferredHeight: 32
            value: root.c.hsvValue
            onValueModified: v => root.backend.currentColor.hsvValue = v
            onEditFinished: root.editFinished()
            sliderBackgroundGradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: Qt.hsva(root.hue, root.c.hsvSaturation, 0, 1) }
                GradientStop { position: 1; color: root.c }
            }
        }
        ColorSlider {
            objectName: "alpha"
            label: "A"; Layout.fillWidth: true; Layout.preferredHeight: 32
            value: root.c.a
            onValueModified: v => root.backend.currentColor.a = v
            onEditFinished: root.editFinished()
            sliderBackgroundGradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: Qt.hsva(root.hue, root.c.hsvSaturation, root.c.hsvValue, 0) }
                GradientStop { position: 1; color: root.c }
            }
        }
    }
}
