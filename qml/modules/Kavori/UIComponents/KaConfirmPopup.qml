import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// "Are you sure?" with Yes and No; neither button takes focus.
Popup {
    id: root
    property string message: qsTr("Are you sure?")
    property string yesText: qsTr("Yes")
    property string noText: qsTr("No")
    signal accepted()
    signal rejected()

    modal: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    anchors.centerIn: parent
    padding: Style.dimensionPadding

    background: Rectangle { color: Style.colorBackground; border.color: Style.colorLayer4 }
    contentItem: ColumnLayout {
        spacing: Style.dimensionSpacing
        KaText {
            Layout.fillWidth: true
            text: root.message
            horizontalAlignment: Text.AlignHCenter
        }
        RowLayout {
            Layout.fillWidth: true
            KaButton {
                objectName: "yesButton"
                Layout.fillWidth: true
                text: root.yesText
                focusPolicy: Qt.NoFocus
                onClicked: { root.accepted(); root.close() }
            }
            KaButton {
                objectName: "noButton"
                Layout.fillWidth: true
                text: root.noText
                focusPolicy: Qt.NoFocus
                onClicked: { root.rejected(); root.close() }
            }
        }
    }
}
