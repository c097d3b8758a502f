import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import ColorPicker 1.0

// The colour chooser dialog: sampler, history, wheel, hexadecimal input and RGB/HSV sliders,
// all sharing one backend.
Dialog {
    id: root
    property alias color: backend.currentColor
    readonly property alias backend: backend
    readonly property alias wheel: wheel
    property bool _wheelDriving: false

    title: qsTr("Color Picker")
    modal: true
    dim: true
    closePolicy: Popup.CloseOnEscape
    parent: T.Overlay.overlay
    anchors.centerIn: parent
    padding: 12

    ColorPickerBackend {
        id: backend
        onColorChanged: if (!root._wheelDriving) wheel.color = currentColor
    }

    onVisibleChanged: if (visible) wheel.color = backend.currentColor
    // Above every popup it is opened from: the owners' popups share the overlay with it, and some
    // stand higher there by a z of their own (the lap matrix's settings do).
    onAboutToShow: {
        let top = 0
        const own = background.parent
        const shown = parent.children
        for (let i = 0; i < shown.length; ++i) {
            if (shown[i] !== own && shown[i].visible)
                top = Math.max(top, shown[i].z)
        }
        z = top + 1
    }
    onAccepted: ColorHistoryModel.append(backend.currentColor)

    enter: Transition {
        ParallelAnimation {
            NumberAnimation { property: "scale"; from: 0.9; to: 1; duration: 220; easing.type: Easing.OutQuint }
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 150; easing.type: Easing.OutCubic }
        }
    }
    exit: Transition {
        ParallelAnimation {
            NumberAnimation { property: "scale"; from: 1; to: 0.9; duration: 220; easing.type: Easing.OutQuint }
            NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 150; easing.type: Easing.OutCubic }
        }
    }

    // The shade goes up with the dialog, over the popups it was opened from.
    T.Overlay.modal: Rectangle {
        z: root.z
        color: Qt.rgba(Style.colorBackground.r, Style.colorBackground.g, Style.colorBackground.b, 0.7)
    }

    background: Rectangle {
        implicitWidth: 400
        implicitHeight: 580
        color: Style.colorBackground
        radius: Style.dimensionControlRadius
        border.color: Style.colorBorder
    }
    header: Rectangle {
        color: Style.colorBackgroundAlt
        implicitHeight: titleText.implicitHeight + 2 * Style.dimensionPadding * 2
        KaText {
            id: titleText
            anchors.centerIn: parent
            text: root.title
            font.bold: true
            font.pixelSize: Style.fontSizeHeaderPx
        }
    }
    footer: Row {
        layoutDirection: Qt.RightToLeft
        spacing: Style.dimensionSpacing
        padding: 12
        KaButton { objectName: "cancelButton"; text: qsTr("Cancel"); onClicked: root.reject() }
        KaButton { objectName: "okButton"; text: qsTr("OK"); onClicked: root.accept() }
    }

    contentItem: ColumnLayout {
        spacing: Style.dimensionSpacing
        RowLayout {
            Layout.fillWidth: true
            ColorSampler { backend: backend }
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 50
                color: "transparent"
                border.color: Style.colorBorder
                KaText {
                    x: Style.dimensionPadding
                    text: qsTr("History")
                    font.pixelSize: Style.fontSizeNotePx
                }
                ColorHistory {
                    id: history
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: Style.dimensionPadding
                    backend: backend
                    swatchSize: 28
                    onRightClicked: index => { historyMenu.entry = index; historyMenu.popup() }
                }
            }
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 260
            ColorWheel {
                id: wheel
                objectName: "wheel"
                anchors.fill: parent
                onColorChanged: {
                    root._wheelDriving = true
                    backend.currentColor = color
                    root._wheelDriving = false
                }
            }
            KaTextInput {
                id: hexInput
                objectName: "hexInput"
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                width: 80
                label: "#"
                horizontalAlignment: Text.AlignHCenter
                highlightOnFocus: true
                validator: RegularExpressionValidator { regularExpression: /^([0-9a-fA-F]{6}|[0-9a-fA-F]{8})$/ }
                text: String(backend.currentColor).substring(1).toUpperCase()
                onEditingFinished: backend.currentColor = "#" + text
            }
        }
        KaTabBar {
            id: modeTabs
            Layout.fillWidth: true
            KaTabButton { text: qsTr("RGB") }
            KaTabButton { text: qsTr("HSV") }
        }
        StackLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 4 * 33
            currentIndex: modeTabs.currentIndex
            RGBSlider { objectName: "rgbSliders"; backend: backend }
            HSVSlider { objectName: "hsvSliders"; backend: backend }
        }
    }

    KaMenu {
        id: historyMenu
        objectName: "historyMenu"
        z: root.z + 1
        property int entry: -1
        KaMenuItem { text: qsTr("Delete"); onTriggered: ColorHistoryModel.removeRows(historyMenu.entry, 1) }
        KaMenuSeparator {}
        KaMenuItem { text: qsTr("Clear History"); onTriggered: ColorHistoryModel.clear() }
    }
}
