import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Window
import Kavori 1.0
import Kavori.UIComponents 1.0
import Kavori.ConfigViews 1.0
import Kavori.GaugePanel 1.0
import Kavori.Views 1.0

// The main document every window loads: the title bar with the menus and the tool buttons, the
// data view in a page stack, the progress bar of log opening, and the popups the menus open.
Rectangle {
    id: root
    objectName: "mainDocument"
    color: Style.colorAppBackground

    // Whether the window has drawn its first frame: the menus' entries are made from then on, so
    // that the first frame, the title bar and the session's panes with their plots, does not wait
    // for them. (Made after it, the plots would show only a whole frame later.) A frame's scene is
    // taken over before the window's `afterAnimating` returns, so what comes after that signal
    // goes into the next frame. A window that is never shown is told so by the program.
    property bool firstFrameShown: false
    Connections {
        target: root.firstFrameShown ? null : root.Window.window
        function onAfterAnimating() { Qt.callLater(() => root.firstFrameShown = true) }
    }

    // The program loads the saved "style" object into this after the document loads.
    readonly property QtObject styleObject: Style

    readonly property int circuitOrDragMode_AutoCircuit: 0
    readonly property int circuitOrDragMode_AutoDrag: 1
    readonly property int circuitOrDragMode_ForcedCircuit: 2
    readonly property int circuitOrDragMode_ForcedDrag: 3
    readonly property int circuitOrDragMode_AutoNone: 4

    // The window's context objects. One that is not there yet is null, and what needs it is off.
    readonly property var logs: typeof logsDataPresenter !== "undefined" ? logsDataPresenter : null
    readonly property var settings: typeof settingsPresenter !== "undefined" ? settingsPresenter : null
    readonly property var layout: typeof layoutPresenter !== "undefined" ? layoutPresenter : null
    readonly property var workspaces: typeof workspacePresenter !== "undefined" ? workspacePresenter : null
    readonly property var help: typeof helpPresenter !== "undefined" ? helpPresenter : null
    readonly property var releaseNotes: typeof releaseNotesPresenter !== "undefined" ? releaseNotesPresenter : null
    readonly property var configuration: typeof config !== "undefined" ? config : null
    readonly property var setupPacks: typeof clientSetupPackPresenter !== "undefined" ? clientSetupPackPresenter : null
    readonly property var logDownload: typeof logDownloadPresenter !== "undefined" ? logDownloadPresenter : null
    readonly property var mathSync: typeof mathConfigSync !== "undefined" ? mathConfigSync : null
    readonly property var floatingGauges: layout ? layout.floatingGaugesPresenter : null
    readonly property bool betaBuild: typeof isBetaBuild !== "undefined" && isBetaBuild === true

    // The documents of the popups whose views come with their own presenters; an empty entry is
    // a view not there yet, and the menu entry that opens it is off.
    readonly property var views: ({
        "mathsConfig": "qrc:/modules/Kavori/Views/MathsConfigView.qml",
        "tablesConfig": "qrc:/modules/Kavori/Views/TablesConfigView.qml",
        "userChannels": "qrc:/modules/Kavori/Views/UserChannelsView.qml",
        "logDownload": "qrc:/modules/Kavori/Views/LogsDownload.qml",
        "unitPreferences": "qrc:/modules/Kavori/Views/UnitPreferencesView.qml"
    })

    readonly property bool logOpen: logs ? logs.logOpen === true : false
    readonly property bool noDistanceData: logs ? logs.noDistanceData === true : false
    readonly property int xAxisMode: settings ? settings.xAxisMode : 0
    readonly property int windowCount: settings ? settings.windowCount : 1
    readonly property bool primaryWindow: layout ? layout.isPrimaryWindow === true : false
    readonly property string workspaceName: workspaces ? workspaces.currentWorkspaceName : ""
    readonly property int layoutMode: layout ? layout.layoutMode : 1
    readonly property bool layoutEditing: layout ? layout.layoutEditing === true : false
    readonly property bool showLaps: layout ? layout.showLaps === true : false
    readonly property int circuitOrDragMode: logs ? logs.circuitOrDragMode : circuitOrDragMode_AutoNone
    readonly property bool anyHelpPopupOpen: mathsPopup.shown || tablesPopup.shown
                                             || sessionConstantsPopup.shown || userChannelsPopup.shown
                                             || settingsPopup.shown || unitPreferencesPopup.shown
                                             || shortcutsPopup.shown || logDownloadPopup.shown

    readonly property string title: windowTitle(Qt.application.name, Qt.application.version, primaryWindow,
                                                workspaceName, xAxisMode)

    function windowTitle(name, version, primary, workspace, mode) {
        let text = name + " - " + version
        if (primary)
            text += qsTr(" (Primary)")
        if (workspace !== "")
            text += " [" + workspace + "]"
        return text + " | " + (mode === 1 ? qsTr("Distance") : qsTr("Time"))
    }
    function circuitOrDragText(mode) {
        switch (mode) {
        case circuitOrDragMode_AutoCircuit: return qsTr("Auto (Circuit)")
        case circuitOrDragMode_AutoDrag: return qsTr("Auto (Drag)")
        case circuitOrDragMode_ForcedCircuit: return qsTr("Forced (Circuit)")
        case circuitOrDragMode_ForcedDrag: return qsTr("Forced (Drag)")
        case circuitOrDragMode_AutoNone: return qsTr("Auto (None)")
        }
        return qsTr("Unknown Mode")
    }
    // Automatic choices step to forced circuit, then forced drag; anything else asks for the
    // automatic choice again.
    function nextCircuitOrDragMode(mode) {
        if (mode === circuitOrDragMode_AutoCircuit || mode === circuitOrDragMode_AutoDrag)
            return circuitOrDragMode_ForcedCircuit
        if (mode === circuitOrDragMode_ForcedCircuit)
            return circuitOrDragMode_ForcedDrag
        return circuitOrDragMode_AutoNone
    }
    function nextLayoutMode(mode) { return (mode % 4) + 1 }
    function panesText(mode) { return mode + " " + (mode > 1 ? qsTr("Panes") : qsTr("Pane")) }
    // A finished open empties the bar rather than leaving it full.
    function barValue(progress) { return progress >= 1 ? 0 : progress }
    function progressText(value) {
        return value > 0 ? qsTr("Opening log… %1%").arg(Math.round(value * 100)) : qsTr("Opening log…")
    }
    function noDistanceSuffix(text) { return noDistanceData ? text + qsTr(" (no distance data)") : text }

    function setHelpContext(contextId) {
        if (help)
            help.setContextFromPage(contextId)
    }
    function clearHelpContext() { setHelpContext(layoutEditing ? "layout" : "main") }
    function showMathsConfig() { mathsPopup.open() }
    function showTablesConfig() { tablesPopup.open() }
    function showSessionConstants() { sessionConstantsPopup.open() }
    function showUserChannels() { userChannelsPopup.open() }
    function showPageExplorer() { pageExplorer.open() }
    function showWorkspaces() { workspacesPopup.open() }
    function showPageSearch() { pageSearch.open() }
    function showWorkspaceSearch() { workspaceSearch.open() }
    // The names of a string list model, for a search to filter.
    function modelNames(model) {
        const names = []
        if (model)
            for (let row = 0; row < model.rowCount(); ++row)
                names.push(model.data(model.index(row, 0)))
        return names
    }
    // The popup builds its view at each opening and the view asks for the list as it is built, so
    // a second request here would only repeat the first; a popup already open asks again.
    function showLogDownload() {
        const alreadyOpen = logDownloadPopup.shown
        logDownloadPopup.open()
        if (logDownload && alreadyOpen)
            logDownload.refreshAvailableLogs()
    }
    function createWindow() {
        if (settings)
            settings.windowCount = Math.min(settings.windowCount + 1, 4)
    }
    function showErrorToast(text) {
        if (text !== "")
            ToastManager.show(text, ToastManager.Error)
    }

    Component.onCompleted: clearHelpContext()
    // The release notes are asked for once the first frame is drawn: the request sets up the
    // network and its TLS, which the first frame does not wait for.
    // The data view has the keys from the first frame, also in a window that has not been made the
    // active one: without a window manager the keys reach the window under the pointer all the same.
    onFirstFrameShownChanged: {
        if (!firstFrameShown)
            return
        keysBackIfLost()
        if (releaseNotes)
            releaseNotes.refresh()
    }
    onLayoutEditingChanged: if (!anyHelpPopupOpen) clearHelpContext()

    Connections {
        target: root.releaseNotes
        ignoreUnknownSignals: true
        function onHasNewNotesChanged() {
            if (root.releaseNotes.hasNewNotes)
                releaseNotesPopup.open()
        }
    }

    // From anywhere in the application, also while a text field has the focus.
    Shortcut {
        sequence: "F1"
        context: Qt.ApplicationShortcut
        onActivated: if (root.help) root.help.toggle()
    }

    // A popup or dialog made the first time it is asked for, and kept from then on: the first
    // frame does not wait for what only a menu, a key or a button opens.
    // One given a document is made from that file, which names the main document: the types of
    // what it holds are loaded as it is first made, not with the main document.
    component OnDemand: KaOnFirstUse {
        readonly property bool shown: item !== null && item.visible === true
        documentProperties: ({ "mainDocument": root })
        function open() { make().open() }
    }

    // The title bar's buttons leave the keyboard with the data view, whose keys stay at hand after
    // a click on them, also when the click hid the control that had them (the layout's editing).
    // One that Tab gave the keys to keeps them after Space, as any control does.
    component TitleIcon: KaFontIconButton {
        property string tip: ""
        focusPolicy: Qt.NoFocus
        onReleased: if (!activeFocus) Qt.callLater(root.keysToDataView)
        height: parent ? parent.height : 20
        width: height
        noIconPadding: true
        backgroundColorOverride: "transparent"
        toolTipText: tip
    }

    component TitleTool: KaButton {
        property string tip: ""
        focusPolicy: Qt.NoFocus
        onReleased: Qt.callLater(root.keysToDataView)
        height: parent ? parent.height : 20
        padding: 2
        ToolTip.visible: hovered && tip !== ""
        ToolTip.text: tip
        ToolTip.delay: 400
    }

    KaTitleBar {
        id: titleBar
        objectName: "titleBar"
        anchors.left: parent.left
        anchors.right: parent.right
        height: windowMaximised ? 20 : 26
        // The title is drawn centred on the whole bar below; the bar's own middle stays the area
        // that moves the window.
        title: ""
        icon: "qrc:/assets/kaplot.png"
        menuDelegate: menus

        KaText {
            id: titleLabel
            objectName: "windowTitle"
            anchors.centerIn: parent
            text: root.title
        }
        KaText {
            objectName: "sectionSummary"
            x: 380
            anchors.verticalCenter: parent.verticalCenter
            // Up to where the centred title begins.
            width: Math.max(0, titleLabel.x - x - 16)
            elide: Text.ElideRight
            color: Style.colorForegroundDisabled
            text: root.logs && root.logs.referenceFileName !== ""
                  ? root.logs.referenceFileName + (root.logs.referenceSectorName !== "" ? "  ·  " + root.logs.referenceSectorName : "")
                  : ""
        }

        Row {
            id: tools
            objectName: "titleTools"
            anchors.right: parent.right
            anchors.rightMargin: 150
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            spacing: 2

            TitleIcon {
                objectName: "playButton"
                visible: root.xAxisMode === 0
                readonly property bool playing: root.logs ? root.logs.playingLog === true : false
                codePoint: playing ? FontIcons.stop : FontIcons.play_arrow
                foregroundColorOverride: playing ? Style.colorError : Style.colorGood
                tip: playing ? qsTr("Stop") : qsTr("Play")
                // Nothing to play through without a log.
                enabled: root.logOpen
                onConfirmed: root.logs.playingLog = !playing
            }
            Rectangle {
                objectName: "betaBadge"
                visible: root.betaBuild
                width: betaText.implicitWidth + 12
                height: parent.height - 6
                anchors.verticalCenter: parent.verticalCenter
                radius: 3
                color: Style.colorWarning
                KaText { id: betaText; anchors.centerIn: parent; text: qsTr("BETA"); color: "black"; font.bold: true }
            }
            TitleIcon {
                objectName: "layoutEditingButton"
                // Reached by Tab too, the one way to the layout's editing without a mouse.
                focusPolicy: Qt.TabFocus
                codePoint: root.layoutEditing ? FontIcons.edit_off : FontIcons.edit
                tip: root.layoutEditing ? qsTr("Finish Editing Layout") : qsTr("Edit Layout")
                enabled: root.layout !== null
                onConfirmed: root.layout.layoutEditing = !root.layoutEditing
            }
            TitleIcon {
                objectName: "lapsButton"
                focusPolicy: Qt.TabFocus
                codePoint: FontIcons.flag
                foregroundColorOverride: root.showLaps ? Style.colorPrimary : Style.colorForeground
                tip: root.showLaps ? qsTr("Hide Laps and Sectors on Plots") : qsTr("Show Laps and Sectors on Plots")
                enabled: root.layout !== null
                onConfirmed: root.layout.showLaps = !root.showLaps
            }
            TitleIcon {
                objectName: "xAxisButton"
                codePoint: root.xAxisMode === 1 ? FontIcons.straighten : FontIcons.schedule
                tip: root.xAxisMode === 1 ? qsTr("Distance Mode (F9 to toggle)") : qsTr("Time Mode (F9 to toggle)")
                enabled: root.settings !== null
                onConfirmed: root.settings.xAxisMode = root.xAxisMode === 1 ? 0 : 1
            }
            TitleTool {
                objectName: "circuitOrDragButton"
                width: 120
                text: root.circuitOrDragText(root.circuitOrDragMode)
                enabled: root.logOpen
                onClicked: root.logs.switchCircuitOrDragMode(root.nextCircuitOrDragMode(root.circuitOrDragMode))
            }
            TitleTool {
                objectName: "panesButton"
                width: 70
                text: root.panesText(root.layoutMode)
                tip: qsTr("Cycle Layout Panes (1-4)")
                enabled: root.layout !== null
                onClicked: root.layout.layoutMode = root.nextLayoutMode(root.layoutMode)
            }
        }
    }

    Component {
        id: menus
        KaMenuBar {
            objectName: "menuBar"
            height: titleBar.height
            Component.onCompleted: root.menuBarItem = this
            // After the menu bar has done with the closing menu, the keys go back to where they
            // were, unless the chosen entry opened a popup that took them (a name field, say).
            onMenusClosed: Qt.callLater(() => {
                for (let item = root.Window.activeFocusItem; item; item = item.parent) {
                    if (item === T.Overlay.overlay)
                        return
                }
                root.keysBack()
            })
            KaMenu {
                objectName: "fileMenu"
                title: qsTr("&File")
                entriesWanted: root.firstFrameShown
                entries: KaMenuEntries {
                    KaMenuItem { objectName: "openLogItem"; text: qsTr("Open Log"); enabled: root.logs !== null; onTriggered: openLogDialog.open() }
                    KaMenuItem { objectName: "closeLogItem"; text: qsTr("Close Log"); enabled: root.logOpen; onTriggered: root.logs.closeFile() }
                    KaMenuSeparator {}
                    KaMenuItem { objectName: "settingsItem"; text: qsTr("Settings"); enabled: root.logOpen; onTriggered: settingsPopup.open() }
                    KaMenuItem { objectName: "unitPreferencesItem"; text: qsTr("Unit Preferences"); enabled: root.views.unitPreferences !== ""; onTriggered: unitPreferencesPopup.open() }
                    KaMenuSeparator {}
                    KaMenuItem { objectName: "mathsItem"; text: qsTr("Maths"); enabled: root.configuration !== null && root.views.mathsConfig !== ""; onTriggered: root.showMathsConfig() }
                    KaMenuItem { objectName: "tablesItem"; text: qsTr("Tables"); enabled: root.configuration !== null && root.views.tablesConfig !== ""; onTriggered: root.showTablesConfig() }
                    KaMenuItem { objectName: "sessionConstantsItem"; text: qsTr("Session Constants"); enabled: root.logOpen; onTriggered: root.showSessionConstants() }
                    KaMenuItem { objectName: "userChannelsItem"; text: qsTr("User Channels"); enabled: root.configuration !== null && root.views.userChannels !== ""; onTriggered: root.showUserChannels() }
                    KaMenuItem { objectName: "exportSetupPackItem"; text: qsTr("Export Setup Pack"); enabled: root.setupPacks !== null; onTriggered: exportSetupPackDialog.open() }
                    KaMenuItem { objectName: "importSetupPackItem"; text: qsTr("Import Setup Pack"); enabled: root.setupPacks !== null; onTriggered: importSetupPackDialog.open() }
                    KaMenuSeparator {}
                    KaMenuItem { objectName: "exportLogItem"; text: qsTr("Export Log"); enabled: root.logOpen; onTriggered: exportPopup.open() }
                    KaMenuSeparator {}
                    KaMenuItem { objectName: "logDownloadItem"; text: qsTr("Log Download"); enabled: root.logDownload !== null && root.views.logDownload !== ""; onTriggered: root.showLogDownload() }
                    KaMenuSeparator {}
                    KaMenuItem { objectName: "importTrackFileItem"; text: qsTr("Import Track File"); enabled: root.logs !== null; onTriggered: importTrackDialog.open() }
                    KaMenuSeparator {}
                    KaMenuItem { objectName: "createWindowItem"; text: qsTr("Create Window"); enabled: root.settings !== null; onTriggered: root.createWindow() }
                    KaMenuItem { objectName: "closeWindowItem"; text: qsTr("Close Window"); enabled: root.windowCount > 1 && !root.primaryWindow && root.layout !== null; onTriggered: root.layout.closeWindow() }
                    KaMenuSeparator {}
                    KaMenuItem { objectName: "quitItem"; text: qsTr("Quit"); onTriggered: Qt.quit() }
                }
            }
            KaMenu {
                id: workspaceMenu
                objectName: "workspaceMenu"
                title: qsTr("&Workspace")
                entriesWanted: root.firstFrameShown
                entries: KaMenuEntries {
                    Instantiator {
                        model: root.workspaces ? root.workspaces.workspaceNames : []
                        delegate: KaMenuItem {
                            required property string modelData
                            text: modelData + (modelData === root.workspaceName ? " \u2713" : "")
                            onTriggered: root.workspaces.selectWorkspace(modelData)
                        }
                        onObjectAdded: (index, object) => workspaceMenu.insertItem(index, object)
                        onObjectRemoved: (index, object) => workspaceMenu.removeItem(object)
                    }
                    KaMenuSeparator {}
                    KaMenuItem { objectName: "newWorkspaceItem"; text: qsTr("New Workspace…"); enabled: root.workspaces !== null; onTriggered: workspacesPopup.make().openToCreate() }
                    KaMenuItem { objectName: "manageWorkspacesItem"; text: qsTr("Manage Workspaces…"); enabled: root.workspaces !== null; onTriggered: root.showWorkspaces() }
                    KaMenuItem { objectName: "pagesItem"; text: qsTr("Pages…"); enabled: root.layout !== null; onTriggered: root.showPageExplorer() }
                    KaMenuSeparator {}
                    KaMenuItem { objectName: "addFloatingGaugeItem"; text: qsTr("Add Floating Gauge"); enabled: root.floatingGauges !== null; onTriggered: root.floatingGauges.addGauge() }
                }
            }
            KaMenu {
                objectName: "toolsMenu"
                title: qsTr("&Tools")
                width: root.noDistanceData ? 430 : 400
                entriesWanted: root.firstFrameShown
                entries: KaMenuEntries {
                    KaMenuItem { objectName: "dragMarkersAtCursorItem"; text: root.noDistanceSuffix(qsTr("Generate drag distance markers from cursor")); enabled: root.logOpen && !root.noDistanceData; onTriggered: root.logs.generateDragRaceEventsAtCursor() }
                    KaMenuItem { objectName: "dragMarkersFromTriggerItem"; text: root.noDistanceSuffix(qsTr("Generate drag distance markers from trigger channel")); enabled: root.logOpen && !root.noDistanceData; onTriggered: root.logs.generateDragRaceEventsFromTriggerChannel() }
                    KaMenuItem { objectName: "clearDragMarkersItem"; text: root.noDistanceSuffix(qsTr("Clear drag distance markers on selected section")); enabled: root.logOpen && !root.noDistanceData; onTriggered: root.logs.clearDragRaceEventsFromSelectedSection() }
                }
            }
            KaMenu {
                objectName: "helpMenu"
                title: qsTr("&Help")
                entriesWanted: root.firstFrameShown
                entries: KaMenuEntries {
                    KaMenuItem { objectName: "pageHelpItem"; text: qsTr("Help for this page") + " (F1)"; enabled: root.help !== null; onTriggered: root.help.toggle() }
                    KaMenuItem { text: qsTr("Online Help"); enabled: root.help !== null; onTriggered: root.help.open("") }
                    KaMenuSeparator {}
                    KaMenuItem { objectName: "keyboardShortcutsItem"; text: qsTr("Keyboard Shortcuts"); onTriggered: shortcutsPopup.open() }
                    KaMenuItem { objectName: "releaseNotesItem"; text: qsTr("About / Release Notes"); enabled: root.releaseNotes !== null; onTriggered: releaseNotesPopup.open() }
                }
            }
        }
    }

    // Log files dropped onto the window open as if chosen in the open-log dialog, one after the
    // other. Below the page stack, so the views' own drop targets come first.
    DropArea {
        objectName: "logDropArea"
        anchors.fill: pages
        keys: ["text/uri-list"]
        onDropped: drop => {
            if (!drop.hasUrls || !root.logs)
                return
            for (const url of drop.urls)
                root.logs.openFile(url.toString())
            drop.accept(Qt.CopyAction)
        }
    }

    // The keyboard goes to the page on show, to its own keys rather than the control that last had
    // them there.
    function keysToDataView() {
        const page = pages.currentItem
        if (page && page.takeKeys)
            page.takeKeys()
        else
            pages.forceActiveFocus()
    }
    // The item that last had the keys outside the popups and the menu bar. A popup, dialog or menu
    // that closes gives them back to it, the way the colour field takes them back from its picker;
    // when it has gone, is hidden or is off, they go to the data view. (Qt hands them to the
    // window itself, where no key does anything.)
    property Item keysHolder: null
    // The menu bar takes the keys only on the way into a menu.
    property Item menuBarItem: null
    function holdsKeysOfItsOwn(item) {
        if (keysLost(item))
            return false
        for (let at = item; at; at = at.parent) {
            if (at === T.Overlay.overlay || (menuBarItem !== null && at === menuBarItem))
                return false
        }
        return true
    }
    // The item that had the keys before the one that has them now: the holder that gives them up
    // itself (the bell on Escape) leaves them to the data view, not to itself.
    property Item keysBefore: null
    function keysLost(item) { return item === null || item === root || item === root.Window.contentItem }
    function keysBack() {
        const holder = keysHolder
        if (holder !== null && holder !== pages.currentItem && holder.visible && holder.enabled
                && holder.Window.window === root.Window.window)
            holder.forceActiveFocus(Qt.PopupFocusReason)
        else
            keysToDataView()
    }
    // A popup or dialog that closes leaves the keyboard with the window itself, or with nothing.
    // So does a window shown before it has been activated.
    function keysBackIfLost() {
        if (keysLost(root.Window.activeFocusItem))
            keysBack()
    }
    Connections {
        target: root.Window.window
        ignoreUnknownSignals: true
        function onActiveFocusItemChanged() {
            const focused = root.Window.activeFocusItem
            // Another window has the keys: this one's come back with it as they were.
            if (focused === null && !root.Window.active)
                return
            if (root.holdsKeysOfItsOwn(focused))
                root.keysHolder = focused
            else if (root.keysLost(focused) && root.keysBefore === root.keysHolder)
                root.keysHolder = null
            root.keysBefore = focused
            Qt.callLater(root.keysBackIfLost)
        }
    }

    StackView {
        id: pages
        objectName: "pageStack"
        focus: true
        anchors.top: titleBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: progress.top
        initialItem: DataView {
            objectName: "dataView"
            layerDepth: 0
            mainDocument: root
        }
    }

    KaProgressBar {
        id: progress
        objectName: "loadingProgress"
        readonly property bool loadingOrClosing: root.logs ? root.logs.loadingOrClosing === true : false
        readonly property bool busy: root.logs ? root.logs.busy === true : false
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 12
        from: 0
        to: 1
        value: 0
        indeterminate: (busy || loadingOrClosing) && value <= 0
        readonly property string text: loadingOrClosing ? root.progressText(value) : ""
        KaText {
            anchors.centerIn: parent
            visible: parent.text !== ""
            text: parent.text
            font.pixelSize: 10
        }
        Connections {
            target: root.logs
            ignoreUnknownSignals: true
            function onLoadingProgressChanged(loadingProgress) { progress.value = root.barValue(loadingProgress) }
        }
    }

    OnDemand { id: openLogDialog; document: "qrc:/qml/popups/LogOpenDialog.qml" }
    OnDemand { id: exportSetupPackDialog; document: "qrc:/qml/popups/SetupPackExportDialog.qml" }
    OnDemand { id: importSetupPackDialog; document: "qrc:/qml/popups/SetupPackImportDialog.qml" }
    OnDemand { id: importTrackDialog; document: "qrc:/qml/popups/TrackImportDialog.qml" }

    component ViewPopup: KaPopup {
        property string helpContext: ""
        property real widthFraction: 0.9
        property real heightFraction: 0.9
        property real fixedWidth: 1200
        property real fixedHeight: 760
        property real maximumWidth: Infinity
        width: parent ? Math.min(maximumWidth, parent.width * widthFraction) : fixedWidth
        height: parent ? parent.height * heightFraction : fixedHeight
        onOpened: if (helpContext !== "") root.setHelpContext(helpContext)
        onClosed: if (helpContext !== "") root.clearHelpContext()
    }

    OnDemand {
        id: userChannelsPopup
        sourceComponent: ViewPopup {
            objectName: "userChannelsPopup"
            helpContext: "userChannels"
            maximumWidth: 760; widthFraction: 0.72; heightFraction: 0.85; fixedWidth: 760; fixedHeight: 700
            deferredContentItem: Loader { source: root.views.userChannels }
        }
    }
    OnDemand {
        id: mathsPopup
        sourceComponent: ViewPopup {
            objectName: "mathsPopup"
            helpContext: "math"
            widthFraction: 0.95; heightFraction: 0.9; fixedWidth: 1400; fixedHeight: 760
            deferredContentItem: Loader { source: root.views.mathsConfig }
            onOpened: if (root.mathSync) root.mathSync.pushToWorker()
            onAboutToHide: if (root.mathSync) root.mathSync.pushToWorker()
        }
    }
    OnDemand {
        id: tablesPopup
        sourceComponent: ViewPopup {
            objectName: "tablesPopup"
            helpContext: "tables"
            deferredContentItem: Loader { source: root.views.tablesConfig }
            onOpened: if (root.mathSync) root.mathSync.pushToWorker()
            onAboutToHide: if (root.mathSync) root.mathSync.pushToWorker()
        }
    }
    OnDemand { id: sessionConstantsPopup; document: "qrc:/qml/popups/SessionConstantsPopup.qml" }
    OnDemand { id: exportPopup; document: "qrc:/qml/popups/LogExportPopup.qml" }
    OnDemand {
        id: logDownloadPopup
        sourceComponent: ViewPopup {
            objectName: "logDownloadPopup"
            helpContext: "logDownload"
            fixedWidth: 0; fixedHeight: 0
            deferredContentItem: Loader { source: root.views.logDownload }
        }
    }
    OnDemand {
        id: settingsPopup
        sourceComponent: ViewPopup {
            objectName: "settingsPopup"
            helpContext: "settings"
            width: 1000
            height: 650
            deferredContentItem: Loader {
                Component.onCompleted: setSource("qrc:/modules/Kavori/Views/SettingsView.qml", { "objectName": "settingsView" })
            }
        }
    }
    OnDemand {
        id: unitPreferencesPopup
        sourceComponent: ViewPopup {
            objectName: "unitPreferencesPopup"
            helpContext: "settings"
            maximumWidth: 1480; widthFraction: 0.96; heightFraction: 0.92; fixedWidth: 1480; fixedHeight: 900
            deferredContentItem: Loader { source: root.views.unitPreferences }
        }
    }
    OnDemand {
        id: shortcutsPopup
        sourceComponent: ViewPopup {
            objectName: "shortcutsPopup"
            helpContext: "keyboardShortcuts"
            width: 820
            // Within a window lower than the list, the list scrolls rather than the popup running off.
            height: parent ? Math.min(800, parent.height * heightFraction) : 800
            deferredContentItem: Loader { source: "qrc:/modules/Kavori/ConfigViews/KeyboardShortcutsView.qml" }
        }
    }
    OnDemand {
        id: releaseNotesPopup
        sourceComponent: ViewPopup {
            objectName: "releaseNotesPopup"
            maximumWidth: 760; widthFraction: 0.9; heightFraction: 0.85; fixedWidth: 760; fixedHeight: 600
            deferredContentItem: Loader {
                source: "qrc:/qml/KaReleaseNotesView.qml"
                onLoaded: item.presenter = root.releaseNotes
            }
            onAboutToHide: if (root.releaseNotes) root.releaseNotes.dismissNewNotes()
        }
    }

    OnDemand { id: pageExplorer; document: "qrc:/qml/popups/PagesPopup.qml" }
    OnDemand { id: workspacesPopup; document: "qrc:/qml/popups/WorkspaceManagementPopup.qml" }
    OnDemand { id: pageSearch; document: "qrc:/qml/popups/PageSearchPopup.qml" }
    OnDemand { id: workspaceSearch; document: "qrc:/qml/popups/WorkspaceSearchPopup.qml" }

    // The help panel, built the first time it is asked for.
    KaOnFirstUse {
        id: helpOverlay
        objectName: "helpOverlay"
        anchors.fill: parent
        z: 400
        wanted: root.help !== null && root.help.panelVisible === true
        document: "qrc:/modules/Kavori/ConfigViews/HelpOverlay.qml"
    }

    // One floating gauge per entry of the floating gauges presenter, above the content.
    Item {
        objectName: "floatingGaugeLayer"
        anchors.fill: parent
        z: 100
        Repeater {
            objectName: "floatingGaugeItems"
            model: GaugeRows { id: windowGaugeRows; gauges: root.floatingGauges ? root.floatingGauges.gauges : [] }
            FloatingGaugeItem {
                gaugeData: windowGaugeRows.recordOf(model.gaugeId)
                gaugesPresenter: root.floatingGauges
                cursorDataPresenter: root.logs
                onEditRequested: windowGaugeSetup.make().openFor(gaugeId)
            }
        }
        OnDemand { id: windowGaugeSetup; document: "qrc:/qml/popups/GaugeSetupPopup.qml" }
    }

    // Toasts from every presenter, through the process-wide toast manager.
    KaToastOverlay { z: 999 }
    // The window has no native frame: its edges resize it.
    KaWindowEdges { objectName: "windowEdges"; z: 1000 }
}
