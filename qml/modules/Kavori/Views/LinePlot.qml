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

    // Above the series come, in this order, the event markers of each section, the cursor pane
    // with the race-milestone boxes (bound to raceMilestoneDrawArea, milestoneUIElements,
    // configuredChannelColors and configuredChannelDecimalPlaces) and the input handler, whose
    // clicks on a milestone box reach raceMilestoneSelect.
}
