import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Layouts
import Kavori 1.0
import Kavori.UIComponents 1.0
import Kavori.Helpers 1.0

// The logs on the display unit: choose a folder, download, cancel, delete, finish the current log.
Item {
    id: root
    objectName: "logsDownload"

    readonly property var presenter: typeof logDownloadPresenter !== "undefined" ? logDownloadPresenter : null
    readonly property var settings: typeof settingsPresenter !== "undefined" ? settingsPresenter : null
    readonly property bool hasFolder: presenter !== null && presenter.localDownloadPath.toString() !== ""

    implicitWidth: 900
    implicitHeight: 500

    function kb(bytes) { return Math.round(bytes / 1024) }
    function mb(bytes) { return Math.round(bytes / (1024 * 1024)) }

    function refresh(failText) {
        try {
            presenter.refreshAvailableLogs()
        } catch (e) {
            console.log("Refresh failed:", e)
            ToastManager.show(failText, ToastManager.Error)
        }
    }

    Component.onCompleted: {
        if (presenter)
            refresh(qsTr("Failed to fetch available logs"))
    }

    Connections {
        target: root.presenter
        function onDownloadFinished(downloadId, destPath, success, errorString) {
            console.log("Download", downloadId, "finished:", success ? "Success" : "Failed", "at", destPath)
            if (!success)
                ToastManager.show(qsTr("Download failed: %1").arg(errorString !== "" ? errorString : qsTr("Unknown error")),
                                  ToastManager.Error)
        }
        // Toasted when the unit has answered, not when the request left.
        function onDeleteFinished(logName, success, errorString) {
            if (success)
                ToastManager.show(logName === "" ? qsTr("All logs deleted") : qsTr("Log deleted"), ToastManager.Success)
            else
                ToastManager.show(logName === "" ? qsTr("Failed to delete logs") : qsTr("Failed to delete log"), ToastManager.Error)
        }
        function onRefreshFailed(errorString) {
            if (root.visible)
                ToastManager.show(qsTr("Failed to fetch available logs"), ToastManager.Error)
        }
    }

    FolderDialog {
        id: folderDialog
        parentWindow: root.Window.window
        objectName: "folderDialog"
        title: qsTr("Select download folder")
        currentFolder: root.presenter ? root.presenter.localDownloadPath : ""
        onAccepted: {
            if (selectedFolder.toString() !== "") {
                root.presenter.localDownloadPath = selectedFolder
                ToastManager.show(qsTr("Download folder updated"), ToastManager.Success)
            } else {
                ToastManager.show(qsTr("Invalid folder selected"), ToastManager.Warning)
            }
        }
        onRejected: ToastManager.show(qsTr("Folder selection canceled"), ToastManager.Info)
    }

    Rectangle {
        anchors.fill: parent
        color: Style.colorBackground
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: Style.dimensionSpacing

        RowLayout {
            Layout.fillWidth: true
            spacing: Style.dimensionSpacing

            KaText { text: qsTr("Available Logs"); font.pixelSize: Style.fontSizeHeaderPx }
            Item { implicitWidth: 16 }
            KaFontIconButton {
                objectName: "chooseFolder"
                codePoint: FontIcons.folder
                toolTipText: qsTr("Choose folder")
                onClicked: folderDialog.open()
            }
            KaText { text: qsTr("Save to:") }
            KaText {
                objectName: "saveTo"
                Layout.preferredWidth: 200
                elide: Text.ElideRight
                // The folder as the user knows it, not the URL the setting holds.
                text: root.settings ? FileUrls.localPath(root.settings.logPath) : ""
            }
            Item { Layout.fillWidth: true }
            Rectangle {
                id: storageFrame
                objectName: "storageFrame"
                Layout.minimumWidth: 200
                Layout.minimumHeight: 10
                color: "transparent"
                border.width: 1
                border.color: Style.colorBorder
                radius: 4
                Rectangle {
                    objectName: "storageUsed"
                    height: parent.height
                    radius: 4
                    color: Style.colorPrimary
                    width: root.presenter && root.presenter.bytesTotal > 0
                           ? storageFrame.width * root.presenter.bytesUsed / root.presenter.bytesTotal : 0
                }
            }
            KaText {
                objectName: "storageText"
                text: root.presenter && root.presenter.bytesTotal > 0
                      ? qsTr("Used %1 of %2").arg(root.mb(root.presenter.bytesUsed)).arg(root.mb(root.presenter.bytesTotal)) + qsTr(" MB")
                      : qsTr("Storage info unavailable")
            }
            KaFontIconButton {
                objectName: "finishLog"
                codePoint: FontIcons.assignment_turned_in
                toolTipText: qsTr("Finish current log")
                onClicked: root.presenter.finishCurrentLog()
            }
            KaFontIconButton {
                objectName: "refreshLogs"
                codePoint: FontIcons.refresh
                toolTipText: qsTr("Refresh logs")
                onClicked: root.refresh(qsTr("Failed to refresh logs"))
            }
            KaFontIconButton {
                objectName: "downloadAll"
                Layout.preferredWidth: Style.dimensionControlImplicitHeight * 1.5
                codePoint: FontIcons.download_for_offline
                toolTipText: qsTr("Download all logs")
                onClicked: {
                    if (!root.hasFolder) {
                        ToastManager.show(qsTr("Please select a download folder"), ToastManager.Warning)
                        return
                    }
                    try {
                        const count = root.presenter.downloadAllLogs()
                        ToastManager.show(count === 0 ? qsTr("No logs to download") : qsTr("Downloading %1 log(s)").arg(count),
                                          ToastManager.Info)
                    } catch (e) {
                        console.log("Download all failed:", e)
                        ToastManager.show(qsTr("Failed to start downloads"), ToastManager.Error)
                    }
                }
            }
            KaFontIconButton {
                objectName: "deleteAll"
                codePoint: FontIcons.delete_forever
                toolTipText: qsTr("Delete all logs from device")
                confirm: true
                onConfirmed: {
                    try {
                        root.presenter.deleteAllLogs()
                    } catch (e) {
                        console.log("Delete all logs failed:", e)
                        ToastManager.show(qsTr("Failed to delete logs"), ToastManager.Error)
                    }
                }
            }
            KaFontIconButton {
                objectName: "viewInBrowser"
                codePoint: FontIcons.captive_portal
                toolTipText: qsTr("View in browser")
                onClicked: Qt.openUrlExternally(root.presenter.webInterfaceLink)
            }
        }

        KaProgressBar {
            objectName: "refreshingBar"
            Layout.fillWidth: true
            Layout.preferredHeight: 10
            indeterminate: true
            visible: root.presenter !== null && root.presenter.refreshing
        }

        ListView {
            id: list
            objectName: "logList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: Style.dimensionSpacing
            model: root.presenter ? root.presenter.availableLogsModel : null
            ScrollBar.vertical: KaScrollBar { policy: ScrollBar.AsNeeded }

            delegate: Rectangle {
                id: row
                required property string name
                required property var size
                required property string syncStatus
                required property string logTime
                required property string logDate
                required property int logDuration
                required property string downloadId
                required property double progress
                required property var received
                required property var total
                readonly property bool downloading: downloadId !== ""

                width: list.width - 15
                height: 60
                color: Style.colorBackground
                border.width: 1
                border.color: Style.colorBorder

                RowLayout {
                    anchors.fill: parent
                    anchors.margins: 8
                    spacing: 8

                    Column {
                        KaText { text: row.logDate }
                        KaText { text: row.logTime }
                        KaText {
                            objectName: "logDuration"
                            text: row.logDuration + (row.logDuration === 1 ? qsTr(" second") : qsTr(" seconds"))
                        }
                    }
                    KaText { text: row.name; elide: Text.ElideRight; Layout.maximumWidth: 300 }
                    Item { Layout.fillWidth: true }
                    KaText {
                        objectName: "logSize"
                        text: row.size > 0 ? root.kb(row.size) + qsTr(" KB") : qsTr("Unknown size")
                    }
                    KaFontIcon {
                        objectName: "syncIcon"
                        Layout.preferredWidth: 24
                        Layout.preferredHeight: 24
                        codePoint: row.syncStatus === "Synced" ? FontIcons.sync
                                 : row.syncStatus === "NotSynced" ? FontIcons.sync_problem : FontIcons.sync_disabled
                        color: row.syncStatus === "Synced" ? Style.colorGood
                             : row.syncStatus === "NotSynced" ? Style.colorError : Style.colorForegroundDisabled
                    }
                    KaProgressBar {
                        objectName: "downloadBar"
                        Layout.preferredWidth: 200
                        Layout.preferredHeight: 10
                        value: row.progress
                        // Without a length from the unit (total -1) there is no fraction to show either.
                        indeterminate: row.downloading && row.total <= 0
                        visible: row.downloading
                    }
                    KaText {
                        objectName: "downloadedText"
                        visible: row.downloading
                        font.pixelSize: Style.fontSizeNotePx
                        text: row.total >= 0 ? root.kb(row.received) + " / " + root.kb(row.total) + qsTr(" KB")
                                             : root.kb(row.received) + qsTr(" KB")
                    }
                    KaFontIconButton {
                        objectName: "downloadLog"
                        Layout.preferredWidth: Style.dimensionControlImplicitHeight * 1.5
                        codePoint: FontIcons.download
                        toolTipText: qsTr("Download log")
                        enabled: !row.downloading
                        onClicked: {
                            if (!root.hasFolder) {
                                ToastManager.show(qsTr("Please select a download folder"), ToastManager.Warning)
                                return
                            }
                            let id = ""
                            try {
                                id = root.presenter.startDownload(row.name)
                            } catch (e) {
                                console.log("Failed to start download of", row.name, e)
                            }
                            if (id === "")
                                ToastManager.show(qsTr("Failed to start download"), ToastManager.Error)
                        }
                    }
                    KaButton {
                        objectName: "cancelDownload"
                        text: qsTr("Cancel")
                        visible: row.downloading
                        onClicked: {
                            try {
                                root.presenter.cancelDownload(row.downloadId)
                                ToastManager.show(qsTr("Download canceled"), ToastManager.Info)
                            } catch (e) {
                                console.log("Failed to cancel download", row.downloadId, e)
                                ToastManager.show(qsTr("Failed to cancel download"), ToastManager.Error)
                            }
                        }
                    }
                    KaFontIconButton {
                        objectName: "deleteLog"
                        Layout.preferredWidth: Style.dimensionControlImplicitHeight * 1.5
                        codePoint: FontIcons.trash
                        toolTipText: qsTr("Delete log from device")
                        enabled: !row.downloading
                        onClicked: {
                            try {
                                root.presenter.deleteLog(row.name)
                            } catch (e) {
                                console.log("Failed to delete log", row.name, e)
                                ToastManager.show(qsTr("Failed to delete log"), ToastManager.Error)
                            }
                        }
                    }
                }
            }
        }
    }
}
