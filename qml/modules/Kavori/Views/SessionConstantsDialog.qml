import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import Kavori 1.0
import Kavori.UIComponents 1.0

// The session constants of the reference log and the user's overrides, edited through the log
// data presenter's session constants model; the worker takes every edit from there.
KaDialog {
    id: root
    objectName: "sessionConstantsDialog"

    property var presenter: typeof logsDataPresenter !== "undefined" ? logsDataPresenter : null
    readonly property var constants: presenter ? presenter.sessionConstantsModel : null
    readonly property bool logOpen: presenter ? presenter.logOpen : false
    readonly property int count: constants ? constants.count : 0

    title: qsTr("Session constants")
    width: 620

    // A number in the user's locale; NaN when the text is none.
    function readNumber(text) {
        try {
            return Number.fromLocaleString(Qt.locale(), text.trim())
        } catch (e) {
            return NaN
        }
    }
    function formatNumber(value) {
        return Number(value).toLocaleString(Qt.locale(), "f", 3)
    }
    function showError(text) {
        if (text !== "")
            ToastManager.show(text, ToastManager.Error, 8000)
    }
    function addOverride() {
        const id = channelChooser.currentIndex >= 0 ? Number(channelChooser.currentValue) : 0
        if (!id) {
            ToastManager.show(qsTr("Choose a channel"), ToastManager.Warning, 4000)
            return
        }
        let value = readNumber(valueField.text)
        if (!isFinite(value))
            value = 0
        const props = presenter.channelProps[String(id)] || {}
        constants.setOverride(id, value, props.name || "", props.units || "")
        valueField.text = "0"
    }

    Column {
        width: root.width - root.leftPadding - root.rightPadding
        spacing: 8

        Row {
            spacing: 8
            KaComboBox {
                id: channelChooser
                objectName: "constantChannelChooser"
                width: 260
                model: root.presenter ? root.presenter.channelListModel : null
                textRole: "name"
                valueRole: "channelID"
                currentIndex: -1
                displayText: currentIndex < 0 ? qsTr("Channel…") : currentText
            }
            KaTextInput {
                id: valueField
                objectName: "constantValueField"
                width: 110
                text: "0"
            }
            KaButton {
                objectName: "constantAddButton"
                text: qsTr("Add")
                onClicked: root.addOverride()
            }
        }

        Row {
            spacing: 8
            KaButton {
                objectName: "constantsImportButton"
                text: qsTr("Import")
                onClicked: importDialog.open()
            }
            KaButton {
                objectName: "constantsExportButton"
                text: qsTr("Export")
                enabled: root.logOpen && root.count > 0
                onClicked: exportDialog.open()
            }
            KaButton {
                objectName: "constantsClearButton"
                width: implicitWidth + 24
                text: qsTr("Clear overrides")
                visible: root.count > 0
                onClicked: root.constants.clearAllOverrides()
            }
        }

        KaText {
            objectName: "constantsStatus"
            visible: !root.logOpen || root.count === 0
            text: !root.logOpen ? qsTr("Open a log") : qsTr("No constants")
        }

        ListView {
            id: list
            objectName: "constantsList"
            width: parent.width
            height: Math.min(contentHeight, 320)
            clip: true
            spacing: 2
            model: root.constants
            delegate: Rectangle {
                id: row
                required property int index
                required property var channelId
                required property string name
                required property string units
                required property var loggedValue
                required property var effectiveValue
                required property bool overridden
                required property bool fromLog

                width: ListView.view.width
                height: 32
                color: "transparent"
                radius: 3
                border.width: overridden ? 1 : 0
                border.color: Style.colorPrimary

                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    x: 6
                    spacing: 8
                    KaText {
                        width: 170
                        text: row.name
                        elide: Text.ElideRight
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    KaText {
                        width: 60
                        text: row.units
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    KaText {
                        width: 90
                        text: row.fromLog ? root.formatNumber(row.loggedValue) : "—"
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    KaTextInput {
                        objectName: "constantEffectiveField"
                        width: 110
                        text: root.formatNumber(row.effectiveValue)
                        onEditingFinished: {
                            const value = root.readNumber(text)
                            if (isFinite(value))
                                root.constants.setOverride(row.channelId, value)
                        }
                    }
                    KaButton {
                        objectName: "constantResetButton"
                        visible: row.overridden
                        text: row.fromLog ? qsTr("Reset") : qsTr("Remove")
                        onClicked: root.constants.clearOverride(row.channelId)
                    }
                }
            }
        }

        KaButton {
            text: qsTr("Close")
            onClicked: root.close()
        }
    }

    KaFileDialog {
        id: importDialog
        objectName: "constantsImportDialog"
        parentWindow: root.contentItem.Window.window
        title: qsTr("Import Constants")
        fileMode: FileDialog.OpenFiles
        nameFilters: [qsTr("Setup constants (*.yaml *.yml)"), qsTr("All files (*)")]
        onAccepted: root.showError(root.constants.importFromYaml(selectedFiles))
    }
    KaFileDialog {
        id: exportDialog
        objectName: "constantsExportDialog"
        parentWindow: root.contentItem.Window.window
        title: qsTr("Export Constants")
        fileMode: FileDialog.SaveFile
        defaultSuffix: "yaml"
        nameFilters: [qsTr("Setup constants (*.yaml *.yml)"), qsTr("All files (*)")]
        onAccepted: root.showError(root.constants.exportToYaml(chosenFile.toString()))
    }
}
