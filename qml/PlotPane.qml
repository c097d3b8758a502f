import QtQuick
import Kavori 1.0
import Kavori.UIComponents 1.0
import Kavori.Views 1.0
import Kavori.GaugePanel 1.0

// One pane of a page: a split shows its two children side by side (horizontal) or stacked
// (vertical) at the pane's split ratio, with a divider between them that drags the ratio; a leaf
// the view its plot type names, under its layout controls while the layout is edited. A type whose
// view is not there yet leaves its pane empty.
Item {
    id: pane
    // A child pane takes these from the loader of its parent pane (Child below); the page's
    // outermost pane is given them.
    readonly property Item holder: parent && parent.paneOf !== undefined ? parent : null
    property var plot: holder ? holder.childPlot : null
    property var logs: holder ? holder.paneOf.logs : null
    // The window's layout is being edited: the leaves show their layout controls.
    property bool editing: holder ? holder.paneOf.editing : false

    readonly property bool split: plot !== null && plot.hasChildren === true
    readonly property bool sideBySide: split && plot.splitDirection === 1
    readonly property real span: sideBySide ? width : height
    // Each child keeps at least this much of the span, whatever the stored ratio says.
    readonly property real minimumChildSize: 80
    readonly property real ratio: split ? boundedRatio(plot.splitRatio) : 1
    readonly property int plotType: plot !== null && !split ? plot.plotType : -1
    // The page's outermost pane, which holds a maximised view over the whole page and knows the
    // pane whose setup is open.
    property Item page: holder ? holder.paneOf.page : pane
    property Item maximisedView: null
    property Item editedPane: null
    // The keys are done with `control` of a pane's layout controls; the outermost pane says so for
    // all of its panes.
    signal keysDone(Item control)
    // The first leaf's layout controls take the keys; whether there were controls to take them.
    function takeControlKeys() {
        if (split)
            return (firstChild.item !== null && firstChild.item.takeControlKeys())
                || (secondChild.item !== null && secondChild.item.takeControlKeys())
        if (!paneControls.shown)
            return false
        paneControls.item.takeKeys()
        return true
    }
    // The window's lap display; line plots draw their milestones only while it is on.
    property bool showLaps: false
    // Set on the page's outermost pane: the item whose keys drive the plots, which a press on a
    // plot gives the keyboard back to, wherever a control or popup left it.
    property Item keysItem: null
    readonly property bool panelMaximised: page.maximisedView !== null
    // Another pane's setup is open: this one steps back.
    readonly property bool dimmed: page.editedPane !== null && page.editedPane !== pane

    readonly property int linePlotType: 0
    readonly property int scatterPlotType: 1
    readonly property int trackMapType: 2
    readonly property int splitTimeType: 3
    readonly property int gaugeAreaType: 4
    readonly property int lapMatrixType: 5
    readonly property int histogramType: 6
    // The views that take a channel dropped on them here; the lap matrix takes its own.
    readonly property bool takesChannels: plotType === linePlotType || plotType === scatterPlotType
                                          || plotType === histogramType
    // The window's application settings; none in a bare engine.
    readonly property var settings: typeof settingsPresenter !== "undefined" ? settingsPresenter : null

    function boundedRatio(wanted) {
        const share = isNaN(wanted) ? 0.5 : wanted
        if (span < 2 * minimumChildSize)
            return 0.5
        const least = minimumChildSize / span
        return Math.max(least, Math.min(1 - least, share))
    }

    // The pane's views are made the first time it shows: the pages of a sub-window the layout hides
    // wait until it shows them, and keep their views from then on.
    property bool shownOnce: false
    onVisibleChanged: if (visible) shownOnce = true
    Component.onCompleted: if (visible) shownOnce = true

    component Child: Loader {
        property var childPlot: null
        readonly property Item paneOf: pane
        active: pane.split && pane.shownOnce
        source: "PlotPane.qml"
    }
    Child {
        id: firstChild
        objectName: "firstPane"
        childPlot: pane.split ? pane.plot.firstChild : null
        width: pane.sideBySide ? Math.round(pane.width * pane.ratio) - 1 : pane.width
        height: pane.sideBySide ? pane.height : Math.round(pane.height * pane.ratio) - 1
    }
    Child {
        id: secondChild
        objectName: "secondPane"
        childPlot: pane.split ? pane.plot.secondChild : null
        x: pane.sideBySide ? Math.round(pane.width * pane.ratio) + 1 : 0
        y: pane.sideBySide ? 0 : Math.round(pane.height * pane.ratio) + 1
        width: pane.width - x
        height: pane.height - y
    }
    // Between the two children: dragging it writes the split ratio, bounded so that each child
    // keeps its minimum.
    MouseArea {
        objectName: "paneDivider"
        visible: pane.split
        readonly property real at: Math.round(pane.span * pane.ratio)
        x: pane.sideBySide ? at - width / 2 : 0
        y: pane.sideBySide ? 0 : at - height / 2
        width: pane.sideBySide ? 8 : pane.width
        height: pane.sideBySide ? pane.height : 8
        z: 20
        preventStealing: true
        cursorShape: pane.sideBySide ? Qt.SizeHorCursor : Qt.SizeVerCursor
        onPositionChanged: mouse => {
            if (!pressed || pane.span <= 0)
                return
            const point = mapToItem(pane, mouse.x, mouse.y)
            pane.plot.splitRatio = pane.boundedRatio((pane.sideBySide ? point.x : point.y) / pane.span)
        }
    }

    // Made the first time the layout is edited: most starts never show them.
    KaOnFirstUse {
        id: paneControls
        readonly property bool shown: pane.editing && !pane.split && pane.plot !== null
        wanted: shown
        width: pane.width
        height: shown && item ? item.implicitHeight : 0
        z: 15
        sourceComponent: PaneControls {
            objectName: "paneControls"
            visible: paneControls.shown
            // A bar higher than its pane would lose its last controls below the pane's edge.
            maxHeight: pane.height
            plot: visible ? pane.plot : null
            dataSource: pane.logs
            onKeysDone: control => pane.page.keysDone(control)
            // The pane's setup, for the keys as for the mouse: the button over the plot shows
            // only under the pointer.
            KaFitButton {
                id: setupEntry
                objectName: "paneSetupEntry"
                visible: pane.hasSetup
                height: parent.height
                padding: 4
                focusPolicy: Qt.TabFocus
                text: qsTr("Setup")
                onClicked: pane.openSetup(setupEntry.activeFocus ? setupEntry : null)
            }
        }
    }

    // Moves the leaf's view over the whole page and back; the view's own button says which.
    function maximise(on) {
        if (on) {
            leaf.parent = pane.page.fullPage
            pane.page.maximisedView = leaf
        } else {
            leaf.parent = pane
            if (pane.page.maximisedView === leaf)
                pane.page.maximisedView = null
        }
    }
    Component.onDestruction: if (pane.page && pane.page.maximisedView === leaf) pane.page.maximisedView = null

    // The full-page parent of a maximised view, above the page's panes.
    Item {
        id: fullPage
        objectName: "fullPage"
        anchors.fill: parent
        z: 10
        visible: pane.page === pane && pane.maximisedView !== null
    }
    property alias fullPage: fullPage

    Loader {
        id: leaf
        objectName: "leaf"
        anchors.fill: parent
        anchors.topMargin: paneControls.height
        opacity: pane.dimmed ? 0.4 : 1
        active: !pane.split && pane.plot !== null && pane.shownOnce
        sourceComponent: {
            switch (pane.plotType) {
            case pane.linePlotType: return linePlot
            case pane.scatterPlotType: return scatterPlot
            case pane.trackMapType: return trackMap
            case pane.splitTimeType: return splitTimes
            case pane.gaugeAreaType: return gaugeArea
            case pane.lapMatrixType: return lapMatrix
            case pane.histogramType: return histogram
            }
            return null
        }
    }

    // Over the plots, under their own controls: a press takes the keyboard back to the data view
    // and goes on to the plot below.
    MouseArea {
        objectName: "plotKeysArea"
        anchors.fill: leaf
        z: 1
        enabled: pane.page.keysItem !== null && (pane.takesChannels || pane.plotType === pane.trackMapType)
        acceptedButtons: Qt.AllButtons
        onPressed: mouse => {
            pane.page.keysItem.forceActiveFocus(Qt.MouseFocusReason)
            mouse.accepted = false
        }
    }

    // A channel dragged from the measurements drops onto the view, which plots it; the view is
    // tinted while a drag is over it.
    DropArea {
        id: channelDrop
        objectName: "channelDropArea"
        anchors.fill: leaf
        enabled: pane.takesChannels
        keys: ["KavoriID"]
        onDropped: drop => {
            if (pane.plot && drop.source && drop.source.draggedChannelID !== undefined) {
                pane.plot.addChannel(drop.source.draggedChannelID)
                drop.accept(Qt.CopyAction)
            }
        }
    }
    Rectangle {
        objectName: "channelDropHighlight"
        anchors.fill: leaf
        z: 10
        visible: channelDrop.containsDrag
        color: Style.colorPrimary
        opacity: 0.3
    }

    // The pane's own settings, from a small button while the pointer is over a plot that has them;
    // made the first time it is asked for.
    readonly property bool hasSetup: plotType === linePlotType || plotType === scatterPlotType || plotType === histogramType
    HoverHandler { id: paneHover; enabled: pane.hasSetup }
    KaOnFirstUse {
        id: setupButton
        readonly property bool shown: pane.hasSetup && (paneHover.hovered || (setup.item !== null && setup.item.visible))
        wanted: shown
        x: 2
        y: 2
        z: 5
        sourceComponent: KaFontIconButton {
            objectName: "paneSetupButton"
            width: 22
            height: 22
            visible: setupButton.shown
            noIconPadding: true
            codePoint: FontIcons.settings
            toolTipText: qsTr("Pane setup")
            onConfirmed: pane.openSetup(null)
        }
    }
    // `byKeys`: the control whose keys the setup takes while open and gives back as it closes.
    function openSetup(byKeys) {
        const dialog = setup.make()
        dialog.keysReturnTo = byKeys
        dialog.open()
    }
    KaOnFirstUse {
        id: setup
        document: "qrc:/qml/popups/PaneSetupFor.qml"
        documentProperties: ({ "pane": pane })
    }

    Component {
        id: linePlot
        LinePlot {
            dataSource: pane.logs
            channelSettings: pane.plot.channelSettings
            drawnEventIds: pane.plot.events
            showAllEvents: pane.plot.showAllEvents
            showRaceMilestones: pane.plot.showRaceMilestones && pane.page.showLaps
            showCornersAndStraights: pane.plot.showCornersAndStraights
            showXAxis: pane.plot.showXAxis
            showYAxis: pane.plot.showYAxis
            backgroundColor: Style.colorPlotBackground
            foregroundColor: Style.colorPlotForeground
            borderColor: Style.colorBorder
            cursorColor: Style.colorForeground
            defaultChannelColors: Style.colorsOnPlot
            overlayColors: Style.colorsOverlay
            raceMilestoneNormalRectangleColor: Style.colorOnPlotElementNormal
            raceMilestoneHighlightRectangleColor: Style.colorOnPlotElementHighlight
            raceMilestoneNormalTextColor: Style.colorOnPlotTextNormal
            raceMilestoneHighlightTextColor: Style.colorOnPlotTextHighlight
        }
    }
    Component {
        id: splitTimes
        SplitTimeView {
            dataPresenter: pane.logs
            backgroundColor: Style.colorPlotBackground
            // Its own maximised view fills the page: the others' buttons are covered.
            panelMaximised: pane.panelMaximised && !maximised
            onShowFullScreen: pane.maximise(true)
            onCloseFullScreen: pane.maximise(false)
        }
    }
    Component {
        id: gaugeArea
        GaugeArea {
            gaugesPresenter: pane.plot.floatingGaugesPresenter
            channelListModel: pane.logs ? pane.logs.channelListModel : null
            cursorDataPresenter: pane.logs
        }
    }
    Component {
        id: lapMatrix
        LapMatrixView {
            plotPresenter: pane.plot
            dataSource: pane.logs
            panelMaximised: pane.panelMaximised && !maximised
            onShowFullScreen: pane.maximise(true)
            onCloseFullScreen: pane.maximise(false)
        }
    }
    Component {
        id: scatterPlot
        ScatterPlotCpp {
            dataSource: pane.logs
            channelSettings: pane.plot.channelSettings
            drawConnectingLines: pane.plot.drawConnectingLines
            markerType: pane.plot.markerType
            firstCompareMarkerType: pane.plot.firstCompareMarkerType
            secondCompareMarkerType: pane.plot.secondCompareMarkerType
            showFirstCompare: pane.plot.showFirstCompare
            showSecondCompare: pane.plot.showSecondCompare
            softFalloff: pane.plot.softFalloff
            softFalloffRadius: pane.plot.softFalloffRadius
            showXAxis: pane.plot.showXAxis
            showYAxis: pane.plot.showYAxis
            gridlineDensity: pane.settings ? pane.settings.plotGridlineDensity : 1.0
            backgroundColor: Style.colorPlotBackground
            foregroundColor: Style.colorPlotForeground
            borderColor: Style.colorBorder
            cursorColor: Style.colorOnPlotPointer
            defaultChannelColors: Style.colorsOnPlot
            overlayColors: Style.colorsOverlay
            legendFontSizePx: Style.fontSizeNotePx
            axisLabelFontSizePx: Style.fontSizeNotePx
            // The colour channel's colour points; reading the list makes it follow its changes.
            colorPoints: pane.plot.channelSettings && pane.plot.channelSettingsCount() > 2
                         ? pane.plot.getChannelSetting(2, "colorPoints") : []
            // A double click on a band of the colour guide hides or shows its points; a drag from a
            // band on along the guide gives the bands it passes the visibility that the first one
            // took, so that a run of bands goes with one gesture.
            MouseArea {
                id: guideArea
                objectName: "colorGuideArea"
                readonly property rect guide: parent.colorGuideDrawArea
                // The band the press or drag was last over, and the visibility being swept; null
                // until the first band has been switched.
                property int lastBand: -1
                property var sweep: null
                x: guide.x
                y: guide.y
                width: guide.width
                height: guide.height
                preventStealing: true
                function bandAt(mouse) {
                    return parent.indexOfRangeBoxThatWasDoubleClicked(x + mouse.x, y + mouse.y)
                }
                onPressed: mouse => {
                    lastBand = bandAt(mouse)
                    sweep = null
                }
                onDoubleClicked: mouse => {
                    const band = bandAt(mouse)
                    if (band >= 0)
                        sweep = pane.plot.rangeBoxToggle(2, band)
                    lastBand = band
                }
                onPositionChanged: mouse => {
                    const band = bandAt(mouse)
                    if (!pressed || band < 0 || band === lastBand)
                        return
                    if (sweep === null && lastBand >= 0)
                        sweep = pane.plot.rangeBoxToggle(2, lastBand)
                    if (sweep === null)
                        sweep = pane.plot.rangeBoxToggle(2, band)
                    // A quick drag skips bands: those between are swept too.
                    const from = lastBand >= 0 ? lastBand : band
                    for (let i = Math.min(from, band); i <= Math.max(from, band); ++i)
                        pane.plot.rangeBoxSet(2, i, sweep)
                    lastBand = band
                }
                onReleased: sweep = null
                onCanceled: sweep = null

                // The keys work the bands as the mouse does: Tab reaches the guide while it has
                // bands, Up and Down go from band to band, Space or Return switches one, Shift with
                // Up or Down carries the band's visibility on to the next, Escape gives the keys
                // back.
                readonly property bool ranged: pane.plot.channelSettings !== undefined && pane.plot.channelSettingsCount() > 2
                                               && pane.plot.getChannelSetting(2, "rangeMode") === true
                activeFocusOnTab: ranged
                property int keyBand: -1
                // The bands from the top of the guide down, each with its rows.
                function bands() {
                    const found = []
                    for (let row = 0; row < height; ++row) {
                        const band = parent.indexOfRangeBoxThatWasDoubleClicked(x + width / 2, y + row)
                        if (band < 0)
                            continue
                        if (found.length > 0 && found[found.length - 1].band === band)
                            found[found.length - 1].bottom = row
                        else
                            found.push({ "band": band, "top": row, "bottom": row })
                    }
                    return found
                }
                readonly property var keyBandRows: {
                    const found = activeFocus ? bands() : []
                    for (let i = 0; i < found.length; ++i)
                        if (found[i].band === keyBand)
                            return found[i]
                    return null
                }
                function stepBand(down, carry) {
                    const found = bands()
                    let at = found.findIndex(entry => entry.band === keyBand)
                    at = at < 0 ? (down ? 0 : found.length - 1) : Math.max(0, Math.min(found.length - 1, at + (down ? 1 : -1)))
                    if (at < 0)
                        return
                    const shown = keyBand >= 0 ? pane.plot.getChannelSetting(2, "rangeCentres")[keyBand].visible : true
                    keyBand = found[at].band
                    if (carry)
                        pane.plot.rangeBoxSet(2, keyBand, shown)
                }
                Keys.onPressed: event => {
                    if (event.key === Qt.Key_Up || event.key === Qt.Key_Down) {
                        stepBand(event.key === Qt.Key_Down, (event.modifiers & Qt.ShiftModifier) !== 0)
                    } else if ((event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                               && keyBand >= 0) {
                        pane.plot.rangeBoxToggle(2, keyBand)
                    } else if (event.key === Qt.Key_Escape) {
                        pane.page.keysDone(guideArea)
                    } else {
                        return
                    }
                    event.accepted = true
                }
                onActiveFocusChanged: if (!activeFocus) keyBand = -1
                Rectangle {
                    objectName: "colorGuideKeyBand"
                    visible: guideArea.keyBandRows !== null
                    y: visible ? guideArea.keyBandRows.top : 0
                    width: parent.width
                    height: visible ? guideArea.keyBandRows.bottom - guideArea.keyBandRows.top + 1 : 0
                    color: "transparent"
                    border.width: 2
                    border.color: Style.colorPrimary
                }
            }
        }
    }
    Component {
        id: trackMap
        // The 3-D view sets up its engine as it is made: that is done beside the window's first
        // frames rather than before the first one.
        Loader {
            id: mapLoader
            asynchronous: true
            source: "qrc:/qml/plots/TrackMap.qml"
            Binding {
                target: mapLoader.item
                property: "trackMapInformation"
                value: pane.logs ? pane.logs.trackMapInformation : undefined
                when: mapLoader.item !== null && pane.logs !== null && pane.logs.trackMapInformation !== undefined
            }
            onLoaded: {
                item.dataSource = Qt.binding(() => pane.logs)
                item.trackMapSettingsPresenter = pane.plot
                item.backgroundColor = Qt.binding(() => Style.colorPlotBackground)
                item.vehicleDimensionWidth = Qt.binding(() => pane.settings ? pane.settings.vehicleDimensionWidth : 1.8)
                item.vehicleDimensionLength = Qt.binding(() => pane.settings ? pane.settings.vehicleDimensionLength : 4.5)
                item.vehicleDimensionHeight = Qt.binding(() => pane.settings ? pane.settings.vehicleDimensionHeight : 1.5)
                item.panelMaximised = Qt.binding(() => pane.panelMaximised && !item.maximised)
                item.showFullScreen.connect(() => pane.maximise(true))
                item.closeFullScreen.connect(() => pane.maximise(false))
            }
        }
    }
    Component {
        id: histogram
        HistogramPlotCpp {
            id: histogramItem
            visible: pane.logs !== null && pane.logs.logOpen === true
            dataSource: pane.logs
            plotPresenter: pane.plot
            channelSettings: pane.plot.channelSettings
            gridlineDensity: pane.settings ? pane.settings.plotGridlineDensity : 1.0
            backgroundColor: Style.colorPlotBackground
            foregroundColor: Style.colorPlotForeground
            borderColor: Style.colorBorder
            cursorColor: Style.colorOnPlotPointer
            defaultChannelColors: Style.colorsOnPlot
            overlayColors: Style.colorsOverlay
            legendFontSizePx: Style.fontSizeNotePx
            axisLabelFontSizePx: Style.fontSizeNotePx
            // Its bins count every sample, so its channels load at full fidelity.
            Component.onCompleted: pane.plot.setAllChannelsToFullFidelity()
            Connections {
                target: pane.plot
                function onChannelSettingsChanged() { pane.plot.setAllChannelsToFullFidelity() }
            }
        }
    }
}
