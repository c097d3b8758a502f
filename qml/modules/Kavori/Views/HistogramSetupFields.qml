import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kavori 1.0
import Kavori.UIComponents 1.0
import Kavori.Helpers 1.0

// The histogram pane's part of its setup: the bins and their labels, gating, the high and low speed
// boundary and sign, the vertical scale, the drawing style and tiling, what is drawn beside the
// bars, and the pane's channels with their visibility and colour. The settings object keeps any
// value it is given, so what makes no histogram is refused here: a refused entry goes back to the
// stored value, and the field shows it in the error colour while it is typed.
ColumnLayout {
    id: fields
    property var plot: null
    property var logs: null
    readonly property var histogram: plot ? plot.histogramSettings : null
    readonly property real labelWidth: 110
    spacing: 6

    function readNumber(text) {
        try {
            return Number.fromLocaleString(Qt.locale(), text.trim())
        } catch (e) {
            return NaN
        }
    }
    function formatNumber(value, whole) {
        return Number(value).toLocaleString(Qt.locale(), "f", whole ? 0 : 2)
    }
    // `atLeast`: the bound itself is allowed; otherwise the value must lie above it.
    function acceptable(value, bound, atLeast, whole) {
        if (!isFinite(value) || (whole && !Number.isInteger(value)))
            return false
        return atLeast ? value >= bound : value > bound
    }
    // The colour a channel is drawn in: its own when it has one, else the plot's colour for its
    // place among the channels shown.
    function channelColor(row) {
        const settings = plot ? plot.channelSettings : []
        const entry = settings[row]
        if (entry && entry.colorOverride && entry.plotColor !== "")
            return entry.plotColor
        let shown = 0
        for (let i = 0; i < row && i < settings.length; ++i)
            if (!settings[i].hidden)
                ++shown
        return Style.colorsOnPlot[shown % Style.colorsOnPlot.length]
    }
    // The colour first, so that the override never draws with an empty or stale colour.
    function setChannelColor(row, color) {
        const model = plot.channelSetupModel
        model.setData(model.index(row, 0), String(color), ChannelSetupModel.PlotColorRole)
        model.setData(model.index(row, 0), true, ChannelSetupModel.ColorOverrideRole)
    }
    function setChannelRole(row, value, role) {
        const model = plot.channelSetupModel
        model.setData(model.index(row, 0), value, role)
    }

    component Heading: RowLayout {
        id: heading
        property alias text: title.text
        property alias resetName: resetButton.objectName
        property bool resettable: false
        signal defaultsAsked()
        Layout.fillWidth: true
        Layout.topMargin: 4
        KaText {
            id: title
            Layout.fillWidth: true
            font.bold: true
        }
        KaButton {
            id: resetButton
            visible: heading.resettable
            Layout.preferredHeight: 22
            text: qsTr("Defaults")
            onClicked: heading.defaultsAsked()
        }
    }
    component NumberField: KaTextInput {
        id: field
        property string setting
        property real bound: 0
        property bool atLeast: false
        property bool whole: false
        readonly property string stored: fields.histogram ? fields.formatNumber(fields.histogram[setting], whole) : ""
        Layout.fillWidth: true
        labelWidth: fields.labelWidth
        text: stored
        externalError: text !== stored && !fields.acceptable(fields.readNumber(text), bound, atLeast, whole)
        onEditingFinished: {
            const value = fields.readNumber(text)
            if (fields.histogram && fields.acceptable(value, bound, atLeast, whole))
                fields.histogram[setting] = value
            text = Qt.binding(() => field.stored)
        }
    }
    component SettingCheck: KaCheckBox {
        property string setting
        checked: fields.histogram ? fields.histogram[setting] === true : false
        onToggled: fields.histogram[setting] = checked
    }
    // One of two values of a setting; Return chooses it as Space and a click do.
    component SettingChoice: KaRadioButton {
        property string setting
        property var value
        leftPadding: 0
        checked: fields.histogram !== null && fields.histogram[setting] === value
        onClicked: fields.histogram[setting] = value
        Keys.onReturnPressed: fields.histogram[setting] = value
        Keys.onEnterPressed: fields.histogram[setting] = value
    }
    component SettingCombo: KaComboBox {
        property string setting
        Layout.fillWidth: true
        labelWidth: fields.labelWidth
        currentIndex: fields.histogram ? fields.histogram[setting] : 0
        onActivated: index => fields.histogram[setting] = index
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 16

        ColumnLayout {
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            Layout.alignment: Qt.AlignTop
            spacing: 6

            Heading {
                text: qsTr("Bins")
                resettable: true
                resetName: "setupBinDefaults"
                onDefaultsAsked: fields.histogram.resetBinDefaults()
            }
            NumberField {
                objectName: "setupBinMax"
                label: qsTr("Max")
                setting: "binMax"
            }
            NumberField {
                objectName: "setupBinWidth"
                label: qsTr("Bin width")
                setting: "binWidth"
            }
            RowLayout {
                Layout.fillWidth: true
                KaText {
                    Layout.preferredWidth: fields.labelWidth + 2 * Style.dimensionPadding
                    text: qsTr("Labels")
                }
                SettingChoice {
                    objectName: "setupBinLabelAuto"
                    text: qsTr("Auto")
                    setting: "binLabelMode"
                    value: 0
                }
                SettingChoice {
                    objectName: "setupBinLabelManual"
                    text: qsTr("Manual")
                    setting: "binLabelMode"
                    value: 1
                }
            }
            RowLayout {
                Layout.fillWidth: true
                enabled: fields.histogram !== null && fields.histogram.binLabelMode === 1
                NumberField {
                    objectName: "setupLabelEveryBins"
                    label: qsTr("Label every")
                    setting: "labelEveryBins"
                    bound: 1
                    atLeast: true
                    whole: true
                }
                KaText { text: qsTr("bins") }
            }

            Heading { text: qsTr("Gating") }
            SettingCheck {
                objectName: "setupGating"
                text: qsTr("Enable gating")
                setting: "gatingEnabled"
            }
            KaComboBox {
                objectName: "setupGatingChannel"
                enabled: fields.histogram !== null && fields.histogram.gatingEnabled
                Layout.fillWidth: true
                label: qsTr("Channel")
                labelWidth: fields.labelWidth
                model: fields.logs && fields.histogram ? fields.logs.channelListModel : null
                textRole: "name"
                valueRole: "channelID"
                currentIndex: count >= 0 && fields.histogram ? indexOfValue(fields.histogram.gatingChannelId) : -1
                onActivated: index => fields.histogram.gatingChannelId = valueAt(index)
            }

            Heading {
                text: qsTr("High / low speed")
                resettable: true
                resetName: "setupHiLoDefaults"
                onDefaultsAsked: fields.histogram.resetHiLoDefaults()
            }
            NumberField {
                objectName: "setupHiLoBoundary"
                label: qsTr("Boundary")
                setting: "hiLoBoundary"
                atLeast: true
            }
            SettingChoice {
                objectName: "setupBumpPositive"
                text: qsTr("Bump is positive")
                setting: "bumpPositive"
                value: true
            }
            SettingChoice {
                objectName: "setupReboundPositive"
                text: qsTr("Rebound is positive")
                setting: "bumpPositive"
                value: false
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            Layout.alignment: Qt.AlignTop
            spacing: 6

            Heading { text: qsTr("Vertical scale") }
            SettingCheck {
                objectName: "setupAutoScale"
                text: qsTr("Auto Scale")
                setting: "yAutoScale"
            }
            NumberField {
                objectName: "setupScale"
                enabled: fields.histogram !== null && !fields.histogram.yAutoScale
                label: qsTr("Percent")
                setting: "yScale"
            }
            SettingCheck {
                objectName: "setupOverlaysAffectScale"
                enabled: fields.histogram !== null && fields.histogram.yAutoScale
                text: qsTr("Overlays affect scale")
                setting: "overlaysAffectScale"
            }

            Heading { text: qsTr("Style") }
            SettingCombo {
                objectName: "setupStyle"
                label: qsTr("Draw")
                setting: "drawStyle"
                model: [qsTr("Bars"), qsTr("Line")]
            }
            SettingCombo {
                objectName: "setupTiling"
                label: qsTr("Channels")
                setting: "tileMode"
                model: [qsTr("Overlapped"), qsTr("Tiled")]
            }
            SettingCheck {
                objectName: "setupTileColumnsAuto"
                enabled: fields.histogram !== null && fields.histogram.tileMode === 1
                text: qsTr("Columns Automatic")
                setting: "tileColumnsAuto"
            }
            NumberField {
                objectName: "setupTileColumns"
                enabled: fields.histogram !== null && fields.histogram.tileMode === 1 && !fields.histogram.tileColumnsAuto
                label: qsTr("Columns")
                setting: "tileColumns"
                bound: 1
                atLeast: true
                whole: true
            }

            Heading { text: qsTr("Show") }
            SettingCheck {
                objectName: "setupShowOverlays"
                text: qsTr("Show overlays")
                setting: "showOverlays"
            }
            SettingCheck {
                objectName: "setupShowLegend"
                text: qsTr("Show channel legend")
                setting: "showLegend"
            }
            SettingCheck {
                objectName: "setupShowCaption"
                text: qsTr("Show caption")
                setting: "showCaption"
            }
            KaTextInput {
                id: caption
                objectName: "setupCaption"
                enabled: fields.histogram !== null && fields.histogram.showCaption
                Layout.fillWidth: true
                label: qsTr("Title")
                labelWidth: fields.labelWidth
                text: fields.histogram ? fields.histogram.caption : ""
                onEditingFinished: {
                    if (fields.histogram)
                        fields.histogram.caption = text
                    text = Qt.binding(() => fields.histogram ? fields.histogram.caption : "")
                }
            }
        }
    }

    Heading { text: qsTr("Channels") }
    KaText {
        visible: channelList.count === 0
        text: qsTr("Drop channels onto the view")
    }
    ListView {
        id: channelList
        objectName: "setupHistogramChannels"
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(contentHeight, 4 * 32)
        clip: true
        spacing: 2
        model: fields.plot ? fields.plot.channelSetupModel : null
        delegate: RowLayout {
            id: channelRow
            required property int index
            required property var channelID
            required property bool hidden
            required property bool colorOverride
            objectName: "setupHistogramChannel"
            readonly property string channelName: ChannelNames.nameOf(fields.logs, channelID)
            width: ListView.view.width
            spacing: 6
            KaCheckBox {
                objectName: "setupChannelShown"
                Layout.fillWidth: true
                text: channelRow.channelName
                checked: !channelRow.hidden
                onToggled: fields.setChannelRole(channelRow.index, !checked, ChannelSetupModel.HiddenRole)
            }
            KaColorEdit {
                objectName: "setupChannelColor"
                Layout.preferredWidth: 130
                color: fields.channelColor(channelRow.index)
                onAccepted: fields.setChannelColor(channelRow.index, color)
            }
            KaButton {
                objectName: "setupChannelColorAuto"
                enabled: channelRow.colorOverride
                text: qsTr("Auto")
                onClicked: fields.setChannelRole(channelRow.index, false, ChannelSetupModel.ColorOverrideRole)
            }
        }
    }
}
