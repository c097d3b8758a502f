import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtTest
import Kavori.UIComponents 1.0

// A page of the controls in their default style; the grabbed image must carry the style's colours.
Rectangle {
    id: page
    width: 640
    height: 420
    color: Style.colorBackground

    ColumnLayout {
        x: 10
        y: 10
        spacing: 8
        KaButton { objectName: "button"; text: "Button"; Layout.preferredWidth: 140 }
        KaTextInput { objectName: "input"; label: "Name"; text: "value" }
        KaComboBox { model: ["One", "Two"]; label: "Pick" }
        KaSpinBox { label: "Count" }
        KaCheckBox { text: "Check"; checked: true }
        KaSegmentedToggle { model: ["A", "B"] }
        KaProgressBar { objectName: "progress"; value: 1; Layout.preferredWidth: 200; Layout.preferredHeight: 8 }
        KaHeaderBar { objectName: "header"; title: "Header"; Layout.preferredWidth: 200 }
    }

    TestCase {
        name: "Gallery"
        when: windowShown

        function pixelAt(image, item, dx, dy) {
            const p = item.mapToItem(page, dx, dy)
            return image.pixel(Math.round(p.x), Math.round(p.y))
        }

        function test_styleColoursOnScreen() {
            waitForRendering(page)
            const image = grabImage(page)
            verify(Qt.colorEqual(image.pixel(630, 410), Style.colorBackground))
            const button = findChild(page, "button")
            verify(Qt.colorEqual(pixelAt(image, button, 4, 4), "#181818"), "button box")
            const progress = findChild(page, "progress")
            verify(Qt.colorEqual(pixelAt(image, progress, progress.width / 2, progress.height / 2), Style.colorPrimary))
            const header = findChild(page, "header")
            verify(Qt.colorEqual(pixelAt(image, header, header.width - 4, header.height / 2), Style.colorBackgroundAlt))
        }
    }
}
