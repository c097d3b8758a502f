import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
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
    readonly property var channels: typeof channelManager !== "undefined" ? channelManager : null
    readonly property var accessLevels: typeof access !== "undefined" ? access : null
    readonly property bool developer: accessLevels !== null && accessLevels.developer === true
    readonly property var channelList: logs && logs.channelListModel ? logs.channelListModel : null
    readonly property var eventList: logs && logs.eventListModel ? logs.eventListModel : null
    readonly property var compileMessages: logs && logs.mathCompileMessages ? logs.mathCompileMessages : ({})
    property int groupIndex: groups.length > 0 ? 0 : -1
    property int expressionIndex: expressions.length > 0 ? 0 : -1
    readonly property string groupPath: groupIndex >= 0 ? "math.groups[" + groupIndex + "]" : ""
    readonly property string expressionPath: groupPath !== "" && expressionIndex >= 0
                                             ? groupPath + ".expressions[" + expressionIndex + "]" : ""
    // The last variable name the view refused, shown until a valid one is written.
    property string refusedName: ""

    readonly property var inputCountNames: [qsTr("None"), qsTr("One"), qsTr("Two"), qsTr("Three"), qsTr("Four"),
        qsTr("Five"), qsTr("Six"), qsTr("Seven"), qsTr("Eight"), qsTr("Nine"), qsTr("Ten"), qsTr("Eleven"),
        qsTr("Twelve"), qsTr("Thirteen"), qsTr("Fourteen"), qsTr("Fifteen"), qsTr("Sixteen")]

    implicitWidth: 1200
    implicitHeight: 700

    function modify(cmd, path, value) {
        if (configuration)
            configuration.modify(root, cmd, path, value, ConfigurationPresenter.Client)
    }
    function field(name, fallback) {
        const v = expression.valid && expression.data ? expression.data[name] : undefined
        return v === undefined ? fallback : v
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
    function setInputCount(count) {
        if (expressionPath !== "" && count !== inputs.length)
            modify(ConfigurationCommand.Resize, expressionPath + ".inputs", count)
    }
    // A name outside the language's pattern is never written; the field keeps it, in the error
    // colour, with the reason beside the inputs.
    function setVariableName(row, text) {
        const name = String(text).trim()
        if (!ExpressionEditing.validVariableName(name)) {
            refusedName = text
            return false
        }
        refusedName = ""
        if (name !== String(inputs.value("name", row)))
            modify(ConfigurationCommand.Edit, expressionPath + ".inputs[" + row + "].name", name)
        return true
    }
    // Picking an input channel names its variable after the channel, as one undo step.
    function setInputChannel(row, channelId, listVariableName) {
        if (!configuration)
            return
        const path = expressionPath + ".inputs[" + row + "]"
        let name = channels ? String(channels.variableName(channelId)) : ""
        if (name === "" && listVariableName !== undefined)
            name = String(listVariableName)
        configuration.startUndoGroup(root)
        modify(ConfigurationCommand.Edit, path + ".channelId", channelId)
        if (ExpressionEditing.validVariableName(name))
            modify(ConfigurationCommand.Edit, path + ".name", name)
        configuration.endUndoGroup(root)
        refusedName = ""
    }
    function saveExpression(file) {
        if (expressionPath !== "")
            modify(ConfigurationCommand.FileSave, expressionPath, String(file))
    }
    function loadExpression(file) {
        if (groupPath === "")
            return
        const before = expressions.length
        modify(ConfigurationCommand.FileLoad, groupPath + ".expressions", String(file))
        if (expressions.length > before)
            expressionIndex = expressions.length - 1
    }
    function saveGroup(file) {
        if (groupPath !== "")
            modify(ConfigurationCommand.FileSave, groupPath, String(file))
    }
    function loadGroup(file) {
        const before = groups.length
        modify(ConfigurationCommand.FileLoad, "math.groups", String(file))
        if (groups.length > before) {
            groupIndex = groups.length - 1
            expressionIndex = expressions.length > 0 ? 0 : -1
        }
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
        property int revision: 0
        onDataChanged: ++revision
        onModelReset: ++revision
        onRowsInserted: ++revision
        onRowsRemoved: ++revision
        onPathChanged: ++revision
    }
    // The inputs' names, which the expression's highlighter shows as variables.
    readonly property var variableNames: {
        inputs.revision
        const rows = []
        for (let i = 0; i < inputs.length; ++i)
            rows.push({ name: inputs.value("name", i), generateDerivative: inputs.value("generateDerivative", i) === true })
        return ExpressionEditing.variableNames(rows)
    }
    ConfigModel {
        id: mathRoot
        root: root.configuration ? root.configuration.clientRoot : null
        path: "math"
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
    // A channel of the open logs, chosen by name; `channelId` is what the configuration holds.
    component ChannelPicker: KaFilterComboBox {
        property var channelId: 0
        textRole: "name"
        valueRole: "channelID"
        selectedValue: channelId
        Layout.fillWidth: true
    }

    KaFileDialog {
        id: expressionSaveDialog
        objectName: "expressionSaveDialog"
        parentWindow: root.Window.window
        title: qsTr("Save Math Expression")
        fileMode: FileDialog.SaveFile
        defaultSuffix: "mathexpr"
        nameFilters: [qsTr("Math Expression Files (*.mathexpr)")]
        onAccepted: root.saveExpression(chosenFile)
    }
    KaFileDialog {
        id: expressionLoadDialog
        objectName: "expressionLoadDialog"
        parentWindow: root.Window.window
        title: qsTr("Load Math Expression")
        fileMode: FileDialog.OpenFile
        nameFilters: [qsTr("Math Expression Files (*.mathexpr)")]
        onAccepted: root.loadExpression(chosenFile)
    }
    KaFileDialog {
        id: groupSaveDialog
        objectName: "groupSaveDialog"
        parentWindow: root.Window.window
        title: qsTr("Save Math Expression Group")
        fileMode: FileDialog.SaveFile
        defaultSuffix: "mathexprg"
        nameFilters: [qsTr("Math Expression Group Files (*.mathexprg)")]
        onAccepted: root.saveGroup(chosenFile)
    }
    KaFileDialog {
        id: groupLoadDialog
        objectName: "groupLoadDialog"
        parentWindow: root.Window.window
        title: qsTr("Load Math Expression Group")
        fileMode: FileDialog.OpenFile
        nameFilters: [qsTr("Math Expression Group Files (*.mathexprg)")]
        onAccepted: root.loadGroup(chosenFile)
    }

    RowLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 12

        ColumnLayout {
            Layout.preferredWidth: 210
            Layout.maximumWidth: 210
            Layout.fillHeight: true
            KaText { text: qsTr("Math Groups"); font.bold: true }
            ListView {
                id: groupList
                objectName: "mathGroupList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: groups
                interactive: dragFrom < 0
                // The row being dragged and the row it would land on; -1 while nothing is dragged.
                property int dragFrom: -1
                property int dragTo: -1
                delegate: EntryDelegate {
                    id: groupEntry
                    width: groupList.width
                    highlighted: index === root.groupIndex
                    text: model.name !== "" ? model.name : qsTr("Math Group")
                    KaReorderArea {
                        list: groupList
                        row: index
                        onMoved: (from, to) => groupActions.move(from, to)
                        onPicked: {
                            root.groupIndex = index
                            root.expressionIndex = expressions.length > 0 ? 0 : -1
                        }
                    }
                }
            }
            KaButton { objectName: "newGroupButton"; Layout.fillWidth: true; text: qsTr("New Group"); onClicked: root.addGroup() }
            ConfigListActions {
                id: groupActions
                objectName: "groupActions"
                Layout.fillWidth: true
                context: root
                configuration: root.configuration
                listPath: "math.groups"
                index: root.groupIndex
                count: groups.length
                onSelectionMoved: shown => {
                    root.groupIndex = shown
                    root.expressionIndex = expressions.length > 0 ? 0 : -1
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                KaButton {
                    objectName: "saveGroupButton"
                    Layout.fillWidth: true
                    text: qsTr("Save Group")
                    enabled: root.groupPath !== ""
                    onClicked: groupSaveDialog.open()
                }
                KaButton { objectName: "loadGroupButton"; Layout.fillWidth: true; text: qsTr("Load Group"); onClicked: groupLoadDialog.open() }
            }
            KaTextInput {
                objectName: "mathsVersionInput"
                Layout.fillWidth: true
                visible: root.developer
                label: qsTr("Version")
                validator: IntValidator { bottom: 0 }
                text: mathRoot.valid && mathRoot.data ? String(mathRoot.data.version) : "0"
                onEditingFinished: if (acceptableInput) root.modify(ConfigurationCommand.Edit, "math.version", Number(text))
            }
        }

        ColumnLayout {
            Layout.preferredWidth: 220
            Layout.maximumWidth: 220
            Layout.fillHeight: true
            KaText { text: qsTr("Expressions"); font.bold: true }
            ListView {
                id: expressionList
                objectName: "mathExpressionList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: expressions
                interactive: dragFrom < 0
                property int dragFrom: -1
                property int dragTo: -1
                delegate: EntryDelegate {
                    id: expressionEntry
                    width: expressionList.width
                    highlighted: index === root.expressionIndex
                    text: model.name
                    rightPadding: cursorValue.implicitWidth + 2 * Style.dimensionSpacing
                    KaReorderArea {
                        list: expressionList
                        row: index
                        onMoved: (from, to) => expressionActions.move(from, to)
                        onPicked: root.expressionIndex = index
                    }
                    // The expression's channel at the cursor, in the reference lap.
                    CursorChannelValueModel {
                        id: cursorValueModel
                        logsDataPresenter: root.logs
                        channelId: model.outputChannelId !== undefined ? model.outputChannelId : 0
                    }
                    KaText {
                        id: cursorValue
                        objectName: "expressionCursorValue"
                        anchors.right: parent.right
                        anchors.rightMargin: Style.dimensionSpacing
                        anchors.verticalCenter: parent.verticalCenter
                        color: expressionEntry.highlighted ? Style.colorControl : Style.colorForeground
                        text: !cursorValueModel.valid ? "-"
                              : cursorValueModel.displayValue + (cursorValueModel.units !== "" ? " " + cursorValueModel.units : "")
                    }
                }
            }
            KaButton {
                objectName: "newExpressionButton"
                Layout.fillWidth: true
                text: qsTr("New Expression")
                enabled: root.groupPath !== ""
                onClicked: root.addExpression()
            }
            ConfigListActions {
                id: expressionActions
                objectName: "expressionActions"
                Layout.fillWidth: true
                context: root
                configuration: root.configuration
                listPath: root.groupPath !== "" ? root.groupPath + ".expressions" : ""
                index: root.expressionIndex
                count: expressions.length
                // A copy reports its errors on a channel of its own.
                duplicateOverrides: () => ({ "errorChannelIndex": root.nextErrorChannelIndex() })
                onSelectionMoved: shown => root.expressionIndex = shown
            }
            ColumnLayout {
                Layout.fillWidth: true
                KaButton {
                    objectName: "saveExpressionButton"
                    Layout.fillWidth: true
                    text: qsTr("Save Expression")
                    enabled: root.expressionPath !== ""
                    onClicked: expressionSaveDialog.open()
                }
                KaButton {
                    objectName: "loadExpressionButton"
                    Layout.fillWidth: true
                    text: qsTr("Load Expression")
                    enabled: root.groupPath !== ""
                    onClicked: expressionLoadDialog.open()
                }
            }
        }

        // Holds the editor's place while no expression is chosen.
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
        ColumnLayout {
            id: editor
            anchors.fill: parent
            visible: root.expressionPath !== "" && expression.valid
            spacing: 8

            GridLayout {
                Layout.fillWidth: true
                columns: 2
                columnSpacing: 12
                rowSpacing: 8
                KaTextInput {
                    id: nameInput
                    objectName: "expressionNameInput"
                    Layout.fillWidth: true
                    label: qsTr("Name")
                    text: root.field("name", "")
                    onEditingFinished: if (text !== expression.data.name)
                                           root.modify(ConfigurationCommand.Edit, root.expressionPath + ".name", text)
                }
                ChannelPicker {
                    objectName: "outputChannelPicker"
                    label: qsTr("Output Channel")
                    model: root.channelList
                    channelId: root.field("outputChannelId", 0)
                    onValueChanged: value => root.modify(ConfigurationCommand.Edit, root.expressionPath + ".outputChannelId", value)
                }
                KaComboBox {
                    id: evaluationBox
                    objectName: "evaluationModeBox"
                    Layout.fillWidth: true
                    label: qsTr("Evaluation")
                    model: [qsTr("Continuous"), qsTr("On Event")]
                    currentIndex: Number(root.field("evaluationMode", 0)) === 1 ? 1 : 0
                    onActivated: index => root.modify(ConfigurationCommand.Edit, root.expressionPath + ".evaluationMode", index)
                }
                // The event that triggers an evaluation in the event mode, or that resets the
                // total time in the continuous one: the editor shows the one the mode reads.
                ChannelPicker {
                    objectName: "evaluationEventPicker"
                    visible: evaluationBox.currentIndex === 1
                    label: qsTr("Evaluate On")
                    model: root.eventList
                    channelId: root.field("evaluationEventId", 0)
                    onValueChanged: value => root.modify(ConfigurationCommand.Edit, root.expressionPath + ".evaluationEventId", value)
                }
                ChannelPicker {
                    objectName: "resetEventPicker"
                    visible: evaluationBox.currentIndex === 0
                    label: qsTr("Reset On")
                    model: root.eventList
                    channelId: root.field("totalTimeResetEventId", 0)
                    onValueChanged: value => root.modify(ConfigurationCommand.Edit, root.expressionPath + ".totalTimeResetEventId", value)
                }
                KaComboBox {
                    objectName: "inputCountBox"
                    Layout.fillWidth: true
                    label: qsTr("Input Count")
                    model: root.inputCountNames
                    currentIndex: inputs.length
                    onActivated: index => root.setInputCount(index)
                }
            }

            RowLayout {
                Layout.fillWidth: true
                visible: inputs.length > 0
                KaText { Layout.preferredWidth: 200; text: qsTr("Variable Name"); font.bold: true }
                KaText { Layout.fillWidth: true; text: qsTr("Input Channel"); font.bold: true }
                KaText { text: qsTr("Derivative"); font.bold: true }
            }
            ListView {
                id: inputList
                objectName: "mathInputList"
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(contentHeight, 4 * 38)
                visible: inputs.length > 0
                clip: true
                spacing: 4
                model: inputs
                ScrollBar.vertical: KaScrollBar {}
                delegate: RowLayout {
                    id: inputRow
                    required property int index
                    required property var model
                    width: inputList.width - 12
                    height: 34
                    KaTextInput {
                        id: variableNameInput
                        objectName: "variableNameInput" + inputRow.index
                        Layout.preferredWidth: 200
                        text: inputRow.model.name
                        font.bold: true
                        property bool refused: false
                        externalError: refused && root.refusedName !== ""
                        foregroundColor: externalError ? Style.colorError : highlighter.variableColor
                        onTextEdited: refused = false
                        onEditingFinished: refused = !root.setVariableName(inputRow.index, text)
                    }
                    ChannelPicker {
                        objectName: "inputChannelPicker" + inputRow.index
                        model: root.channelList
                        channelId: inputRow.model.channelId
                        onActivated: row => root.setInputChannel(inputRow.index, dataAtRow(row, "channelID"),
                                                                 dataAtRow(row, "variableName"))
                    }
                    KaCheckBox {
                        objectName: "derivativeCheckBox" + inputRow.index
                        checked: inputRow.model.generateDerivative === true
                        onToggled: root.modify(ConfigurationCommand.Edit,
                                               root.expressionPath + ".inputs[" + inputRow.index + "].generateDerivative", checked)
                    }
                }
            }
            KaText {
                objectName: "variableNameMessage"
                Layout.fillWidth: true
                visible: root.refusedName !== ""
                wrapMode: Text.Wrap
                color: Style.colorError
                text: qsTr("\"%1\" is not a variable name: it starts with a letter or \"_\", followed by letters, digits and \"_\".")
                      .arg(root.refusedName)
            }

            KaMultiLineInput {
                id: expressionInput
                objectName: "expressionTextArea"
                Layout.fillWidth: true
                Layout.fillHeight: true
                label: qsTr("Expression")
                font.family: "JetBrains Mono"
                text: root.field("expression", "")
                tabOverride: event => completion.acceptKey()
                returnOverride: event => completion.acceptKey()
                upOverride: event => completion.move(-1)
                downOverride: event => completion.move(1)
                escapeOverride: event => completion.escapeKey()
                function commit() {
                    if (expression.valid && text !== expression.data.expression)
                        root.modify(ConfigurationCommand.Edit, root.expressionPath + ".expression", text)
                }
                onEditingFinished: commit()
                Connections {
                    target: expressionInput.textArea
                    function onEditingFinished() { expressionInput.commit(); completion.dismiss() }
                    function onTextChanged() { Qt.callLater(completion.refresh) }
                    function onCursorPositionChanged() { Qt.callLater(completion.refresh) }
                }
                ExprHighlighter {
                    id: highlighter
                    textDocument: expressionInput.textArea.textDocument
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
                color: text === "Compile OK" ? Style.colorGood : "#FF6B6B"
            }
        }
        }
    }

    // The completion list under the word being typed in the expression.
    Rectangle {
        id: completion
        objectName: "completionList"
        z: 10
        visible: entries.length > 0
        width: 320
        height: Math.min(completionView.contentHeight, 8 * 24) + 2
        color: Style.colorBackground
        border.color: Style.colorBorder

        property var entries: []
        property int current: 0
        property int wordStart: 0
        // What the text and cursor were at the last look: a cursor that moved while the text
        // stayed the same was moved by the user, not by typing.
        property string lastText: ""
        property int lastCursor: -1

        function refresh() {
            const area = expressionInput.textArea
            const text = area.text
            const cursor = area.cursorPosition
            const typed = text !== lastText
            lastText = text
            lastCursor = cursor
            if (!area.activeFocus || !typed) {
                dismiss()
                return
            }
            const at = ExpressionEditing.wordAt(text, cursor)
            entries = ExpressionEditing.candidates(at.word, highlighter.completionWords, root.variableNames)
            wordStart = at.start
            current = 0
            const r = area.cursorRectangle
            const p = area.mapToItem(root, r.x, r.y + r.height)
            x = Math.min(p.x, root.width - width)
            y = p.y + 2
        }
        function dismiss() { entries = [] }
        // Escape hides a shown list and goes no further; without one it closes the popup.
        function escapeKey() {
            if (!visible)
                return false
            dismiss()
            return true
        }
        function move(step) {
            if (!visible)
                return false
            current = Math.max(0, Math.min(entries.length - 1, current + step))
            completionView.positionViewAtIndex(current, ListView.Contain)
            return true
        }
        function acceptKey() {
            if (!visible)
                return false
            accept(current)
            return true
        }
        function accept(row) {
            const area = expressionInput.textArea
            const replacement = ExpressionEditing.insertion(entries[row])
            const end = area.cursorPosition
            area.remove(wordStart, end)
            area.insert(wordStart, replacement)
            area.cursorPosition = wordStart + replacement.length
            lastText = area.text
            lastCursor = area.cursorPosition
            dismiss()
        }

        ListView {
            id: completionView
            anchors.fill: parent
            anchors.margins: 1
            clip: true
            model: completion.entries
            currentIndex: completion.current
            delegate: Rectangle {
                required property int index
                required property string modelData
                width: completionView.width
                height: 24
                color: index === completion.current ? Style.colorControlHover : "transparent"
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    x: 6
                    KaText { text: ExpressionEditing.namePart(modelData); font.family: "JetBrains Mono" }
                    KaText { text: ExpressionEditing.argumentPart(modelData); font.family: "JetBrains Mono"; opacity: 0.55 }
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: completion.accept(index)
                }
            }
        }
    }
}
