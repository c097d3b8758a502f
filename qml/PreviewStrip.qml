import QtQuick
import Kavori 1.0
import Kavori.UIComponents 1.0

// The preview strip under the plots: the navigator channel over the whole of the open logs, with
// the bar of the plots' visible window on top. Dragging the bar moves the window; a press beside
// it centres the window there; the wheel over it zooms the window about its centre.
PreviewPlotCpp {
    id: strip
    property var logs: null
    property var settings: null

    dataSource: logs
    channelId: settings ? settings.navigatorChannelId : 0
    backgroundColor: Style.colorPlotBackground
    foregroundColor: Style.colorPlotForeground
    borderColor: Style.colorBorder
    cursorColor: Style.colorOnPlotPointer
    overlayPreviewColors: Style.colorsOverlay
    raceMilestoneNormalRectangleColor: Style.colorOnPlotElementNormal
    raceMilestoneHighlightRectangleColor: Style.colorOnPlotElementHighlight
    raceMilestoneNormalTextColor: Style.colorOnPlotTextNormal
    raceMilestoneHighlightTextColor: Style.colorOnPlotTextHighlight
    axisLabelFontSizePx: Style.fontSizeNotePx
    channelNameFontSizePx: Style.fontSizeNotePx

    readonly property bool open: logs !== null && logs.logOpen === true

    Rectangle {
        objectName: "selectionBar"
        visible: strip.open && strip.selectionBarWidth > 0
        x: strip.selectionBarX
        width: Math.max(2, strip.selectionBarWidth)
        height: strip.height
        color: "#300080FF"
        border.color: Style.colorPrimary
    }

    MouseArea {
        anchors.fill: parent
        enabled: strip.open
        property real grabOffset: 0
        function moveTo(mouseX) {
            const width = strip.logs.navigationWidthX
            const left = strip.mouseXToDataX(Math.round(mouseX - grabOffset))
            strip.logs.setVisibleWindowLeftAndRight(left, left + width)
        }
        onPressed: mouse => {
            const inside = mouse.x >= strip.selectionBarX && mouse.x <= strip.selectionBarX + strip.selectionBarWidth
            grabOffset = inside ? mouse.x - strip.selectionBarX : strip.selectionBarWidth / 2
            strip.selectionBeingAdjusted = true
            moveTo(mouse.x)
        }
        onPositionChanged: mouse => { if (pressed) moveTo(mouse.x) }
        onReleased: strip.selectionBeingAdjusted = false
        onCanceled: strip.selectionBeingAdjusted = false
        onDoubleClicked: mouse => strip.raceMilestoneSelect(mouse.x, mouse.y)
        onWheel: wheel => {
            const left = strip.logs.navigationLeftX
            const width = strip.logs.navigationWidthX
            const factor = wheel.angleDelta.y > 0 ? 0.8 : 1.25
            const centre = left + width / 2
            strip.logs.setVisibleWindowLeftAndRight(centre - width * factor / 2, centre + width * factor / 2)
        }
    }
}
