import QtQuick
import Kavori 1.0
import Kavori.UIComponents 1.0
import Kavori.Views 1.0
import Kavori.Helpers 1.0

// The first page of the main window: the log browser on the left, the plot area in the middle,
// the measurements at the cursor on the right, and the data view's keyboard handling.
FocusScope {
    id: view
    property var mainDocument: null
    // The depth of this page in the window's page stack.
    property int layerDepth: 0
    readonly property var logs: mainDocument ? mainDocument.logs : null
    readonly property var settings: mainDocument ? mainDocument.settings : null
    readonly property var summary: typeof logsSummaryPresenter !== "undefined" ? logsSummaryPresenter : null
    readonly property int filePathRole: Qt.UserRole + 1

    focus: true

    DataViewShortcuts {
        id: shortcuts
        shortcuts: typeof keyboardShortcuts !== "undefined" && keyboardShortcuts ? keyboardShortcuts.shortcuts : ({})
        logsDataPresenter: view.logs
        logsSummaryPresenter: view.summary
        layoutPresenter: view.mainDocument ? view.mainDocument.layout : null
        workspacePresenter: view.mainDocument ? view.mainDocument.workspaces : null
        settingsPresenter: view.settings
        onFileManagementDrawToggleRequested: fileDrawer.toggleDrawer()
        onMeasurementsDrawToggleRequested: measurementsDrawer.toggleDrawer()
        onMathChannelSetupRequested: if (view.mainDocument) view.mainDocument.showMathsConfig()
        onPageSearchRequested: if (view.mainDocument) view.mainDocument.showPageSearch()
        onWorkspaceSearchRequested: if (view.mainDocument) view.mainDocument.showWorkspaceSearch()
    }
    KeyboardHandler {
        id: handler
        shortcuts: shortcuts.shortcuts
        logsDataPresenter: view.logs
        logsSummaryPresenter: view.summary
        layoutPresenter: shortcuts.layoutPresenter
        workspacePresenter: shortcuts.workspacePresenter
        settingsPresenter: view.settings
    }
    // The keys come back to the data view from `control` inside it, or from whatever holds them;
    // the control and the scopes around it forget their focus, which would take the keys again
    // when the data view next gets them. The view's own item holds them: giving the scope itself
    // the focus would hand it to the control inside that had it last.
    function takeKeys(control) {
        const focused = control || view.Window.activeFocusItem
        let inside = false
        for (let item = focused; item && !inside; item = item.parent)
            inside = item === view
        if (inside) {
            for (let item = focused; item !== view; item = item.parent)
                item.focus = false
        }
        keysHome.forceActiveFocus(Qt.OtherFocusReason)
    }
    // Whether the keys are the data view's own.
    readonly property bool hasKeys: view.Window.activeFocusItem === view || view.Window.activeFocusItem === keysHome
    // The panes of the selected sub-window's page that take a channel, each with its plot type's
    // name, numbered where the page has more than one of the type.
    function channelPanes() {
        const pages = plotArea.layout ? plotArea.pagesAt(plotArea.layout.selectedSubWindowIndex) : null
        // Line plots, scatter plots, lap matrices and histograms.
        const takers = [0, 1, 5, 6]
        const found = []
        const walk = plot => {
            if (!plot)
                return
            if (plot.hasChildren) {
                walk(plot.firstChild)
                walk(plot.secondChild)
            } else if (takers.indexOf(plot.plotType) >= 0) {
                found.push(plot)
            }
        }
        walk(pages && pages.currentPage ? pages.currentPage.rootPlot : null)
        const names = PlotTypes.names()
        return found.map(plot => {
            const same = found.filter(other => other.plotType === plot.plotType)
            const name = names[plot.plotType]
            return { plot: plot, name: same.length > 1 ? qsTr("%1 %2").arg(name).arg(same.indexOf(plot) + 1) : name }
        })
    }
    Keys.onPressed: event => {
        // In edit-layout mode Tab takes the keys from the data view to the selected sub-window's
        // layout controls.
        if (event.key === Qt.Key_Tab && event.modifiers === Qt.NoModifier && plotArea.editing
                && view.hasKeys && plotArea.selectedWindow
                && plotArea.selectedWindow.takeControlKeys()) {
            event.accepted = true
            return
        }
        if (shortcuts.keyPressed(event))
            event.accepted = true
        else
            handler.keyPressed(event)
    }
    Keys.onReleased: event => handler.keyReleased(event)

    // Holds the keyboard for the view: the keys it does not take reach the view's handlers above.
    Item {
        id: keysHome
        objectName: "dataViewKeys"
    }

    KaDrawer {
        id: fileDrawer
        objectName: "fileDrawer"
        title: qsTr("Logs")
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: isClosed ? closedWidth : (view.settings ? view.settings.viewFileDrawerWidth : 200)

        // The browser's root folder, which the user chooses; the tree shows that folder's logs.
        Item {
            id: rootBar
            objectName: "logRootBar"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: 28
            KaText {
                objectName: "logRootPath"
                anchors.left: parent.left
                anchors.leftMargin: Style.dimensionPadding
                anchors.right: chooseRoot.left
                anchors.verticalCenter: parent.verticalCenter
                elide: Text.ElideLeft
                text: view.logs && view.logs.rootPath ? view.logs.rootPath : ""
            }
            KaFontIconButton {
                id: chooseRoot
                objectName: "logRootChoose"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 26
                height: 26
                noIconPadding: true
                backgroundColorOverride: "transparent"
                codePoint: FontIcons.folderOpen
                toolTipText: qsTr("Choose the folder of logs")
                onConfirmed: rootDialog.make().open()
            }
            // Made when first asked for: a folder dialog ties itself to the platform's dialogs.
            KaOnFirstUse {
                id: rootDialog
                document: "qrc:/qml/popups/LogRootDialog.qml"
                documentProperties: ({ "dataView": view })
            }
        }
        KaFileExplorer {
            id: browser
            objectName: "logBrowser"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: rootBar.bottom
            anchors.bottom: explorer.top
            clip: true
            // A root folder that is not there has no index; the tree would list the whole disk.
            readonly property bool rooted: view.logs !== null && view.logs.rootFolderExists === true
                                           && view.logs.fileSystemRootIndex !== undefined
                                           && view.logs.fileSystemRootIndex.valid === true
            model: rooted ? view.logs.fileSystemModel : null
            rootIndex: rooted ? view.logs.fileSystemRootIndex : undefined
            hideDetails: true
            onKeysDone: view.takeKeys()
            // The index is the tree's own, of the rows below the root.
            onFileSelected: index => {
                const path = browser.treeView.model.data(index, view.filePathRole)
                if (path)
                    view.logs.openFile(path)
            }
        }
        KaText {
            objectName: "logRootMissing"
            visible: view.logs !== null && view.logs.rootPath !== "" && view.logs.rootFolderExists !== true
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: rootBar.bottom
            anchors.margins: Style.dimensionPadding
            wrapMode: Text.Wrap
            text: qsTr("The folder %1 does not exist. Choose another one with the folder button.").arg(view.logs ? view.logs.rootPath : "")
        }
        // The open logs with their laps, while the summary presenter that lists them is there.
        LogExplorer {
            id: explorer
            objectName: "logExplorer"
            visible: view.summary !== null
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: visible ? Math.round(parent.height / 2) : 0
            clip: true
        }
    }

    // Dragging a drawer's inner edge sets its width, stored as the user drags; a closed drawer
    // has no edge to drag. No open drawer is narrower than this.
    readonly property int narrowestDrawer: 120
    component DrawerEdge: MouseArea {
        id: edge
        property var drawer
        property string setting
        property bool fromLeft: true
        property real pressX: 0
        property real startWidth: 0
        visible: !drawer.isClosed
        width: 6
        anchors.top: drawer.top
        anchors.bottom: drawer.bottom
        x: fromLeft ? drawer.x + drawer.width - width / 2 : drawer.x - width / 2
        z: 10
        cursorShape: Qt.SizeHorCursor
        onPressed: mouse => {
            pressX = mapToItem(view, mouse.x, 0).x
            startWidth = drawer.width
        }
        onPositionChanged: mouse => {
            if (!pressed || !view.settings)
                return
            const dx = mapToItem(view, mouse.x, 0).x - pressX
            const wanted = startWidth + (fromLeft ? dx : -dx)
            view.settings[setting] = Math.round(Math.max(view.narrowestDrawer, Math.min(view.width / 2, wanted)))
        }
    }
    DrawerEdge { objectName: "fileDrawerEdge"; drawer: fileDrawer; setting: "viewFileDrawerWidth" }
    DrawerEdge { objectName: "measurementsDrawerEdge"; drawer: measurementsDrawer; setting: "viewMeasurementsDrawerWidth"; fromLeft: false }

    // The plot area: the aux page strip above when it is shown, the main sub-windows in two
    // columns (1 above 2 on the left, 3 above 4 on the right; the first `layoutMode` of them
    // shown), and the preview strip of the whole log under them.
    Item {
        id: plotArea
        objectName: "plotArea"
        anchors.left: fileDrawer.right
        anchors.right: measurementsDrawer.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.margins: 2

        readonly property var layout: view.mainDocument ? view.mainDocument.layout : null
        readonly property int mode: layout ? Math.max(1, Math.min(4, layout.layoutMode)) : 1
        readonly property bool auxShown: layout ? layout.auxPageVisible === true : false
        readonly property bool editing: layout ? layout.layoutEditing === true : false
        readonly property int gap: 4
        // A ratio at an end would leave a sub-window no room while the layout still shows it.
        function bounded(ratio) { return Math.max(0.1, Math.min(0.9, isNaN(ratio) ? 0.5 : ratio)) }
        function pagesAt(index) {
            return layout && layout.pagesPresenters.length > index ? layout.pagesPresenters[index] : null
        }
        readonly property var subWindows: [auxWindow, firstWindow, secondWindow, thirdWindow, fourthWindow]
        readonly property Item selectedWindow: layout ? subWindows[layout.selectedSubWindowIndex] || null : null

        SubWindow {
            id: auxWindow
            objectName: "subWindow0"
            index: 0
            visible: plotArea.auxShown
            width: parent.width
            height: visible ? Math.round((parent.height - preview.height - plotArea.gap)
                                         * plotArea.bounded(plotArea.layout.auxPageSplitRatio)) : 0
        }
        Divider {
            objectName: "auxDivider"
            visible: plotArea.auxShown
            vertical: false
            y: auxWindow.height
            width: parent.width
            span: parent.height - preview.height - plotArea.gap
            onMoved: ratio => plotArea.layout.auxPageSplitRatio = ratio
        }

        Item {
            id: mainPanes
            objectName: "mainPanes"
            y: auxWindow.visible ? auxWindow.height + plotArea.gap : 0
            width: parent.width
            height: preview.y - plotArea.gap - y
            readonly property real leftWidth: plotArea.mode >= 3
                                              ? Math.round(width * plotArea.bounded(plotArea.layout.horisontalSplitRatio))
                                              : width
            readonly property real upperLeftHeight: plotArea.mode >= 2
                                                    ? Math.round(height * plotArea.bounded(plotArea.layout.doubleDeckerPlotsSplitRatio))
                                                    : height
            readonly property real upperRightHeight: plotArea.mode >= 4
                                                     ? Math.round(height * plotArea.bounded(plotArea.layout.rhsDoubleDeckerPlotsSplitRatio))
                                                     : height

            SubWindow {
                id: firstWindow
                objectName: "subWindow1"
                index: 1
                width: mainPanes.leftWidth - (plotArea.mode >= 3 ? plotArea.gap / 2 : 0)
                height: mainPanes.upperLeftHeight - (plotArea.mode >= 2 ? plotArea.gap / 2 : 0)
            }
            SubWindow {
                id: secondWindow
                objectName: "subWindow2"
                index: 2
                visible: plotArea.mode >= 2
                y: mainPanes.upperLeftHeight + plotArea.gap / 2
                width: mainPanes.leftWidth - (plotArea.mode >= 3 ? plotArea.gap / 2 : 0)
                height: mainPanes.height - y
            }
            SubWindow {
                id: thirdWindow
                objectName: "subWindow3"
                index: 3
                visible: plotArea.mode >= 3
                x: mainPanes.leftWidth + plotArea.gap / 2
                width: mainPanes.width - x
                height: mainPanes.upperRightHeight - (plotArea.mode >= 4 ? plotArea.gap / 2 : 0)
            }
            SubWindow {
                id: fourthWindow
                objectName: "subWindow4"
                index: 4
                visible: plotArea.mode >= 4
                x: mainPanes.leftWidth + plotArea.gap / 2
                y: mainPanes.upperRightHeight + plotArea.gap / 2
                width: mainPanes.width - x
                height: mainPanes.height - y
            }
            Divider {
                objectName: "columnDivider"
                visible: plotArea.mode >= 3
                x: mainPanes.leftWidth
                height: mainPanes.height
                span: mainPanes.width
                onMoved: ratio => plotArea.layout.horisontalSplitRatio = ratio
            }
            Divider {
                objectName: "leftDivider"
                visible: plotArea.mode >= 2
                vertical: false
                y: mainPanes.upperLeftHeight
                width: mainPanes.leftWidth
                span: mainPanes.height
                onMoved: ratio => plotArea.layout.doubleDeckerPlotsSplitRatio = ratio
            }
            Divider {
                objectName: "rightDivider"
                visible: plotArea.mode >= 4
                vertical: false
                x: mainPanes.leftWidth
                y: mainPanes.upperRightHeight
                width: mainPanes.width - mainPanes.leftWidth
                span: mainPanes.height
                onMoved: ratio => plotArea.layout.rhsDoubleDeckerPlotsSplitRatio = ratio
            }
        }

        PreviewStrip {
            id: preview
            objectName: "previewStrip"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 70
            logs: view.logs
            settings: view.settings
            showLaps: plotArea.layout ? plotArea.layout.showLaps === true : false
        }
    }

    // One sub-window: its page tabs and the selected page's panes. A press anywhere on it
    // selects it for the page commands.
    component SubWindow: Rectangle {
        id: sub
        property int index: 1
        readonly property var pages: plotArea.pagesAt(index)
        readonly property var page: pages ? pages.currentPage : null
        readonly property bool selected: plotArea.layout !== null && plotArea.layout.selectedSubWindowIndex === index
        readonly property var tabNames: pages ? pages.tabNames : []
        color: Style.colorPlotBackground
        border.color: selected && plotArea.editing ? Style.colorPrimary : Style.colorBorder

        function select() {
            if (plotArea.layout)
                plotArea.layout.selectedSubWindowIndex = sub.index
        }
        function takeControlKeys() {
            return sub.visible && panes.takeControlKeys()
        }

        // Above the panes, so that it sees a press before the views do; its grab is passive,
        // so the press still reaches the plot under it (cursor, pan, zoom box).
        Item {
            anchors.fill: parent
            z: 1
            PointHandler {
                objectName: "subWindowPress"
                acceptedButtons: Qt.AllButtons
                onActiveChanged: if (active) sub.select()
            }
        }
        Row {
            id: tabs
            objectName: "pageTabs"
            x: 1
            y: 1
            // Every page has its tab, a lone one too, so that it can be closed; the auxiliary
            // pane holds one page only and has no row.
            height: sub.pages !== null && sub.pages.singlePageOnly !== true
                    && (sub.tabNames.length > 0 || plotArea.editing) ? 20 : 0
            visible: height > 0
            spacing: 1
            Repeater {
                model: sub.tabNames
                delegate: Rectangle {
                    id: tab
                    required property int index
                    required property string modelData
                    objectName: "pageTab"
                    readonly property bool current: sub.pages && sub.pages.selectedPageIndex === index
                    width: Math.min(180, tabText.implicitWidth + 16 + closeTab.width)
                    height: tabs.height
                    color: current ? Style.colorOnButtonSelected : "transparent"
                    border.color: Style.colorBorder
                    KaText {
                        id: tabText
                        anchors.left: parent.left
                        anchors.right: closeTab.left
                        anchors.top: parent.top
                        anchors.bottom: parent.bottom
                        anchors.leftMargin: 8
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                        color: tab.current ? Style.colorForeground : Style.colorForegroundDisabled
                        text: tab.modelData
                    }
                    TapHandler {
                        onTapped: {
                            sub.select()
                            sub.pages.set_selectedPageIndex(tab.index)
                            sub.pages.syncCurrentPage()
                        }
                    }
                    KaFontIconButton {
                        id: closeTab
                        objectName: "closePageTab"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.height - 2
                        height: width
                        noIconPadding: true
                        backgroundColorOverride: "transparent"
                        focusPolicy: Qt.NoFocus
                        codePoint: FontIcons.close
                        toolTipText: qsTr("Close Page")
                        onConfirmed: {
                            sub.select()
                            sub.pages.closePage(tab.index)
                        }
                    }
                }
            }
            KaFontIconButton {
                objectName: "addPageTab"
                visible: plotArea.editing
                width: tabs.height
                height: tabs.height
                noIconPadding: true
                backgroundColorOverride: "transparent"
                focusPolicy: Qt.NoFocus
                codePoint: FontIcons.add
                toolTipText: qsTr("Add a Page")
                onConfirmed: {
                    sub.select()
                    view.mainDocument.showPageExplorer()
                }
            }
        }
        // A sub-window without a page says so and offers to add one.
        Column {
            objectName: "noPages"
            visible: sub.pages !== null && sub.page === null
            anchors.centerIn: parent
            spacing: Style.dimensionSpacing
            z: 2
            KaText {
                anchors.horizontalCenter: parent.horizontalCenter
                color: Style.colorForegroundDisabled
                text: qsTr("No Pages")
            }
            KaButton {
                objectName: "noPagesAddButton"
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Add Page")
                focusPolicy: Qt.NoFocus
                enabled: view.mainDocument !== null
                onClicked: {
                    sub.select()
                    view.mainDocument.showPageExplorer()
                }
            }
        }
        PlotPane {
            id: panes
            objectName: "pagePanes"
            anchors.fill: parent
            anchors.margins: 1
            anchors.topMargin: tabs.visible ? tabs.height + 2 : 1
            plot: sub.page ? sub.page.rootPlot : null
            logs: view.logs
            editing: plotArea.editing
            showLaps: plotArea.layout ? plotArea.layout.showLaps === true : false
            keysItem: keysHome
            onKeysDone: control => view.takeKeys(control)
        }
    }

    // The edge between two sub-windows: dragging it sets the layout's split ratio, the share of
    // the span before it.
    component Divider: MouseArea {
        id: divider
        property bool vertical: true
        property real span: 1
        signal moved(real ratio)
        property real origin: 0
        width: vertical ? 8 : parent.width
        height: vertical ? parent.height : 8
        // Centred on the edge it moves.
        transform: Translate { x: divider.vertical ? -4 : 0; y: divider.vertical ? 0 : -4 }
        z: 20
        // The panes' own drag handlers lie under the divider's edges and must not take its drag.
        preventStealing: true
        cursorShape: vertical ? Qt.SizeHorCursor : Qt.SizeVerCursor
        onPressed: mouse => origin = vertical ? divider.x - mapToItem(divider.parent, mouse.x, 0).x
                                              : divider.y - mapToItem(divider.parent, 0, mouse.y).y
        onPositionChanged: mouse => {
            if (!pressed || span <= 0)
                return
            const at = vertical ? mapToItem(divider.parent, mouse.x, 0).x : mapToItem(divider.parent, 0, mouse.y).y
            moved(Math.max(0.1, Math.min(0.9, (at + origin) / span)))
        }
    }

    KaDrawer {
        id: measurementsDrawer
        objectName: "measurementsDrawer"
        title: qsTr("Measurements")
        pullFromLeft: false
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        isClosed: view.settings ? view.settings.viewMeasurementsDrawerClosed : false
        onIsClosedToggled: closed => { if (view.settings) view.settings.viewMeasurementsDrawerClosed = closed }
        width: isClosed ? closedWidth : Math.max(view.narrowestDrawer, view.settings ? view.settings.viewMeasurementsDrawerWidth : 220)

        ListView {
            id: measurementsList
            objectName: "measurements"
            anchors.fill: parent
            anchors.margins: Style.dimensionPadding
            // The window's notification bell sits over the drawer's bottom right corner: no row
            // goes under it.
            anchors.bottomMargin: 40
            clip: true
            model: view.logs ? view.logs.channelValueListModel : null
            // Tab reaches the list; the arrow keys move its current row, whose menu (the Menu key or
            // Shift+F10) adds the row's channel to a pane, and Escape gives the keys back.
            activeFocusOnTab: true
            highlightMoveDuration: 0
            highlight: Rectangle {
                visible: measurementsList.activeFocus || channelMenu.shown
                color: Style.colorOnButtonSelected
            }
            Keys.onPressed: event => {
                if (event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
                    if (currentItem)
                        channelMenu.openFor(currentItem)
                    event.accepted = true
                } else if (event.key === Qt.Key_Escape) {
                    view.takeKeys(measurementsList)
                    event.accepted = true
                }
            }
            readonly property bool dualCursor: view.logs !== null && view.logs.dualCursorMode === true
            // The rows in view name their channels to the presenter, which keeps the computed ones
            // among them current without a plot of them; a closed drawer names none.
            readonly property bool shown: !measurementsDrawer.isClosed && visible
            function measureShownRows() {
                if (!view.logs)
                    return
                const ids = []
                if (shown) {
                    for (let i = 0; i < contentItem.children.length; ++i) {
                        const row = contentItem.children[i]
                        if (row.objectName === "measurementRow" && row.visible && row.y + row.height > contentY
                                && row.y < contentY + height)
                            ids.push(row.channelID)
                    }
                }
                view.logs.measureChannels(ids)
            }
            onShownChanged: Qt.callLater(measureShownRows)
            onContentYChanged: Qt.callLater(measureShownRows)
            onHeightChanged: Qt.callLater(measureShownRows)
            onCountChanged: Qt.callLater(measureShownRows)
            // Every row's value columns line up: as wide as the widest value shown so far.
            property real columnWidth: 36
            function fit(width) {
                if (width > columnWidth)
                    columnWidth = Math.ceil(width)
            }
            // A row drags its channel onto a plot.
            delegate: ChannelDragSource {
                id: measurement
                required property var model
                objectName: "measurementRow"
                channelID: model.channelID !== undefined ? model.channelID : 0
                channelName: model.name !== undefined ? model.name : ""
                // Read once: each read formats the row's values again.
                readonly property var texts: {
                    const formatted = model.formattedValues
                    return formatted !== undefined && formatted !== null ? formatted : []
                }
                // Without a lap the row keeps one empty column, so its name still ends where values begin.
                readonly property var columns: texts.length > 0 ? texts : [undefined]
                readonly property real step: measurementsList.columnWidth + Style.dimensionSpacing
                // Under the name the columns need not line up with other rows': each is as wide as
                // this row's widest value, so that the laps' values keep to one line where they can.
                property real ownColumnWidth: 0
                function fitOwn(width) {
                    if (width > ownColumnWidth)
                        ownColumnWidth = Math.ceil(width)
                }
                readonly property string unitText: MeasurementText.unitsText(texts, model.units)
                // The unit's width on one line, from its text alone: the unit's own implicit width
                // follows the width it is given once it wraps, and would feed back into it. A pixel
                // over, so that a measure a hair short never wraps its last letter.
                TextMetrics {
                    id: unitMetrics
                    font: units.font
                    text: measurement.unitText
                }
                readonly property real unitWidth: unitText !== "" ? Math.ceil(unitMetrics.advanceWidth) + 1 + units.leftPadding : 0
                // The values, the delta and the unit on one line, right of the name. Whole pixels
                // each, so that the flow finds them the width it was given and keeps them on one line.
                readonly property real lineWidth: columns.length * step + (delta.visible ? delta.width : 0) + unitWidth
                // Too narrow for the name beside its values: the values start a line of their own
                // under the name, at its left, and go on to further lines as the drawer needs.
                readonly property bool wrapped: width - lineWidth < 60
                width: ListView.view.width
                height: wrapped ? 18 + values.height : 20
                Component.onCompleted: Qt.callLater(measurementsList.measureShownRows)
                onChannelIDChanged: Qt.callLater(measurementsList.measureShownRows)
                // A long name elides short of its values, which stay whole.
                KaText {
                    objectName: "measurementName"
                    anchors.left: parent.left
                    height: 20
                    verticalAlignment: Text.AlignVCenter
                    width: measurement.wrapped ? measurement.width : measurement.width - measurement.lineWidth
                    elide: Text.ElideRight
                    opacity: text.indexOf("†") >= 0 ? 0.6 : 1
                    text: measurement.model.name !== undefined ? measurement.model.name : ""
                }
                Flow {
                    id: values
                    x: measurement.wrapped ? 0 : measurement.width - width
                    y: measurement.wrapped ? 18 : 0
                    width: measurement.wrapped ? measurement.width : measurement.lineWidth
                    spacing: 0
                    // One column per lap, in the lap's colour, each as wide as the widest value.
                    // Counted rather than handed the list: a list model would have the repeater
                    // make every column's text anew at each move of the cursor, as each brings a
                    // new list; a count makes them again only when the laps change.
                    Repeater {
                        model: measurement.columns.length
                        delegate: KaText {
                            required property int index
                            readonly property var modelData: measurement.columns[index]
                            objectName: "measurementValue"
                            height: 20
                            width: measurement.wrapped ? measurement.ownColumnWidth + Style.dimensionSpacing : measurement.step
                            verticalAlignment: Text.AlignVCenter
                            horizontalAlignment: Text.AlignRight
                            color: Style.colorsOverlayValues[index % Style.colorsOverlayValues.length]
                            text: modelData === undefined ? "" : MeasurementText.columnText(modelData)
                            onImplicitWidthChanged: {
                                measurementsList.fit(implicitWidth)
                                measurement.fitOwn(implicitWidth)
                            }
                            Component.onCompleted: {
                                measurementsList.fit(implicitWidth)
                                measurement.fitOwn(implicitWidth)
                            }
                        }
                    }
                    // The difference between the two cursors, behind a rule and in a colour of its
                    // own, so that it never reads as part of the last value.
                    Item {
                        id: delta
                        visible: measurementsList.dualCursor
                        width: Style.dimensionSpacing + 1 + Style.dimensionSpacing + Math.ceil(deltaText.implicitWidth)
                        height: 20
                        Rectangle {
                            x: Style.dimensionSpacing
                            y: 4
                            width: 1
                            height: parent.height - 8
                            color: Style.colorBorder
                        }
                        KaText {
                            id: deltaText
                            objectName: "measurementDelta"
                            anchors.right: parent.right
                            height: parent.height
                            verticalAlignment: Text.AlignVCenter
                            color: Style.colorForegroundDisabled
                            text: "Δ" + (measurement.model.formattedDelta !== undefined ? measurement.model.formattedDelta : "")
                        }
                    }
                    KaText {
                        id: units
                        objectName: "measurementUnits"
                        visible: text !== ""
                        leftPadding: Style.dimensionSpacing
                        // A unit longer than the drawer is wide breaks over lines.
                        width: Math.min(measurement.unitWidth, measurement.width)
                        height: Math.max(20, implicitHeight)
                        wrapMode: Text.WrapAnywhere
                        verticalAlignment: Text.AlignVCenter
                        text: measurement.unitText
                    }
                }
            }
        }
        // A measurement's menu: its channel goes to one of the panes that take channels, as a drop
        // puts it there. Made the first time it opens.
        KaOnFirstUse {
            id: channelMenu
            readonly property bool shown: item !== null && item.visible
            function openFor(row) { make().openFor(row) }
            sourceComponent: KaMenu {
                id: menu
                objectName: "measurementMenu"
                property var channelID: 0
                property var panes: []
                function openFor(row) {
                    channelID = row.channelID
                    panes = view.channelPanes()
                    popup(row, 0, row.height)
                }
                Instantiator {
                    model: menu.panes
                    delegate: KaMenuItem {
                        required property var modelData
                        objectName: "addChannelToPaneItem"
                        text: qsTr("Add to %1").arg(modelData.name)
                        // Once the closing menu has handed the keys back to the list.
                        onTriggered: {
                            modelData.plot.addChannel(menu.channelID)
                            Qt.callLater(view.takeKeys, measurementsList)
                        }
                    }
                    onObjectAdded: (index, entry) => menu.insertItem(index, entry)
                    onObjectRemoved: (index, entry) => menu.removeItem(entry)
                }
                KaMenuItem {
                    objectName: "noChannelPaneItem"
                    visible: menu.panes.length === 0
                    height: visible ? implicitHeight : 0
                    enabled: false
                    text: qsTr("No pane here takes a channel")
                }
            }
        }
    }
}
