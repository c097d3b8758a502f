import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Layouts
import Kavori 1.0
import Kavori.UIComponents 1.0

// The catalogue's channels with the tuner's display preferences of each. The list only reads;
// every change goes through the channel preferences presenter, and the rows follow the channel
// manager's announcements.
Item {
    id: root
    objectName: "unitPreferencesView"

    readonly property var presenter: typeof channelPreferencesPresenter !== "undefined" ? channelPreferencesPresenter : null
    readonly property var channels: typeof channelManager !== "undefined" ? channelManager : null
    // Typing waits this long before the list filters, so a long catalogue is not filtered per key.
    property int filterDelayMs: 300
    // Bumped whenever the rows change, so the units offered for the bulk change follow them.
    property int revision: 0
    readonly property var shownUnits: distinctUnits(revision)

    implicitWidth: 1200
    implicitHeight: 800

    // The units in which the catalogue's channels are shown now and that convert to another, in
    // first-seen order: a unit without conversions has nowhere to move.
    function distinctUnits(rev) {
        const model = presenter ? presenter.channels : null
        const units = []
        if (!model)
            return units
        const role = 265 // the units role of the channel list
        for (let row = 0; row < model.rowCount(); ++row) {
            const unit = String(model.data(model.index(row, 0), role))
            if (unit !== "" && units.indexOf(unit) === -1 && presenter.conversionsForUnitName(unit).length > 0)
                units.push(unit)
        }
        return units
    }
    // What a row's picker offers: the channel's own unit first, then every unit it converts to.
    function unitChoices(baseUnits, units, available) {
        const choices = []
        for (const unit of [baseUnits, units].concat(available || []))
            if (unit !== "" && choices.indexOf(unit) === -1)
                choices.push(unit)
        return choices
    }
    function setUnit(channelId, unit) {
        if (presenter)
            presenter.overrideChannelUnit(channelId, unit)
    }
    function setDecimalPlaces(channelId, places) {
        if (presenter)
            presenter.overrideDecimalPlaces(channelId, places)
    }
    // An empty text removes the channel's own frequency; anything but a number at or above zero
    // is not written.
    function setLowpassFilter(channelId, text) {
        if (!presenter)
            return false
        if (text.trim() === "") {
            presenter.clearLowpassFilterHz(channelId)
            return true
        }
        const hz = Number(text)
        if (!isFinite(hz) || hz < 0)
            return false
        presenter.overrideLowpassFilterHz(channelId, hz)
        return true
    }
    function setExportEnabled(channelId, enabled) {
        if (presenter)
            presenter.setExportEnabled(channelId, enabled)
    }
    function changeUnits(fromUnit, toUnit) {
        if (presenter && fromUnit !== "" && toUnit !== "" && fromUnit !== toUnit)
            presenter.overrideUnit(fromUnit, toUnit)
    }
    function resetFilters() {
        if (presenter)
            presenter.resetAllFilters()
    }
    // Both are false, with the reason told by the channel manager, when the file is not written
    // or not taken.
    function savePreferences(fileUrl) {
        return channels ? channels.writePreferencesToFile(fileUrl) : false
    }
    function loadPreferences(fileUrl) {
        return channels ? channels.readPreferencesFromFile(fileUrl) : false
    }

    // A file that could not be written or read says why.
    Connections {
        target: root.channels
        ignoreUnknownSignals: true
        function onUserErrorMessage(message) { ToastManager.show(message, ToastManager.Error) }
    }
    Connections {
        target: root.presenter ? root.presenter.channels : null
        ignoreUnknownSignals: true
        function onModelReset() { root.revision++ }
        function onDataChanged() { root.revision++ }
        function onRowsInserted() { root.revision++ }
        function onRowsRemoved() { root.revision++ }
    }

    BossModelFilter {
        id: nameFilter
        sourceModel: root.presenter ? root.presenter.channels : null
        filterTextRoleName: "name"
        pattern: nameFilterInput.text.trim()
        filterDelayMs: root.filterDelayMs
    }
    BossModelFilter {
        id: unitsFilter
        sourceModel: nameFilter
        filterTextRoleName: "units"
        pattern: unitsFilterInput.text.trim()
        filterDelayMs: root.filterDelayMs
    }

    KaFileDialog {
        id: saveDialog
        objectName: "preferencesSaveDialog"
        parentWindow: root.Window.window
        title: qsTr("Save Kavori Preferences")
        fileMode: FileDialog.SaveFile
        defaultSuffix: "kpref"
        nameFilters: [qsTr("Kavori Preference File (*.kpref)")]
        onAccepted: root.savePreferences(chosenFile)
    }
    KaFileDialog {
        id: loadDialog
        objectName: "preferencesLoadDialog"
        parentWindow: root.Window.window
        title: qsTr("Load Kavori Preferences")
        fileMode: FileDialog.OpenFile
        nameFilters: [qsTr("Kavori Preference File (*.kpref)")]
        onAccepted: root.loadPreferences(chosenFile)
    }

    readonly property real unitsColumn: 160
    readonly property real placesColumn: 140
    readonly property real lowpassColumn: 160
    readonly property real exportColumn: 80

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            KaTextInput {
                id: nameFilterInput
                objectName: "nameFilterInput"
                Layout.fillWidth: true
                label: qsTr("Name")
                placeholderText: qsTr("Filter")
            }
            KaTextInput {
                id: unitsFilterInput
                objectName: "unitsFilterInput"
                Layout.preferredWidth: 220
                label: qsTr("Units")
                placeholderText: qsTr("Filter")
            }
            KaButton {
                objectName: "resetFiltersButton"
                Layout.preferredWidth: 160
                text: qsTr("Reset All Filters")
                onClicked: root.resetFilters()
            }
            KaButton {
                objectName: "savePreferencesButton"
                text: qsTr("Save")
                onClicked: saveDialog.open()
            }
            KaButton {
                objectName: "loadPreferencesButton"
                text: qsTr("Load")
                onClicked: loadDialog.open()
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            KaText { text: qsTr("Change every channel shown in") }
            KaComboBox {
                id: fromUnitBox
                objectName: "fromUnitBox"
                Layout.preferredWidth: 160
                model: root.shownUnits
            }
            KaText { text: qsTr("to") }
            KaComboBox {
                id: toUnitBox
                objectName: "toUnitBox"
                Layout.preferredWidth: 160
                model: root.presenter && fromUnitBox.currentText !== ""
                       ? root.presenter.conversionsForUnitName(fromUnitBox.currentText) : []
            }
            KaButton {
                objectName: "changeUnitsButton"
                text: qsTr("Change Units")
                enabled: fromUnitBox.currentText !== "" && toUnitBox.currentText !== ""
                onClicked: root.changeUnits(fromUnitBox.currentText, toUnitBox.currentText)
            }
            Item { Layout.fillWidth: true }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            KaText { Layout.fillWidth: true; text: qsTr("Channel"); font.bold: true }
            KaText { Layout.preferredWidth: root.unitsColumn; text: qsTr("Units"); font.bold: true }
            KaText { Layout.preferredWidth: root.placesColumn; text: qsTr("Decimal Places"); font.bold: true }
            KaText { Layout.preferredWidth: root.lowpassColumn; text: qsTr("Low-pass Filter (Hz)"); font.bold: true }
            KaText { Layout.preferredWidth: root.exportColumn; text: qsTr("Export"); font.bold: true }
        }

        ListView {
            id: list
            objectName: "unitPreferencesList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 2
            model: unitsFilter
            ScrollBar.vertical: KaScrollBar {}
            delegate: Rectangle {
                id: row
                objectName: "preferenceRow_" + model.channelId
                required property var model
                required property int index
                readonly property var choices: root.unitChoices(model.baseUnits, model.units, model.availableUnits)
                width: list.width
                height: 40
                color: index % 2 === 0 ? "transparent" : Style.colorControl

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 4
                    anchors.rightMargin: 4
                    spacing: 12
                    KaText {
                        Layout.fillWidth: true
                        text: row.model.name
                        elide: Text.ElideRight
                    }
                    KaComboBox {
                        objectName: "unitBox"
                        Layout.preferredWidth: root.unitsColumn
                        enabled: row.choices.length > 1
                        // A channel without a unit has nothing to pick.
                        opacity: row.choices.length > 0 ? 1 : 0
                        model: row.choices
                        currentIndex: row.choices.indexOf(row.model.units)
                        onActivated: idx => {
                            if (row.choices[idx] !== row.model.units)
                                root.setUnit(row.model.channelId, row.choices[idx])
                        }
                    }
                    KaSpinBox {
                        objectName: "decimalPlacesBox"
                        Layout.preferredWidth: root.placesColumn
                        from: 0
                        to: 9
                        value: row.model.decimalPlaces
                        onValueModified: root.setDecimalPlaces(row.model.channelId, value)
                    }
                    KaTextInput {
                        objectName: "lowpassInput"
                        Layout.preferredWidth: root.lowpassColumn
                        text: row.model.lowpassFilterHz > 0 ? String(row.model.lowpassFilterHz) : ""
                        placeholderText: qsTr("None")
                        onEditingFinished: {
                            if (!root.setLowpassFilter(row.model.channelId, text))
                                text = row.model.lowpassFilterHz > 0 ? String(row.model.lowpassFilterHz) : ""
                        }
                    }
                    KaCheckBox {
                        objectName: "exportBox"
                        Layout.preferredWidth: root.exportColumn
                        checked: row.model.exportEnabled
                        onToggled: root.setExportEnabled(row.model.channelId, checked)
                    }
                }
            }
        }
    }
}
