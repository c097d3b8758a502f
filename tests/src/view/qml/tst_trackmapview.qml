import QtQuick
import QtTest
import Kavori 1.0

Item {
    id: top
    width: 800
    height: 500

    // Every frame the test window draws, whatever item asked for it.
    property int framesSwapped: 0
    Connections {
        target: top.Window.window
        function onFrameSwapped() { ++top.framesSwapped }
    }

    Component {
        id: paneComponent
        PlotPresenter {}
    }

    TestCase {
        id: test
        name: "TrackMapView"
        when: windowShown

        function createMap(properties) {
            const component = Qt.createComponent("qrc:/qml/plots/TrackMap.qml")
            verify(component.status === Component.Ready, component.errorString())
            const base = {
                width: top.width, height: top.height,
                applicationSettings: trackFixture.settings,
                vehicleDimensionWidth: 1.93, vehicleDimensionLength: 4.08, vehicleDimensionHeight: 1.32
            }
            for (const key in properties)
                base[key] = properties[key]
            const map = createTemporaryObject(component, top, base)
            verify(map !== null)
            return map
        }

        function fuzzyVector(actual, expected, message) {
            fuzzyCompare(actual.x, expected.x, 1e-3, message + " x")
            fuzzyCompare(actual.y, expected.y, 1e-3, message + " y")
            fuzzyCompare(actual.z, expected.z, 1e-3, message + " z")
        }

        function init() {
            trackFixture.settings.zoomOnTrackOnly = false
        }

        function cleanup() {
            trackFixture.clear()
        }

        function test_zoomBindings() {
            const map = createMap({})
            fuzzyCompare(map.cameraZoom, 1.023, 1e-9)
            fuzzyCompare(map.boundedZoom, 0.4885, 1e-9)
            verify(!map.carVisible)
            fuzzyCompare(map.markerRadius, 3.0 + 20 * Math.pow(0.4885, 7), 1e-9)
            fuzzyCompare(map.markerRadius, 3.133, 1e-3)
            fuzzyCompare(map.zFightingLiftReference, (10 * Math.pow(0.4885, 10) + 2) * 1.3 + 0.2, 1e-9)
            map.cameraZoom = 2.0
            verify(map.carVisible)
            compare(map.markerRadius, 0)
            compare(map.zFightingLift, 2.0)
        }

        function test_rotationWrap_data() {
            return [
                { tag: "725", rotation: 725, wrapped: 5 },
                { tag: "-90", rotation: -90, wrapped: 270 },
                { tag: "360", rotation: 360, wrapped: 0 }
            ]
        }

        function test_rotationWrap(data) {
            const map = createMap({ cameraRotation: data.rotation })
            map.maintainCamera(false)
            fuzzyCompare(map.cameraRotation, data.wrapped, 1e-9)
        }

        function test_orbit() {
            trackFixture.loadCircuit(100)
            const map = createMap({ dataSource: trackFixture.presenter })
            const s = map.smallestCartesianExtents
            const l = map.largestCartesianExtents
            fuzzyCompare(map.zoomedOutEllipseXRadius, (l.x - s.x) / 2 * 5, 1e-3)
            fuzzyCompare(map.zoomedOutEllipseZRadius, (l.z - s.z) / 2 * 5, 1e-3)
            verify(map.zoomedOutEllipseZRadius < 0)
            fuzzyVector(map.zoomedOutEllipseCentre,
                        Qt.vector3d((s.x + l.x) / 2, Math.max(map.zoomedOutEllipseXRadius,
                                                              map.zoomedOutEllipseZRadius), (s.z + l.z) / 2),
                        "centre")
            map.cameraRotation = 90
            const c = map.zoomedOutEllipseCentre
            fuzzyVector(map.findZoomedOutEllipsePosition(),
                        Qt.vector3d(c.x, c.y, c.z + map.zoomedOutEllipseZRadius), "at 90 degrees")
        }

        function test_chaseCamera() {
            trackFixture.loadCircuit(100)
            const map = createMap({ dataSource: trackFixture.presenter, cameraZoom: 2.0 })
            verify(map.carReferenceValid)
            map.maintainCamera(false)
            const h = map.carHeadingReference * Math.PI / 180
            const car = map.carPositionReference
            const chase = car.plus(Qt.vector3d(40 * Math.sin(h), 20, 40 * Math.cos(h)))
            fuzzyVector(map.sceneCamera.position, chase, "camera at the chase point")
            fuzzyVector(map.sceneCamera.viewCenter, car, "looking at the car")
            // Halfway in zoom: t = 0.5^0.2 of the way from the orbit to the chase point.
            map.cameraZoom = 1.0
            map.maintainCamera(false)
            const t = Math.pow(0.5, 0.2)
            fuzzyVector(map.sceneCamera.position,
                        map.findZoomedOutEllipsePosition().times(1 - t).plus(chase.times(t)), "eased")
            fuzzyVector(map.sceneCamera.viewCenter, car.times(t), "eased centre")
            // Beyond the bounds the zoom is clamped while a car is shown.
            map.cameraZoom = 2.5
            map.maintainCamera(false)
            compare(map.cameraZoom, 2.0)
        }

        function test_trackOnlyCamera() {
            trackFixture.settings.zoomOnTrackOnly = true
            trackFixture.loadCircuit(100)
            const map = createMap({ dataSource: trackFixture.presenter, cameraZoom: 2.0 })
            map.maintainCamera(false)
            // t is capped at 0.99: the camera stops at 1 % of the orbit point.
            fuzzyVector(map.sceneCamera.position, map.findZoomedOutEllipsePosition().times(0.01), "1 % of the orbit")
            fuzzyVector(map.sceneCamera.viewCenter, Qt.vector3d(0, 0, 0), "scene centre")
        }

        function test_noCar() {
            trackFixture.loadCircuit(100)
            trackFixture.removeCursor()
            const map = createMap({ dataSource: trackFixture.presenter, cameraZoom: 1.9 })
            verify(!map.carReferenceValid)
            map.cameraZoom = 5
            map.maintainCamera(false)
            // Whatever the zoom (left unclamped), the camera sits on the orbit looking at the centre.
            compare(map.cameraZoom, 5)
            fuzzyVector(map.sceneCamera.position, map.findZoomedOutEllipsePosition(), "on the orbit")
            fuzzyVector(map.sceneCamera.viewCenter, Qt.vector3d(0, 0, 0), "scene centre")
        }

        function test_followButtons() {
            trackFixture.loadCircuit(100)
            const map = createMap({ dataSource: trackFixture.presenter })
            const follow = findChild(map, "followCarButton")
            const frame = findChild(map, "frameTrackButton")
            verify(follow.selected)
            frame.activated()
            verify(trackFixture.settings.zoomOnTrackOnly)
            verify(frame.selected && !follow.selected)
            follow.activated()
            verify(!trackFixture.settings.zoomOnTrackOnly)
            const maximise = findChild(map, "maximiseButton")
            const shown = signalSpy.createObject(test, { target: map, signalName: "showFullScreen" })
            const closed = signalSpy.createObject(test, { target: map, signalName: "closeFullScreen" })
            maximise.activated()
            verify(map.maximised)
            compare(maximise.icon, "qrc:/assets/window-restore.png")
            maximise.activated()
            compare(shown.count, 1)
            compare(closed.count, 1)
            map.panelMaximised = true
            verify(!maximise.visible)
        }

        // With nothing changing, the map's window falls quiet once the scene has drawn what its
        // loading asked for; a change in the scene draws again, then quiet again. The stretch is
        // idle event loop; only the count of frames is checked.
        function test_idleFrames() {
            trackFixture.loadCircuit(40)
            const map = createMap({ dataSource: trackFixture.presenter })
            waitForRendering(map)
            tryVerify(() => !map.sceneFrames.drawing, 10000, "the scene stops taking frames")
            top.framesSwapped = 0
            wait(500)
            // At most the frame that shows the scene again after it falls quiet, and a grab's.
            verify(top.framesSwapped <= 3, "frames drawn while idle: " + top.framesSwapped)
            const before = grabImage(map)

            map.cameraRotation += 40
            map.maintainCamera(false)
            verify(map.sceneFrames.drawing, "a camera move wakes the scene")
            tryVerify(() => !map.sceneFrames.drawing, 10000, "the scene stops taking frames after the move")
            const after = grabImage(map)
            before.save(trackFixture.outputDir + "/trackmapview-idle-before.png")
            after.save(trackFixture.outputDir + "/trackmapview-idle-turned.png")
            verify(!after.equals(before), "the turned camera is drawn")
            top.framesSwapped = 0
            wait(500)
            verify(top.framesSwapped <= 3, "frames drawn while idle after the move: " + top.framesSwapped)
        }

        Component {
            id: signalSpy
            SignalSpy {}
        }

        function test_mouse() {
            const pane = createTemporaryObject(paneComponent, test)
            pane.trackMapCameraRotation = 40
            pane.trackMapCameraZoom = 0.5
            const map = createMap({ trackMapSettingsPresenter: pane })
            // The camera is taken from the pane when the view completes.
            compare(map.cameraRotation, 40)
            compare(map.cameraZoom, 0.5)
            mousePress(map, 400, 250)
            mouseMove(map, 390, 240, -1, Qt.LeftButton)
            // 0.3 degrees and 0.001 zoom per pixel: left turns up, up zooms in.
            fuzzyCompare(map.cameraRotation, 43, 1e-9)
            fuzzyCompare(map.cameraZoom, 0.51, 1e-9)
            // Not written during the drag.
            compare(pane.trackMapCameraRotation, 40)
            mouseRelease(map, 390, 240)
            fuzzyCompare(pane.trackMapCameraRotation, 43, 1e-9)
            fuzzyCompare(pane.trackMapCameraZoom, 0.51, 1e-9)
            mouseWheel(map, 400, 250, 0, 120)
            fuzzyCompare(map.cameraZoom, 0.56, 1e-9)
            fuzzyCompare(pane.trackMapCameraZoom, 0.56, 1e-9)
            // Another pane hands its camera over.
            const other = createTemporaryObject(paneComponent, test)
            other.trackMapCameraRotation = 10
            map.trackMapSettingsPresenter = other
            compare(map.cameraRotation, 10)
            compare(map.cameraZoom, 0)
        }

        // Grabs right after the scene changed, before the window drew a frame: a grab must never
        // find the scene item changed between frames (one that did blocked for good).
        function test_grabAfterChange() {
            trackFixture.loadCircuit(40)
            const map = createMap({ dataSource: trackFixture.presenter })
            waitForRendering(map)
            for (let i = 1; i <= 3; ++i) {
                map.width = top.width - 40 * i
                map.cameraRotation += 10
                map.maintainCamera(false)
                map.forceScene3DRender()
                const image = grabImage(map)
                compare(image.width, map.width)
            }
        }

        function countPixels(image, predicate) {
            let count = 0
            for (let y = 0; y < image.height; ++y) {
                for (let x = 0; x < image.width; ++x) {
                    if (predicate(Qt.color(image.pixel(x, y))))
                        ++count
                }
            }
            return count
        }

        function test_screenshot_data() {
            return [
                { tag: "chasing the car", trackOnly: false, zoom: 2.0, rotation: 300, car: true, carPixels: 40, pathPixels: 2000 },
                { tag: "framing the track", trackOnly: true, zoom: 0.2, rotation: 60, car: false, carPixels: 8, pathPixels: 300 }
            ]
        }

        // The 3 km circuit with its three laps and their cars (or markers), drawn through OpenGL
        // and probed for the grey surface, the translucent blue path and the opaque blue car.
        function test_screenshot(data) {
            trackFixture.settings.zoomOnTrackOnly = data.trackOnly
            trackFixture.loadCircuit(40)
            const map = createMap({ dataSource: trackFixture.presenter, backgroundColor: "black",
                                    cameraZoom: data.zoom, cameraRotation: data.rotation })
            verify(map.carReferenceValid)
            compare(map.carVisible, data.car)
            map.maintainCamera(false)
            // The queued mesh rebuilds run first; then frames are forced and awaited.
            wait(0)
            for (let i = 0; i < 3; ++i) {
                map.forceScene3DRender()
                waitForRendering(map)
            }
            const image = grabImage(map)
            image.save(trackFixture.outputDir + "/trackmapview-" + (data.car ? "car" : "track") + ".png")
            const surface = countPixels(image, c => Math.abs(c.r - c.g) < 0.02 && Math.abs(c.g - c.b) < 0.02
                                                   && c.r > 0.07 && c.r < 0.2)
            const path = countPixels(image, c => c.b > c.r + 0.1 && c.b > c.g + 0.05 && c.b < 0.35)
            const car = countPixels(image, c => c.b > 0.55 && c.b > c.r + 0.3 && c.g > 0.2 && c.g < c.b - 0.2)
            verify(surface > 1000, "grey surface: " + surface)
            verify(path > data.pathPixels, "blue path: " + path)
            verify(car > data.carPixels, "reference car or marker: " + car)
        }
    }
}
