import QtQuick
import QtQuick.Controls.Basic
import Kavori 1.0
import Kavori.UIComponents 1.0

// The split-times table in three column groups (sector labels, laps, special laps) and three row
// bands (headers, sectors, totals), each a table over its own partition of the one model, kept
// aligned by scrolling together. Layout only: the model computes everything.
Rectangle {
    id: splitTimeView
    objectName: "splitTimeView"

    readonly property int coreRowHeight: 25
    readonly property int lapLabelRowHeight: 33
    readonly property int coreColumnWidth: 90
    readonly property int sectorLabelColumnWidth: 70
    readonly property int specialsTableSeparation: 15
    property color backgroundColor: Style.colorOnPlot
    property var dataPresenter: typeof logsDataPresenter !== "undefined" ? logsDataPresenter : null
    property var splitTimeModel: dataPresenter ? dataPresenter.splitTimesTableModel : 0
    readonly property int lapCount: splitTimeModel ? splitTimeModel.lapCount : 0
    readonly property int sectorCount: splitTimeModel ? splitTimeModel.sectorCount : 0
    readonly property int specialLapColumn: splitTimeModel ? splitTimeModel.specialLapsX : 0
    readonly property int specialLapCount: splitTimeModel ? splitTimeModel.specialLapsCount : 0
    readonly property int totalsRow: splitTimeModel ? splitTimeModel.totalsY : 0
    property bool maximised: false
    property bool panelMaximised: false

    // The width of every time column. A pane too narrow for one whole lap beside the sectors and
    // the special laps narrows them all, down to what a total needs, and the gap before the
    // special laps with them, so that a lap is read whole.
    TextMetrics {
        id: widestTime
        font.weight: Font.ExtraBold
        text: "00:00.000"
    }
    readonly property real narrowestColumnWidth: Math.ceil(widestTime.advanceWidth) + 2
    readonly property int timeColumns: 1 + Math.max(1, specialLapCount)
    readonly property bool compactColumns: boundary.width - (sectorLabelColumnWidth + specialsTableSeparation + 2)
                                           < timeColumns * coreColumnWidth
    readonly property int specialsGap: compactColumns ? Style.dimensionSpacing : specialsTableSeparation
    readonly property real timeColumnWidth: {
        if (!compactColumns)
            return coreColumnWidth
        const room = boundary.width - (sectorLabelColumnWidth + specialsGap + 2)
        return Math.min(coreColumnWidth, Math.max(narrowestColumnWidth, Math.floor(room / timeColumns)))
    }

    signal showFullScreen()
    signal closeFullScreen()

    color: backgroundColor

    component Partition: TableModelPartitioningFilter {
        sourceModel: splitTimeView.splitTimeModel ? splitTimeView.splitTimeModel : null
    }
    Partition { id: lapTimesModel; partitionX: 1; partitionY: 1; partitionWidth: lapCount; partitionHeight: sectorCount }
    Partition { id: lapHeadersModel; partitionX: 1; partitionY: 0; partitionWidth: lapCount; partitionHeight: 1 }
    Partition { id: lapTotalsModel; partitionX: 1; partitionY: totalsRow; partitionWidth: lapCount; partitionHeight: 1 }
    Partition { id: sectorLabelsModel; partitionX: 0; partitionY: 1; partitionWidth: 1; partitionHeight: sectorCount }
    Partition {
        id: specialTimesModel
        partitionX: specialLapColumn; partitionY: 1; partitionWidth: specialLapCount; partitionHeight: sectorCount
    }
    Partition {
        id: specialHeadersModel
        partitionX: specialLapColumn; partitionY: 0; partitionWidth: specialLapCount; partitionHeight: 1
    }
    Partition {
        id: specialTotalsModel
        partitionX: specialLapColumn; partitionY: totalsRow; partitionWidth: specialLapCount; partitionHeight: 1
    }

    // A time: outlined when fastest, shaded when part of the best rolling lap, the shading's ends
    // curved where the rolling lap begins and ends. The cell is its own background, and only the
    // cells of the rolling lap make the shading.
    component TimeCell: Rectangle {
        id: cell
        required property string value
        required property bool fastestSector
        required property bool rollingSector
        required property bool firstRollingSector
        required property bool lastRollingSector
        property bool bold: false
        readonly property real shadeRadius: Style.dimensionControlRadius
        implicitWidth: splitTimeView.timeColumnWidth
        implicitHeight: splitTimeView.coreRowHeight
        color: splitTimeView.backgroundColor

        Loader {
            anchors.fill: parent
            anchors.leftMargin: 2
            anchors.rightMargin: 2
            active: cell.rollingSector
            sourceComponent: Item {
                objectName: "rollingShade"
                Rectangle {
                    anchors.fill: parent
                    anchors.topMargin: cell.firstRollingSector ? 2 : 0
                    anchors.bottomMargin: cell.lastRollingSector ? 2 : -1
                    radius: cell.shadeRadius
                    color: Style.colorGoodHighlightBackground
                }
                Rectangle {
                    visible: !cell.firstRollingSector
                    anchors.left: parent.left; anchors.right: parent.right; anchors.top: parent.top
                    height: cell.shadeRadius
                    color: Style.colorGoodHighlightBackground
                }
                Rectangle {
                    visible: !cell.lastRollingSector
                    anchors.left: parent.left; anchors.right: parent.right; anchors.bottom: parent.bottom
                    anchors.bottomMargin: -1
                    height: cell.shadeRadius
                    color: Style.colorGoodHighlightBackground
                }
            }
        }
        Rectangle {
            objectName: "fastestOutline"
            visible: cell.fastestSector
            anchors.fill: parent
            anchors.margins: 4
            radius: cell.shadeRadius
            color: "transparent"
            border.width: 1
            border.color: Style.colorGoodHighlightOutline
        }
        KaText {
            anchors.fill: parent
            anchors.topMargin: 1
            text: cell.value
            color: Style.colorForeground
            font.weight: cell.bold ? Font.ExtraBold : Font.Normal
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.WordWrap
        }
    }

    component TotalCell: TimeCell { bold: true }

    component SectorLabel: Item {
        required property string value
        implicitWidth: splitTimeView.sectorLabelColumnWidth
        implicitHeight: splitTimeView.coreRowHeight
        Rectangle { anchors.fill: parent; color: splitTimeView.backgroundColor }
        KaText {
            anchors.fill: parent
            anchors.rightMargin: 3
            text: parent.value
            font.weight: Font.ExtraBold
            horizontalAlignment: Text.AlignRight
            verticalAlignment: Text.AlignVCenter
        }
    }

    component LapHeader: Item {
        required property string value
        implicitWidth: splitTimeView.timeColumnWidth
        implicitHeight: splitTimeView.lapLabelRowHeight
        Rectangle { anchors.fill: parent; color: splitTimeView.backgroundColor }
        KaText {
            objectName: "lapHeaderText"
            anchors.fill: parent
            text: parent.value
            font.weight: Font.ExtraBold
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.WordWrap
            // In a narrowed column a header's words go on as many lines as the row holds, and the
            // last line gives up its end to an ellipsis: shrunk to fit, "Composite Lap" was too
            // small to read.
            font.pixelSize: Style.fontSizeNotePx
            elide: Text.ElideRight
        }
    }

    // Views aligned with another one take its left edge exactly. The columns follow their width
    // as the pane narrows or widens.
    component Table: TableView {
        id: table
        property real columnWidth: splitTimeView.timeColumnWidth
        anchors.leftMargin: 1
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        columnSpacing: 0
        rowSpacing: 0
        columnWidthProvider: function () { return table.columnWidth }
        onColumnWidthChanged: forceLayout()
    }

    Rectangle {
        id: boundary
        objectName: "splitTimesBoundary"
        anchors.fill: parent
        anchors.margins: Style.dimensionPadding
        color: "transparent"
        clip: true
        visible: splitTimeView.sectorCount > 0 && splitTimeView.lapCount > 0

        // The 2 are the left margins of the label and lap-time tables.
        readonly property real fixedWidth: sectorLabels.width + splitTimeView.specialsGap
                                           + specialTimes.width + 2
        // The lap times show whole columns, so that no lap is cut at the table's edge: the room
        // left over goes to the centring margins, and the rest of the laps scroll. Without room
        // for one whole column they take what room there is and scroll through it, so that every
        // lap can still be reached.
        readonly property real lapTimesWidth: {
            const room = Math.max(0, width - fixedWidth)
            const columns = Math.floor(room / splitTimeView.timeColumnWidth)
            const shown = columns > 0 ? columns * splitTimeView.timeColumnWidth : room
            return Math.min(lapTimes.contentWidth, shown)
        }
        readonly property real spareWidth: width - (fixedWidth + lapTimesWidth)
        readonly property real spareHeight: height - (lapHeaders.height + lapTimes.contentHeight + lapTotals.height
                                                      + scrollStrip.height)
        readonly property real marginX: Math.max(0, spareWidth / 2)
        readonly property real marginY: Math.max(0, spareHeight / 2)
        // The maximise button keeps its corner: a table that reaches under it starts below it, and
        // takes what is left of the centring margin under the totals.
        readonly property real buttonRoom: maximiseButton.visible ? maximiseButton.height - anchors.topMargin : 0
        readonly property bool underButton: anchors.rightMargin + marginX < maximiseButton.width
        readonly property real topMargin: underButton ? Math.max(marginY, buttonRoom) : marginY
        readonly property real bottomMargin: underButton ? Math.max(0, Math.min(marginY, spareHeight - topMargin))
                                                         : marginY

        Table {
            id: sectorLabels
            objectName: "sectorLabels"
            model: sectorLabelsModel
            anchors.right: lapTimes.left
            anchors.rightMargin: 1
            anchors.top: lapTimes.top
            anchors.bottom: lapTimes.bottom
            columnWidth: splitTimeView.sectorLabelColumnWidth
            width: splitTimeView.sectorLabelColumnWidth * Math.max(1, columns)
            flickableDirection: Flickable.VerticalFlick
            syncView: lapTimes
            syncDirection: Qt.Vertical
            delegate: SectorLabel { }
        }
        Table {
            id: lapHeaders
            objectName: "lapHeaders"
            model: lapHeadersModel
            anchors.left: lapTimes.left
            anchors.leftMargin: 0
            anchors.right: lapTimes.right
            anchors.top: parent.top
            anchors.topMargin: boundary.topMargin
            height: splitTimeView.lapLabelRowHeight
            flickableDirection: Flickable.HorizontalFlick
            syncView: lapTimes
            syncDirection: Qt.Horizontal
            delegate: LapHeader { }
        }
        Table {
            id: lapTimes
            objectName: "lapTimes"
            model: lapTimesModel
            width: boundary.lapTimesWidth
            anchors.right: specialTimes.left
            anchors.rightMargin: splitTimeView.specialsGap
            anchors.top: lapHeaders.bottom
            anchors.bottom: lapTotals.top
            delegate: TimeCell { }
        }
        Table {
            id: lapTotals
            objectName: "lapTotals"
            model: lapTotalsModel
            anchors.left: lapTimes.left
            anchors.leftMargin: 0
            anchors.right: lapTimes.right
            anchors.bottom: scrollStrip.top
            height: splitTimeView.coreRowHeight
            flickableDirection: Flickable.HorizontalFlick
            syncView: lapTimes
            syncDirection: Qt.Horizontal
            delegate: TotalCell { }
        }
        Table {
            id: scrollStrip
            model: lapTotalsModel
            anchors.left: lapTimes.left
            anchors.leftMargin: 0
            anchors.right: lapTimes.right
            anchors.bottom: parent.bottom
            anchors.bottomMargin: boundary.bottomMargin
            // Room for the scroll bar only while the laps scroll: a short pane keeps it for its
            // sectors.
            readonly property bool lapsScroll: lapTimes.contentWidth > boundary.lapTimesWidth + 0.5
            height: lapsScroll ? splitTimeView.coreRowHeight : 0
            flickableDirection: Flickable.HorizontalFlick
            syncView: lapTimes
            syncDirection: Qt.Horizontal
            delegate: Item {
                implicitWidth: splitTimeView.timeColumnWidth
                implicitHeight: splitTimeView.coreRowHeight
            }
            ScrollBar.horizontal: KaScrollBar {
                objectName: "lapScrollBar"
                policy: ScrollBar.AlwaysOn
                visible: scrollStrip.contentWidth > scrollStrip.width
            }
        }
        Table {
            id: specialHeaders
            model: specialHeadersModel
            anchors.left: specialTimes.left
            anchors.leftMargin: 0
            anchors.right: specialTimes.right
            anchors.top: parent.top
            anchors.topMargin: boundary.topMargin
            height: splitTimeView.lapLabelRowHeight
            interactive: false
            delegate: LapHeader { }
        }
        Table {
            id: specialTimes
            objectName: "specialTimes"
            model: specialTimesModel
            anchors.right: parent.right
            anchors.rightMargin: boundary.marginX
            anchors.top: specialHeaders.bottom
            anchors.bottom: specialTotals.top
            width: splitTimeView.timeColumnWidth * Math.max(1, splitTimeView.specialLapCount)
            flickableDirection: Flickable.VerticalFlick
            syncView: lapTimes
            syncDirection: Qt.Vertical
            delegate: TimeCell { }
            // In a short pane the sectors scroll between the headers and the totals; without a bar
            // the rows past the edge look like none.
            ScrollBar.vertical: KaScrollBar {
                objectName: "sectorScrollBar"
                policy: ScrollBar.AlwaysOn
                visible: specialTimes.contentHeight > specialTimes.height
            }
        }
        Table {
            id: specialTotals
            model: specialTotalsModel
            anchors.left: specialTimes.left
            anchors.leftMargin: 0
            anchors.right: specialTimes.right
            anchors.bottom: lapTotals.bottom
            height: splitTimeView.coreRowHeight
            interactive: false
            delegate: TotalCell { }
        }
    }

    KaToolButton {
        id: maximiseButton
        objectName: "maximiseButton"
        anchors.top: parent.top
        anchors.right: parent.right
        visible: !splitTimeView.panelMaximised
        icon: splitTimeView.maximised ? "qrc:/assets/window-restore.png" : "qrc:/assets/window-maximize.png"
        onActivated: {
            splitTimeView.maximised = !splitTimeView.maximised
            if (splitTimeView.maximised)
                splitTimeView.showFullScreen()
            else
                splitTimeView.closeFullScreen()
        }
    }
}
