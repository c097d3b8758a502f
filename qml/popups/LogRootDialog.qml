import QtQuick
import QtQuick.Dialogs

// The data view's choice of the logs drawer's root folder.
FolderDialog {
    required property Item dataView
    objectName: "logRootDialog"
    parentWindow: dataView.Window.window
    title: qsTr("Choose the folder of logs")
    // The drawer's root as it stands, also when it came from the settings at start.
    currentFolder: dataView.logs && dataView.logs.rootPath !== ""
                   ? "file://" + encodeURI(dataView.logs.rootPath).replace(/#/g, "%23").replace(/\?/g, "%3F")
                   : ""
    // The drawer's root, which the settings keep for the next start.
    onAccepted: if (dataView.logs) dataView.logs.rootUrl = selectedFolder
}
