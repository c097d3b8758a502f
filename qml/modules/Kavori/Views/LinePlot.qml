import QtQuick
import Kavori 1.0

// One line plot: the coordinating item, and over it, filling it, the layers that draw from its
// layout: the axes, then the series of the reference lap and of the two comparisons. The plot pane
// binds the data source, the channels, the event ids, the colours and the switches; both font
// sizes stay unset, so the plot's text is 12 pixels.
LinePlotCpp {
    id: linePlot
    objectName: "linePlot"

    // Too small a plot gives its room to the data: no y axis under 250 pixels of width, no x axis
    // under 150 of height, where its strip of about 50 pixels would take a third of the plot. The
    // stacked plots of a page at the window's smallest size draw without x axes.
    responsiveShowYAxis: width >= 250 ? showYAxis : false
    responsiveShowXAxis: height >= 150 ? showXAxis : false
    gridlineDensity: typeof settingsPresenter !== "undefined" && settingsPresenter
                     ? settingsPresenter.plotGridlineDensity : 1.0

    // A section's layer is shown only while it draws something: an empty comparison costs no
    // framebuffer of its own.
    component Series: LinePlotLinesCpp {
        anchors.fill: parent
        visible: hasContent
        dataSource: linePlot.dataSource
        channelSettings: linePlot.channelSettings
        plotDataArea: linePlot.plotDrawArea
        defaultChannelColors: linePlot.defaultChannelColors
        overlayColors: linePlot.overlayColors
        backgroundColor: linePlot.backgroundColor
        cursorColor: linePlot.cursorColor
        foregroundColor: linePlot.foregroundColor
        borderColor: linePlot.borderColor
        showXAxis: linePlot.responsiveShowXAxis
        showYAxis: linePlot.responsiveShowYAxis
        plotDrawingInformation: linePlot.plotDrawingInformation
        channelStatistics: linePlot.channelStatistics
    }

    LinePlotAxesCpp {
        objectName: "axes"
        anchors.fill: parent
        dataSource: linePlot.dataSource
        plotDataArea: linePlot.plotDrawArea
        showXAxis: linePlot.responsiveShowXAxis
        showYAxis: linePlot.responsiveShowYAxis
        plotDrawingInformation: linePlot.plotDrawingInformation
        foregroundColor: linePlot.foregroundColor
        referenceChannel: linePlot.referenceChannel
        channelSettings: linePlot.channelSettings
    }

    Series {
        objectName: "referenceSeries"
        overlayID: 0
    }
    Series {
        objectName: "firstOverlaySeries"
        overlayID: 1
    }
    Series {
        objectName: "secondOverlaySeries"
        overlayID: 2
    }

    // The events of each section, in the event-marker palette: the reference in burnt orange, the
    // comparisons in their overlay colours.
    component Events: LinePlotEvents {
        anchors.fill: parent
        dataSource: linePlot.dataSource
        drawnEventIds: linePlot.drawnEventIds
        showAllEvents: linePlot.showAllEvents
        plotDataArea: linePlot.plotDrawArea
        defaultChannelColors: linePlot.defaultChannelColors
        overlayColors: ["#d16f1f", "#FCFCFC", "#C8E84A"]
        showXAxis: linePlot.responsiveShowXAxis
        plotDrawingInformation: linePlot.plotDrawingInformation
    }

    Events {
        objectName: "referenceEvents"
        overlayID: 0
    }
    Events {
        objectName: "firstOverlayEvents"
        overlayID: 1
    }
    Events {
        objectName: "secondOverlayEvents"
        overlayID: 2
    }

    LinePlotCursorPaneCpp {
        id: cursorPane
        objectName: "cursorPane"
        anchors.fill: parent
        dataSource: linePlot.dataSource
        channelSettings: linePlot.channelSettings
        plotDataArea: linePlot.plotDrawArea
        raceMilestoneArea: linePlot.raceMilestoneDrawArea
        milestoneUIElements: linePlot.milestoneUIElements
        raceMilestoneNormalRectangleColor: linePlot.raceMilestoneNormalRectangleColor
        raceMilestoneHighlightRectangleColor: linePlot.raceMilestoneHighlightRectangleColor
        raceMilestoneNormalTextColor: linePlot.raceMilestoneNormalTextColor
        raceMilestoneHighlightTextColor: linePlot.raceMilestoneHighlightTextColor
        defaultChannelColors: linePlot.defaultChannelColors
        overlayColors: linePlot.overlayColors
        backgroundColor: linePlot.backgroundColor
        cursorColor: linePlot.cursorColor
        foregroundColor: linePlot.foregroundColor
        borderColor: linePlot.borderColor
        legendFontSizePx: linePlot.legendFontSizePx
        configuredChannelColors: linePlot.configuredChannelColors
        configuredChannelDecimalPlaces: linePlot.configuredChannelDecimalPlaces
        plotDrawingInformation: linePlot.plotDrawingInformation
    }

    // The plot's mouse gestures. A click moves the cursor to the x under the mouse, and a press on
    // the cursor line drags it; a drag elsewhere pans the window; Ctrl with a drag draws an x-zoom
    // box and zooms to it on release; Shift with a drag slides a section's x offset; the wheel
    // zooms about the x under the mouse; a click on a milestone box shows that milestone.
    LinePlotInputHandlerCpp {
        id: inputHandler
        objectName: "inputHandler"
        anchors.fill: parent
        plotDrawingInformation: linePlot.plotDrawingInformation
        logsDataPresenter: linePlot.dataSource

        // Half the width, in pixels, of the band about the cursor line that picks the line up.
        readonly property int cursorGrabPx: 5
        // A zoom box narrower than this is taken for a slip of the hand and zooms nothing.
        readonly property int minimumZoomBoxPx: 5
        // One notch of the wheel away from the user narrows the window to four fifths; towards
        // the user widens it as much.
        readonly property real wheelZoomPerNotch: 0.8

        MouseArea {
            id: mouseArea
            objectName: "gestures"
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton
            enabled: inputHandler.logsDataPresenter !== null
            preventStealing: true

            // What the press started: "" none, "pending" (a click until it moves far enough, then
            // a pan), "milestone", "cursor", "pan", "zoom" or "offset".
            property string gesture: ""
            property real pressX: 0
            property real pressY: 0
            property real lastX: 0
            property real pressLeftX: 0
            property real pressRightX: 0

            readonly property var logs: inputHandler.logsDataPresenter
            readonly property rect dataArea: linePlot.plotDrawArea

            // Presses on the axis strips beside the data area have no x of their own: the
            // conversion would hold them to the window's ends.
            function overDataArea(x) {
                return x >= dataArea.x && x < dataArea.x + dataArea.width
            }

            function clampToDataArea(x) {
                return Math.max(dataArea.x, Math.min(dataArea.x + dataArea.width - 1, Math.round(x)))
            }

            function nearCursor(x) {
                const dataX = inputHandler.mouseXToDataX(Math.round(x))
                const reach = Math.abs(inputHandler.mouseDistanceToDataDistance(inputHandler.cursorGrabPx))
                return Math.abs(dataX - logs.cursorPosition) <= reach
            }

            function sectionFileName(section) {
                switch (section) {
                case 1: return logs.firstOverlayFileName
                case 2: return logs.secondOverlayFileName
                }
                return logs.referenceFileName
            }

            // The section an offset drag slides: with Alt the second comparison when there is
            // one; else the selected comparison; else the first comparison there is; else the
            // reference.
            function offsetSection(altHeld) {
                if (altHeld && logs.secondOverlayFileName !== "")
                    return 2
                const selected = logs.selectedSection
                if ((selected === 1 || selected === 2) && sectionFileName(selected) !== "")
                    return selected
                for (let section = 1; section <= 2; ++section) {
                    if (sectionFileName(section) !== "")
                        return section
                }
                return 0
            }

            function moveCursorTo(x) {
                const dataX = inputHandler.mouseXToDataX(Math.round(x))
                if (!isNaN(dataX) && dataX !== logs.cursorPosition)
                    logs.moveCursorByDataXDelta(dataX - logs.cursorPosition)
            }

            function panTo(x) {
                const delta = inputHandler.mouseDistanceToDataDistance(Math.round(x - pressX))
                if (!isNaN(delta))
                    logs.setVisibleWindowLeftAndRight(pressLeftX - delta, pressRightX - delta)
            }

            function finish(committed) {
                switch (gesture) {
                case "pending":
                    if (committed && overDataArea(pressX))
                        logs.moveCursor(inputHandler.mouseXToDataX(Math.round(pressX)))
                    break
                case "milestone":
                    if (committed)
                        linePlot.raceMilestoneSelect(Math.round(pressX), Math.round(pressY))
                    break
                case "cursor":
                    logs.flushPendingCursor()
                    break
                case "pan":
                    logs.setNavigationGestureSustained(false)
                    logs.flushPendingNavigation()
                    break
                case "zoom": {
                    const first = cursorPane.xZoomFirstX
                    const second = cursorPane.xZoomSecondX
                    cursorPane.xZoomFirstX = -1
                    cursorPane.xZoomSecondX = -1
                    if (committed && Math.abs(second - first) >= inputHandler.minimumZoomBoxPx) {
                        logs.setVisibleWindowLeftAndRight(inputHandler.mouseXToDataX(Math.min(first, second)),
                                                          inputHandler.mouseXToDataX(Math.max(first, second)))
                        logs.flushPendingNavigation()
                    }
                    break
                }
                case "offset":
                    if (committed)
                        logs.commitLiveOffsetPreview()
                    else
                        logs.cancelLiveOffsetPreview()
                    break
                }
                gesture = ""
            }

            onPressed: mouse => {
                pressX = mouse.x
                pressY = mouse.y
                lastX = mouse.x
                const control = (mouse.modifiers & Qt.ControlModifier) !== 0
                const shift = (mouse.modifiers & Qt.ShiftModifier) !== 0
                if (inputHandler.raceMilestoneAt(Math.round(mouse.x), Math.round(mouse.y))) {
                    gesture = "milestone"
                } else if (shift && !control) {
                    const section = offsetSection((mouse.modifiers & Qt.AltModifier) !== 0)
                    if (section !== logs.selectedSection)
                        logs.selectSection(section)
                    logs.beginLiveOffsetPreview(section)
                    gesture = "offset"
                } else if (control) {
                    cursorPane.xZoomFirstX = clampToDataArea(mouse.x)
                    cursorPane.xZoomSecondX = cursorPane.xZoomFirstX
                    gesture = "zoom"
                } else if (overDataArea(mouse.x) && nearCursor(mouse.x)) {
                    gesture = "cursor"
                    moveCursorTo(mouse.x)
                } else {
                    pressLeftX = logs.navigationLeftX
                    pressRightX = logs.navigationRightX
                    gesture = "pending"
                }
            }

            onPositionChanged: mouse => {
                switch (gesture) {
                case "pending":
                    if (Math.abs(mouse.x - pressX) < Qt.styleHints.startDragDistance)
                        break
                    gesture = "pan"
                    logs.setNavigationGestureSustained(true)
                    panTo(mouse.x)
                    break
                case "pan":
                    panTo(mouse.x)
                    break
                case "cursor":
                    moveCursorTo(mouse.x)
                    break
                case "zoom":
                    cursorPane.xZoomSecondX = clampToDataArea(mouse.x)
                    break
                case "offset": {
                    const delta = inputHandler.mouseDistanceToDataDistance(Math.round(mouse.x - lastX))
                    if (delta !== 0 && !isNaN(delta))
                        logs.updateLiveOffsetPreviewDataDelta(delta)
                    break
                }
                }
                lastX = mouse.x
            }

            onReleased: finish(true)
            onCanceled: finish(false)

            onWheel: wheel => {
                const notches = wheel.angleDelta.y / 120
                if (notches === 0) {
                    wheel.accepted = false
                    return
                }
                logs.zoomVisibleWindowAboutDataX(Math.pow(inputHandler.wheelZoomPerNotch, notches),
                                                 inputHandler.mouseXToDataX(Math.round(wheel.x)))
            }
        }
    }
}
