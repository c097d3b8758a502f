import QtQuick
import QtQuick.Dialogs
import Kavori.UIComponents 1.0

KaFileDialog {
    required property Item mainDocument
    objectName: "importSetupPackDialog"
    parentWindow: mainDocument.Window.window
    title: qsTr("Import Setup Pack")
    fileMode: FileDialog.OpenFile
    nameFilters: [qsTr("Kavori maths/tables/channels (*.kamtc)"), qsTr("All files (*)")]
    onAccepted: mainDocument.showErrorToast(mainDocument.setupPacks.importSetupPack(selectedFile))
}
