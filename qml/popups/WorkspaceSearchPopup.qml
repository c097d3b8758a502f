import QtQuick
import Kavori.Views 1.0

SearchPopup {
    required property Item mainDocument
    objectName: "workspaceSearch"
    title: qsTr("Select a workspace")
    names: mainDocument.workspaces ? mainDocument.workspaces.workspaceNames : []
    onChosen: name => mainDocument.workspaces.selectWorkspace(name)
}
