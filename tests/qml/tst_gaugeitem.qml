import QtQuick
import QtTest
import Kavori 1.0
import Kavori.GaugePanel 1.0

// Floating gauges drawn from records of a real presenter, with a cursor source written here.
Item {
    id: canvas
    width: 640
    height: 480

    FloatingGaugesPresenter { id: gauges }
    FontLoader { source: "qrc:/fonts/MaterialSymbolsOutlined.ttf" }

    QtObject {
        id: cursor
        property bool logOpen: true
        property var values: ({})
        property var channelProps: ({ "5": { name: "Speed", units: "km/h" }, "6": { name: "LatG", units: "g" } })
        signal cursorMeasurementsChanged()
        function cursorChannelValueForRef(id) { return values[id] !== undefined ? values[id] : NaN }
        function formattedCursorChannelValue(id, lapType) {
            return values[id] !== undefined ? Number(values[id]).toFixed(1) : ""
        }
        function setValues(map) {
            values = map
            cursorMeasurementsChanged()
        }
    }

    Repeater {
        id: items
        model: GaugeRows { id: rows; gauges: gauges.gauges }
        FloatingGaugeItem {
            gaugeData: rows.recordOf(model.gaugeId)
            gaugesPresenter: gauges
            cursorDataPresenter: cursor
        }
    }

    Component {
        id: liveGauge
        FloatingGaugeItem { liveDataSource: liveFixture }
    }

    TestCase {
        name: "FloatingGaugeItem"
        when: windowShown

        function init() {
            gauges.fromJsonString("[]")
            cursor.logOpen = true
            cursor.setValues({})
        }

        // A gauge of the given keys, as the only one, and its item; made whole at once, so that
        // no colour is still gliding from an earlier record when it is drawn.
        function gaugeWith(properties) {
            const id = gauges.addGauge()
            const record = gauges.gauges[gauges.gauges.length - 1]
            for (const key in properties)
                record[key] = properties[key]
            gauges.fromJsonString("[]")
            gauges.fromJsonString(JSON.stringify([record]))
            compare(items.count, 1)
            const item = items.itemAt(0)
            verify(item !== null)
            mouseMove(canvas, canvas.width - 1, canvas.height - 1)
            return item
        }

        function record(index) { return gauges.gauges[index] }

        function saveGrab(item, name) {
            waitForRendering(item)
            const image = grabImage(item)
            image.save(testOutputDir + "/" + name + ".png")
            return image
        }

        function test_valueText_data() {
            return [
                { tag: "no log, channel", logOpen: false, channel: 5, text: "No Data" },
                { tag: "no log, no channel", logOpen: false, channel: 0, text: "No Data" },
                { tag: "log, no channel", logOpen: true, channel: 0, text: "--" },
                { tag: "log, channel", logOpen: true, channel: 5, text: "42.0" },
                { tag: "log, channel without value", logOpen: true, channel: 9, text: "--" },
            ]
        }
        function test_valueText(data) {
            cursor.setValues({ 5: 42 })
            cursor.logOpen = data.logOpen
            const item = gaugeWith({ channelId: data.channel })
            compare(item.valueText, data.text)
            compare(findChild(item, "barValueText").text, data.text)
        }

        function test_bandColours_data() {
            return [
                { tag: "below first band", value: -5, color: "#00ff00" },
                { tag: "just under amber", value: 59.9, color: "#00ff00" },
                { tag: "at amber", value: 60, color: "#ffaa00" },
                { tag: "far above red", value: 500, color: "#ff0000" },
            ]
        }
        function test_bandColours(data) {
            const bands = [{ threshold: 0, color: "#00ff00" }, { threshold: 60, color: "#ffaa00" },
                           { threshold: 80, color: "#ff0000" }]
            cursor.setValues({ 5: data.value })
            const item = gaugeWith({ channelId: 5, colorBands: bands })
            verify(Qt.colorEqual(item.bandColor, data.color), String(item.bandColor))
        }

        function test_fill_data() {
            return [
                { tag: "half, left to right", min: 0, max: 100, direction: "ltr", x: 0, width: 0.5 },
                { tag: "quarter, right to left", min: 0, max: 200, direction: "rtl", x: 0.75, width: 0.25 },
                { tag: "equal ends", min: 50, max: 50, direction: "ltr", x: 0, width: 0 },
                { tag: "clamped above", min: 0, max: 10, direction: "ltr", x: 0, width: 1 },
            ]
        }
        function test_fill(data) {
            cursor.setValues({ 5: 50 })
            const item = gaugeWith({ channelId: 5, minValue: data.min, maxValue: data.max, barDirection: data.direction })
            const fill = findChild(item, "barFill")
            const bar = findChild(item, "barGauge")
            tryCompare(fill, "width", bar.width * data.width)
            compare(fill.x, bar.width * data.x)
        }

        function test_forceDot() {
            cursor.setValues({ 5: 2, 6: 2 })
            const item = gaugeWith({ gaugeType: "force", channelId: 5, secondaryChannelId: 6, maxValue: 2,
                                     gaugeWidth: 240, gaugeHeight: 240, gaugeOpacity: 1,
                                     colorBands: [{ threshold: 0, color: "#ff00ff" }] })
            compare(item.forceText, "1.41")
            compare(item.drawnForce.x, 1)
            compare(item.drawnForce.y, 1)
            compare(item.forceCaption, "Speed / LatG")
            const image = saveGrab(item, "gauge_force")
            // The dot sits one travel radius right of and above the centre.
            const d = 234
            const w = Math.max(8, 0.05 * d)
            const travel = Math.max(24, d / 2 - w / 2) - w / 2
            verify(Qt.colorEqual(image.pixel(120 + travel - 2, 120 - travel + 2), "#ff00ff"))
            gauges.setGaugeProperty(item.gaugeId, "forceInvertVertical", true)
            compare(item.drawnForce.y, -1)
            const flipped = saveGrab(item, "gauge_force_inverted")
            verify(Qt.colorEqual(flipped.pixel(120 + travel - 2, 120 + travel - 2), "#ff00ff"))
        }

        function test_drawnKinds_data() {
            return [
                { tag: "bar", props: { gaugeWidth: 260, gaugeHeight: 44 } },
                { tag: "bar_tall", props: { gaugeWidth: 60, gaugeHeight: 200, barDirection: "btt" } },
                { tag: "value", props: { gaugeType: "value", gaugeWidth: 180, gaugeHeight: 100 } },
                { tag: "radial", props: { gaugeType: "radial", gaugeWidth: 200, gaugeHeight: 200 } },
                { tag: "steeringWheel", props: { gaugeType: "steeringWheel", gaugeWidth: 200, gaugeHeight: 200,
                                                 minValue: -180, maxValue: 180 } },
            ]
        }
        function test_drawnKinds(data) {
            cursor.setValues({ 5: 70 })
            const props = data.props
            props.channelId = 5
            props.gaugeOpacity = 1
            props.x = 10
            props.y = 10
            const item = gaugeWith(props)
            compare(item.caption, "Speed")
            compare(item.units, "km/h")
            saveGrab(item, "gauge_" + data.tag)
        }

        function test_noLogDrawing() {
            cursor.logOpen = false
            const item = gaugeWith({ gaugeType: "radial", channelId: 5, gaugeWidth: 160, gaugeHeight: 160,
                                     gaugeOpacity: 1 })
            compare(findChild(item, "radialValueText").text, "No Data")
            saveGrab(item, "gauge_radial_nodata")
        }

        function test_dropSnapsAndWrites_data() {
            return [
                { tag: "off grid animates", dropX: 13, grid: 16, snap: true, x: 16, animates: true },
                { tag: "on grid writes at once", dropX: 16, grid: 16, snap: true, x: 16, animates: false },
                { tag: "no snapping", dropX: 13, grid: 16, snap: false, x: 13, animates: false },
                { tag: "clamped into parent", dropX: 600, grid: 0, snap: false, x: 380, animates: true },
            ]
        }
        function test_dropSnapsAndWrites(data) {
            const item = gaugeWith({ x: 0, y: 32 })
            item.snapOnDrop = data.snap
            item.dropSnapGridSize = data.grid
            item.x = data.dropX
            item.finishMove()
            compare(item.moveAnimating, data.animates)
            if (data.animates) {
                compare(record(0).x, 0)
                item.stopAnimationsAndWrite()
                verify(record(0).x !== 0)
                item.finishMove()
                verify(item.moveAnimating)
                // Run the animation to its end without waiting on the clock.
                item.moveAnimation.complete()
            }
            compare(record(0).x, data.x)
            compare(record(0).y, 32)
            compare(item.x, data.x)
        }

        function test_resize_data() {
            return [
                { tag: "radial stays square", type: "radial", w: 200, h: 120, snap: 0, ew: 200, eh: 200 },
                { tag: "bar free", type: "bar", w: 200, h: 120, snap: 0, ew: 200, eh: 120 },
                { tag: "bar minimum", type: "bar", w: 10, h: 5, snap: 0, ew: 56, eh: 28 },
                { tag: "bar on grid", type: "bar", w: 250, h: 40, snap: 16, ew: 256, eh: 48 },
                { tag: "round limited by room", type: "force", w: 900, h: 100, snap: 0, ew: 380, eh: 380 },
            ]
        }
        function test_resize(data) {
            const item = gaugeWith({ gaugeType: data.type, x: 100, y: 100 })
            item.snapOnDrop = data.snap > 0
            item.dropSnapGridSize = data.snap
            item.resizeTo(data.w, data.h)
            item.finishResize()
            if (item.sizeAnimating)
                item.sizeAnimation.complete()
            compare(record(0).gaugeWidth, data.ew)
            compare(record(0).gaugeHeight, data.eh)
        }

        function test_hoverControlsAndLock() {
            const item = gaugeWith({ x: 20, y: 20 })
            mouseMove(item, item.width / 2, item.height / 2)
            tryVerify(() => item.hovered)
            verify(findChild(item, "configureButton").visible)
            verify(findChild(item, "resizeHandle").visible)
            saveGrab(item, "gauge_bar_hovered")
            mouseClick(findChild(item, "cloneButton"))
            compare(gauges.gauges.length, 2)
            compare(items.count, 2)
            // The clicked item lives on through the clone and the removal of the copy.
            compare(items.itemAt(0), item)
            gauges.removeGauge(2)
            compare(items.itemAt(0), item)
            mouseClick(findChild(item, "lockButton"))
            compare(record(0).locked, true)
            verify(findChild(item, "lockButton").visible)
            verify(!findChild(item, "configureButton").visible)
            verify(!findChild(item, "cloneButton").visible)
            verify(!findChild(item, "removeButton").visible)
            verify(!findChild(item, "resizeHandle").visible)
            // A locked gauge does not follow a drag, and its right click offers nothing.
            mouseDrag(item, item.width / 2, item.height / 2, 80, 60)
            compare(item.x, 20)
            compare(record(0).x, 20)
            const menu = findChild(item, "gaugeContextMenu")
            mouseClick(item, 30, 20, Qt.RightButton)
            verify(!menu.visible)
            item.readOnlyMode = true
            verify(!findChild(item, "gaugeControls").visible)
            mouseClick(item, 30, 20, Qt.RightButton)
            tryVerify(() => menu.opened)
            menu.itemAt(0).triggered()
            compare(gauges.gauges.length, 0)
        }

        function test_liveValues_data() {
            return [
                { tag: "no value, channel", channel: 31, set: undefined, text: "No Data", value: NaN },
                { tag: "no value, no channel", channel: 0, set: undefined, text: "--", value: NaN },
                { tag: "number", channel: 32, set: 12.5, text: "12.5", value: 12.5 },
                { tag: "text value", channel: 33, set: "abc", text: "abc", value: NaN },
            ]
        }
        function test_liveValues(data) {
            const item = liveGauge.createObject(canvas, { gaugesPresenter: gauges,
                                                         gaugeData: { id: 1, channelId: data.channel } })
            if (data.set !== undefined)
                liveFixture.setValue(data.channel, data.set)
            compare(item.valueText, data.text)
            compare(isNaN(item.primaryValue), isNaN(data.value))
            if (!isNaN(data.value))
                compare(item.primaryValue, data.value)
            item.destroy()
        }

        function test_dragMovesAndWrites() {
            const item = gaugeWith({ x: 40, y: 40 })
            mouseDrag(item, 20, 20, 60, 30)
            tryVerify(() => record(0).x !== 40)
            compare(record(0).x, item.x)
            compare(record(0).y, item.y)
            verify(item.x > 40)
        }
    }
}
