import QtQuick
import QtQuick.Controls.Basic
import QtQml.Models
import Kavori 1.0

Rectangle {
    id: root
    property var model: null
    property var rootIndex
    property color backgroundColor: "transparent"
    property Component itemDelegate: defaultDelegate
    property color itemBackgroundColor: "transparent"
    property color itemBackgroundColorHovered: Style.colorHoverHighlight
    property color itemForegroundColor: Style.colorForeground
    property int verticalScrollbarPolicy: ScrollBar.AsNeeded
    property int horizontalScrollbarPolicy: ScrollBar.AlwaysOff
    // Whether Tab reaches the tree, for an owner that works it by keys.
    property bool keysOnTab: false
    readonly property alias selectionModel: selection
    readonly property alias treeView: tree
    signal clicked(int row)
    signal doubleClicked(int row)

    color: backgroundColor

    // This TreeView cannot start below its model's top: a root index is shown through a model of
    // that folder's own rows, so a tree rooted deep in the disk starts at its root, unindented.
    // The indexes the view hands out (rows, selection, signals) are that model's.
    readonly property bool rooted: model !== null && model !== undefined && rootIndex !== undefined
                                   && rootIndex !== null && rootIndex.valid === true
    SubtreeModel {
        id: subtree
        sourceModel: root.rooted ? root.model : null
    }
    Binding {
        target: subtree
        property: "rootIndex"
        value: root.rootIndex
        when: root.rooted
        restoreMode: Binding.RestoreNone
    }

    function selectSingleItem(index) {
        selection.clearSelection()
        selection.select(index, ItemSelectionModel.Select | ItemSelectionModel.Rows)
        selection.setCurrentIndex(index, ItemSelectionModel.NoUpdate)
    }

    ItemSelectionModel { id: selection; model: tree.model || null }

    TreeView {
        id: tree
        objectName: "treeView"
        activeFocusOnTab: root.keysOnTab
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: root.rooted ? subtree : root.model
        delegate: root.itemDelegate
        // A pooled row stays in the view, unseen, with the rows it last showed; a folder tree
        // that re-sorts and re-reads its folders under the user is safer with rows made afresh.
        reuseItems: false
        ScrollBar.vertical: KaScrollBar { policy: root.verticalScrollbarPolicy }
        ScrollBar.horizontal: KaScrollBar { policy: root.horizontalScrollbarPolicy }
    }

    Component {
        id: defaultDelegate
        Rectangle {
            id: row
            required property TreeView treeView
            required property bool isTreeNode
            required property bool expanded
            required property bool hasChildren
            required property int depth
            required property int row
            required property var model
            // The index is asked for afresh each time: one kept in a property outlives the rows
            // of a model that re-sorts, and reading it then reads freed memory. This TreeView
            // takes the column first; `row` alone here names the delegate, not its row.
            readonly property bool selected: selection.hasSelection && selection.isSelected(treeView.modelIndex(0, row.row))
            implicitWidth: treeView.width
            implicitHeight: label.implicitHeight * 1.5
            color: hover.hovered ? root.itemBackgroundColorHovered : root.itemBackgroundColor

            HoverHandler { id: hover }
            Text {
                id: expander
                x: 5 + row.depth * 20
                anchors.verticalCenter: parent.verticalCenter
                visible: row.hasChildren
                text: "\u25b8"
                color: root.itemForegroundColor
                rotation: row.expanded ? 90 : 0
            }
            KaText {
                id: label
                x: 5 + row.depth * 20 + 15
                anchors.verticalCenter: parent.verticalCenter
                text: row.model.display !== undefined ? row.model.display : ""
                color: row.selected ? Style.colorForegroundActive : root.itemForegroundColor
            }
            MouseArea {
                anchors.fill: parent
                onClicked: {
                    row.treeView.toggleExpanded(row.row)
                    root.selectSingleItem(row.treeView.modelIndex(0, row.row))
                    root.clicked(row.row)
                }
                onDoubleClicked: root.doubleClicked(row.row)
            }
        }
    }
}
