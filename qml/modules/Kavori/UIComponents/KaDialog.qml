import QtQuick
import QtQuick.Controls.Basic

Popup {
    id: root
    property string title: ""
    default property alias contentData: column.data

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: parent
    padding: 16
    background: Rectangle { color: Style.colorBackground; border.color: Style.colorBorder; radius: 4 }
    contentItem: Column {
        KaText {
            visible: root.title !== ""
            text: root.title
            font.bold: true
            bottomPadding: 10
        }
        Column { id: column }
    }
}
