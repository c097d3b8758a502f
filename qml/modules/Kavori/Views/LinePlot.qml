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
    // under 150 of height.
    responsiveShowYAxis: width >= 250 ? showYAxis : false
    responsiveShowXAxis: height >= 150 ? showXAxis : false
    gridlineDensity: typeof settingsPresenter !== "undefined" && settingsPresenter
                     ? settingsPresenter.plotGridlineDensity : 1.0

    component Series: LinePlotLinesCpp {
        anchors.fill: parent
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

    // The plot's gestures are built on this item; a click on a milestone box shows that milestone.
    LinePlotInputHandlerCpp {
        objectName: "inputHandler"
        anchors.fill: parent
        plotDrawingInformation: linePlot.plotDrawingInformation
        logsDataPresenter: linePlot.dataSource

        MouseArea {
            anchors.fill: parent
            onClicked: (mouse) => linePlot.raceMilestoneSelect(mouse.x, mouse.y)
        }
    }
}
