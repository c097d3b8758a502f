import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Kavori 1.0
import Kavori.UIComponents 1.0
import Kavori.Helpers 1.0

// The lap matrix pane's settings: the channel list (statistic, order, removal) and, for one
// channel, the manual range and the colour bands. Every edit goes straight to the plot presenter.
Item {
    id: setup
    objectName: "lapMatrixSetup"
    width: 0
    height: 0
    visible: true

    property var plotPresenter
    property var dataSource
    property int _editingRow: -1
    readonly property var channelSettings: plotPresenter ? plotPresenter.channelSettings : []
    readonly property var modeNames: [qsTr("Median"), qsTr("Mean"), qsTr("Min"), qsTr("Max"), qsTr("Q1"), qsTr("Q3")]
    readonly property alias bands: bandList
    readonly property alias settingsPopup: settingsPopup
    readonly property alias detailPopup: detailPopup

    function toggle() {
        if (settingsPopup.opened)
            settingsPopup.close()
        else
            settingsPopup.open()
    }

    function channelName(channelId) { return ChannelNames.nameOf(dataSource, channelId) }

    // Deferred until the combo's popup has closed; a pane gone by then is left alone.
    function chooseStatMode(row, mode) {
        Qt.callLater(function () {
            if (!setup.plotPresenter)
                return
            var model = setup.plotPresenter.channelSetupModel
            model.setData(model.index(row, 0), mode, ChannelSetupModel.LapStatModeRole)
        })
    }

    function _openDetail(row) {
        _editingRow = row
        var setting = channelSettings[row]
        if (!setting)
            return
        manualRange.checked = setting.minMaxOverride
        minInput.text = setting.minOverride !== undefined ? Number(setting.minOverride).toFixed(3) : "0.000"
        maxInput.text = setting.maxOverride !== undefined ? Number(setting.maxOverride).toFixed(3) : "1.000"
        bandList.clear()
        var points = setting.colorPoints || []
        for (var i = 0; i < points.length; ++i)
            bandList.append({ value: points[i].value, color: String(points[i].color) })
        detailPopup.open()
    }

    function applyBands() {
        if (_editingRow < 0 || !plotPresenter)
            return
        var list = []
        for (var i = 0; i < bandList.count; ++i)
            list.push({ value: bandList.get(i).value, color: String(bandList.get(i).color) })
        plotPresenter.setColorBands(_editingRow, list)
    }

    function addBand() {
        var value = bandList.count > 0 ? bandList.get(bandList.count - 1).value + 10 : 50.0
        bandList.append({ value: value, color: "#888888" })
        applyBands()
    }

    function removeBand(k) {
        if (picker.pendingBandIndex === k)
            picker.pendingBandIndex = -1
        else if (picker.pendingBandIndex > k)
            picker.pendingBandIndex -= 1
        bandList.remove(k)
        applyBands()
    }

    function clearBands() {
        bandList.clear()
        applyBands()
    }

    function readNumber(text) {
        var n = Number(text)
        return isNaN(n) ? 0 : n
    }

    ListModel { id: bandList }

    KaColorPicker {
        id: picker
        objectName: "bandColorPicker"
        property int pendingBandIndex: -1
        onAccepted: {
            if (pendingBandIndex >= 0 && pendingBandIndex < bandList.count) {
                bandList.setProperty(pendingBandIndex, "color", String(picker.color))
                setup.applyBands()
            }
        }
    }

    component PopupBackground: Rectangle {
        color: Style.colorBackground
        border.width: 1
        border.color: Style.colorBorderAlt
        radius: Style.dimensionControlRadius
    }

    Popup {
        id: settingsPopup
        objectName: "lapMatrixSettingsPopup"
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        width: 400
        padding: 12
        z: 20
        modal: false
        // Holds the keys while open, so that Escape closes it, wherever it was opened from.
        focus: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        background: PopupBackground { }

        ColumnLayout {
            width: parent.width
            spacing: 6
            KaText { text: qsTr("Channels"); font.bold: true }
            Rectangle { Layout.fillWidth: true; height: 1; color: Style.colorBorderAlt }
            KaText {
                visible: setup.channelSettings.length === 0
                text: qsTr("Drop channels onto the view")
            }
            RowLayout {
                visible: setup.channelSettings.length > 0
                Layout.fillWidth: true
                KaText { text: qsTr("Channel"); opacity: 0.5; Layout.fillWidth: true }
                KaText { text: qsTr("Stat Mode"); opacity: 0.5; Layout.preferredWidth: 90 + 2 * 28 + 8 }
            }
            ListView {
                id: channelList
                objectName: "lapMatrixChannelList"
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(300, count * 37)
                interactive: false
                clip: true
                model: setup.plotPresenter ? setup.plotPresenter.channelSetupModel : null
                property int dragFrom: -1
                property int dragTo: -1

                delegate: Item {
                    id: entry
                    required property int index
                    required property var channelID
                    required property var plotColor
                    required property int lapStatMode
                    width: ListView.view.width
                    height: 37
                    opacity: channelList.dragFrom === index ? 0 : 1

                    Rectangle {
                        visible: channelList.dragFrom >= 0 && channelList.dragTo === entry.index
                                 && channelList.dragFrom !== entry.index
                        width: parent.width
                        height: 2
                        y: channelList.dragTo < channelList.dragFrom ? 0 : parent.height - 2
                        color: Style.colorPrimary
                    }
                    RowLayout {
                        anchors.fill: parent
                        anchors.bottomMargin: 1
                        spacing: 4
                        KaFontIcon {
                            visible: channelList.count > 1
                            Layout.preferredWidth: 20
                            Layout.preferredHeight: 20
                            codePoint: FontIcons.reorder
                            MouseArea {
                                anchors.fill: parent
                                onPressed: mouse => {
                                    channelList.dragFrom = entry.index
                                    channelList.dragTo = entry.index
                                    ghost.name = setup.channelName(entry.channelID)
                                    ghost.swatch = entry.plotColor ? entry.plotColor : Style.colorForegroundDisabled
                                    ghost.mode = setup.modeNames[Math.min(5, Math.max(0, entry.lapStatMode))]
                                }
                                onPositionChanged: mouse => {
                                    var p = mapToItem(channelList, mouse.x, mouse.y)
                                    ghost.y = Math.max(0, Math.min(channelList.height - 36, p.y - 18))
                                    channelList.dragTo = Math.max(0, Math.min(channelList.count - 1,
                                                                              Math.floor(p.y / 36)))
                                }
                                onReleased: {
                                    if (channelList.dragFrom !== channelList.dragTo)
                                        setup.plotPresenter.channelSetupModel.moveRow(channelList.dragFrom,
                                                                                       channelList.dragTo)
                                    channelList.dragFrom = -1
                                    channelList.dragTo = -1
                                }
                                onCanceled: {
                                    channelList.dragFrom = -1
                                    channelList.dragTo = -1
                                }
                            }
                        }
                        Rectangle {
                            width: 10
                            height: 10
                            color: entry.plotColor ? entry.plotColor : Style.colorForegroundDisabled
                        }
                        KaText {
                            Layout.fillWidth: true
                            text: setup.channelName(entry.channelID)
                            elide: Text.ElideRight
                        }
                        KaComboBox {
                            objectName: "statModeCombo"
                            Layout.preferredWidth: 90
                            model: setup.modeNames
                            currentIndex: Math.min(5, Math.max(0, entry.lapStatMode))
                            popup.z: 50
                            onActivated: index => setup.chooseStatMode(entry.index, index)
                        }
                        KaFontIconButton {
                            objectName: "channelDetailButton"
                            Layout.preferredWidth: 28
                            Layout.preferredHeight: 28
                            codePoint: FontIcons.tune
                            toolTipText: qsTr("Range & color bands")
                            onClicked: setup._openDetail(entry.index)
                        }
                        KaFontIconButton {
                            Layout.preferredWidth: 28
                            Layout.preferredHeight: 28
                            codePoint: FontIcons.close
                            toolTipText: qsTr("Remove channel")
                            onClicked: setup.plotPresenter.removeChannel(entry.channelID)
                        }
                    }
                    Rectangle {
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: 1
                        color: Style.colorBorderAlt
                    }
                }

                Rectangle {
                    id: ghost
                    property string name
                    property color swatch
                    property string mode
                    visible: channelList.dragFrom >= 0
                    width: channelList.width
                    height: 36
                    z: 2
                    opacity: 0.82
                    radius: 3
                    border.width: 1
                    border.color: Style.colorBorderAlt
                    color: Style.colorLayer2
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 4
                        spacing: 4
                        KaFontIcon {
                            Layout.preferredWidth: 20
                            Layout.preferredHeight: 20
                            codePoint: FontIcons.reorder
                            color: Style.colorForegroundHighlight
                        }
                        Rectangle { width: 10; height: 10; color: ghost.swatch }
                        KaText { Layout.fillWidth: true; text: ghost.name }
                        KaText { text: ghost.mode; Layout.rightMargin: 8 }
                    }
                }
            }
        }
    }

    Popup {
        id: detailPopup
        objectName: "lapMatrixDetailPopup"
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        width: 280
        padding: 10
        z: 30
        modal: false
        focus: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        background: PopupBackground { }
        readonly property var setting: setup.channelSettings[setup._editingRow]
        readonly property bool rangeInvalid: manualRange.checked
                                             && !(setup.readNumber(minInput.text) < setup.readNumber(maxInput.text))

        ColumnLayout {
            width: parent.width
            spacing: 6
            RowLayout {
                Rectangle {
                    width: 12
                    height: 12
                    color: detailPopup.setting && detailPopup.setting.plotColor ? detailPopup.setting.plotColor
                                                                                 : Style.colorForegroundDisabled
                }
                KaText {
                    font.bold: true
                    text: {
                        if (!detailPopup.setting)
                            return qsTr("Channel")
                        var name = setup.channelName(detailPopup.setting.channelID)
                        return name !== "" ? name : qsTr("Channel %1").arg(detailPopup.setting.channelID)
                    }
                }
            }
            KaCheckBox {
                id: manualRange
                objectName: "manualRangeCheck"
                text: qsTr("Manual Range")
                onToggled: setup.plotPresenter.setChannelSetting(setup._editingRow, "minMaxOverride", checked)
            }
            RowLayout {
                visible: manualRange.checked
                KaText { text: qsTr("Min:") }
                KaTextInput {
                    id: minInput
                    Layout.preferredWidth: 80
                    validator: DoubleValidator { }
                    onEditingFinished: setup.plotPresenter.setChannelSetting(setup._editingRow, "minOverride",
                                                                             setup.readNumber(text))
                }
                KaText { text: qsTr("Max:") }
                KaTextInput {
                    id: maxInput
                    Layout.preferredWidth: 80
                    validator: DoubleValidator { }
                    onEditingFinished: setup.plotPresenter.setChannelSetting(setup._editingRow, "maxOverride",
                                                                             setup.readNumber(text))
                }
            }
            KaText {
                visible: detailPopup.rangeInvalid
                text: qsTr("\u26a0 Min must be less than Max")
                color: "#e06060"
            }
            KaText { text: qsTr("Color Bands (heatmap)"); font.bold: true }
            Repeater {
                model: bandList
                delegate: RowLayout {
                    id: bandRow
                    required property int index
                    required property var value
                    required property string color
                    spacing: 4
                    Rectangle {
                        objectName: "bandSwatch"
                        width: 20
                        height: 20
                        radius: 3
                        border.width: 1
                        border.color: Style.colorBorderAlt
                        color: bandRow.color
                        MouseArea {
                            anchors.fill: parent
                            onClicked: {
                                picker.pendingBandIndex = bandRow.index
                                picker.color = bandRow.color
                                picker.open()
                            }
                        }
                    }
                    KaText { text: "\u2265" }
                    KaTextInput {
                        Layout.preferredWidth: 80
                        text: bandRow.value !== undefined ? Number(bandRow.value).toFixed(2) : "0"
                        validator: DoubleValidator { }
                        onEditingFinished: {
                            bandList.setProperty(bandRow.index, "value", setup.readNumber(text))
                            setup.applyBands()
                        }
                    }
                    KaFontIconButton {
                        visible: bandList.count > 1
                        Layout.preferredWidth: 20
                        Layout.preferredHeight: 20
                        codePoint: FontIcons.close
                        toolTipText: qsTr("Remove band")
                        onClicked: setup.removeBand(bandRow.index)
                    }
                }
            }
            KaText {
                visible: bandList.count === 0
                text: qsTr("No bands \u2014 default gradient used")
            }
            RowLayout {
                KaButton { objectName: "addBandButton"; text: qsTr("+ Add Band"); onClicked: setup.addBand() }
                KaButton { visible: bandList.count > 0; text: qsTr("Clear Bands"); onClicked: setup.clearBands() }
                Item { Layout.fillWidth: true }
                KaButton { text: qsTr("Done"); onClicked: detailPopup.close() }
            }
        }
    }
}
