import QtQuick
import QtQuick.Dialogs
import Kavori.UIComponents 1.0

// The open-log dialog of the main document's File menu.
KaFileDialog {
    required property Item mainDocument
    objectName: "openLogDialog"
    // The document joins its window after the dialogs are made: without a window the dialog
    // shows nowhere.
    parentWindow: mainDocument.Window.window
    title: qsTr("Please choose a file")
    fileMode: FileDialog.OpenFile
    nameFilters: [qsTr("Kavori Logs (*.klo *.klf *.cvl)"), qsTr("Kavori Logs (*.klo)"), qsTr("Kavori ECU/PC Logs (*.klf)"),
        qsTr("Corvale Logs (*.cvl)"), qsTr("All files (*.*)")]
    onCurrentFolderChanged: if (mainDocument.settings && currentFolder.toString() !== "") mainDocument.settings.logsPath = currentFolder
    onAccepted: mainDocument.logs.openFile(selectedFile.toString().startsWith("file:") ? decodeURIComponent(selectedFile.toString().replace(/^file:\/\//, "")) : selectedFile.toString())
}
