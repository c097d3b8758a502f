import QtQuick
import QtQuick.Layouts
import ColorPicker 1.0

// Red, green, blue and alpha sliders of the backend's current colour.
Item {
    id: root
    required property ColorPickerBackend backend
    signal editFinished()

    readonly property color c: backend.currentColor
    implicitWidth: 150
    implicitHeight: column.implicitHeight

    ColumnLayout {
        id: column
        anchors.fill: parent
        spacing: 1

        ColorSlider {
            objectName: "red"
            label: "R"; Layout.fillWidth: true; Layout.preferredHeight: 32
            value: root.c.r
            onValueModified: v => root.backend.currentColor.r = v
            onEditFinished: root.editFinished()
            sliderBackgroundGradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: Qt.rgba(0, root.c.g, root.c.b, 1) }
                GradientStop { position: 1; color: Qt.rgba(1, root.c.g, root.c.b, 1) }
            }
        }
        ColorSlider {
            objectName: "green"
            label: "G"; Layout.fillWidth: true; Layout.preferredHeight: 32
            value: root.c.g
            onValueModified: v => root.backend.currentColor.g = v
            onEditFinished: root.editFinished()
            sliderBackgroundGradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: Qt.rgba(root.c.r, 0, root.c.b, 1) }
                GradientStop { position: 1; color: Qt.rgba(root.c.r, 1, root.c.b, 1) }
            }
        }
        ColorSlider {
            objectName: "blue"
            label: "B"; Layout.fillWidth: true; Layout.preferredHeight: 32
            value: root.c.b
            onValueModified: v => root.backend.currentColor.b = v
            onEditFinished: root.editFinished()
            sliderBackgroundGradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: Qt.rgba(root.c.r, root.c.g, 0, 1) }
                GradientStop { position: 1; color: Qt.rgba(root.c.r, root.c.g, 1, 1) }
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
                GradientStop { position: 0; color: Qt.rgba(root.c.r, root.c.g, root.c.b, 0) }
                GradientStop { position: 1; color: Qt.rgba(root.c.r, root.c.g, root.c.b, 1) }
            }
        }
    }
}
