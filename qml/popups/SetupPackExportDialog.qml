import QtQuick
import QtQuick.Dialogs
import Kavori.UIComponents 1.0

KaFileDialog {
    required property Item mainDocument
    objectName: "exportSetupPackDialog"
    parentWindow: mainDocument.Window.window
    title: qsTr("Export Setup Pack")
    fileMode: FileDialog.SaveFile
    defaultSuffix: "kamtc"
    nameFilters: [qsTr("Kavori maths/tables/channels (*.kamtc)"), qsTr("All files (*)")]
    onAccepted: mainDocument.showErrorToast(mainDocument.setupPacks.exportSetupPack(chosenFile))
}
