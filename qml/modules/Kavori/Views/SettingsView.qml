import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kavori 1.0
import Kavori.UIComponents 1.0

// The application settings in three panels. A field writes its setting when editing finishes,
// and only a value inside the field's range; anything else puts the stored value back.
Item {
    id: root
    property var settings: typeof settingsPresenter !== "undefined" ? settingsPresenter : null
    property var logs: typeof logsDataPresenter !== "undefined" ? logsDataPresenter : null
    readonly property string title: qsTr("Settings")

    implicitWidth: 960
    implicitHeight: 600

    Rectangle { anchors.fill: parent; color: Style.colorBackground }

    // The one rule of every number field: the stored value, shown with its decimals; an edit
    // inside [from, to] that changes the value is written, anything else is put back.
    component NumberField: KaTextInput {
        id: field
        property string setting: ""
        property int decimals: 6
        // Beside the field, so that the value typed in stays a bare number.
        property string unit: ""
        property real from: 0
        property real to: 1e9
        readonly property real stored: root.settings && setting !== "" ? root.settings[setting] : NaN
        function shown() { return isNaN(stored) ? "" : stored.toFixed(decimals) }
        function commit() {
            const value = Number(text.trim().replace(",", "."))
            if (text.trim() !== "" && isFinite(value) && value >= from && value <= to
                    && Number(value.toFixed(decimals)) !== Number(stored.toFixed(decimals)))
                root.settings[setting] = Number(value.toFixed(decimals))
            text = shown()
        }
        width: 160
        labelWidth: 150
        text: shown()
        onStoredChanged: if (!activeFocus) text = shown()
        onEditingFinished: commit()

        KaText {
            objectName: "unit"
            visible: field.unit !== ""
            x: field.width + Style.dimensionSpacing
            anchors.verticalCenter: parent.verticalCenter
            text: field.unit
        }
    }

    component ChannelPicker: KaComboBox {
        property string setting: ""
        // A trigger is picked among the event channels, which the channel list never holds.
        property bool events: false
        labelWidth: 190
        width: 460
        model: root.logs ? (events ? root.logs.eventListModel : root.logs.channelListModel) : null
        textRole: "name"
        valueRole: "channelID"
        readonly property var stored: root.settings && setting !== "" ? root.settings[setting] : undefined
        // Looked up again as the list fills: a list still empty when the picker is built has no
        // row for the stored channel yet.
        currentIndex: stored !== undefined && count > 0 ? indexOfValue(stored) : -1
        displayText: currentIndex >= 0 ? currentText : (stored !== undefined ? "0x" + Number(stored).toString(16).toUpperCase() : "")
        onActivated: index => { if (root.settings) root.settings[setting] = valueAt(index) }
    }

    KaTabBar {
        id: panels
        objectName: "settingsPanels"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        KaTabButton { objectName: "generalTab"; text: qsTr("General") }
        KaTabButton { objectName: "vehicleTab"; text: qsTr("Vehicle") }
        KaTabButton { objectName: "navigationTab"; text: qsTr("Navigation") }
    }

    StackLayout {
        anchors.top: panels.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.topMargin: 12
        currentIndex: panels.currentIndex

        Column {
            objectName: "generalPanel"
            spacing: 8
            KaComboBox {
                objectName: "xAxisMode"
                label: qsTr("X Axis Channel")
                labelWidth: 190
                width: 460
                model: [qsTr("Time"), qsTr("Distance")]
                currentIndex: root.settings ? root.settings.xAxisMode : 0
                onActivated: index => { if (root.settings) root.settings.xAxisMode = index }
            }
            Row {
                spacing: 8
                NumberField {
                    id: density
                    objectName: "gridlineDensity"
                    label: qsTr("Gridline Density")
                    labelWidth: 190
                    width: 260
                    setting: "plotGridlineDensity"
                    decimals: 2
                    from: 0.1
                    to: 2.0
                }
                KaSlider {
                    objectName: "gridlineDensitySlider"
                    width: 200
                    anchors.verticalCenter: parent.verticalCenter
                    from: 0.1
                    to: 2.0
                    stepSize: 0.05
                    snapMode: Slider.SnapAlways
                    value: density.stored
                    onMoved: if (root.settings) root.settings.plotGridlineDensity = Number(value.toFixed(2))
                }
                KaButton {
                    objectName: "gridlineDensityReset"
                    text: qsTr("Reset")
                    onClicked: if (root.settings) root.settings.plotGridlineDensity = 1.0
                }
            }
            ChannelPicker { objectName: "navigatorChannel"; label: qsTr("Navigator Channel"); setting: "navigatorChannelId" }
            ChannelPicker { objectName: "circuitSpeedChannel"; label: qsTr("Circuit Speed Channel"); setting: "circuitSpeedChannelId" }
            ChannelPicker { objectName: "dragSpeedChannel"; label: qsTr("Drag Speed Channel"); setting: "dragSpeedChannelId" }
            ChannelPicker { objectName: "dragEventTriggerChannel"; label: qsTr("Drag Event Trigger Channel"); setting: "dragEventTriggerChannelId"; events: true }
            KaComboBox {
                objectName: "trackMap"
                label: qsTr("Track Map")
                labelWidth: 190
                width: 460
                model: root.logs ? root.logs.trackMapShortList : []
                currentIndex: root.logs ? root.logs.trackMapShortListIndex : -1
                onActivated: index => { if (root.logs) root.logs.trackMapShortListIndex = index }
            }
        }

        Column {
            objectName: "vehiclePanel"
            spacing: 8
            NumberField { objectName: "vehicleWidth"; unit: qsTr("m"); label: qsTr("Width"); setting: "vehicleDimensionWidth"; from: 0.1; to: 20; width: 320 }
            NumberField { objectName: "vehicleLength"; unit: qsTr("m"); label: qsTr("Length"); setting: "vehicleDimensionLength"; from: 0.1; to: 50; width: 320 }
            NumberField { objectName: "vehicleHeight"; unit: qsTr("m"); label: qsTr("Height"); setting: "vehicleDimensionHeight"; from: 0.1; to: 20; width: 320 }
        }

        Column {
            objectName: "navigationPanel"
            spacing: 8
            NumberField { objectName: "navigationDebounce"; unit: qsTr("s"); label: qsTr("Debounce"); setting: "plotNavigationDebounce"; from: 0; to: 5; width: 320 }
            NumberField { objectName: "navigationInitialSpeed"; label: qsTr("Initial Speed"); setting: "plotNavigationInitialSpeed"; from: 0; to: 100; width: 320 }
            NumberField { objectName: "navigationFinalSpeed"; label: qsTr("Final Speed"); setting: "plotNavigationFinalSpeed"; from: 0; to: 100; width: 320 }
            NumberField { objectName: "navigationAcceleration"; label: qsTr("Acceleration"); setting: "plotNavigationAcceleration"; from: 0; to: 100; width: 320 }
            NumberField { objectName: "navigationScrollBoost"; label: qsTr("Scroll Boost"); setting: "plotNavigationScrollBoostFactor"; from: 1; to: 1000; width: 320 }
            NumberField { objectName: "navigationZoomBoost"; label: qsTr("Zoom Boost"); setting: "plotNavigationZoomBoostFactor"; from: 1; to: 1000; width: 320 }
        }
    }
}
