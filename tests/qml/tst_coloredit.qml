import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Kavori.UIComponents 1.0
import ColorPicker 1.0

Item {
    id: window
    width: 800
    height: 700

    Component { id: colorEdit; KaColorEdit { width: 200; color: "#ff123456" } }
    Component { id: picker; KaColorPicker {} }
    property Component spy: Component { SignalSpy {} }

    TestCase {
        name: "ColourEditing"
        when: windowShown

        function typeInto(edit, text) {
            edit.textField.forceActiveFocus()
            keyClick(Qt.Key_A, Qt.ControlModifier)
            for (const ch of text)
                keyClick(ch)
            keyClick(Qt.Key_Return)
        }

        function test_normalizeHex_data() {
            return [
                { tag: "six", text: " ff0000 ", want: "#ff0000" },
                { tag: "eight with sign", text: "#80ff0000", want: "#80ff0000" },
                { tag: "three", text: "0a0", want: "" },
                { tag: "empty", text: "  ", want: "" },
            ]
        }
        function test_normalizeHex(data) {
            const edit = createTemporaryObject(colorEdit, window)
            compare(edit.normalizeHex(data.text), data.want)
        }

        function test_shortTextSnapsBack() {
            const edit = createTemporaryObject(colorEdit, window)
            const accepted = createTemporaryObject(spy, window, { target: edit, signalName: "accepted" })
            typeInto(edit, "0a0")
            compare(accepted.count, 0)
            compare(edit.textField.text, "#123456")
            verify(Qt.colorEqual(edit.color, "#123456"))
        }

        function test_hexWithoutSignCommitsOnce() {
            const edit = createTemporaryObject(colorEdit, window)
            const accepted = createTemporaryObject(spy, window, { target: edit, signalName: "accepted" })
            typeInto(edit, "ff0000")
            verify(Qt.colorEqual(edit.color, "red"))
            compare(accepted.count, 1)
            typeInto(edit, "ff0000")
            compare(accepted.count, 1)
        }

        function test_droppedText_data() {
            return [
                { tag: "named colour", text: "red", want: "#ff0000", accepted: 1 },
                { tag: "hex text", text: " 00ff00", want: "#00ff00", accepted: 1 },
                { tag: "nonsense", text: "not a colour", want: "#123456", accepted: 0 },
            ]
        }
        function test_droppedText(data) {
            const edit = createTemporaryObject(colorEdit, window)
            const accepted = createTemporaryObject(spy, window, { target: edit, signalName: "accepted" })
            edit.dropColor(undefined, data.text)
            verify(Qt.colorEqual(edit.color, data.want), String(edit.color))
            compare(accepted.count, data.accepted)
        }

        function test_pickerWheelAndSlidersStayInStep() {
            ColorHistoryModel.clear()
            const p = createTemporaryObject(picker, window)
            p.color = "#ff0000"
            p.open()
            tryVerify(() => p.opened)
            const wheel = p.wheel
            verify(Qt.colorEqual(wheel.color, "#ff0000"))
            const wheelChanges = createTemporaryObject(spy, window, { target: wheel, signalName: "colorChanged" })
            const backendChanges = createTemporaryObject(spy, window, { target: p.backend, signalName: "colorChanged" })

            // Dragging on the ring straight above the centre: hue 90 degrees reaches the sliders.
            const r = Math.min(wheel.width, wheel.height) / 2
            mousePress(wheel, wheel.width / 2, wheel.height / 2 - r * 0.85)
            mouseRelease(wheel, wheel.width / 2, wheel.height / 2 - r * 0.85)
            compare(wheelChanges.count, 1)
            compare(backendChanges.count, 1)
            compare(Math.round(p.backend.currentColor.hsvHue * 360), 90)
            const hsv = findChild(p, "hsvSliders")
            compare(Math.round(hsv.hue * 360), 90)

            // A slider edit moves the wheel once and does not bounce back.
            wheelChanges.clear(); backendChanges.clear()
            p.backend.currentColor.g = 0
            compare(backendChanges.count, 1)
            compare(wheelChanges.count, 1)
            verify(Qt.colorEqual(wheel.color, p.backend.currentColor))
        }

        function test_okAddsToHistoryOnce() {
            ColorHistoryModel.clear()
            const p = createTemporaryObject(picker, window)
            p.color = "#00ff00"
            p.open()
            tryVerify(() => p.opened)
            mouseClick(findChild(p, "okButton"))
            compare(ColorHistoryModel.rowCount(), 1)
            p.open()
            tryVerify(() => p.opened)
            mouseClick(findChild(p, "okButton"))
            compare(ColorHistoryModel.rowCount(), 1)
        }
    
        function test_historyMenuDeletesOneEntry() {
            ColorHistoryModel.clear()
            ColorHistoryModel.append("#ff0000")
            ColorHistoryModel.append("#00ff00")
            ColorHistoryModel.append("#0000ff")
            const p = createTemporaryObject(picker, window)
            p.open()
            tryVerify(() => p.opened)
            const swatches = findChild(p, "historyRepeater")
            const swatch = swatches.itemAt(1)
            verify(swatch)
            mouseClick(swatch, 5, 5, Qt.RightButton)
            const menu = findChild(p, "historyMenu")
            tryVerify(() => menu.opened)
            mouseClick(menu.itemAt(0))
            compare(ColorHistoryModel.rowCount(), 2)
            verify(Qt.colorEqual(ColorHistoryModel.data(ColorHistoryModel.index(1, 0), 257), "#ff0000"))
            // A left click on a swatch makes it the colour being edited.
            mouseClick(swatches.itemAt(0), 5, 5)
            verify(Qt.colorEqual(p.color, "#0000ff"))
        }
    }
}
