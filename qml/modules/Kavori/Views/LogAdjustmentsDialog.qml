import QtQuick
import QtQuick.Controls.Basic
import Kavori.UIComponents 1.0

// The scale and offset of each channel of one log, and the log's notes. Each edit leaves at once
// through the channel modifications model; nothing waits here to be saved.
KaDialog {
    id: root
    objectName: "logAdjustmentsDialog"

    property var presenter: typeof logsDataPresenter !== "undefined" ? logsDataPresenter : null
    readonly property var mods: presenter ? presenter.channelModsModel : null

    title: qsTr("Log adjustments")
    width: 620

    // Opens the dialog on one log's adjustments; an empty path means the current log.
    function openFor(pathAndFilename) {
        filterField.text = ""
        if (mods)
            mods.filter = ""
        if (presenter)
            presenter.openChannelMods(pathAndFilename)
        open()
    }
    // The note leaves when the box loses the keys, on Ctrl+Return, and with the dialog: Close and
    // Escape leave the keys in the box, and a note typed there would be lost.
    function keepNotes() {
        if (mods && mods.notesReady)
            mods.notes = notesField.text
    }
    onAboutToHide: keepNotes()

    function readNumber(text) {
        try {
            return Number.fromLocaleString(Qt.locale(), text.trim())
        } catch (e) {
            return NaN
        }
    }
    function formatNumber(value, decimals) {
        return Number(value).toLocaleString(Qt.locale(), "f", decimals)
    }

    Column {
        width: root.width - root.leftPadding - root.rightPadding
        spacing: 8

        KaText {
            text: root.mods ? root.mods.logPath : ""
            elide: Text.ElideMiddle
            width: parent.width
        }

        KaText {
            text: qsTr("Notes")
        }
        KaMultiLineInput {
            id: notesField
            objectName: "adjustmentsNotes"
            width: parent.width
            height: 70
            enabled: root.mods ? root.mods.notesReady : false
            text: root.mods ? root.mods.notes : ""
            onEditingFinished: root.keepNotes()
            Connections {
                target: notesField.textArea
                function onEditingFinished() { root.keepNotes() }
            }
        }

        Row {
            spacing: 8
            KaTextInput {
                id: filterField
                objectName: "adjustmentsFilter"
                width: 260
                placeholderText: qsTr("Filter channels")
                onTextChanged: if (root.mods) root.mods.filter = text
            }
            KaButton {
                objectName: "adjustmentsResetAll"
                text: qsTr("Reset all")
                // Before the log's adjustments have come there is nothing to reset, and the
                // adjustments on their way would undo the reset.
                enabled: root.mods ? root.mods.notesReady : false
                onClicked: root.mods.resetAll()
            }
        }

        ListView {
            objectName: "adjustmentsList"
            width: parent.width
            height: Math.min(contentHeight, 320)
            clip: true
            spacing: 2
            model: root.mods
            delegate: Rectangle {
                id: row
                required property int index
                required property string name
                required property string units
                required property int decPlaces
                required property double scale
                required property double offset
                required property bool modified

                width: ListView.view.width
                height: 32
                radius: 3
                color: modified ? Qt.rgba(Style.colorPrimary.r, Style.colorPrimary.g, Style.colorPrimary.b, 0.25)
                                : "transparent"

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
                    KaTextInput {
                        objectName: "adjustmentsScale"
                        width: 100
                        label: "×"
                        text: root.formatNumber(row.scale, row.decPlaces)
                        onEditingFinished: {
                            const value = root.readNumber(text)
                            if (isFinite(value))
                                root.mods.setScale(row.index, value)
                        }
                    }
                    KaTextInput {
                        objectName: "adjustmentsOffset"
                        width: 100
                        label: "+"
                        text: root.formatNumber(row.offset, row.decPlaces)
                        onEditingFinished: {
                            const value = root.readNumber(text)
                            if (isFinite(value))
                                root.mods.setOffset(row.index, value)
                        }
                    }
                    KaButton {
                        objectName: "adjustmentsResetRow"
                        text: qsTr("Reset")
                        enabled: row.modified
                        onClicked: root.mods.resetRow(row.index)
                    }
                }
            }
        }

        KaButton {
            text: qsTr("Close")
            onClicked: root.close()
        }
    }
}
