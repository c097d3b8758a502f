import QtQuick
import Kavori 1.0
import Kavori.UIComponents 1.0
import Kavori.Views 1.0

// The preview strip under the plots: the navigator channel over the whole of the open logs, with
// the bar of the plots' visible window on top, and the gestures that move the window (the bar's
// body and edges, a press beside it, the wheel and a click on a lap).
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

    PreviewStripGestures {
        anchors.fill: parent
        enabled: strip.open
        strip: strip
    }
}
