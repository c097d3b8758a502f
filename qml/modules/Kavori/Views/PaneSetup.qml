import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Kavori 1.0
import Kavori.UIComponents 1.0
import Kavori.Helpers 1.0

// The settings of one plot pane that its page keeps: for a line plot its race milestones and the
// events it marks, for a scatter plot its path, its marker shapes and the colour channel's range
// mode and colour points, for a histogram its own settings and channels. Every edit goes straight to the pane's plot
// presenter, which saves the page.
KaDialog {
    id: root
    objectName: "paneSetup"

    property var plot: null
    property var logs: typeof logsDataPresenter !== "undefined" ? logsDataPresenter : null
    readonly property int plotType: plot ? plot.plotType : -1
    readonly property var histogram: plot && plotType === 6 ? plot.histogramSettings : null
    // The scatter plot's colour channel is its third.
    readonly property int colorChannel: 2
    readonly property bool hasColorChannel: plot !== null && plotType === 1 && plot.channelSettingsCount() > colorChannel
    property int revision: 0

    parent: T.Overlay.overlay
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // The histogram's settings stand in two columns.
    width: plotType === 6 ? 720 : 460
    title: plotType === 0 ? qsTr("Line Plot Setup") : plotType === 1 ? qsTr("Scatter Plot Setup")
                                                                     : qsTr("Histogram Setup")

    Connections {
        target: root.plot
        ignoreUnknownSignals: true
        function onChannelSettingsChanged() { ++root.revision }
    }

    function readNumber(text) {
        try {
            return Number.fromLocaleString(Qt.locale(), text.trim())
        } catch (e) {
            return NaN
        }
    }
    function formatNumber(value) {
        return Number(value).toLocaleString(Qt.locale(), "f", 2)
    }
    function toggleEvent(id, on) {
        const events = plot.events.slice()
        const at = events.indexOf(id)
        if (on && at < 0)
            events.push(id)
        else if (!on && at >= 0)
            events.splice(at, 1)
        plot.events = events
    }
    function colorSetting(name, fallback) {
        revision
        if (!hasColorChannel)
            return fallback
        const value = plot.getChannelSetting(colorChannel, name)
        return value === undefined ? fallback : value
    }
    function colorPointList() {
        const points = colorSetting("colorPoints", [])
        const list = []
        for (let i = 0; i < points.length; ++i)
            list.push({ "value": points[i].value, "color": String(points[i].color) })
        return list
    }
    // Range mode works with bands: without bands of its own the channel gets one per colour point,
    // spread evenly from the first point's value to the last's.
    function setRangeMode(on) {
        const points = colorPointList()
        if (on && colorSetting("rangeCentres", []).length < 2 && points.length >= 2)
            plot.fillRangeInterpolate(colorChannel, points[0].value, points[points.length - 1].value, points.length)
        plot.setChannelSetting(colorChannel, "rangeMode", on)
    }
    // A point past the last adds one; the presenter keeps them sorted by value.
    function setColorPoint(index, value, color) {
        const count = colorPointList().length
        if (index >= count)
            plot.setColorPointCount(colorChannel, count + 1)
        plot.setColorPoint(colorChannel, Math.min(index, count), value, color)
    }
    function removeColorPoint(index) {
        const points = colorPointList()
        points.splice(index, 1)
        plot.setColorPointCount(colorChannel, points.length)
        for (let i = 0; i < points.length; ++i)
            plot.setColorPoint(colorChannel, i, points[i].value, points[i].color)
    }

    ColumnLayout {
        width: root.width - root.leftPadding - root.rightPadding
        spacing: 6

        // Line plot.
        KaCheckBox {
            objectName: "setupRaceMilestones"
            visible: root.plotType === 0
            text: qsTr("Race Milestones")
            checked: root.plot ? root.plot.showRaceMilestones : false
            onToggled: root.plot.showRaceMilestones = checked
        }
        KaCheckBox {
            objectName: "setupCornersAndStraights"
            visible: root.plotType === 0
            text: qsTr("Corners and Straights")
            checked: root.plot ? root.plot.showCornersAndStraights : false
            onToggled: root.plot.showCornersAndStraights = checked
        }
        KaCheckBox {
            objectName: "setupAllEvents"
            visible: root.plotType === 0
            text: qsTr("All Events")
            checked: root.plot ? root.plot.showAllEvents : false
            onToggled: root.plot.showAllEvents = checked
        }
        KaText {
            visible: root.plotType === 0
            text: qsTr("Events")
            font.bold: true
        }
        ListView {
            objectName: "setupEvents"
            visible: root.plotType === 0
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(contentHeight, 200)
            clip: true
            model: root.logs && root.plotType === 0 ? root.logs.eventListModel : null
            delegate: KaCheckBox {
                required property string name
                required property var channelID
                objectName: "setupEvent"
                width: ListView.view.width
                text: name
                checked: root.plot !== null && root.plot.events.indexOf(Number(channelID)) >= 0
                onToggled: root.toggleEvent(Number(channelID), checked)
            }
        }

        // Scatter plot: the path and the markers of the reference and the two compare laps.
        KaCheckBox {
            objectName: "setupShowPath"
            visible: root.plotType === 1
            text: qsTr("Show Path")
            checked: root.plot ? root.plot.drawConnectingLines : false
            onToggled: root.plot.drawConnectingLines = checked
        }
        Repeater {
            model: root.plotType === 1 ? [
                { name: "setupReferenceShape", label: qsTr("Reference shape"), setting: "markerType" },
                { name: "setupFirstCompareShape", label: qsTr("1st compare shape"), setting: "firstCompareMarkerType" },
                { name: "setupSecondCompareShape", label: qsTr("2nd compare shape"), setting: "secondCompareMarkerType" }
            ] : []
            delegate: KaComboBox {
                required property var modelData
                objectName: modelData.name
                Layout.fillWidth: true
                label: modelData.label
                labelWidth: 150
                model: PlotTypes.markerNames()
                currentIndex: root.plot ? root.plot[modelData.setting] : 0
                onActivated: index => root.plot[modelData.setting] = index
            }
        }

        // Scatter plot: the colour channel.
        KaText {
            visible: root.plotType === 1 && !root.hasColorChannel
            text: qsTr("Add a third channel to colour the points by it.")
        }
        KaCheckBox {
            objectName: "setupRangeMode"
            visible: root.hasColorChannel
            text: qsTr("Range Mode")
            checked: root.colorSetting("rangeMode", false) === true
            onToggled: root.setRangeMode(checked)
        }
        Repeater {
            model: root.hasColorChannel ? root.colorPointList().concat([{ "value": NaN, "color": "#ffffff" }]) : []
            delegate: RowLayout {
                id: pointRow
                required property int index
                required property var modelData
                readonly property bool adding: isNaN(modelData.value)
                Layout.fillWidth: true
                spacing: 6
                KaTextInput {
                    id: pointValue
                    objectName: "setupColorPointValue"
                    Layout.preferredWidth: 120
                    placeholderText: qsTr("New point")
                    text: pointRow.adding ? "" : root.formatNumber(pointRow.modelData.value)
                    onEditingFinished: {
                        const value = root.readNumber(text)
                        if (isFinite(value))
                            root.setColorPoint(pointRow.index, value, pointColor.color.toString())
                    }
                }
                KaColorEdit {
                    id: pointColor
                    objectName: "setupColorPointColor"
                    Layout.fillWidth: true
                    color: pointRow.modelData.color
                    onAccepted: if (!pointRow.adding) root.setColorPoint(pointRow.index, pointRow.modelData.value, color.toString())
                }
                KaButton {
                    objectName: "setupColorPointRemove"
                    visible: !pointRow.adding
                    text: qsTr("Remove")
                    onClicked: root.removeColorPoint(pointRow.index)
                }
            }
        }

        HistogramSetupFields {
            visible: root.histogram !== null
            Layout.fillWidth: true
            plot: root.histogram !== null ? root.plot : null
            logs: root.logs
        }

        KaButton {
            objectName: "setupClose"
            text: qsTr("Close")
            onClicked: root.close()
        }
    }
}
