import QtQuick
import Kavori.Helpers 1.0

// An integer field in decimal or hexadecimal. It never writes `value`: edits go out through
// valueModified, and the owner decides whether to write them back.
FocusScope {
    id: root
    property alias label: field.label
    property alias labelWidth: field.labelWidth
    property alias labelAlignment: field.labelAlignment
    property alias font: field.font
    property alias readOnly: field.readOnly
    property alias noBorder: field.noBorder
    property alias roundedEdges: field.roundedEdges
    property alias highlightOnFocus: field.highlightOnFocus
    property alias externalError: field.externalError
    property alias placeholderText: field.placeholderText
    property alias selectByMouse: field.selectByMouse

    property var value: 0
    property bool hasValue: true
    property bool showHex: false
    property bool hexPrefix: true
    property int minIntegerValue: 0
    property int maxIntegerValue: 2147483647
    property bool showFormatBadge: true
    readonly property int parsedInteger: {
        const v = IntegerFormat.parse(field.text, showHex)
        return isNaN(v) ? 0 : v
    }
    readonly property string displayText: hasValue ? IntegerFormat.format(_committed, showHex, hexPrefix) : ""

    signal valueModified(var value)
    signal editingFinished()

    property var _committed: 0
    property bool _completed: false

    implicitWidth: Style.dimensionControlImplicitWidth
    implicitHeight: field.implicitHeight

    function _render() {
        if (!field.textInput.activeFocus)
            field.text = displayText
    }
    function _commit() {
        const parsed = IntegerFormat.parse(field.text, showHex)
        if (isNaN(parsed))
            return
        const clamped = Math.min(maxIntegerValue, Math.max(minIntegerValue, parsed))
        _committed = clamped
        if (clamped !== value)
            valueModified(clamped)
    }

    function _returnPressed() {
        _commit()
        field.text = displayText
        editingFinished()
    }

    Component.onCompleted: { _committed = value; _completed = true; _render() }
    onValueChanged: if (_completed && !field.textInput.activeFocus) _committed = value
    onDisplayTextChanged: _render()

    RegularExpressionValidator {
        id: hexValidator
        regularExpression: root.hexPrefix ? /^(0[xX])?[0-9a-fA-F]*$/ : /^[0-9a-fA-F]*$/
    }
    IntValidator { id: decimalValidator; bottom: root.minIntegerValue; top: root.maxIntegerValue }

    KaTextInput {
        id: field
        anchors.fill: parent
        focus: true
        validator: root.showHex ? hexValidator : decimalValidator
        inputRightMargin: badge.visible ? badge.width + Style.dimensionPadding : Style.dimensionPadding
        // Out-of-range text is not acceptable to the validator, so the input itself reports no
        // accept or finish for it: commit on losing focus and on Return here instead.
        onAccepted: root._returnPressed()
        Keys.onReturnPressed: event => { if (!textInput.acceptableInput) root._returnPressed() }
        Keys.onEnterPressed: event => { if (!textInput.acceptableInput) root._returnPressed() }
        textInput.onActiveFocusChanged: {
            if (!textInput.activeFocus) {
                root._commit()
                root._render()
            }
        }

        KaHoverToolTip {
            control: field
            delay: 500
            when: !field.textInput.activeFocus && root.hasValue && root.displayText !== ""
            text: IntegerFormat.alternateTooltip(root._committed, root.showHex)
        }
    }

    Rectangle {
        id: badge
        visible: root.showFormatBadge && !root.readOnly
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.margins: 2
        width: 36
        color: Style.colorBackgroundAlt
        border.color: Style.colorBorderAlt
        Text {
            anchors.centerIn: parent
            text: root.showHex ? "HEX" : "DEC"
            font.pixelSize: 10
            color: Style.colorForegroundDisabled
        }
    }
}
