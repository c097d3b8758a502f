import QtQuick
import QtQuick.Controls.Basic
import "FontIcons.js" as FontIcons

// A file-system tree (roles fileName, isFolder, dateModified); owners do renames, deletes and exports.
KaTreeView {
    id: root
    readonly property int fileFolderIconSize: 20
    property bool hideExtension: false
    property bool hideDetails: false
    property bool activateItemOnSingleClick: false
    property string exportFolder: ""
    property int indent: fileFolderIconSize
    property string fileIcon: FontIcons.file
    property int renameRow: -1
    // The chosen entry by its path: an index kept in QML outlives the rows of a model that
    // re-sorts or re-reads its folders, and asking it for its parent then reads freed memory.
    property string selectedPath: ""
    signal fileSelected(var index)
    // Escape in the tree: the owner takes the keys back.
    signal keysDone()
    signal fileRenamed(string oldName, string newName, bool isFolder)
    signal fileDeleted(string name)
    signal fileCloned(string name)
    signal fileExportStarted()
    signal fileExported(string name, string fullExportPath)

    // The tree by keys, once Tab or a click on a row has given them to it: Up and Down go from row
    // to row through every row shown, as the mouse reaches them; Right opens a folder and Left
    // closes it, Return opens the log or toggles the folder, Escape hands the keys back. The marked row is kept as its path, as a
    // click keeps it; `keyRow` is where the keys stand now, found again from the path.
    property int keyRow: -1
    keysOnTab: true
    // The file-system model's own role for a row's full path.
    readonly property int filePathRole: Qt.UserRole + 1
    // However deep a row, its name keeps this much room: the indentation stops short of it.
    readonly property int nameRoomAtLeast: 48
    function rowItem(row) {
        const item = treeView.itemAtCell(0, row)
        return item && item.isFolder !== undefined ? item : null
    }
    // The path a row shows, asked of the model: the rows scrolled out of sight have no item.
    function pathAt(row) {
        if (row < 0 || row >= treeView.rows || !treeView.model)
            return ""
        const index = treeView.modelIndex(0, row)
        const path = index && index.valid === true ? treeView.model.data(index, filePathRole) : undefined
        return path === undefined || path === null ? "" : String(path)
    }
    // The row scrolled into sight, with its item made.
    function shownRowItem(row) {
        if (row < 0 || row >= treeView.rows)
            return null
        treeView.positionViewAtRow(row, TableView.Contain)
        treeView.forceLayout()
        return rowItem(row)
    }
    function markRow(row) {
        const item = shownRowItem(Math.max(0, Math.min(treeView.rows - 1, row)))
        if (!item)
            return
        keyRow = item.row
        selectedPath = String(item.model.filePath)
        selectSingleItem(treeView.modelIndex(0, item.row))
    }
    // The marked row as the tree stands now, which may have re-sorted since.
    function markedRow() {
        if (selectedPath === "")
            return -1
        if (pathAt(keyRow) === selectedPath)
            return keyRow
        for (let row = 0; row < treeView.rows; ++row) {
            if (pathAt(row) === selectedPath)
                return row
        }
        return -1
    }
    Keys.onPressed: event => {
        const row = markedRow()
        switch (event.key) {
        case Qt.Key_Up:
        case Qt.Key_Down:
            markRow(row < 0 ? 0 : row + (event.key === Qt.Key_Up ? -1 : 1))
            break
        case Qt.Key_Right:
        case Qt.Key_Left: {
            const item = shownRowItem(row)
            if (item && item.isFolder && treeView.isExpanded(row) !== (event.key === Qt.Key_Right))
                treeView.toggleExpanded(row)
            break
        }
        case Qt.Key_Return:
        case Qt.Key_Enter: {
            const item = shownRowItem(row)
            if (item && item.isFolder)
                treeView.toggleExpanded(row)
            else if (item)
                fileSelected(treeView.modelIndex(0, row))
            break
        }
        case Qt.Key_Escape:
            treeView.focus = false
            keysDone()
            break
        default:
            return
        }
        event.accepted = true
    }

    function formatFilename(name) {
        if (!hideExtension)
            return name
        const dot = name.lastIndexOf(".")
        return dot < 0 ? name : name.substring(0, dot)
    }

    itemDelegate: Rectangle {
        id: row
        required property TreeView treeView
        required property bool expanded
        required property bool hasChildren
        required property int depth
        required property int row
        required property int column
        required property var model
        readonly property bool isFolder: model.isFolder === true
        readonly property bool highlighted: root.selectedPath !== "" && String(model.filePath) === root.selectedPath
        readonly property color foreground: highlighted ? Style.colorForegroundHover : Style.colorForeground
        implicitWidth: column === 0 ? treeView.width : 0
        implicitHeight: column === 0 ? root.fileFolderIconSize + 6 : 0
        visible: column === 0
        color: hover.hovered ? Style.colorHighlightedListItemBar : "transparent"

        HoverHandler { id: hover }
        Row {
            // The chevron, the icon and the spacing before the name.
            readonly property real lead: 2 * root.fileFolderIconSize + 2 * spacing
            x: Math.max(0, Math.min(row.depth * root.indent, row.width - lead - root.nameRoomAtLeast - 8))
            height: parent.height
            spacing: 4
            KaFontIcon {
                width: root.fileFolderIconSize; height: width
                anchors.verticalCenter: parent.verticalCenter
                opacity: row.isFolder && row.hasChildren ? 1 : 0
                codePoint: FontIcons.chevronRight
                iconRotation: row.expanded ? 90 : 0
                color: row.foreground
            }
            KaFontIcon {
                width: root.fileFolderIconSize; height: width
                anchors.verticalCenter: parent.verticalCenter
                codePoint: row.isFolder ? (row.expanded ? FontIcons.folderOpen : FontIcons.folder) : root.fileIcon
                color: row.foreground
            }
            KaText {
                objectName: "fileName"
                visible: root.renameRow !== row.row
                // Up to the date, from where the indented line puts it: a name past that is elided.
                width: Math.max(0, row.width - parent.x - x - (detail.visible ? detail.width : 0) - 8)
                anchors.verticalCenter: parent.verticalCenter
                text: root.formatFilename(String(row.model.fileName))
                color: row.foreground
                elide: Text.ElideRight
            }
            // The name's editor, made only for the row being renamed: a tree shows many rows.
            Loader {
                active: root.renameRow === row.row
                visible: active
                anchors.verticalCenter: parent.verticalCenter
                sourceComponent: KaTextInput {
                    width: 160
                    text: root.formatFilename(String(row.model.fileName))
                    validator: RegularExpressionValidator { regularExpression: /^[A-Za-z0-9_ ]{1,20}$/ }
                    onEditingFinished: {
                        if (root.renameRow !== row.row)
                            return
                        root.renameRow = -1
                        root.fileRenamed(String(row.model.fileName), text, row.isFolder)
                    }
                }
            }
        }
        KaText {
            id: detail
            visible: !row.isFolder && !root.hideDetails
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 125
            text: row.model.dateModified ? Qt.formatDateTime(row.model.dateModified) : ""
            font.pixelSize: Style.fontSizeNotePx
            color: Style.colorForegroundDisabled
        }
        MouseArea {
            anchors.fill: parent
            enabled: root.renameRow !== row.row // the inline editor takes the clicks
            onClicked: {
                root.selectedPath = String(row.model.filePath)
                root.keyRow = row.row
                row.treeView.forceActiveFocus(Qt.MouseFocusReason)
                root.selectSingleItem(row.treeView.modelIndex(0, row.row))
                if (row.isFolder)
                    row.treeView.toggleExpanded(row.row)
                else if (root.activateItemOnSingleClick)
                    root.fileSelected(row.treeView.modelIndex(0, row.row))
            }
            onDoubleClicked: if (!row.isFolder && !root.activateItemOnSingleClick) root.fileSelected(row.treeView.modelIndex(0, row.row))
        }
    }
}
