import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Kavori 1.0
import Kavori.UIComponents 1.0
import "GaugeGeometry.js" as Geometry

// The popup that configures one gauge. It keeps no edits of its own: each field writes its key to
// the presenter as it is changed, and "Done" only closes.
Popup {
    id: setup
    objectName: "floatingGaugeSetup"
    width: 420
    height: 620
    modal: false
    // Holds the keys while open, so that Escape closes it.
    focus: true
    padding: 10
    parent: T.Overlay.overlay
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0

    property var gaugesPresenter
    property var channelListModel
    property string channelValueRole: "channelID"

    property int editedGaugeId: -1
    property int recolouredBand: -1
    property var workingBands: []

    readonly property var gaugeTypeLabels: [qsTr("Bar"), qsTr("Value"), qsTr("Radial"), qsTr("Steering Wheel"), qsTr("Force")]
    readonly property var gaugeTypeValues: ["bar", "value", "radial", "steeringWheel", "force"]
    readonly property var barDirectionLabels: [qsTr("Left to Right"), qsTr("Right to Left"), qsTr("Top to Bottom"), qsTr("Bottom to Top")]
    readonly property var barDirectionValues: ["ltr", "rtl", "ttb", "btt"]

    readonly property var record: gaugesPresenter ? Geometry.recordById(gaugesPresenter.gauges, editedGaugeId) : ({})
    readonly property string currentType: typeChoice.currentIndex >= 0 ? gaugeTypeValues[typeChoice.currentIndex]
                                                                       : Geometry.text(record, "gaugeType", "bar")
    readonly property real channelId: Geometry.number(record, "channelId", 0)
    readonly property var channels: typeof channelManager !== "undefined" ? channelManager : null
    readonly property var availableUnits: channels && channelId !== 0 ? channels.availableUnits(channelId) : []

    function openFor(gaugeId) {
        editedGaugeId = gaugeId
        syncFields()
        open()
    }

    function write(properties) {
        if (gaugesPresenter && editedGaugeId >= 0)
            gaugesPresenter.setGaugeProperties(editedGaugeId, properties)
    }

    function textOf(key, fallback) {
        const v = record ? record[key] : undefined
        return v === undefined || v === null ? fallback : String(v)
    }

    function syncFields() {
        labelField.text = textOf("label", "")
        minField.text = textOf("minValue", "0")
        maxField.text = textOf("maxValue", "100")
        widthField.text = textOf("gaugeWidth", "260")
        heightField.text = textOf("gaugeHeight", "44")
        sizeField.text = textOf("gaugeWidth", "180")
        startField.text = textOf("startAngle", "-135")
        endField.text = textOf("endAngle", "135")
        offsetField.text = textOf("steeringOffset", "0")
        steeringInvertBox.checked = record.steeringInvert === true
        invertHorizontalBox.checked = record.forceInvertHorizontal === true
        invertVerticalBox.checked = record.forceInvertVertical === true
        opacitySlider.value = Geometry.number(record, "gaugeOpacity", 0.9)
        typeChoice.currentIndex = Math.max(0, gaugeTypeValues.indexOf(Geometry.text(record, "gaugeType", "")))
        directionChoice.currentIndex = Math.max(0, barDirectionValues.indexOf(Geometry.text(record, "barDirection", "")))
        recolouredBand = -1
        cloneBands()
    }

    function cloneBands() {
        const bands = record && record.colorBands ? record.colorBands : []
        const copy = []
        for (let i = 0; i < bands.length; ++i)
            copy.push({ "threshold": Number(bands[i].threshold), "color": String(bands[i].color) })
        workingBands = copy
    }

    function writeBands(bands) {
        workingBands = bands
        if (gaugesPresenter && editedGaugeId >= 0)
            gaugesPresenter.setGaugeProperty(editedGaugeId, "colorBands", bands)
    }

    function copyOfBands() {
        return workingBands.map(b => ({ "threshold": b.threshold, "color": b.color }))
    }

    function setBandField(index, field, value) {
        const bands = copyOfBands()
        if (index < 0 || index >= bands.length)
            return
        if (field === "threshold") {
            const n = Number(value)
            if (!isFinite(n))
                return
            bands[index].threshold = n
            bands.sort((a, b) => a.threshold - b.threshold)
        } else {
            bands[index][field] = String(value)
        }
        writeBands(bands)
    }

    function addBand() {
        const bands = copyOfBands()
        const threshold = bands.length > 0 ? bands[bands.length - 1].threshold + 10 : 50
        bands.push({ "threshold": threshold, "color": "#aaaaaa" })
        writeBands(bands)
    }

    function removeBand(index) {
        const bands = copyOfBands()
        if (bands.length <= 1 || index < 0 || index >= bands.length)
            return
        bands.splice(index, 1)
        if (recolouredBand === index)
            recolouredBand = -1
        else if (recolouredBand > index)
            recolouredBand = recolouredBand - 1
        writeBands(bands)
    }

    function chooseType(index) {
        const type = gaugeTypeValues[index]
        const properties = { "gaugeType": type }
        if (Geometry.isRound(type)) {
            const side = Math.max(type === "radial" ? 140 : 180, Number(widthField.text) || 0, Number(heightField.text) || 0)
            properties.gaugeWidth = side
            properties.gaugeHeight = side
        } else if (type === "value") {
            properties.gaugeWidth = 180
            properties.gaugeHeight = 100
        }
        if (type === "force") {
            properties.minValue = -2
            properties.maxValue = 2
        }
        write(properties)
        if (properties.gaugeWidth !== undefined) {
            widthField.text = String(properties.gaugeWidth)
            heightField.text = String(properties.gaugeHeight)
            sizeField.text = String(properties.gaugeWidth)
        }
        if (properties.minValue !== undefined) {
            minField.text = String(properties.minValue)
            maxField.text = String(properties.maxValue)
        }
    }

    function chooseChannel(key, value) {
        const n = Number(value)
        if (value === undefined || value === null || value === "" || !isFinite(n))
            return
        write({ [key]: n })
    }

    function writeNumber(key, text) {
        const n = Number(text)
        if (text !== "" && isFinite(n))
            write({ [key]: n })
    }

    // Writes the whole number the field holds, kept to its range; the field then shows what was
    // written.
    function writeInteger(keys, field, min, max) {
        const n = Number(field.text)
        if (field.text === "" || !isFinite(n))
            return
        const v = Math.round(Geometry.clampValue(n, min, max))
        const properties = {}
        for (const key of keys)
            properties[key] = v
        write(properties)
        field.text = String(v)
    }

    function chooseUnit(name) {
        if (name === qsTr("Default") || !channels) {
            write({ "unitsId": 0 })
            return
        }
        const id = channels.unitsIdFromName(name)
        write({ "unitsId": id > 0 ? id : 0 })
    }

    background: Rectangle {
        color: Style.colorBackgroundAlt
        border.color: Style.colorBorder
        radius: 4
    }

    component RowLabel: Text {
        color: Style.colorForeground
        font.pixelSize: Style.fontSizeNormalPx
        Layout.preferredWidth: 130
    }
    component NumberField: KaTextInput {
        Layout.fillWidth: true
        Layout.preferredWidth: 60
        implicitHeight: 26
    }

    contentItem: Flickable {
        contentHeight: form.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: form
            width: parent.width
            spacing: 6

            Text {
                text: qsTr("Configure Gauge")
                color: Style.colorForeground
                font.pixelSize: Style.fontSizeHeaderPx
                font.bold: true
            }

            RowLayout {
                RowLabel { text: qsTr("Gauge Type") }
                KaComboBox {
                    id: typeChoice
                    objectName: "gaugeTypeChoice"
                    Layout.fillWidth: true
                    model: setup.gaugeTypeLabels
                    onActivated: index => setup.chooseType(index)
                }
            }
            RowLayout {
                RowLabel { text: setup.currentType === "force" ? qsTr("Horizontal Channel") : qsTr("Channel") }
                KaFilterComboBox {
                    id: channelChoice
                    objectName: "channelChoice"
                    Layout.fillWidth: true
                    implicitHeight: 26
                    model: setup.channelListModel ? setup.channelListModel : null
                    textRole: "name"
                    valueRole: setup.channelValueRole
                    selectedValue: setup.channelId
                    onValueChanged: value => setup.chooseChannel("channelId", value)
                }
            }
            RowLayout {
                visible: setup.availableUnits.length > 1
                RowLabel { text: qsTr("Unit") }
                KaComboBox {
                    id: unitChoice
                    objectName: "unitChoice"
                    Layout.fillWidth: true
                    model: [qsTr("Default")].concat(setup.availableUnits)
                    currentIndex: {
                        const units = Geometry.number(setup.record, "unitsId", 0)
                        if (units === 0 || !setup.channels)
                            return 0
                        return Math.max(0, model.indexOf(setup.channels.unitNameFromId(units)))
                    }
                    onActivated: index => {
                        const name = model[index]
                        Qt.callLater(() => setup.chooseUnit(name))
                    }
                }
            }
            RowLayout {
                visible: setup.currentType === "force"
                RowLabel { text: qsTr("Vertical Channel") }
                KaFilterComboBox {
                    objectName: "secondaryChannelChoice"
                    Layout.fillWidth: true
                    implicitHeight: 26
                    model: setup.channelListModel ? setup.channelListModel : null
                    textRole: "name"
                    valueRole: setup.channelValueRole
                    selectedValue: Geometry.number(setup.record, "secondaryChannelId", 0)
                    onValueChanged: value => setup.chooseChannel("secondaryChannelId", value)
                }
            }
            RowLayout {
                RowLabel { text: qsTr("Label") }
                NumberField {
                    id: labelField
                    objectName: "labelField"
                    onEditingFinished: setup.write({ "label": text })
                }
            }
            RowLayout {
                visible: setup.currentType !== "value"
                RowLabel { text: qsTr("Min") }
                NumberField {
                    id: minField
                    objectName: "minField"
                    validator: DoubleValidator { decimals: 6; notation: DoubleValidator.StandardNotation }
                    onEditingFinished: setup.writeNumber("minValue", text)
                }
                RowLabel { text: qsTr("Max"); Layout.preferredWidth: 40 }
                NumberField {
                    id: maxField
                    objectName: "maxField"
                    validator: DoubleValidator { decimals: 6; notation: DoubleValidator.StandardNotation }
                    onEditingFinished: setup.writeNumber("maxValue", text)
                }
            }
            RowLayout {
                visible: setup.currentType === "radial"
                RowLabel { text: qsTr("Start") }
                NumberField {
                    id: startField
                    objectName: "startField"
                    validator: DoubleValidator { decimals: 3; notation: DoubleValidator.StandardNotation }
                    onEditingFinished: setup.writeNumber("startAngle", text)
                }
                RowLabel { text: qsTr("End"); Layout.preferredWidth: 40 }
                NumberField {
                    id: endField
                    objectName: "endField"
                    validator: DoubleValidator { decimals: 3; notation: DoubleValidator.StandardNotation }
                    onEditingFinished: setup.writeNumber("endAngle", text)
                }
            }
            RowLayout {
                visible: setup.currentType === "steeringWheel" || setup.currentType === "force"
                RowLabel { text: qsTr("Size") }
                NumberField {
                    id: sizeField
                    objectName: "sizeField"
                    validator: IntValidator { bottom: 80; top: 1200 }
                    onEditingFinished: setup.writeInteger(["gaugeWidth", "gaugeHeight"], sizeField, 80, 1200)
                }
            }
            RowLayout {
                visible: setup.currentType === "steeringWheel"
                KaCheckBox {
                    id: steeringInvertBox
                    objectName: "steeringInvertBox"
                    text: qsTr("Invert Input")
                    onToggled: setup.write({ "steeringInvert": checked })
                }
                RowLabel { text: qsTr("Offset"); Layout.preferredWidth: 50 }
                NumberField {
                    id: offsetField
                    objectName: "offsetField"
                    validator: DoubleValidator { decimals: 3; notation: DoubleValidator.StandardNotation }
                    onEditingFinished: setup.writeNumber("steeringOffset", text)
                }
            }
            RowLayout {
                visible: setup.currentType === "force"
                KaCheckBox {
                    id: invertHorizontalBox
                    objectName: "invertHorizontalBox"
                    text: qsTr("Invert Horizontal")
                    onToggled: setup.write({ "forceInvertHorizontal": checked })
                }
                KaCheckBox {
                    id: invertVerticalBox
                    objectName: "invertVerticalBox"
                    text: qsTr("Invert Vertical")
                    onToggled: setup.write({ "forceInvertVertical": checked })
                }
            }
            RowLayout {
                visible: setup.currentType === "bar" || setup.currentType === "value"
                RowLabel { text: qsTr("Width") }
                NumberField {
                    id: widthField
                    objectName: "widthField"
                    validator: IntValidator { bottom: 40; top: 1200 }
                    onEditingFinished: setup.writeInteger(["gaugeWidth"], widthField, 40, 1200)
                }
                RowLabel { text: qsTr("Height"); Layout.preferredWidth: 50 }
                NumberField {
                    id: heightField
                    objectName: "heightField"
                    validator: IntValidator { bottom: 40; top: 1200 }
                    onEditingFinished: setup.writeInteger(["gaugeHeight"], heightField, 40, 1200)
                }
            }
            RowLayout {
                visible: setup.currentType === "bar"
                RowLabel { text: qsTr("Bar Direction") }
                KaComboBox {
                    id: directionChoice
                    objectName: "barDirectionChoice"
                    Layout.fillWidth: true
                    model: setup.barDirectionLabels
                    onActivated: index => setup.write({ "barDirection": setup.barDirectionValues[index] })
                }
            }
            RowLayout {
                RowLabel { text: qsTr("Opacity") }
                KaSlider {
                    id: opacitySlider
                    objectName: "opacitySlider"
                    Layout.fillWidth: true
                    implicitHeight: 26
                    from: 0.1
                    to: 1.0
                    stepSize: 0.05
                    onMoved: setup.write({ "gaugeOpacity": Math.round(value * 100) / 100 })
                }
                Text {
                    text: Math.round(opacitySlider.value * 100) + " %"
                    color: Style.colorForeground
                    font.pixelSize: Style.fontSizeNormalPx
                    Layout.preferredWidth: 44
                }
            }

            Text {
                objectName: "bandsHeading"
                text: setup.currentType === "value" ? qsTr("Color Bands  (threshold colours the value text)")
                                                    : qsTr("Color Bands  (threshold = channel value)")
                color: Style.colorForeground
                font.pixelSize: Style.fontSizeNormalPx
            }
            Repeater {
                id: bandRows
                objectName: "bandRows"
                model: setup.workingBands
                RowLayout {
                    required property var modelData
                    required property int index
                    Rectangle {
                        objectName: "bandSwatch"
                        Layout.preferredWidth: 22
                        Layout.preferredHeight: 22
                        radius: 3
                        color: modelData.color
                        border.color: Style.colorBorder
                        MouseArea {
                            anchors.fill: parent
                            onClicked: {
                                setup.recolouredBand = index
                                picker.color = modelData.color
                                picker.open()
                            }
                        }
                    }
                    Text {
                        text: "\u2265"
                        color: Style.colorForeground
                        font.pixelSize: Style.fontSizeNormalPx
                    }
                    NumberField {
                        objectName: "bandThreshold"
                        text: String(modelData.threshold)
                        validator: DoubleValidator { decimals: 6; notation: DoubleValidator.StandardNotation }
                        onEditingFinished: if (Number(text) !== modelData.threshold) setup.setBandField(index, "threshold", text)
                    }
                    KaFontIconButton {
                        objectName: "removeBandButton"
                        visible: setup.workingBands.length > 1
                        implicitHeight: 22
                        codePoint: FontIcons.close
                        onClicked: setup.removeBand(index)
                    }
                }
            }
            RowLayout {
                KaButton {
                    objectName: "addBandButton"
                    text: qsTr("+ Add Band")
                    onClicked: setup.addBand()
                }
                Item { Layout.fillWidth: true }
                KaButton {
                    objectName: "doneButton"
                    text: qsTr("Done")
                    onClicked: setup.close()
                }
            }
        }
    }

    KaColorPicker {
        id: picker
        onAccepted: {
            if (setup.recolouredBand >= 0)
                setup.setBandField(setup.recolouredBand, "color", picker.color.toString())
            setup.recolouredBand = -1
        }
        onRejected: setup.recolouredBand = -1
    }
}
