import QtQuick
import Kavori.Views 1.0

SessionConstantsDialog {
    required property Item mainDocument
    objectName: "sessionConstantsPopup"
    parent: mainDocument
    width: parent ? Math.min(720, parent.width * 0.7) : 720
    height: parent ? parent.height * 0.75 : 560
    onOpened: mainDocument.setHelpContext("sessionConstants")
    onClosed: mainDocument.clearHelpContext()
}
