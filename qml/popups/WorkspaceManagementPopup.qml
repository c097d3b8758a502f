import QtQuick
import Kavori.Views 1.0

WorkspacesPopup {
    required property Item mainDocument
    objectName: "workspacesPopup"
    workspaces: mainDocument.workspaces
}
