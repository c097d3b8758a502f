import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kavori 1.0
import Kavori.Helpers 1.0
import Kavori.UIComponents 1.0

// The tuner's maths groups and their expressions, read from the client configuration models and
// written only through the configuration presenter, so undo, redo and saving see every edit.
Item {
    id: root
    objectName: "mathsConfigView"

    // Ctrl+Z in this view undoes this view's edits only.
    property string undoTag: "mathsConfig"
    readonly property var configuration: typeof config !== "undefined" ? config : null
    readonly property var logs: typeof logsDataPresenter !== "undefined" ? logsDataPresenter : null
    readonly property var compileMessages: logs && logs.mathCompileMessages ? logs.mathCompileMessages : ({})
    property int groupIndex: groups.length > 0 ? 0 : -1
    property int expressionIndex: expressions.length > 0 ? 0 : -1
    readonly property string groupPath: groupIndex >= 0 ? "math.groups[" + groupIndex + "]" : ""
    readonly property string expressionPath: groupPath !== "" && expressionIndex >= 0
                                             ? groupPath + ".expressions[" + expressionIndex + "]" : ""

    implicitWidth: 1200
    implicitHeight: 700

    function modify(cmd, path, value) {
        if (configuration)
            configuration.modify(root, cmd, path, value, ConfigurationPresenter.Client)
    }
    // The smallest error channel index from 1 that no expression of any group holds yet.
    function nextErrorChannelIndex() {
        const used = []
        const count = configuration ? configuration.size("math.groups", ConfigurationPresenter.Client) : 0
        for (let g = 0; g < count; ++g) {
            const path = "math.groups[" + g + "].expressions"
            const n = configuration.size(path, ConfigurationPresenter.Client)
            for (let e = 0; e < n; ++e)
                used.push(configuration.read(path + "[" + e + "].errorChannelIndex", ConfigurationPresenter.Client))
        }
        return UserIds.nextErrorChannelIndex(used)
    }
    function addGroup() {
        modify(ConfigurationCommand.Append, "math.groups", { "name": qsTr("New Group") })
        groupIndex = groups.length - 1
    }
    function addExpression() {
        if (groupPath === "")
            return
        modify(ConfigurationCommand.Append, groupPath + ".expressions",
               { "name": qsTr("New Expression"), "errorChannelIndex": nextErrorChannelIndex() })
        expressionIndex = expressions.length - 1
    }

    ConfigListModel {
        id: groups
        root: root.configuration ? root.configuration.clientRoot : null
        path: "math.groups"
    }
    ConfigListModel {
        id: expressions
        root: root.configuration ? root.configuration.clientRoot : null
        path: root.groupPath !== "" ? root.groupPath + ".expressions" : ""
    }
    ConfigListModel {
        id: inputs
        root: root.configuration ? root.configuration.clientRoot : null
        path: root.expressionPath !== "" ? root.expressionPath + ".inputs" : ""
    }
    // The inputs' names, which the expression's highlighter shows as variables.
    readonly property var variableNames: {
        const names = []
        for (let i = 0; i < inputs.length && root.configuration; ++i)
            names.push(String(root.configuration.read(inputs.path + "[" + i + "].name", ConfigurationPresenter.Client)))
        return names
    }
    ConfigModel {
        id: expression
        root: root.configuration ? root.configuration.clientRoot : null
        path: root.expressionPath
    }

    component EntryDelegate: ItemDelegate {
        palette.text: Style.colorForeground
        palette.highlightedText: Style.colorControl
    }

    RowLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 12

        ColumnLayout {
            Layout.preferredWidth: 240
            Layout.maximumWidth: 240
            Layout.fillHeight: true
            KaText { text: qsTr("Math Groups"); font.bold: true }
            ListView {
                id: groupList
                objectName: "mathGroupList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: groups
                delegate: EntryDelegate {
                    width: groupList.width
                    highlighted: index === root.groupIndex
                    text: model.name !== "" ? model.name : qsTr("Math Group")
                    onClicked: { root.groupIndex = index; root.expressionIndex = 0 }
                }
            }
            KaButton { objectName: "newGroupButton"; Layout.fillWidth: true; text: qsTr("New Group"); onClicked: root.addGroup() }
        }

        ColumnLayout {
            Layout.preferredWidth: 260
            Layout.maximumWidth: 260
            Layout.fillHeight: true
            KaText { text: qsTr("Expressions"); font.bold: true }
            ListView {
                id: expressionList
                objectName: "mathExpressionList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: expressions
                delegate: EntryDelegate {
                    width: expressionList.width
                    highlighted: index === root.expressionIndex
                    text: model.name
                    onClicked: root.expressionIndex = index
                }
            }
            KaButton {
                objectName: "newExpressionButton"
                Layout.fillWidth: true
                text: qsTr("New Expression")
                enabled: root.groupPath !== ""
                onClicked: root.addExpression()
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: root.expressionPath !== "" && expression.valid
            spacing: 8
            KaTextInput {
                id: nameInput
                objectName: "expressionNameInput"
                Layout.fillWidth: true
                label: qsTr("Name")
                text: expression.valid ? expression.data.name : ""
                onEditingFinished: if (text !== expression.data.name)
                                       root.modify(ConfigurationCommand.Edit, root.expressionPath + ".name", text)
            }
            KaText { text: qsTr("Expression") }
            Rectangle {
                Layout.fillWidth: true
                Layout.fillHeight: true
                color: Style.colorControl
                radius: 4
                TextArea {
                    id: expressionText
                    objectName: "expressionTextArea"
                    anchors.fill: parent
                    font.family: "JetBrains Mono"
                    color: Style.colorForeground
                    wrapMode: TextEdit.Wrap
                    text: expression.valid ? expression.data.expression : ""
                    onEditingFinished: if (text !== expression.data.expression)
                                           root.modify(ConfigurationCommand.Edit, root.expressionPath + ".expression", text)
                }
                ExprHighlighter {
                    textDocument: expressionText.textDocument
                    variableNames: root.variableNames
                }
            }
            KaText {
                objectName: "compileMessage"
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                readonly property var message: expression.valid
                                               ? root.compileMessages[String(expression.data.outputChannelId)] : undefined
                text: message !== undefined ? String(message) : ""
                color: "#FF6B6B"
            }
        }
    }
}
