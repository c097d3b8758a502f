import QtQuick

// The mouse on the preview strip, laid over it: dragging the bar of the visible window moves the
// window, dragging one of its edges moves that end alone, a press beside the bar centres the
// window there and drags on from it, a click on a lap's box shows that lap, the wheel and a pinch
// zoom about the x under the mouse. While a drag lasts the strip's own following of the window is
// held off and the bar is drawn from the window here.
MouseArea {
    id: gestures
    // The strip (a PreviewPlotCpp) the gestures act on.
    property Item strip: null

    readonly property var logs: strip ? strip.dataSource : null
    readonly property bool open: logs !== null && logs !== undefined && logs.logOpen === true
    // How close to an edge of the bar, in pixels, a press takes that edge.
    readonly property int edgeGrabPx: 4
    // The narrowest bar an edge drag leaves, in pixels.
    readonly property int minimumBarPx: 2
    // One notch away narrows the window to four fifths, as on the line plot.
    readonly property real wheelZoomPerNotch: 0.8

    // "" none, "milestone" (a click on a lap's box until it moves), "body", "left" or "right".
    property string gesture: ""
    property real pressX: 0
    property real pressY: 0
    property real grabOffset: 0

    enabled: open
    acceptedButtons: Qt.LeftButton
    preventStealing: true

    function barLeft() { return strip.selectionBarX }
    function barRight() { return strip.selectionBarX + strip.selectionBarWidth }

    function onLapBox(x, y) {
        const area = strip.raceMilestoneDrawArea
        return x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height
    }

    function begin(kind, x) {
        gesture = kind
        strip.selectionBeingAdjusted = true
        logs.setNavigationGestureSustained(true)
        if (kind === "body") {
            const inside = x >= barLeft() && x <= barRight()
            grabOffset = inside ? x - barLeft() : strip.selectionBarWidth / 2
            moveBody(x)
        }
    }

    // The bar follows the window the presenter keeps, clamped as it clamps it.
    function showWindow() {
        strip.selectionBarX = Math.round(strip.dataXToMouseX(logs.navigationLeftX))
        strip.selectionBarWidth = Math.round(strip.dataDistanceToMouseDistance(logs.navigationWidthX))
    }

    // The window keeps its width; the presenter holds it inside the log.
    function moveBody(x) {
        const left = strip.mouseXToDataX(Math.round(x - grabOffset))
        logs.setVisibleWindowLeftAndRight(left, left + logs.navigationWidthX)
        showWindow()
    }

    function moveEdge(x) {
        if (gesture === "left") {
            const edge = Math.min(Math.round(x), Math.round(barRight()) - minimumBarPx)
            logs.setVisibleWindowLeftAndRight(strip.mouseXToDataX(edge), logs.navigationRightX)
        } else {
            const edge = Math.max(Math.round(x), Math.round(barLeft()) + minimumBarPx)
            logs.setVisibleWindowLeftAndRight(logs.navigationLeftX, strip.mouseXToDataX(edge))
        }
        showWindow()
    }

    function finish() {
        if (gesture !== "" && gesture !== "milestone") {
            logs.setNavigationGestureSustained(false)
            logs.flushPendingNavigation()
            strip.selectionBeingAdjusted = false
        }
        gesture = ""
    }

    onPressed: mouse => {
        pressX = mouse.x
        pressY = mouse.y
        const nearLeft = Math.abs(mouse.x - barLeft()) <= edgeGrabPx
        const nearRight = Math.abs(mouse.x - barRight()) <= edgeGrabPx
        if (onLapBox(mouse.x, mouse.y))
            gesture = "milestone"
        else if (nearLeft && nearRight)
            // A bar too narrow to tell its edges apart: the nearer one, the right on a tie.
            begin(Math.abs(mouse.x - barLeft()) < Math.abs(mouse.x - barRight()) ? "left" : "right", mouse.x)
        else if (nearLeft)
            begin("left", mouse.x)
        else if (nearRight)
            begin("right", mouse.x)
        else
            begin("body", mouse.x)
    }

    onPositionChanged: mouse => {
        switch (gesture) {
        case "milestone":
            if (Math.abs(mouse.x - pressX) >= Qt.styleHints.startDragDistance) {
                begin("body", pressX)
                moveBody(mouse.x)
            }
            break
        case "body":
            moveBody(mouse.x)
            break
        case "left":
        case "right":
            moveEdge(mouse.x)
            break
        }
    }

    onReleased: mouse => {
        if (gesture === "milestone")
            strip.raceMilestoneSelect(Math.round(pressX), Math.round(pressY))
        finish()
    }
    onCanceled: finish()

    onWheel: wheel => {
        const notches = wheel.angleDelta.y / 120
        if (notches === 0) {
            wheel.accepted = false
            return
        }
        logs.zoomVisibleWindowAboutDataX(Math.pow(wheelZoomPerNotch, notches),
                                         strip.mouseXToDataX(Math.round(wheel.x)))
    }

    PinchHandler {
        target: null
        enabled: gestures.open
        property real lastScale: 1
        onActiveChanged: lastScale = 1
        onActiveScaleChanged: {
            const factor = lastScale / activeScale
            lastScale = activeScale
            if (factor > 0 && factor !== 1)
                gestures.logs.zoomVisibleWindowAboutDataX(factor, gestures.strip.mouseXToDataX(Math.round(centroid.position.x)))
        }
    }
}
