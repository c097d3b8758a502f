import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Basic
import Kavori 1.0
import Kavori.UIComponents 1.0

// The lap matrix pane: laps against the pane's channels, each channel cell drawn as a heat-map
// cell, a box and whisker, a bar or a coloured bar. The table and its statistics come from the
// pane's lap matrix presenter; the view keeps only the sort arrow's state.
Rectangle {
    id: root
    objectName: "lapMatrixView"

    property var plotPresenter
    property var dataSource
    readonly property var lapMatrixPresenter: plotPresenter ? plotPresenter.lapMatrixPresenter : null
    readonly property var model: lapMatrixPresenter ? lapMatrixPresenter.tableModel : null
    property color backgroundColor: Style.colorPlotBackground
    property bool maximised: false
    property bool panelMaximised: false
    property bool hasDragDropHover: false
    property int sortColumn: -1
    property bool sortAscending: true
    readonly property int displayMode: lapMatrixPresenter ? lapMatrixPresenter.displayMode : 0

    signal showFullScreen()
    signal closeFullScreen()

    implicitWidth: 400
    implicitHeight: 300
    clip: true
    color: backgroundColor

    function columnWidth(column) {
        return column === 0 ? 120 : (column < 3 ? 80 : 110)
    }

    // The header's click cycle: ascending, descending, none; another column starts ascending.
    function headerClicked(column) {
        if (!lapMatrixPresenter)
            return
        if (column !== sortColumn) {
            sortColumn = column
            sortAscending = true
            lapMatrixPresenter.sortByColumn(column, true)
        } else if (sortAscending) {
            sortAscending = false
            lapMatrixPresenter.sortByColumn(column, false)
        } else {
            sortColumn = -1
            lapMatrixPresenter.clearSort()
        }
    }

    // Dark cells take white text, light ones near-black.
    function textColorOn(cellColor) {
        var luminance = 0.299 * cellColor.r + 0.587 * cellColor.g + 0.114 * cellColor.b
        return luminance < 0.45 ? "white" : "#111111"
    }

    function barWidth(available, normalized) {
        if (normalized === undefined || normalized === null || isNaN(normalized))
            return 0
        return Math.max(2, available * normalized)
    }

    Component.onCompleted: {
        if (lapMatrixPresenter && dataSource)
            lapMatrixPresenter.setDataSource(dataSource)
        if (plotPresenter)
            plotPresenter.setAllChannelsToFullFidelity()
    }
    Connections {
        target: root.plotPresenter
        ignoreUnknownSignals: true
        function onChannelSettingsChanged() { root.plotPresenter.setAllChannelsToFullFidelity() }
    }

    // The channel settings, made the first time the settings button asks for them.
    KaOnFirstUse {
        id: setup
        document: Qt.resolvedUrl("LapMatrixSetupFor.qml")
        documentProperties: ({ "view": root })
    }

    RowLayout {
        id: toolbar
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 4
        height: 28
        spacing: 4
        // In a narrow pane the title gives way, so that the mode and the buttons stay whole.
        KaText {
            objectName: "lapMatrixTitle"
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            elide: Text.ElideRight
            text: qsTr("Lap Channel Matrix")
            font.pixelSize: Style.fontSizeNormalPx
            color: Style.colorForeground
        }
        KaText {
            text: qsTr("Mode:")
            font.pixelSize: Style.fontSizeNormalPx
            color: Style.colorForeground
        }
        KaComboBox {
            id: modeCombo
            objectName: "modeCombo"
            Layout.preferredWidth: 130
            model: [qsTr("Heatmap"), qsTr("Box-Whisker"), qsTr("Bar"), qsTr("Colored Bar")]
            currentIndex: root.displayMode
            onCurrentIndexChanged: {
                if (root.lapMatrixPresenter && currentIndex !== root.lapMatrixPresenter.displayMode)
                    root.lapMatrixPresenter.displayMode = currentIndex
            }
            // A choice in the combo replaces the binding above, so later changes of the mode
            // (a restored layout) are followed by hand.
            Connections {
                target: root.lapMatrixPresenter
                function onDisplayModeChanged(mode) { modeCombo.currentIndex = mode }
            }
        }
        KaFontIconButton {
            objectName: "settingsButton"
            Layout.preferredWidth: 28
            Layout.preferredHeight: 28
            codePoint: FontIcons.tune
            toolTipText: qsTr("Channel Settings")
            onClicked: setup.make().toggle()
        }
        KaToolButton {
            objectName: "maximiseButton"
            visible: !root.panelMaximised
            icon: root.maximised ? "qrc:/assets/window-restore.png" : "qrc:/assets/window-maximize.png"
            onActivated: {
                root.maximised = !root.maximised
                if (root.maximised)
                    root.showFullScreen()
                else
                    root.closeFullScreen()
            }
        }
    }

    HorizontalHeaderView {
        id: header
        objectName: "lapMatrixHeader"
        anchors.top: toolbar.bottom
        anchors.topMargin: 2
        anchors.left: table.left
        anchors.right: table.right
        height: 44
        syncView: table
        clip: true
        delegate: Rectangle {
            id: section
            required property int index
            required property var model
            readonly property string text: section.model.display !== undefined ? String(section.model.display) : ""
            readonly property int split: text.indexOf(" [")
            readonly property bool sorted: root.sortColumn === index
            implicitWidth: root.columnWidth(index)
            implicitHeight: 44
            color: Style.colorLayer2
            Rectangle { anchors.right: parent.right; width: 1; height: parent.height; color: Style.colorBorderAlt }
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Style.colorBorderAlt }
            Column {
                anchors.centerIn: parent
                width: parent.width - 6
                KaText {
                    width: parent.width
                    text: section.split >= 0 ? section.text.substring(0, section.split) : section.text
                    font.pixelSize: Style.fontSizeNotePx
                    font.bold: section.sorted
                    color: Style.colorForeground
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                }
                KaText {
                    width: parent.width
                    visible: section.split >= 0
                    text: section.split >= 0 ? section.text.substring(section.split + 1) : ""
                    font.pixelSize: Style.fontSizeNotePx - 1
                    opacity: 0.6
                    color: Style.colorForeground
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                }
            }
            KaText {
                visible: section.sorted
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 2
                height: 8
                font.pixelSize: 8
                text: root.sortAscending ? "\u25B2" : "\u25BC"
                color: Style.colorForeground
            }
            MouseArea {
                anchors.fill: parent
                onClicked: root.headerClicked(section.index)
            }
        }
    }

    TableView {
        id: table
        objectName: "lapMatrixTable"
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        model: root.model
        columnWidthProvider: function (column) { return root.columnWidth(column) }
        rowHeightProvider: function (row) { return 28 }
        // The bars lie over the cells: the table scrolls on past its last row and column by their
        // width, so that the last lap ("In") is read whole above the bar.
        bottomMargin: lapMatrixHorizontalBar.visible ? lapMatrixHorizontalBar.height : 0
        rightMargin: lapMatrixVerticalBar.visible ? lapMatrixVerticalBar.width : 0
        ScrollBar.horizontal: KaScrollBar { id: lapMatrixHorizontalBar; objectName: "lapMatrixHorizontalBar" }
        ScrollBar.vertical: KaScrollBar { id: lapMatrixVerticalBar; objectName: "lapMatrixVerticalBar" }

        delegate: Rectangle {
            id: cell
            required property int column
            required property var model
            readonly property bool info: cell.model.isInfoColumn === undefined ? true : cell.model.isInfoColumn
            readonly property bool bestLap: cell.model.isBestLap === undefined ? false : cell.model.isBestLap
            readonly property var cellColor: cell.model.cellColor
            readonly property bool hasColor: !info && cellColor !== undefined && cellColor.a > 0
            readonly property var normalized: cell.model.normalized
            readonly property real lo: cell.model.columnMin === undefined ? 0 : cell.model.columnMin
            readonly property real hi: cell.model.columnMax === undefined ? 1 : cell.model.columnMax
            readonly property real range: hi - lo > 0 ? hi - lo : 1
            function position(value) {
                return value === undefined || value === null ? 0 : (value - lo) / range
            }

            implicitWidth: root.columnWidth(column)
            implicitHeight: 28
            clip: true
            color: info ? (bestLap ? Qt.rgba(0, 0.55, 0.2, 0.35) : Style.colorLayer2)
                        : (root.displayMode === 0 && hasColor ? Qt.rgba(cellColor.r, cellColor.g, cellColor.b, 0.75)
                                                               : Style.colorLayer2)
            Rectangle { anchors.right: parent.right; width: 1; height: parent.height; color: Style.colorBorderAlt }
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Style.colorBorderAlt }

            Rectangle {
                objectName: "lapMatrixBar"
                visible: !cell.info && (root.displayMode === 2 || root.displayMode === 3)
                anchors.left: parent.left
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                anchors.margins: 3
                width: root.barWidth(cell.width - 6, cell.normalized)
                radius: 2
                color: root.displayMode === 3 && cell.hasColor
                       ? Qt.rgba(cell.cellColor.r, cell.cellColor.g, cell.cellColor.b, 0.85)
                       : Qt.rgba(0.2, 0.6, 0.9, 0.6)
            }

            Item {
                id: box
                visible: !cell.info && root.displayMode === 1
                anchors.fill: parent
                anchors.margins: 4
                Rectangle {
                    x: box.width * cell.position(cell.model.min)
                    width: Math.max(1, box.width * (cell.position(cell.model.max) - cell.position(cell.model.min)))
                    height: 1
                    anchors.verticalCenter: parent.verticalCenter
                    color: Style.colorForeground
                    opacity: 0.6
                }
                Rectangle {
                    x: box.width * cell.position(cell.model.q1)
                    width: Math.max(2, box.width * (cell.position(cell.model.q3) - cell.position(cell.model.q1)))
                    height: box.height * 0.6
                    anchors.verticalCenter: parent.verticalCenter
                    radius: 2
                    color: Qt.rgba(0.2, 0.6, 0.9, 0.5)
                }
                Rectangle {
                    x: box.width * cell.position(cell.model.median) - 1
                    width: 2
                    height: box.height * 0.8
                    anchors.verticalCenter: parent.verticalCenter
                    color: Style.colorForeground
                }
            }

            KaText {
                objectName: "lapMatrixCellText"
                anchors.fill: parent
                anchors.leftMargin: 5
                anchors.rightMargin: 3
                verticalAlignment: Text.AlignVCenter
                horizontalAlignment: cell.column === 0 ? Text.AlignLeft : Text.AlignRight
                elide: Text.ElideRight
                font.pixelSize: Style.fontSizeNotePx
                font.bold: cell.column === 2 && cell.bestLap
                color: root.displayMode === 0 && cell.hasColor ? root.textColorOn(cell.cellColor) : Style.colorForeground
                text: cell.info ? (cell.model.value !== undefined ? cell.model.value : "")
                                : (cell.model.value !== undefined ? Number(cell.model.value).toFixed(2) : "-")
            }

            MouseArea {
                id: hover
                anchors.fill: parent
                hoverEnabled: !cell.info
                acceptedButtons: Qt.NoButton
            }
            KaToolTip {
                visible: hover.containsMouse && !cell.info
                delay: 600
                text: {
                    if (cell.info || !root.model)
                        return ""
                    var lines = ["<b>" + root.model.headerData(cell.column, Qt.Horizontal, Qt.DisplayRole) + "</b>"]
                    var rows = [[qsTr("Median: "), cell.model.median], [qsTr("Mean: "), cell.model.mean],
                                [qsTr("Min: "), cell.model.min], [qsTr("Max: "), cell.model.max],
                                [qsTr("Q1: "), cell.model.q1], [qsTr("Q3: "), cell.model.q3],
                                [qsTr("Std Dev: "), cell.model.stddev]]
                    for (var i = 0; i < rows.length; ++i) {
                        if (rows[i][1] !== undefined)
                            lines.push(rows[i][0] + Number(rows[i][1]).toFixed(3))
                    }
                    if (cell.model.population !== undefined)
                        lines.push(qsTr("N: ") + cell.model.population)
                    return lines.join("<br>")
                }
            }
        }
    }

    KaText {
        objectName: "lapMatrixEmptyHint"
        anchors.centerIn: parent
        visible: !root.plotPresenter || root.plotPresenter.channelSettings.length === 0
        text: qsTr("Drop channels here to populate the matrix")
        font.pixelSize: Style.fontSizeHeaderPx
        color: Style.colorForegroundDisabled
    }

    KaFontIcon {
        id: spinner
        objectName: "lapMatrixSpinner"
        anchors.centerIn: parent
        z: 5
        width: 32
        height: 32
        visible: root.lapMatrixPresenter ? root.lapMatrixPresenter.isLoading : false
        codePoint: FontIcons.progress_activity
        // Turns only while it shows: an animation on a hidden item still asks the window for a
        // frame at every tick. (An animation has no parent of its own; "parent" here would be the
        // view's.)
        RotationAnimation on rotation {
            running: spinner.visible
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
        }
    }

    DropArea {
        anchors.fill: parent
        keys: ["KavoriID"]
        onEntered: root.hasDragDropHover = true
        onExited: root.hasDragDropHover = false
        onDropped: drop => {
            root.hasDragDropHover = false
            if (root.plotPresenter && drop.source && drop.source.draggedChannelID !== undefined)
                root.plotPresenter.addChannel(drop.source.draggedChannelID)
        }
    }
    Rectangle {
        anchors.fill: parent
        z: 10
        visible: root.hasDragDropHover
        color: Style.colorPrimary
        opacity: 0.3
    }
}
