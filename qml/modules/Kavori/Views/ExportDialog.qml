import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import Kavori 1.0
import Kavori.UIComponents 1.0

// Exports the reference log, whole or its visible window, as CSV or a Kavori log, with the
// channels ticked in the presenter's export channel model; the export runs on the worker and
// reports back through the presenter's exportProgress and exportFinished.
KaDialog {
    id: root
    objectName: "exportDialog"

    property var presenter: typeof logsDataPresenter !== "undefined" ? logsDataPresenter : null
    readonly property var channels: presenter ? presenter.exportChannelModel : null
    readonly property bool logOpen: presenter ? presenter.logOpen : false
    readonly property bool windowExportable: presenter ? presenter.visibleWindowExportable : false
    readonly property int selectedCount: channels ? channels.selectedCount : 0

    property int exportFormat: 0
    property bool wholeLog: true
    property real progress: 0
    property string status: ""
    property bool exporting: false

    title: qsTr("Export Log")
    width: 480

    // The visible window is offered only where it becomes time stamps of the reference log.
    onWindowExportableChanged: if (!windowExportable) wholeLog = true

    onAboutToShow: {
        if (channels) {
            channels.setAllSelected(false)
            channels.setFilter("")
        }
        filterField.text = ""
        progress = 0
        status = ""
        exporting = false
    }

    function startExport(fileUrl) {
        exporting = true
        progress = 0
        status = qsTr("Exporting…")
        presenter.exportLog(fileUrl.toString(), exportFormat, wholeLog, channels.selectedIds())
    }

    Connections {
        target: root.presenter
        function onExportProgress(fraction) { root.progress = fraction }
        function onExportFinished(ok, error) {
            root.exporting = false
            root.progress = ok ? 1 : 0
            root.status = ok ? qsTr("Export complete.") : qsTr("Export failed: ") + error
            // The popup may be closed by now; the reason must still reach the user.
            if (!ok)
                ToastManager.show(qsTr("Export failed: ") + error, ToastManager.Error)
        }
    }

    Column {
        width: root.width - root.leftPadding - root.rightPadding
        spacing: 8

        KaComboBox {
            id: formatChooser
            objectName: "exportFormat"
            width: parent.width
            label: qsTr("Format")
            model: [qsTr("CSV (.csv)"), qsTr("Kavori Log (.klo)")]
            currentIndex: root.exportFormat
            onActivated: index => root.exportFormat = index
        }
        KaComboBox {
            id: rangeChooser
            objectName: "exportRange"
            width: parent.width
            label: qsTr("Range")
            model: [qsTr("Entire log"), qsTr("Visible window")]
            disabledEntries: root.windowExportable ? [] : [1]
            currentIndex: root.wholeLog ? 0 : 1
            // Arrows on the closed box step onto an entry that cannot be clicked: it goes back.
            onActivated: index => {
                root.wholeLog = index === 0 || !root.windowExportable
                currentIndex = Qt.binding(() => root.wholeLog ? 0 : 1)
            }
        }

        KaText {
            text: qsTr("Channels")
        }
        Row {
            width: parent.width
            spacing: 8
            KaButton {
                objectName: "exportAll"
                text: qsTr("All")
                onClicked: root.channels.setAllSelected(true)
            }
            KaButton {
                objectName: "exportNone"
                text: qsTr("None")
                onClicked: root.channels.setAllSelected(false)
            }
            KaTextInput {
                id: filterField
                objectName: "exportFilter"
                width: parent.width - x
                placeholderText: qsTr("Filter channels…")
                onTextChanged: if (root.channels) root.channels.setFilter(text)
            }
        }
        ListView {
            objectName: "exportChannels"
            width: parent.width
            height: 220
            clip: true
            model: root.channels
            delegate: KaCheckBox {
                required property var channelId
                required property string channelName
                required property bool selected
                width: ListView.view.width
                // The boxes in one column at the right, whatever the length of the names.
                labelWidth: ListView.view.width - Style.dimensionControlImplicitHeight - Style.dimensionSpacing
                text: channelName
                checked: selected
                onToggled: root.channels.setSelectedById(channelId, checked)
            }
        }

        KaProgressBar {
            objectName: "exportProgress"
            width: parent.width
            from: 0
            to: 1
            value: root.progress
            visible: root.exporting || root.progress > 0
        }
        KaText {
            objectName: "exportStatus"
            width: parent.width
            wrapMode: Text.Wrap
            visible: root.status !== ""
            text: root.status
        }

        Row {
            spacing: 8
            KaButton {
                objectName: "exportButton"
                text: qsTr("Export…")
                enabled: root.logOpen && !root.exporting && root.selectedCount > 0
                onClicked: saveDialog.open()
            }
            KaButton {
                text: qsTr("Close")
                onClicked: root.close()
            }
        }
    }

    KaFileDialog {
        id: saveDialog
        objectName: "exportSaveDialog"
        parentWindow: root.contentItem.Window.window
        title: qsTr("Export Log")
        fileMode: FileDialog.SaveFile
        defaultSuffix: root.exportFormat === 1 ? "klo" : "csv"
        nameFilters: root.exportFormat === 1 ? [qsTr("Kavori Log (*.klo)")] : [qsTr("CSV files (*.csv)")]
        onAccepted: root.startExport(chosenFile)
    }
}
