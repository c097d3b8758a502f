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
    signal fileRenamed(string oldName, string newName, bool isFolder)
    signal fileDeleted(string name)
    signal fileCloned(string name)
    signal fileExportStarted()
    signal fileExported(string name, string fullExportPath)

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
            x: row.depth * root.indent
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
                visible: root.renameRow !== row.row
                width: row.width - x - (detail.visible ? detail.width : 0) - 8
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
