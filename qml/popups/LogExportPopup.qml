import QtQuick
import Kavori.Views 1.0

ExportDialog {
    required property Item mainDocument
    objectName: "exportPopup"
    parent: mainDocument
    presenter: mainDocument.logs
    onOpened: mainDocument.setHelpContext("exportLog")
    onClosed: mainDocument.clearHelpContext()
}
