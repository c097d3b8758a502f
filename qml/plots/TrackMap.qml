import QtQuick
import QtQuick.Scene3D
import Qt3D.Core
import Qt3D.Render
import Qt3D.Input
import Qt3D.Extras
import Kavori 1.0
import Kavori.UIComponents 1.0

// The track map pane: the track surface, the shown laps' paths and the cars in 3-D, seen by a
// camera that orbits the track or chases the reference car. The item below supplies the data.
TrackMapCpp {
    id: root

    property real sceneScaleFactor: 1.0
    property bool maximised: false
    property bool panelMaximised: false
    property real cameraZoomMax: 2.0
    property real cameraZoom: cameraZoomMax * 0.45 + 0.123
    property real cameraRotation: 270.0
    readonly property real boundedZoom: (cameraZoomMax - cameraZoom) / cameraZoomMax
    readonly property bool carVisible: boundedZoom < 0.3
    // Zoomed out, the paths and cars rise further above the surface so they never sink into it.
    readonly property real zFightingLift: 10 * Math.pow(boundedZoom, 10) + 2.0
    readonly property real zFightingLiftReference: zFightingLift * 1.3 + 0.2
    readonly property real zFightingLiftMarker1: zFightingLift * 1.2
    readonly property real zFightingLiftMarker2: zFightingLift * 1.0
    property real zoomedOutEllipseXRadius: 0.0
    property real zoomedOutEllipseZRadius: 0.0
    property vector3d zoomedOutEllipseCentre: Qt.vector3d(0, 0, 0)
    readonly property vector3d carScale: Qt.vector3d(sceneScaleFactor * vehicleDimensionWidth / 1.93,
                                                     sceneScaleFactor * vehicleDimensionHeight / 1.17,
                                                     sceneScaleFactor * vehicleDimensionLength / 4.08)
    readonly property real markerRadius: carVisible ? 0 : 3.0 + 20 * Math.pow(boundedZoom, 7)

    // The application settings (the window's "settingsPresenter"); none in a bare engine.
    property QtObject applicationSettings: typeof settingsPresenter !== "undefined" ? settingsPresenter : null
    readonly property bool zoomOnTrackOnly: applicationSettings ? applicationSettings.zoomOnTrackOnly : false

    readonly property color referenceColor: Style.colorOverlay1
    readonly property color marker1Color: Style.colorOverlay2
    readonly property color marker2Color: Style.colorOverlay3

    readonly property alias sceneCamera: camera
    readonly property alias scene: scene3d
    readonly property alias sceneFrames: sceneFrames

    signal showFullScreen()
    signal closeFullScreen()

    backgroundColor: Style.colorOnPlot

    function clamp(value, low, high) {
        return Math.min(Math.max(value, low), high)
    }

    function recomputeZoomedOutEllipse() {
        const s = root.smallestCartesianExtents
        const l = root.largestCartesianExtents
        // The smaller corner has the larger z, so the z radius is negative for real data and
        // the orbit runs the other way round in z.
        let xRadius = (l.x - s.x) / 2
        let zRadius = (l.z - s.z) / 2
        const centreX = s.x + xRadius
        const centreZ = s.z + zRadius
        xRadius *= 5.0
        zRadius *= 5.0
        zoomedOutEllipseXRadius = xRadius
        zoomedOutEllipseZRadius = zRadius
        zoomedOutEllipseCentre = Qt.vector3d(centreX, Math.max(xRadius, zRadius), centreZ)
        maintainCamera()
    }

    function findZoomedOutEllipsePosition() {
        const r = cameraRotation * Math.PI / 180
        const c = zoomedOutEllipseCentre
        return Qt.vector3d(c.x + zoomedOutEllipseXRadius * Math.cos(r), c.y, c.z + zoomedOutEllipseZRadius * Math.sin(r))
    }

    function chasePoint() {
        const h = carHeadingReference * Math.PI / 180
        return carPositionReference.plus(Qt.vector3d(40 * Math.sin(h), 20, 40 * Math.cos(h)))
    }

    function maintainCamera(requestFrame) {
        if (requestFrame === undefined)
            requestFrame = true
        cameraRotation = cameraRotation - 360 * Math.floor(cameraRotation / 360)
        const orbit = findZoomedOutEllipsePosition()
        if (!carReferenceValid) {
            if (isFinite(smallestCartesianExtents.x) && isFinite(largestCartesianExtents.x)) {
                camera.position = orbit
                camera.viewCenter = Qt.vector3d(0, 0, 0)
            }
            if (requestFrame)
                scheduleScene3DRender()
            return
        }
        cameraZoom = clamp(cameraZoom, 0, cameraZoomMax)
        // Eases the approach: most of the way to the car happens near full zoom.
        let t = clamp(Math.pow(cameraZoom / cameraZoomMax, 0.2), 0, 1)
        if (!zoomOnTrackOnly) {
            camera.position = orbit.times(1 - t).plus(chasePoint().times(t))
            camera.viewCenter = carPositionReference.times(t)
        } else {
            t = Math.min(t, 0.99)
            camera.position = orbit.times(1 - t)
            camera.viewCenter = Qt.vector3d(0, 0, 0)
        }
        if (requestFrame)
            scheduleScene3DRender()
    }

    // The scene renders on demand: a frame is drawn only when something in it changes, so a
    // tiny camera move and back asks for one (and wakes the pacer).
    function forceScene3DRender() {
        const position = camera.position
        camera.position = position.plus(Qt.vector3d(0, 0.0001, 0))
        camera.position = position
        sceneFrames.requestFrame()
    }

    // Once now, and once after the item's 50 ms path timer and the meshes' queued rebuild.
    function scheduleScene3DRender() {
        renderNow.restart()
        renderLater.restart()
    }

    function takeCameraFromPresenter() {
        if (!trackMapSettingsPresenter)
            return
        cameraRotation = trackMapSettingsPresenter.trackMapCameraRotation
        cameraZoom = trackMapSettingsPresenter.trackMapCameraZoom
    }

    function writeCameraToPresenter() {
        if (!trackMapSettingsPresenter)
            return
        trackMapSettingsPresenter.trackMapCameraRotation = cameraRotation
        trackMapSettingsPresenter.trackMapCameraZoom = cameraZoom
    }

    Component.onCompleted: {
        takeCameraFromPresenter()
        maintainCamera(true)
        scheduleScene3DRender()
    }
    onTrackMapSettingsPresenterChanged: {
        takeCameraFromPresenter()
        maintainCamera()
    }
    onSmallestCartesianExtentsChanged: recomputeZoomedOutEllipse()
    onLargestCartesianExtentsChanged: recomputeZoomedOutEllipse()
    onCarPositionReferenceChanged: maintainCamera(false)
    onCarHeadingReferenceChanged: maintainCamera(false)
    onCartesianCarPathReferenceChanged: scheduleScene3DRender()
    onCartesianCarPathMarker1Changed: scheduleScene3DRender()
    onCartesianCarPathMarker2Changed: scheduleScene3DRender()
    onTrackSurfaceTrianglesChanged: scheduleScene3DRender()
    onCarReferenceValidChanged: {
        if (root.carReferenceValid)
            maintainCamera(true)
        else
            scheduleScene3DRender()
    }
    onVisibleChanged: {
        if (visible)
            scheduleScene3DRender()
    }
    onZoomOnTrackOnlyChanged: maintainCamera()

    Timer {
        id: renderNow
        interval: 0
        onTriggered: root.forceScene3DRender()
    }
    Timer {
        id: renderLater
        interval: 60
        onTriggered: root.forceScene3DRender()
    }

    Rectangle {
        anchors.fill: parent
        color: root.backgroundColor
    }

    // The scene takes this item's size from its pacer, inside a frame, and frames only while
    // something in it changes.
    SceneFrames {
        id: sceneFrames
        item: scene3d
    }

    Scene3D {
        id: scene3d
        aspects: ["logic"]
        cameraAspectRatioMode: Scene3D.AutomaticAspectRatio

        Entity {
            id: sceneRoot
            Component.onCompleted: root.maintainCamera(false)

            Camera {
                id: camera
                projectionType: CameraLens.PerspectiveProjection
                fieldOfView: 45
                nearPlane: 0.1
                farPlane: 10000.0
                upVector: Qt.vector3d(0, 1, 0)
            }

            components: [
                RenderSettings {
                    renderPolicy: RenderSettings.OnDemand
                    activeFrameGraph: ForwardRenderer {
                        camera: camera
                        clearColor: root.backgroundColor
                        showDebugOverlay: false
                    }
                }
            ]

            // Qt 3D gathers every light of the scene for every entity, so one entity carries the six.
            Entity {
                components: [
                    DirectionalLight { worldDirection: Qt.vector3d(0, -90, 0); intensity: 0.6 },
                    DirectionalLight { worldDirection: Qt.vector3d(0, 90, 0); intensity: 1.0 },
                    DirectionalLight { worldDirection: Qt.vector3d(90, 0, 0); intensity: 0.2 },
                    DirectionalLight { worldDirection: Qt.vector3d(-90, 0, 0); intensity: 0.2 },
                    DirectionalLight { worldDirection: Qt.vector3d(0, 0, 90); intensity: 0.2 },
                    DirectionalLight { worldDirection: Qt.vector3d(0, 0, -90); intensity: 0.2 }
                ]
            }

            Entity {
                id: trackSurface
                components: [
                    GeometryRenderer {
                        primitiveType: GeometryRenderer.Triangles
                        geometry: Track3DSurface { trackMapQObject: root }
                    },
                    PhongMaterial { diffuse: Qt.rgba(0.15, 0.15, 0.15, 1.0); shininess: 0 },
                    Transform { scale: root.sceneScaleFactor }
                ]
            }

            component PathEntity: Entity {
                id: pathEntity
                property var path: []
                property color color
                property real lift
                property real width
                property real scale: 1
                components: [
                    GeometryRenderer {
                        primitiveType: GeometryRenderer.Triangles
                        geometry: Car3DPath {
                            cartesianCarPath: pathEntity.path
                            pathWidth: pathEntity.width
                        }
                    },
                    PhongAlphaMaterial { diffuse: pathEntity.color; alpha: 0.5 },
                    Transform {
                        scale: pathEntity.scale
                        translation: Qt.vector3d(0, pathEntity.lift, 0)
                    }
                ]
            }

            PathEntity {
                width: root.vehicleDimensionWidth
                scale: root.sceneScaleFactor
                path: root.cartesianCarPathReference
                color: root.referenceColor
                lift: root.zFightingLiftReference
            }
            PathEntity {
                width: root.vehicleDimensionWidth
                scale: root.sceneScaleFactor
                path: root.cartesianCarPathMarker1
                color: root.marker1Color
                lift: root.zFightingLiftMarker1
            }
            PathEntity {
                width: root.vehicleDimensionWidth
                scale: root.sceneScaleFactor
                path: root.cartesianCarPathMarker2
                color: root.marker2Color
                lift: root.zFightingLiftMarker2
            }

            component CarEntity: Entity {
                id: carEntity
                property real heading
                property vector3d position
                property real lift
                property Material material
                // The mesh is 1.93 m wide, 1.17 m high and 4.08 m long.
                property vector3d scale: Qt.vector3d(1, 1, 1)
                components: [carMesh, carEntity.material, carTransform]
                Mesh {
                    id: carMesh
                    source: "qrc:/assets/low-poly-sportscar.obj"
                }
                Transform {
                    id: carTransform
                    rotationX: 0
                    rotationY: carEntity.heading + 180
                    translation: carEntity.position.plus(Qt.vector3d(0, 2.0 + carEntity.lift, 0))
                    scale3D: carEntity.scale
                }
            }

            CarEntity {
                scale: root.carScale
                objectName: "referenceCar"
                enabled: root.carVisible && root.carReferenceValid
                heading: root.carHeadingReference
                position: root.carPositionReference
                lift: root.zFightingLiftReference
                material: PhongMaterial { diffuse: root.referenceColor; shininess: 0 }
            }
            CarEntity {
                scale: root.carScale
                objectName: "referenceCursor2Car"
                enabled: root.carVisible && root.carReferenceCursor2Valid
                heading: root.carHeadingCursor2Reference
                position: root.carPositionCursor2Reference
                lift: root.zFightingLiftReference
                material: PhongAlphaMaterial { diffuse: root.referenceColor }
            }
            CarEntity {
                scale: root.carScale
                objectName: "marker1Car"
                enabled: root.carVisible && root.carMarker1Valid
                heading: root.carHeadingMarker1
                position: root.carPositionMarker1
                lift: root.zFightingLiftMarker1
                material: PhongMaterial { diffuse: root.marker1Color; shininess: 0 }
            }
            CarEntity {
                scale: root.carScale
                objectName: "marker2Car"
                enabled: root.carVisible && root.carMarker2Valid
                heading: root.carHeadingMarker2
                position: root.carPositionMarker2
                lift: root.zFightingLiftMarker2
                material: PhongMaterial { diffuse: root.marker2Color; shininess: 0 }
            }

            component MarkerEntity: Entity {
                id: markerEntity
                property vector3d position
                property real lift
                property Material material
                property real radius
                property real scale: 1
                components: [markerMesh, markerEntity.material, markerTransform]
                SphereMesh {
                    id: markerMesh
                    rings: 10
                    slices: 10
                    generateTangents: true
                    radius: markerEntity.radius
                }
                Transform {
                    id: markerTransform
                    scale: markerEntity.scale
                    translation: markerEntity.position.plus(Qt.vector3d(0, 2.0 + markerEntity.lift, 0))
                }
            }

            MarkerEntity {
                radius: root.markerRadius
                scale: root.sceneScaleFactor
                objectName: "referenceMarker"
                enabled: root.carReferenceValid
                position: root.carPositionReference
                lift: root.zFightingLiftReference
                material: PhongMaterial { diffuse: root.referenceColor; shininess: 0 }
            }
            MarkerEntity {
                radius: root.markerRadius
                scale: root.sceneScaleFactor
                objectName: "referenceCursor2Marker"
                enabled: root.carReferenceCursor2Valid
                position: root.carPositionCursor2Reference
                lift: root.zFightingLiftReference
                material: PhongAlphaMaterial { diffuse: root.referenceColor; shininess: 0 }
            }
            MarkerEntity {
                radius: root.markerRadius
                scale: root.sceneScaleFactor
                objectName: "marker1Marker"
                enabled: root.carMarker1Valid
                position: root.carPositionMarker1
                lift: root.zFightingLiftMarker1
                material: PhongMaterial { diffuse: root.marker1Color; shininess: 0 }
            }
            MarkerEntity {
                radius: root.markerRadius
                scale: root.sceneScaleFactor
                objectName: "marker2Marker"
                enabled: root.carMarker2Valid
                position: root.carPositionMarker2
                lift: root.zFightingLiftMarker2
                material: PhongMaterial { diffuse: root.marker2Color; shininess: 0 }
            }
        }
    }

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton
        property real startX: NaN
        property real startY: NaN
        property real startZoom: NaN
        property real startRotation: NaN

        onPressed: (mouse) => {
            startX = mouse.x
            startY = mouse.y
            startZoom = root.cameraZoom
            startRotation = root.cameraRotation
        }
        onPositionChanged: (mouse) => {
            if (!(mouse.buttons & Qt.LeftButton))
                return
            // A press that happened elsewhere starts the drag here.
            if (isNaN(startX)) {
                startX = mouse.x
                startY = mouse.y
                startZoom = root.cameraZoom
                startRotation = root.cameraRotation
            }
            root.cameraRotation = startRotation + (startX - mouse.x) * 0.3
            root.cameraZoom = startZoom + (startY - mouse.y) * 0.001
            startX = mouse.x
            startY = mouse.y
            startRotation = root.cameraRotation
            startZoom = root.cameraZoom
            root.maintainCamera(false)
        }
        onReleased: (mouse) => {
            if (mouse.buttons & Qt.LeftButton)
                return
            root.writeCameraToPresenter()
        }
        onWheel: (wheel) => {
            root.cameraZoom += (wheel.angleDelta.y / 120) / 20
            root.maintainCamera(false)
            root.writeCameraToPresenter()
        }

        KaToolButton {
            objectName: "maximiseButton"
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: Style.dimensionPadding
            visible: !root.panelMaximised
            icon: root.maximised ? "qrc:/assets/window-restore.png" : "qrc:/assets/window-maximize.png"
            onActivated: {
                const wasMaximised = root.maximised
                root.maximised = !root.maximised
                if (wasMaximised)
                    root.closeFullScreen()
                else
                    root.showFullScreen()
            }
        }
        KaToolButton {
            id: followButton
            objectName: "followCarButton"
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            anchors.margins: Style.dimensionPadding
            icon: "qrc:/assets/button-racecar.png"
            selected: !root.zoomOnTrackOnly
            onActivated: {
                if (root.applicationSettings)
                    root.applicationSettings.zoomOnTrackOnly = false
                root.maintainCamera()
            }
        }
        KaToolButton {
            objectName: "frameTrackButton"
            anchors.left: followButton.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: Style.dimensionPadding
            anchors.bottomMargin: Style.dimensionPadding
            icon: "qrc:/assets/button-track.png"
            selected: root.zoomOnTrackOnly
            onActivated: {
                if (root.applicationSettings)
                    root.applicationSettings.zoomOnTrackOnly = true
                root.maintainCamera()
            }
        }
    }
}
