import QtQuick
import Kavori 1.0
import Kavori.UIComponents 1.0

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
    Keys.onPressed: event => {
        if (shortcuts.keyPressed(event))
            event.accepted = true
        else
            handler.keyPressed(event)
    }
    Keys.onReleased: event => handler.keyReleased(event)

    KaDrawer {
        id: fileDrawer
        objectName: "fileDrawer"
        title: qsTr("Logs")
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: isClosed ? closedWidth : (view.settings ? view.settings.viewFileDrawerWidth : 200)

        KaFileExplorer {
            id: browser
            objectName: "logBrowser"
            anchors.fill: parent
            anchors.bottomMargin: explorer.visible ? explorer.height : 0
            model: view.logs ? view.logs.fileSystemModel : null
            rootIndex: view.logs ? view.logs.fileSystemRootIndex : undefined
            hideDetails: true
            onFileSelected: index => {
                const path = view.logs.fileSystemModel.data(index, view.filePathRole)
                if (path)
                    view.logs.openFile(path)
            }
        }
        // The open logs, while the summary presenter that lists them is there.
        ListView {
            id: explorer
            objectName: "logExplorer"
            visible: view.summary !== null && count > 0
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: Math.min(contentHeight, parent.height / 3)
            clip: true
            model: view.summary ? view.summary.logsListModel : null
            delegate: KaText {
                required property var model
                width: ListView.view.width
                leftPadding: Style.dimensionPadding
                elide: Text.ElideMiddle
                text: model.display !== undefined ? model.display : ""
            }
        }
    }

    // Dragging a drawer's inner edge sets its width, stored as the user drags; a closed drawer
    // has no edge to drag.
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
            view.settings[setting] = Math.round(Math.max(120, Math.min(view.width / 2, wanted)))
        }
    }
    DrawerEdge { objectName: "fileDrawerEdge"; drawer: fileDrawer; setting: "viewFileDrawerWidth" }
    DrawerEdge { objectName: "measurementsDrawerEdge"; drawer: measurementsDrawer; setting: "viewMeasurementsDrawerWidth"; fromLeft: false }

    // The plot area: the current page's panes.
    Rectangle {
        id: plotArea
        objectName: "plotArea"
        anchors.left: fileDrawer.right
        anchors.right: measurementsDrawer.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.margins: 2
        color: Style.colorPlotBackground
        border.color: Style.colorBorder

        // The first page pane's open page, its plots as its pane tree places them.
        readonly property var layout: view.mainDocument ? view.mainDocument.layout : null
        readonly property var pages: layout && layout.pagesPresenters.length > 1 ? layout.pagesPresenters[1] : null
        readonly property var page: pages ? pages.currentPage : null

        PlotPane {
            objectName: "pagePanes"
            anchors.fill: parent
            anchors.margins: 1
            plot: plotArea.page ? plotArea.page.rootPlot : null
            logs: view.logs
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
        width: isClosed ? closedWidth : (view.settings ? view.settings.viewMeasurementsDrawerWidth : 220)

        ListView {
            objectName: "measurements"
            anchors.fill: parent
            anchors.margins: Style.dimensionPadding
            clip: true
            model: view.logs ? view.logs.channelValueListModel : null
            delegate: Item {
                required property var model
                width: ListView.view.width
                height: 20
                KaText {
                    anchors.left: parent.left
                    anchors.right: value.left
                    anchors.verticalCenter: parent.verticalCenter
                    elide: Text.ElideRight
                    text: model.name !== undefined ? model.name : ""
                }
                KaText {
                    id: value
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    horizontalAlignment: Text.AlignRight
                    text: (model.formattedValues !== undefined ? String(model.formattedValues) : "")
                          + (model.units ? " " + model.units : "")
                }
            }
        }
    }
}
