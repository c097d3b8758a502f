import QtQuick
import QtTest
import Kavori.UIComponents 1.0

Item {
    id: window
    width: 600
    height: 400

    Component { id: explorer; KaFileExplorer { width: 500; height: 300; model: fileTreeFixture } }
    property Component spy: Component { SignalSpy {} }

    TestCase {
        name: "TreeViews"
        when: windowShown

        function rowItem(view, row) {
            const tree = view.treeView
            tree.forceLayout()
            return tree.itemAtCell(Qt.point(0, row))
        }

        function test_formatFilename_data() {
            return [
                { tag: "kept", hide: false, name: "run1.klog", want: "run1.klog" },
                { tag: "hidden", hide: true, name: "run1.klog", want: "run1" },
                { tag: "last dot only", hide: true, name: "a.b.c", want: "a.b" },
                { tag: "no dot", hide: true, name: "logs", want: "logs" },
            ]
        }
        function test_formatFilename(data) {
            const e = createTemporaryObject(explorer, window, { hideExtension: data.hide })
            compare(e.formatFilename(data.name), data.want)
        }

        function test_folderClickTogglesAndFileDoubleClickSelects() {
            const e = createTemporaryObject(explorer, window)
            const selected = createTemporaryObject(spy, window, { target: e, signalName: "fileSelected" })
            tryVerify(() => rowItem(e, 1) !== null)
            compare(e.treeView.rows, 2)
            mouseClick(rowItem(e, 0))
            tryCompare(e.treeView, "rows", 4)
            const file = rowItem(e, 1)
            mouseClick(file)
            compare(selected.count, 0)
            mouseDoubleClickSequence(file)
            tryCompare(selected, "count", 1)
            mouseClick(rowItem(e, 0))
            tryCompare(e.treeView, "rows", 2)
        }

        // Rooted at a folder, the tree starts with that folder's rows at its left edge, and the
        // index it hands out for a row reads that row.
        function test_rootedAtAFolder() {
            const e = createTemporaryObject(explorer, window, { rootIndex: fileTreeFixture.index(0, 0) })
            const selected = createTemporaryObject(spy, window, { target: e, signalName: "fileSelected" })
            tryCompare(e.treeView, "rows", 2)
            const first = rowItem(e, 0)
            verify(first !== null)
            compare(first.depth, 0)
            compare(String(first.model.fileName), "run1.klog")
            compare(String(rowItem(e, 1).model.fileName), "run2.klog")
            mouseDoubleClickSequence(first)
            tryCompare(selected, "count", 1)
            const index = selected.signalArguments[0][0]
            compare(e.treeView.model.data(index, Qt.UserRole + 1), "run1.klog")
        }

        function test_singleClickActivation() {
            const e = createTemporaryObject(explorer, window, { activateItemOnSingleClick: true })
            const selected = createTemporaryObject(spy, window, { target: e, signalName: "fileSelected" })
            tryVerify(() => rowItem(e, 1) !== null)
            mouseClick(rowItem(e, 1))
            compare(selected.count, 1)
            verify(e.selectionModel.hasSelection)
        }

        function test_renameReportsTheNewName() {
            const e = createTemporaryObject(explorer, window)
            const renamed = createTemporaryObject(spy, window, { target: e, signalName: "fileRenamed" })
            tryVerify(() => rowItem(e, 1) !== null)
            // A row holds its name's editor only while it is being renamed.
            verify(!findChild(rowItem(e, 1), "textInput"))
            e.renameRow = 1
            const input = findChild(rowItem(e, 1), "textInput")
            verify(input)
            input.forceActiveFocus()
            keyClick(Qt.Key_A, Qt.ControlModifier)
            for (const ch of "todo")
                keyClick(ch)
            keyClick(Qt.Key_Return)
            compare(renamed.count, 1)
            const args = renamed.signalArguments[0]
            compare([args[0], args[1], args[2]], ["notes.txt", "todo", false])
            compare(e.renameRow, -1)
        }
    }
}
