import QtQuick
import QtQuick.Dialogs
import Kavori.UIComponents 1.0

KaFileDialog {
    required property Item mainDocument
    objectName: "importTrackDialog"
    parentWindow: mainDocument.Window.window
    title: qsTr("Import Track File")
    fileMode: FileDialog.OpenFile
    nameFilters: [qsTr("GeoJSON Track Files (*.geojson)")]
    onAccepted: mainDocument.logs.importTrackFile(chosenFile)
}
