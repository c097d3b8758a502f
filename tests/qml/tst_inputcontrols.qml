import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Kavori.UIComponents 1.0
import ColorPicker 1.0

Item {
    id: window
    width: 600
    height: 500

    Component { id: textInput; KaTextInput { width: 200 } }
    Component { id: integerInput; KaIntegerTextInput { width: 200; showHex: true; value: 26 } }
    Component { id: spinBox; KaSpinBox { width: 200; from: 0; to: 100; value: 50 } }
    Component { id: confirmButton; KaConfirmButton { text: "Delete" } }
    Component { id: toggle; KaSegmentedToggle { model: ["A", "B", "C"] } }
    Component { id: colorSlider; ColorSlider { width: 200; value: 0.95 } }
    Component { id: floatSpin; KaFloatSpinBox { width: 200; fromReal: 0; toReal: 10; stepSizeReal: 0.5; valueReal: 2; decimals: 2 } }
    Component { id: checkBox; KaCheckBox { text: "Log" } }
    Component {
        id: multiLine
        Column {
            property alias editor: editor
            property alias after: after
            KaMultiLineInput {
                id: editor
                width: 200; height: 80
                property int returns: 0
                returnOverride: event => { returns += 1; return true }
            }
            KaTextInput { id: after; width: 100 }
        }
    }
    Component { id: combo; KaComboBox { width: 200; model: ["One", "Two", "Three"] } }
    Component { id: editableCombo; KaComboBox { width: 200; editableString: true; stringValue: "start"; model: ["One", "Two"] } }
    Component { id: intValidator; IntValidator { bottom: 0; top: 100 } }
    Component {
        id: fittingList
        ListView {
            width: 100; height: 200
            model: 3
            delegate: Item { width: 100; height: 20 }
            ScrollBar.vertical: KaScrollBar {}
        }
    }
    Component {
        id: filterCombo
        KaFilterComboBox {
            width: 200
            textRole: "name"
            valueRole: "value"
            model: ListModel {
                ListElement { name: "Engine Speed"; value: 100 }
                ListElement { name: "Engine Temperature"; value: 101 }
                ListElement { name: "Throttle Position"; value: 106 }
            }
        }
    }

    TestCase {
        name: "InputControls"
        when: windowShown

        function init() { config.reset() }

        function test_undoKeysGoToTheConfiguration() {
            const input = createTemporaryObject(textInput, window)
            input.forceActiveFocus()
            keyClick(Qt.Key_A)
            keyClick(Qt.Key_Z, Qt.ControlModifier)
            compare(input.text, "a", "the input's own undo must not run")
            compare(config.undoCount, 1)
            compare(config.lastContext, input.textInput)
            keyClick(Qt.Key_Y, Qt.ControlModifier)
            keyClick(Qt.Key_Z, Qt.ControlModifier | Qt.ShiftModifier)
            compare(config.redoCount, 2)
        }

        function test_characterCode_data() {
            return [
                { tag: "euro", typed: "20AC", want: "\u20ac" },
                { tag: "above the BMP", typed: "1F600", want: "\ud83d\ude00" },
                { tag: "back from a pair", typed: "\ud83d\ude00", want: "1F600" },
                { tag: "above Unicode", typed: "110000", want: "110000030" },
                { tag: "plain letter", typed: "xyz", want: "xy007A" },
            ]
        }
        function test_characterCode(data) {
            const input = createTemporaryObject(textInput, window)
            input.text = data.typed
            input.forceActiveFocus()
            input.cursorPosition = data.typed.length
            keyClick(Qt.Key_X, Qt.AltModifier)
            compare(input.text, data.want)
            compare(input.cursorPosition, data.want.length)
        }

        function test_errorColour() {
            const input = createTemporaryObject(textInput, window, { validator: intValidator.createObject(window) })
            input.text = "150"
            tryCompare(input, "foregroundColor", Style.colorError)
            input.text = "50"
            tryCompare(input, "foregroundColor", Style.colorForeground)
            input.externalError = true
            tryCompare(input, "foregroundColor", Style.colorError)
        }

        function test_integerInputCommitsWithoutWritingValue() {
            const input = createTemporaryObject(integerInput, window)
            const modified = createTemporaryObject(signalSpyComponent, window, { target: input, signalName: "valueModified" })
            compare(input.displayText, "0x1A")
            input.forceActiveFocus()
            keyClick(Qt.Key_A, Qt.ControlModifier)
            keyClick(Qt.Key_1); keyClick(Qt.Key_B)
            window.forceActiveFocus()
            compare(modified.count, 1)
            compare(modified.signalArguments[0][0], 27)
            compare(input.value, 26)
            compare(input.displayText, "0x1B")

            input.maxIntegerValue = 255
            input.forceActiveFocus()
            keyClick(Qt.Key_A, Qt.ControlModifier)
            keyClick(Qt.Key_5); keyClick(Qt.Key_0); keyClick(Qt.Key_0); keyClick(Qt.Key_0)
            keyClick(Qt.Key_Return)
            compare(modified.signalArguments[1][0], 255)
        }

        function test_spinBoxSteps() {
            const box = createTemporaryObject(spinBox, window)
            box.textField.forceActiveFocus()
            keyClick(Qt.Key_Up)
            compare(box.value, 51)
            keyClick(Qt.Key_Down); keyClick(Qt.Key_Down)
            compare(box.value, 49)
            keyClick(Qt.Key_Z, Qt.ControlModifier)
            compare(config.undoCount, 1)
            keyClick(Qt.Key_Return)
            verify(!box.textField.activeFocus)
        }

        function test_confirmButtonNo() {
            const button = createTemporaryObject(confirmButton, window)
            const confirmed = createTemporaryObject(signalSpyComponent, window, { target: button, signalName: "confirmed" })
            mouseClick(button)
            verify(button.confirming)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !button.confirming)
            compare(confirmed.count, 0)
            button.forceActiveFocus()
            keyClick(Qt.Key_Return)
            verify(button.confirming)
            keyClick(Qt.Key_Return)
            compare(confirmed.count, 1)
        }

        function test_segmentedToggle() {
            const t = createTemporaryObject(toggle, window)
            const activated = createTemporaryObject(signalSpyComponent, window, { target: t, signalName: "activated" })
            mouseClick(t, 30, t.height / 2)
            compare(activated.count, 0)
            mouseClick(t, 150, t.height / 2)
            compare(activated.count, 1)
            compare(t.currentIndex, 2)
        }

        function test_scrollBarHiddenWhenContentFits() {
            const list = createTemporaryObject(fittingList, window)
            verify(!list.ScrollBar.vertical.visible)
            compare(list.ScrollBar.vertical.width, 0)
            list.model = 30
            verify(list.ScrollBar.vertical.visible)
            compare(list.ScrollBar.vertical.width, 12)
        }

        function test_colorSliderSteps_data() {
            return [
                { tag: "plain", modifiers: Qt.NoModifier, key: Qt.Key_Plus, want: 1.0 },
                { tag: "shift", modifiers: Qt.ShiftModifier, key: Qt.Key_Plus, want: 0.96 },
                { tag: "ctrl shift minus", modifiers: Qt.ControlModifier | Qt.ShiftModifier, key: Qt.Key_Minus, want: 0.949 },
            ]
        }
        function test_colorSliderSteps(data) {
            const slider = createTemporaryObject(colorSlider, window)
            const modified = createTemporaryObject(signalSpyComponent, window, { target: slider, signalName: "valueModified" })
            const field = findChild(slider, "valueField")
            field.forceActiveFocus()
            keyClick(data.key, data.modifiers)
            compare(modified.count, 1)
            fuzzyCompare(modified.signalArguments[0][0], data.want, 1e-9)
        }

        function test_filterComboBox() {
            const combo = createTemporaryObject(filterCombo, window)
            const changed = createTemporaryObject(signalSpyComponent, window, { target: combo, signalName: "valueChanged" })
            combo.selectedValue = 555
            compare(combo.currentIndex, -1)
            compare(combo.displayText, "")
            combo.selectedValue = 101
            compare(combo.currentIndex, 1)
            compare(combo.displayText, "Engine Temperature")

            mouseClick(combo)
            tryVerify(() => combo.popup.opened)
            keyClick(Qt.Key_T); keyClick(Qt.Key_H)
            // The filter is debounced; the list settles on the one match.
            tryVerify(() => combo.filterModel.rowCount() === 1)
            keyClick(Qt.Key_Return)
            compare(changed.count, 1)
            compare(changed.signalArguments[0][0], 106)
            tryVerify(() => !combo.popup.visible)
            compare(combo.currentIndex, 1, "the owner's selectedValue decides the row")
        }

        function test_floatSpinBox() {
            const box = createTemporaryObject(floatSpin, window)
            const modified = createTemporaryObject(signalSpyComponent, window, { target: box, signalName: "valueRealModified" })
            compare(box.value, 200)
            compare(box.textField.text, Number(2).toLocaleString(Qt.locale(), 'f', 2))
            box.textField.forceActiveFocus()
            keyClick(Qt.Key_PageUp)
            compare(modified.count, 1)
            compare(modified.signalArguments[0][0], 2.5)
            keyClick(Qt.Key_PageUp, Qt.ControlModifier)
            compare(box.value, 750)
            compare(box.valueFromText("99", Qt.locale()), 1000)
        }

        function test_checkBoxTogglesOnReturn() {
            const box = createTemporaryObject(checkBox, window)
            // Handlers of `toggled` hear the keys as they hear Space and a click.
            let toggles = 0
            box.toggled.connect(() => ++toggles)
            box.forceActiveFocus()
            keyClick(Qt.Key_Return)
            verify(box.checked)
            keyClick(Qt.Key_Enter)
            verify(!box.checked)
            compare(toggles, 2)
        }

        function test_multiLineKeys() {
            const column = createTemporaryObject(multiLine, window)
            const editor = column.editor
            const finished = createTemporaryObject(signalSpyComponent, window, { target: editor, signalName: "editingFinished" })
            editor.textArea.forceActiveFocus()
            keyClick(Qt.Key_A)
            keyClick(Qt.Key_Return)
            compare(editor.returns, 1)
            compare(editor.text, "a")
            keyClick(Qt.Key_Return, Qt.ControlModifier)
            compare(finished.count, 1)
            keyClick(Qt.Key_Tab)
            compare(editor.text, "a")
            verify(!editor.editorHasFocus)
        }

        function test_comboBoxOpensOnKeys_data() {
            return [{ tag: "return", key: Qt.Key_Return }, { tag: "enter", key: Qt.Key_Enter }, { tag: "space", key: Qt.Key_Space }]
        }
        function test_comboBoxOpensOnKeys(data) {
            const box = createTemporaryObject(combo, window)
            box.forceActiveFocus()
            keyClick(data.key)
            tryVerify(() => box.popup.opened)
            compare(box.popup.width, box.width)
        }

        function test_editableComboBoxReportsText() {
            const box = createTemporaryObject(editableCombo, window)
            const finished = createTemporaryObject(signalSpyComponent, window, { target: box, signalName: "stringValueFinishedEditing" })
            compare(box.contentItem.text, "start")
            box.contentItem.forceActiveFocus()
            keyClick(Qt.Key_A, Qt.ControlModifier)
            for (const ch of "typed")
                keyClick(ch)
            window.forceActiveFocus()
            compare(box.stringValue, "typed")
            compare(finished.count, 1)
            compare(finished.signalArguments[0][0], "typed")
        }

        property Component signalSpyComponent: Component { SignalSpy {} }
    }
}
