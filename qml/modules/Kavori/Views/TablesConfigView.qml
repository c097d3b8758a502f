import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kavori 1.0
import Kavori.UIComponents 1.0

// The tuner's lookup tables of the client configuration: the list of table channels and the
// chosen one's name, channels, shape, breakpoints and cells. Everything is read from the
// configuration models and written only through the configuration presenter, so undo, redo and
// saving see every edit.
Item {
    id: root
    objectName: "tablesConfigView"

    // Ctrl+Z in this view undoes this view's edits only.
    property string undoTag: "tablesConfig"
    readonly property var configuration: typeof config !== "undefined" ? config : null
    readonly property var logs: typeof logsDataPresenter !== "undefined" ? logsDataPresenter : null
    readonly property var accessLevel: typeof access !== "undefined" ? access : null
    // The editor limits each axis to this many breakpoints.
    readonly property int maximumAxisSize: 256
    property int tableIndex: tables.length > 0 ? 0 : -1
    readonly property string tablePath: tableIndex >= 0 && tableIndex < tables.length
                                        ? "tableChannels.tableChannels[" + tableIndex + "]" : ""

    implicitWidth: 1200
    implicitHeight: 700

    function modify(cmd, path, value) {
        if (configuration)
            configuration.modify(root, cmd, path, value, ConfigurationPresenter.Client)
    }
    function field(name, fallback) {
        const v = table.valid && table.data ? table.data[name] : undefined
        return v === undefined ? fallback : v
    }
    function addTable() {
        if (!configuration)
            return
        const index = tables.length
        modify(ConfigurationCommand.Append, "tableChannels.tableChannels", { "name": qsTr("New Table") })
        modify(ConfigurationCommand.TableResize, "tableChannels.tableChannels[" + index + "].table", Qt.size(1, 1))
        tableIndex = index
    }
    // Both sizes are held to 1 … maximumAxisSize before they reach the presenter.
    function resize(columns, rows) {
        if (tablePath === "")
            return
        const clamp = n => Math.max(1, Math.min(maximumAxisSize, Math.round(n)))
        modify(ConfigurationCommand.TableResize, tablePath + ".table", Qt.size(clamp(columns), clamp(rows)))
    }

    ConfigListModel {
        id: tables
        root: root.configuration ? root.configuration.clientRoot : null
        path: "tableChannels.tableChannels"
    }
    ConfigModel {
        id: table
        root: root.configuration ? root.configuration.clientRoot : null
        path: root.tablePath
    }
    ConfigModel {
        id: tablesRoot
        root: root.configuration ? root.configuration.clientRoot : null
        path: "tableChannels"
    }
    ConfigTableModel {
        id: cells
        root: root.configuration ? root.configuration.clientRoot : null
        path: root.tablePath !== "" ? root.tablePath + ".table" : ""
    }

    component EntryDelegate: ItemDelegate {
        palette.text: Style.colorForeground
        palette.highlightedText: Style.colorControl
    }

    // A channel of the log for one field of the table channel; the field's word is shown in
    // hexadecimal when the log has no such channel.
    component ChannelPicker: KaComboBox {
        property string field: ""
        readonly property var stored: root.field(field.replace(".", "_"), 0)
        readonly property string channelName: stored === 0 ? "" : displayText
        Layout.fillWidth: true
        labelWidth: 110
        model: root.logs ? root.logs.channelListModel : null
        textRole: "name"
        valueRole: "channelID"
        currentIndex: count >= 0 && stored !== 0 ? indexOfValue(stored) : -1
        displayText: currentIndex >= 0 ? currentText
                                       : (stored !== 0 ? "0x" + Number(stored).toString(16).toUpperCase() : "")
        onActivated: index => {
            const id = valueAt(index)
            if (id !== stored)
                root.modify(ConfigurationCommand.Edit, root.tablePath + "." + field, id)
        }
    }

    component AxisSize: KaSpinBox {
        from: 1
        to: root.maximumAxisSize
        implicitWidth: 190
        // Any count may be typed; the spin box holds it to its range when it takes it.
        validator: RegularExpressionValidator { regularExpression: /[0-9]{1,6}/ }
    }

    RowLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 12

        ColumnLayout {
            Layout.preferredWidth: 240
            Layout.maximumWidth: 240
            Layout.fillHeight: true
            KaText { text: qsTr("Tables"); font.bold: true }
            ListView {
                id: tableList
                objectName: "tableList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: tables
                interactive: dragFrom < 0
                property int dragFrom: -1
                property int dragTo: -1
                delegate: EntryDelegate {
                    width: tableList.width
                    highlighted: index === root.tableIndex
                    text: model.name
                    KaReorderArea {
                        list: tableList
                        row: index
                        onMoved: (from, to) => tableActions.move(from, to)
                        onPicked: root.tableIndex = index
                    }
                }
            }
            KaButton {
                objectName: "newTableButton"
                Layout.fillWidth: true
                text: qsTr("Add Table")
                enabled: root.configuration !== null
                onClicked: root.addTable()
            }
            ConfigListActions {
                id: tableActions
                objectName: "tableActions"
                Layout.fillWidth: true
                context: root
                configuration: root.configuration
                listPath: "tableChannels.tableChannels"
                index: root.tableIndex
                count: tables.length
                removeText: qsTr("Delete Table")
                onSelectionMoved: shown => root.tableIndex = shown
            }
            KaTextInput {
                objectName: "tablesVersionInput"
                Layout.fillWidth: true
                visible: root.accessLevel !== null && root.accessLevel.developer === true
                label: qsTr("Version")
                validator: RegularExpressionValidator { regularExpression: /[0-9]{1,10}/ }
                text: tablesRoot.valid && tablesRoot.data ? String(tablesRoot.data.version) : "0"
                onEditingFinished: {
                    const value = Number(text)
                    if (text !== "" && value <= 4294967295 && value !== tablesRoot.data.version)
                        root.modify(ConfigurationCommand.Edit, "tableChannels.version", value)
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: root.tablePath !== "" && table.valid
            spacing: 8

            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                KaTextInput {
                    objectName: "tableNameInput"
                    Layout.fillWidth: true
                    label: qsTr("Name")
                    text: root.field("name", "")
                    onEditingFinished: if (text !== root.field("name", ""))
                                           root.modify(ConfigurationCommand.Edit, root.tablePath + ".name", text)
                }
                ChannelPicker { objectName: "outputChannelPicker"; label: qsTr("Output Channel"); field: "outputChannelId" }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                ChannelPicker { id: columnChannel; objectName: "columnChannelPicker"; label: qsTr("Column Channel"); field: "table.columnChannelId" }
                ChannelPicker { id: rowChannel; objectName: "rowChannelPicker"; label: qsTr("Row Channel"); field: "table.rowChannelId" }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                AxisSize {
                    objectName: "columnCountSpinBox"
                    label: qsTr("Columns")
                    value: root.field("table_columnCount", 1)
                    onValueModified: root.resize(value, root.field("table_rowCount", 1))
                }
                AxisSize {
                    objectName: "rowCountSpinBox"
                    label: qsTr("Rows")
                    value: root.field("table_rowCount", 1)
                    onValueModified: root.resize(root.field("table_columnCount", 1), value)
                }
                KaButton {
                    objectName: "sortColumnsButton"
                    text: qsTr("Sort Columns")
                    onClicked: root.modify(ConfigurationCommand.TableSortColumns, root.tablePath + ".table")
                }
                KaButton {
                    objectName: "sortRowsButton"
                    text: qsTr("Sort Rows")
                    onClicked: root.modify(ConfigurationCommand.TableSortRows, root.tablePath + ".table")
                }
                Item { Layout.fillWidth: true }
            }

            KaTableEdit {
                id: tableEdit
                objectName: "tableEdit"
                Layout.fillWidth: true
                Layout.fillHeight: true
                model: cells
                captionX: columns > 0 ? columnChannel.channelName : ""
                captionY: rows > 0 ? rowChannel.channelName : ""
                onCellEdited: (row, column, value) => root.modify(ConfigurationCommand.Edit,
                    root.tablePath + ".table.rows[" + row + "].columns[" + column + "]", value)
                onBreakpointEdited: (axis, index, value) => root.modify(ConfigurationCommand.Edit,
                    root.tablePath + ".table." + (axis === 0 ? "columnHeaders" : "rowHeaders") + "[" + index + "]", value)
                // A value drag is one step of the undo history.
                onCellDragStarted: if (root.configuration) root.configuration.startUndoGroup(root)
                onCellDragFinished: if (root.configuration) root.configuration.endUndoGroup(root)
            }
        }
    }
}
