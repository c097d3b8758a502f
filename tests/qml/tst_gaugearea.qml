import QtQuick
import QtTest
import Kavori 1.0
import Kavori.GaugePanel 1.0

// The gauge area and its setup popup over a real presenter; the viewport is 400 x 300.
Item {
    id: window
    width: 900
    height: 700

    FloatingGaugesPresenter { id: gauges }
    FontLoader { source: "qrc:/fonts/MaterialSymbolsOutlined.ttf" }

    GaugeArea {
        id: area
        width: 412
        height: 312
        gaugesPresenter: gauges
    }

    SignalSpy { id: modified; target: gauges; signalName: "gaugesModified" }

    TestCase {
        name: "GaugeArea"
        when: windowShown

        function init() {
            area.gridModeIndex = 0
            if (area.setup)
                area.setup.close()
            gauges.fromJsonString("[]")
            modified.clear()
        }

        function load(records) {
            gauges.fromJsonString(JSON.stringify(records))
            modified.clear()
        }

        function record(index) { return gauges.gauges[index] }

        function saveGrab(item, name) {
            waitForRendering(item)
            grabImage(item).save(testOutputDir + "/" + name + ".png")
        }

        function test_align_data() {
            return [
                { tag: "bar halves round up", grid: 2, gauge: { id: 1, x: 13, y: 30, gaugeWidth: 250, gaugeHeight: 40 },
                  expected: [16, 32, 256, 48] },
                { tag: "radial becomes square", grid: 3,
                  gauge: { id: 1, x: 0, y: 0, gaugeWidth: 150, gaugeHeight: 100, gaugeType: "radial" },
                  expected: [0, 0, 160, 160] },
                { tag: "kept inside the viewport", grid: 4,
                  gauge: { id: 1, x: 390, y: 280, gaugeWidth: 100, gaugeHeight: 20 }, expected: [272, 236, 128, 64] },
            ]
        }
        function test_align(data) {
            load([data.gauge, { id: 2, x: 3, y: 3, locked: true }])
            area.gridModeIndex = data.grid
            compare(area.viewportWidth, 400)
            area.alignGaugesToGrid()
            const g = record(0)
            compare([g.x, g.y, g.gaugeWidth, g.gaugeHeight], data.expected)
            // The locked gauge is left where it is.
            compare(record(1).x, 3)
            compare(modified.count, 1)
        }

        function test_fitSnappedLength_data() {
            return [
                { tag: "no room", length: 50, room: 0, expected: 0 },
                { tag: "at least one cell", length: 3, room: 100, expected: 16 },
                { tag: "largest multiple that fits", length: 90, room: 70, expected: 64 },
                { tag: "room smaller than a cell", length: 90, room: 10, expected: 10 },
            ]
        }
        function test_fitSnappedLength(data) {
            area.gridModeIndex = 2
            compare(area.fitSnappedLength(data.length, data.room), data.expected)
        }

        function test_gridCycles() {
            const seen = []
            for (let i = 0; i < 6; ++i) {
                seen.push(area.gridSize)
                area.cycleGridMode()
            }
            compare(seen, [0, 8, 16, 32, 64, 128])
            compare(area.gridSize, 0)
            verify(!findChild(area, "gaugeGrid").visible)
            area.gridModeIndex = 2
            verify(findChild(area, "gaugeGrid").visible)
            verify(findChild(area, "alignButton").visible)
        }

        function test_overflowScalesToFit() {
            load([{ id: 1, x: 20, y: 20, gaugeWidth: 260, gaugeHeight: 44 },
                  { id: 2, x: 500, y: 100, gaugeWidth: 260, gaugeHeight: 44 }])
            area.gridModeIndex = 2
            verify(area.overflowing)
            compare(area.contentBounds, Qt.rect(20, 20, 740, 124))
            compare(area.fitScale, 400 / 756)
            verify(findChild(area, "readOnlyBadge").visible)
            verify(!findChild(area, "gaugeGrid").visible)
            verify(!findChild(area, "gaugeToolbar").visible)
            const items = findChild(area, "gaugeItems")
            verify(items.itemAt(0).readOnlyMode)
            verify(items.itemAt(0).snapOnDrop)
            saveGrab(area, "gauge_area_overflowing")
            gauges.removeGauge(2)
            verify(!area.overflowing)
            compare(area.fitScale, 1)
            verify(!findChild(area, "readOnlyBadge").visible)
            verify(!items.itemAt(0).readOnlyMode)
        }

        function test_emptyViewportNeverOverflows() {
            load([{ id: 1, x: 500, y: 500 }])
            area.width = 0
            area.height = 0
            verify(!area.overflowing)
            area.width = 412
            area.height = 312
            verify(area.overflowing)
        }

        function test_lockAllWritesOnlyChanged() {
            load([{ id: 1 }, { id: 2, locked: true }, { id: 3, locked: false }])
            area.setAllGaugeLocks(true)
            compare(modified.count, 2)
            verify(gauges.gauges.every(g => g.locked === true))
            verify(!findChild(area, "lockAllButton").enabled)
            verify(findChild(area, "unlockAllButton").enabled)
            modified.clear()
            area.setAllGaugeLocks(true)
            compare(modified.count, 0)
        }

        function test_toolbarAddsCentredAndOpensSetup() {
            verify(findChild(area, "gaugeToolbar").visible)
            verify(findChild(area, "emptyAreaText").visible)
            area.addGauge()
            compare(gauges.gauges.length, 1)
            compare(record(0).x, 76)
            compare(record(0).y, 134)
            compare(record(0).gaugeOpacity, 1)
            verify(area.setup.opened)
            compare(area.setup.editedGaugeId, 1)
            area.gridModeIndex = 2
            load([{ id: 1, x: 16, y: 16, gaugeWidth: 256, gaugeHeight: 48, gaugeType: "bar", gaugeOpacity: 1, colorBands: [] },
                  { id: 2, x: 16, y: 96, gaugeWidth: 160, gaugeHeight: 160, gaugeType: "radial", gaugeOpacity: 1 },
                  { id: 3, x: 208, y: 96, gaugeWidth: 176, gaugeHeight: 96, gaugeType: "value", gaugeOpacity: 1 }])
            area.setup.close()
            saveGrab(area, "gauge_area_grid")
        }

        // The setup popup is made on first use: a gauge's own configure button still opens it,
        // for that gauge.
        function test_configureButtonOpensSetup() {
            load([{ id: 4, x: 16, y: 16, gaugeWidth: 256, gaugeHeight: 48, gaugeType: "bar", gaugeOpacity: 1 },
                  { id: 9, x: 16, y: 96, gaugeWidth: 256, gaugeHeight: 48, gaugeType: "value", gaugeOpacity: 1 }])
            const items = findChild(area, "gaugeItems")
            tryCompare(items, "count", 2)
            const second = items.itemAt(1)
            compare(second.gaugeId, 9)
            findChild(second, "configureButton").clicked()
            verify(area.setup !== null)
            tryCompare(area.setup, "opened", true)
            compare(area.setup.editedGaugeId, 9)
        }

        function test_setupTypeChoice_data() {
            return [
                { tag: "force", type: 4, expected: { gaugeType: "force", gaugeWidth: 260, gaugeHeight: 260, minValue: -2, maxValue: 2 } },
                { tag: "value", type: 1, expected: { gaugeType: "value", gaugeWidth: 180, gaugeHeight: 100, minValue: 0, maxValue: 100 } },
                { tag: "radial", type: 2, expected: { gaugeType: "radial", gaugeWidth: 260, gaugeHeight: 260, minValue: 0, maxValue: 100 } },
                { tag: "bar", type: 0, expected: { gaugeType: "bar", gaugeWidth: 260, gaugeHeight: 44, minValue: 0, maxValue: 100 } },
            ]
        }
        function test_setupTypeChoice(data) {
            const id = gauges.addGauge()
            area.openSetupFor(id)
            area.setup.chooseType(data.type)
            for (const key in data.expected)
                compare(record(0)[key], data.expected[key], key)
            compare(findChild(area.setup.contentItem, "widthField").text, String(data.expected.gaugeWidth))
        }

        function test_setupBands() {
            const id = gauges.addGauge()
            area.openSetupFor(id)
            const setup = area.setup
            compare(setup.workingBands.length, 3)
            setup.addBand()
            compare(record(0).colorBands[3], { threshold: 90, color: "#aaaaaa" })
            setup.removeBand(3)
            setup.setBandField(1, "threshold", "90")
            compare(record(0).colorBands.map(b => b.threshold), [0, 80, 90])
            compare(record(0).colorBands[2].color, "#ffb300")
            setup.recolouredBand = 2
            setup.removeBand(0)
            compare(setup.recolouredBand, 1)
            setup.removeBand(1)
            compare(setup.recolouredBand, -1)
            compare(record(0).colorBands.length, 1)
            setup.removeBand(0)
            compare(record(0).colorBands.length, 1)
            waitForRendering(setup.contentItem)
            const rows = findChild(setup.contentItem, "bandRows")
            compare(rows.count, 1)
            verify(!findChild(rows.itemAt(0), "removeBandButton").visible)
            setup.removeBand(0)
            gauges.setGaugeProperty(id, "colorBands", [])
            setup.cloneBands()
            setup.addBand()
            compare(record(0).colorBands, [{ threshold: 50, color: "#aaaaaa" }])
        }

        function test_setupFieldsWrite() {
            const id = gauges.addGauge()
            gauges.setGaugeProperties(id, { gaugeType: "steeringWheel", label: "Wheel" })
            area.openSetupFor(id)
            const setup = area.setup
            const content = setup.contentItem
            compare(findChild(content, "labelField").text, "Wheel")
            compare(findChild(content, "gaugeTypeChoice").currentIndex, 3)
            compare(findChild(content, "sizeField").text, "260")
            const size = findChild(content, "sizeField")
            size.text = "5000"
            size.editingFinished()
            compare(record(0).gaugeWidth, 1200)
            compare(record(0).gaugeHeight, 1200)
            compare(size.text, "1200")
            const min = findChild(content, "minField")
            min.text = "abc"
            min.editingFinished()
            compare(record(0).minValue, 0)
            min.text = "-3.5"
            min.editingFinished()
            compare(record(0).minValue, -3.5)
            setup.chooseChannel("channelId", "not a number")
            compare(record(0).channelId, 0)
            setup.chooseChannel("channelId", 77)
            compare(record(0).channelId, 77)
            saveGrab(window, "gauge_setup_steering")
        }
    }
}
