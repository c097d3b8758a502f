import QtQuick
import QtQuick.Controls.Basic
import Kavori 1.0
import Kavori.UIComponents 1.0

// The open logs, each with its laps. A row never changes under an edit: every write goes to the
// list model as a change request, and the logs summary presenter either applies it (a row's
// expanded flags) or asks the open logs model, whose next summary updates the rows; a tick box
// therefore goes back to its row's value after a click and shows the change when it comes.
Item {
    id: root
    objectName: "logExplorer"

    property var presenter: typeof logsSummaryPresenter !== "undefined" ? logsSummaryPresenter : null
    readonly property var logs: presenter ? presenter.logsListModel : null
    // The selected section, to frame its lap; none without the log data presenter.
    property var dataPresenter: typeof logsDataPresenter !== "undefined" ? logsDataPresenter : null
    // One nudge of a lap's offset, in the units of the laps' offsets.
    property real offsetStep: 0.1

    implicitWidth: 360
    implicitHeight: 400

    function readNumber(text) {
        try {
            return Number.fromLocaleString(Qt.locale(), text.trim())
        } catch (e) {
            return NaN
        }
    }

    ListView {
        id: logList
        objectName: "logList"
        anchors.fill: parent
        clip: true
        spacing: 6
        model: root.logs
        delegate: Column {
            id: logRow
            required property int index
            required property string name
            required property string pathAndFilename
            required property bool expanded
            required property var lapModel

            width: ListView.view.width

            Rectangle {
                width: parent.width
                height: 30
                color: Style.colorControl
                radius: 3
                KaFontIconButton {
                    id: expandButton
                    objectName: "logExpand"
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    width: 26
                    height: 26
                    noIconPadding: true
                    backgroundColorOverride: "transparent"
                    codePoint: logRow.expanded ? FontIcons.expand_more : FontIcons.chevron_right
                    onConfirmed: root.logs.setRowRoleData(logRow.index, !logRow.expanded, "expanded")
                }
                KaText {
                    objectName: "logName"
                    anchors.left: expandButton.right
                    anchors.right: adjustmentsButton.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: logRow.name
                    font.bold: true
                    elide: Text.ElideMiddle
                }
                KaFontIconButton {
                    id: adjustmentsButton
                    objectName: "logAdjustments"
                    anchors.right: closeButton.left
                    anchors.verticalCenter: parent.verticalCenter
                    width: 26
                    height: 26
                    noIconPadding: true
                    backgroundColorOverride: "transparent"
                    codePoint: FontIcons.tune
                    toolTipText: qsTr("Log adjustments")
                    onConfirmed: adjustments.make().openFor(logRow.pathAndFilename)
                }
                KaFontIconButton {
                    id: closeButton
                    objectName: "logClose"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: 26
                    height: 26
                    noIconPadding: true
                    backgroundColorOverride: "transparent"
                    codePoint: FontIcons.close
                    toolTipText: logRow.pathAndFilename
                    onConfirmed: root.presenter.removeLog(logRow.pathAndFilename)
                }
            }

            Repeater {
                model: logRow.expanded ? logRow.lapModel : null
                delegate: Column {
                    id: lapRow
                    required property int index
                    required property string name
                    required property string time
                    required property bool reference
                    required property int overlayIndex
                    required property bool lapVisible
                    required property bool best
                    required property bool expanded
                    required property real offsetX

                    readonly property var laps: logRow.lapModel
                    readonly property int section: root.presenter
                        ? root.presenter.sectionIndexFromReferenceAndMarkerIndex(reference, overlayIndex) : -1

                    function write(role, value) { laps.setRowRoleData(index, value, role) }
                    // A lap shown in a section moves with its section; another moves alone.
                    function nudge(delta) {
                        if (section < 0)
                            write("offsetX", offsetX + delta)
                        else
                            root.presenter.adjustOffsetOfIndexedSection(section, delta)
                    }

                    width: logRow.width

                    // The lap's name and time, then its choices: beside them when the list is
                    // wide enough, else on a line of their own under the name, so a narrow
                    // drawer still shows every control whole.
                    Item {
                        id: lapLine
                        readonly property real margin: 8
                        readonly property bool wrapped: identity.width + 4 + choices.width > lapRow.width - 2 * margin
                        width: lapRow.width
                        height: wrapped ? 56 : 28
                        // The lap that the plots' selected section shows.
                        Rectangle {
                            objectName: "lapSectionFrame"
                            anchors.fill: parent
                            color: "transparent"
                            radius: 3
                            border.color: Style.colorPrimary
                            visible: lapRow.section >= 0 && root.dataPresenter !== null
                                && root.dataPresenter.selectedSection === lapRow.section
                        }
                        Row {
                            id: identity
                            x: lapLine.margin
                            height: 28
                            spacing: 4
                            KaFontIconButton {
                                objectName: "lapVisible"
                                width: 24
                                height: 24
                                anchors.verticalCenter: parent.verticalCenter
                                noIconPadding: true
                                backgroundColorOverride: "transparent"
                                codePoint: lapRow.lapVisible ? FontIcons.visibility : FontIcons.visibility_off
                                onConfirmed: lapRow.write("lapVisible", !lapRow.lapVisible)
                            }
                            KaText {
                                width: 80
                                anchors.verticalCenter: parent.verticalCenter
                                text: lapRow.name
                                font.bold: lapRow.best
                                color: lapRow.best ? Style.colorPrimary : Style.colorForeground
                                elide: Text.ElideRight
                            }
                            KaText {
                                objectName: "lapTime"
                                width: 72
                                anchors.verticalCenter: parent.verticalCenter
                                text: lapRow.time
                            }
                        }
                        Row {
                            id: choices
                            objectName: "lapChoices"
                            // Under the name when wrapped, past the eye toggle while there is room.
                            x: lapLine.wrapped ? Math.max(lapLine.margin, Math.min(lapLine.margin + 28,
                                                                                   lapRow.width - lapLine.margin - width))
                                               : identity.x + identity.width + 4
                            y: lapLine.wrapped ? 28 : 0
                            height: 28
                            spacing: 4
                            KaCheckBox {
                                objectName: "lapReference"
                                anchors.verticalCenter: parent.verticalCenter
                                text: qsTr("Ref")
                                checked: lapRow.reference
                                enabled: !lapRow.reference
                                onToggled: {
                                    lapRow.write("reference", true)
                                    checked = Qt.binding(() => lapRow.reference)
                                }
                            }
                            Repeater {
                                model: 2
                                delegate: KaCheckBox {
                                    required property int index
                                    readonly property int marker: index + 1
                                    objectName: "lapComparison" + marker
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: String(marker)
                                    enabled: !lapRow.reference
                                    checked: lapRow.overlayIndex === marker
                                    onToggled: {
                                        lapRow.write("overlayIndex", checked ? marker : 0)
                                        checked = Qt.binding(() => lapRow.overlayIndex === marker)
                                    }
                                }
                            }
                            KaFontIconButton {
                                objectName: "lapOffsetToggle"
                                width: 24
                                height: 24
                                anchors.verticalCenter: parent.verticalCenter
                                noIconPadding: true
                                backgroundColorOverride: "transparent"
                                codePoint: FontIcons.edit
                                foregroundColorOverride: lapRow.expanded ? Style.colorPrimary : Style.colorForeground
                                onConfirmed: lapRow.write("expanded", !lapRow.expanded)
                            }
                        }
                    }

                    // The offset editor wraps its reset button under the field in a narrow list.
                    Flow {
                        objectName: "lapOffsetEditor"
                        visible: lapRow.expanded
                        x: lapLine.wrapped ? lapLine.margin : 36
                        width: lapRow.width - x - lapLine.margin
                        height: visible ? implicitHeight + 2 : 0
                        spacing: 4
                        KaText {
                            height: 28
                            verticalAlignment: Text.AlignVCenter
                            text: qsTr("Offset")
                        }
                        KaButton {
                            objectName: "lapNudgeDown"
                            width: 28
                            text: "−"
                            onClicked: lapRow.nudge(-root.offsetStep)
                        }
                        KaTextInput {
                            objectName: "lapOffset"
                            width: 72
                            height: 28
                            text: Number(lapRow.offsetX).toLocaleString(Qt.locale(), "f", 3)
                            onEditingFinished: {
                                const value = root.readNumber(text)
                                if (isFinite(value))
                                    lapRow.write("offsetX", value)
                                // Typing broke the binding: show the row's offset until the new one comes.
                                text = Qt.binding(() => Number(lapRow.offsetX).toLocaleString(Qt.locale(), "f", 3))
                            }
                        }
                        KaButton {
                            objectName: "lapNudgeUp"
                            width: 28
                            text: "+"
                            onClicked: lapRow.nudge(root.offsetStep)
                        }
                        KaButton {
                            objectName: "lapOffsetReset"
                            width: 64
                            text: qsTr("Reset")
                            onClicked: lapRow.write("offsetX", 0)
                        }
                    }
                }
            }
        }
    }

    // Over the whole window: the list sits in a narrow drawer. Made when first opened.
    KaOnFirstUse {
        id: adjustments
        document: Qt.resolvedUrl("LogAdjustmentsFor.qml")
        documentProperties: ({ "explorer": root })
    }

    KaText {
        objectName: "logExplorerEmpty"
        anchors.centerIn: parent
        visible: !root.logs || logList.count === 0
        text: qsTr("No logs open")
    }
}
