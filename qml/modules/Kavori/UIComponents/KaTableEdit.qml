import QtQuick
import QtQuick.Controls.Basic
import Kavori 1.0
import "InputKeys.js" as InputKeys

// A lookup table's cell grid with its two breakpoint axes beside it: the column breakpoints in a
// strip above the grid that scrolls with its columns, the row breakpoints in a strip to its left
// that scrolls with its rows. It edits nothing itself: every change leaves as a signal for the
// host to write, and what the host writes comes back through the models.
FocusScope {
    // Not "edit": delegates would read the models' edit role by that name.
    id: tableEdit

    // A ConfigTableModel; the axes follow its root and path.
    property var model: null
    property string captionX: ""
    property string captionY: ""
    // The selected rectangle: smallest column and row, and largest plus one; -1 without one.
    property int selX1: -1
    property int selY1: -1
    property int selX2: -1
    property int selY2: -1
    // Value change per pixel of a value drag (Ctrl held while pressing on a cell).
    property real dragStep: 0.1
    property real cellWidth: 64
    property real cellHeight: 26
    property int decimals: 3
    // The cell whose editor is open; -1 when none is.
    property int editRow: -1
    property int editColumn: -1

    readonly property int rows: model ? grid.rows : 0
    readonly property int columns: model ? grid.columns : 0
    readonly property bool hasSelection: selX1 >= 0 && selY1 >= 0
    readonly property var presenter: typeof config !== "undefined" ? config : null

    signal cellEdited(int row, int column, real value)
    signal cellDragStarted()
    signal cellDragFinished()
    // axis 0: a column breakpoint, 1: a row breakpoint.
    signal breakpointEdited(int axis, int index, real value)

    // What the grid reports, as the pointer and keys drive it.
    signal cellClicked(int row, int column)
    signal cellRangeClicked(int row1, int column1, int row2, int column2)
    signal cellValueDragStarted(int row, int column)
    signal cellValueDragged(int row, int column, real delta)
    signal cellValueDragFinished()

    // The anchor of a range is the cell clicked last without Shift; the current cell is the
    // range's moving end, which the arrow keys move.
    property int _anchorRow: -1
    property int _anchorColumn: -1
    property int _currentRow: -1
    property int _currentColumn: -1
    // What was typed on a cell to open its editor, which then starts from it.
    property string _typed: ""

    function formatted(value) {
        const v = Number(value)
        return isFinite(v) ? String(Number(v.toFixed(decimals))) : ""
    }
    function cellValue(row, column) {
        return model ? Number(model.data(model.index(row, column))) : 0
    }
    function select(row1, column1, row2, column2) {
        selX1 = Math.min(column1, column2)
        selX2 = Math.max(column1, column2) + 1
        selY1 = Math.min(row1, row2)
        selY2 = Math.max(row1, row2) + 1
    }
    function clearSelection() {
        selX1 = selY1 = selX2 = selY2 = -1
    }
    function isSelected(row, column) {
        return hasSelection && column >= selX1 && column < selX2 && row >= selY1 && row < selY2
    }
    function openEditor(row, column) {
        if (row < 0 || column < 0 || row >= rows || column >= columns)
            return
        editRow = row
        editColumn = column
    }
    function closeEditor() {
        editRow = editColumn = -1
        grid.forceActiveFocus()
    }
    // A typed text that is a finite number goes to the host; anything else is dropped. Confirmed
    // by a key, the grid takes the focus back afterwards (the editor is the sender of the signal
    // that brings the text here); left for another control, that control keeps it.
    function commitEditor(text, byKey) {
        const row = editRow
        const column = editColumn
        if (row < 0 || column < 0)
            return
        editRow = editColumn = -1
        const value = Number(String(text).trim().replace(",", "."))
        if (String(text).trim() !== "" && isFinite(value) && value !== cellValue(row, column))
            cellEdited(row, column, value)
        if (byKey)
            Qt.callLater(() => grid.forceActiveFocus())
    }
    function moveCurrent(dRow, dColumn, extend) {
        if (rows === 0 || columns === 0)
            return
        const row = Math.max(0, Math.min(rows - 1, _currentRow + dRow))
        const column = Math.max(0, Math.min(columns - 1, _currentColumn + dColumn))
        if (extend)
            cellRangeClicked(_anchorRow, _anchorColumn, row, column)
        else
            cellClicked(row, column)
        grid.positionViewAtCell(Qt.point(column, row), TableView.Contain)
    }

    onCellClicked: (row, column) => {
        _anchorRow = _currentRow = row
        _anchorColumn = _currentColumn = column
        clearSelection()
        select(row, column, row, column)
    }
    onCellRangeClicked: (row1, column1, row2, column2) => {
        clearSelection()
        select(row1, column1, row2, column2)
        _currentRow = row2
        _currentColumn = column2
    }
    onCellValueDragStarted: (row, column) => {
        cellClicked(row, column)
        grid.forceActiveFocus()
        cellDragStarted()
    }
    onCellValueDragged: (row, column, delta) => cellEdited(row, column, cellValue(row, column) + delta)
    onCellValueDragFinished: cellDragFinished()
    // A new shape can leave the selection or the editor outside the table.
    onRowsChanged: reshaped()
    onColumnsChanged: reshaped()
    function reshaped() {
        clearSelection()
        _anchorRow = _anchorColumn = _currentRow = _currentColumn = -1
        editRow = editColumn = -1
    }

    implicitWidth: 640
    implicitHeight: 360

    readonly property real _captionYWidth: captionY !== "" ? 22 : 0
    readonly property real _axisYWidth: 72

    KaText {
        id: captionXText
        objectName: "tableCaptionX"
        x: columnAxis.x
        // Centred over the columns there are, not over the empty space after them.
        width: Math.min(columnAxis.width, Math.max(grid.contentWidth, implicitWidth))
        height: tableEdit.captionX !== "" ? 22 : 0
        verticalAlignment: Text.AlignVCenter
        visible: tableEdit.captionX !== ""
        text: tableEdit.captionX
        font.bold: true
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignHCenter
    }
    KaText {
        id: captionYText
        objectName: "tableCaptionY"
        visible: tableEdit.captionY !== ""
        text: tableEdit.captionY
        font.bold: true
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignHCenter
        width: Math.min(grid.height, Math.max(grid.contentHeight, implicitWidth))
        height: 22
        verticalAlignment: Text.AlignVCenter
        rotation: -90
        x: (tableEdit._captionYWidth - width) / 2
        y: grid.y + (width - height) / 2
    }

    // One breakpoint, edited in place: a number typed and confirmed goes to the host.
    component Breakpoint: Rectangle {
        id: breakpoint
        required property var display
        property int axis
        property int position
        implicitWidth: tableEdit.cellWidth
        implicitHeight: tableEdit.cellHeight
        color: Style.colorTableHeaderBackground
        border.color: Style.colorTableHeaderBorder
        KaText {
            anchors.fill: parent
            visible: !input.visible
            text: tableEdit.formatted(breakpoint.display)
            color: Style.colorTableHeader
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
        TextInput {
            id: input
            objectName: "breakpointInput"
            anchors.fill: parent
            anchors.margins: 2
            visible: activeFocus
            color: Style.colorForeground
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            selectByMouse: true
            clip: true
            // The editors show the whole value, so confirming an unchanged one writes nothing.
            onActiveFocusChanged: if (activeFocus) { text = String(Number(breakpoint.display)); selectAll() }
            // Confirmed by Enter or by leaving it; Escape puts the breakpoint back first.
            onEditingFinished: {
                const value = Number(text.trim().replace(",", "."))
                if (text.trim() !== "" && isFinite(value) && value !== Number(breakpoint.display))
                    tableEdit.breakpointEdited(breakpoint.axis, breakpoint.position, value)
                if (activeFocus)
                    grid.forceActiveFocus()
            }
            Keys.onPressed: event => {
                if (InputKeys.handleUndoKeys(event, tableEdit.presenter, input))
                    event.accepted = true
                else if (event.key === Qt.Key_Escape) {
                    text = String(Number(breakpoint.display))
                    grid.forceActiveFocus()
                    event.accepted = true
                }
            }
        }
        MouseArea {
            anchors.fill: parent
            visible: !input.visible
            onClicked: input.forceActiveFocus()
        }
    }

    ConfigTableAxisModel {
        id: columnBreakpoints
        axis: 0
        root: tableEdit.model ? tableEdit.model.root : null
        path: tableEdit.model ? tableEdit.model.path : ""
    }
    ConfigFieldListModel {
        id: rowBreakpoints
        root: tableEdit.model ? tableEdit.model.root : null
        path: tableEdit.model && tableEdit.model.path !== "" ? tableEdit.model.path + ".rowHeaders" : ""
    }

    TableView {
        id: columnAxis
        objectName: "columnAxis"
        x: tableEdit._captionYWidth + tableEdit._axisYWidth
        y: captionXText.height
        width: tableEdit.width - x
        height: tableEdit.cellHeight
        clip: true
        interactive: false
        model: tableEdit.model ? columnBreakpoints : null
        syncView: grid
        syncDirection: Qt.Horizontal
        rowHeightProvider: () => tableEdit.cellHeight
        delegate: Breakpoint {
            required property int column
            objectName: "columnBreakpoint" + column
            axis: 0
            position: column
        }
    }
    TableView {
        id: rowAxis
        objectName: "rowAxis"
        x: tableEdit._captionYWidth
        y: grid.y
        width: tableEdit._axisYWidth
        height: grid.height
        clip: true
        interactive: false
        model: tableEdit.model ? rowBreakpoints : null
        syncView: grid
        syncDirection: Qt.Vertical
        columnWidthProvider: () => tableEdit._axisYWidth
        delegate: Breakpoint {
            required property int row
            objectName: "rowBreakpoint" + row
            axis: 1
            position: row
        }
    }

    TableView {
        id: grid
        objectName: "tableCells"
        x: columnAxis.x
        y: columnAxis.y + columnAxis.height
        width: tableEdit.width - x
        height: tableEdit.height - y
        clip: true
        focus: true
        boundsBehavior: Flickable.StopAtBounds
        // A press and drag selects or changes values; the grid scrolls by its bars and the wheel.
        interactive: false
        model: tableEdit.model
        columnWidthProvider: () => tableEdit.cellWidth
        rowHeightProvider: () => tableEdit.cellHeight
        ScrollBar.horizontal: ScrollBar { policy: ScrollBar.AsNeeded }
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        delegate: Rectangle {
            id: cell
            required property int row
            required property int column
            required property var display
            required property var cellColors
            readonly property bool selected: tableEdit.isSelected(row, column)
            readonly property bool editing: tableEdit.editRow === row && tableEdit.editColumn === column
            objectName: "cell_" + row + "_" + column
            implicitWidth: tableEdit.cellWidth
            implicitHeight: tableEdit.cellHeight
            color: cellColors ? cellColors[0] : Style.colorTableCellBackground
            border.width: selected ? 2 : 1
            border.color: selected ? Style.colorTableActiveCell : Style.colorTableCellBorder
            KaText {
                anchors.fill: parent
                anchors.margins: 2
                visible: !cell.editing
                text: tableEdit.formatted(cell.display)
                color: cell.cellColors ? cell.cellColors[1] : Style.colorForeground
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
            }
            Loader {
                anchors.fill: parent
                active: cell.editing
                sourceComponent: cellEditor
            }
        }

        // Presses are read here rather than in each cell, so a drag can cross cells.
        MouseArea {
            id: pointer
            objectName: "cellPointer"
            parent: grid.contentItem
            width: grid.contentWidth
            height: grid.contentHeight
            preventStealing: true
            property bool valueDrag: false
            property bool rangeDrag: false
            property int pressRow: -1
            property int pressColumn: -1
            property real lastY: 0
            function cellAt(x, y) {
                const column = Math.floor(x / (tableEdit.cellWidth + grid.columnSpacing))
                const row = Math.floor(y / (tableEdit.cellHeight + grid.rowSpacing))
                return Qt.point(Math.max(0, Math.min(tableEdit.columns - 1, column)), Math.max(0, Math.min(tableEdit.rows - 1, row)))
            }
            onPressed: mouse => {
                if (tableEdit.rows === 0 || tableEdit.columns === 0)
                    return
                // Leaving an open editor confirms it, as its focus goes.
                grid.forceActiveFocus()
                const at = cellAt(mouse.x, mouse.y)
                pressRow = at.y
                pressColumn = at.x
                lastY = mouse.y
                if (mouse.modifiers & Qt.ControlModifier) {
                    valueDrag = true
                    tableEdit.cellValueDragStarted(pressRow, pressColumn)
                } else if ((mouse.modifiers & Qt.ShiftModifier) && tableEdit._anchorRow >= 0) {
                    tableEdit.cellRangeClicked(tableEdit._anchorRow, tableEdit._anchorColumn, pressRow, pressColumn)
                } else {
                    rangeDrag = true
                    tableEdit.cellClicked(pressRow, pressColumn)
                }
                grid.forceActiveFocus()
            }
            onPositionChanged: mouse => {
                if (valueDrag) {
                    const delta = (lastY - mouse.y) * tableEdit.dragStep
                    lastY = mouse.y
                    if (delta !== 0)
                        tableEdit.cellValueDragged(pressRow, pressColumn, delta)
                } else if (rangeDrag) {
                    const at = cellAt(mouse.x, mouse.y)
                    if (at.y !== tableEdit._currentRow || at.x !== tableEdit._currentColumn)
                        tableEdit.cellRangeClicked(pressRow, pressColumn, at.y, at.x)
                }
            }
            onReleased: finish()
            onCanceled: finish()
            function finish() {
                if (valueDrag)
                    tableEdit.cellValueDragFinished()
                valueDrag = false
                rangeDrag = false
            }
            // The grid does not flick, so the wheel scrolls it here, three cells a notch.
            onWheel: wheel => {
                const scroll = (content, extent, view, delta) => Math.max(0, Math.min(Math.max(0, extent - view), content - delta))
                const notchY = wheel.angleDelta.y / 120
                const notchX = wheel.angleDelta.x / 120
                grid.contentY = scroll(grid.contentY, grid.contentHeight, grid.height, notchY * 3 * tableEdit.cellHeight)
                grid.contentX = scroll(grid.contentX, grid.contentWidth, grid.width, notchX * 3 * tableEdit.cellWidth)
            }
            onDoubleClicked: mouse => {
                const at = cellAt(mouse.x, mouse.y)
                tableEdit.openEditor(at.y, at.x)
            }
        }

        Keys.onPressed: event => {
            if (InputKeys.handleUndoKeys(event, tableEdit.presenter, grid)) {
                event.accepted = true
                return
            }
            const extend = (event.modifiers & Qt.ShiftModifier) !== 0
            switch (event.key) {
            case Qt.Key_Left: tableEdit.moveCurrent(0, -1, extend); break
            case Qt.Key_Right: tableEdit.moveCurrent(0, 1, extend); break
            case Qt.Key_Up: tableEdit.moveCurrent(-1, 0, extend); break
            case Qt.Key_Down: tableEdit.moveCurrent(1, 0, extend); break
            case Qt.Key_Return:
            case Qt.Key_Enter:
            case Qt.Key_F2:
                tableEdit.openEditor(tableEdit._currentRow, tableEdit._currentColumn)
                break
            default:
                // Typing a number on the current cell opens its editor with what was typed.
                if (/^[0-9.\-]$/.test(event.text) && tableEdit._currentRow >= 0) {
                    tableEdit._typed = event.text
                    tableEdit.openEditor(tableEdit._currentRow, tableEdit._currentColumn)
                    break
                }
                return
            }
            event.accepted = true
        }
    }

    Component {
        id: cellEditor
        TextInput {
            objectName: "cellEditor"
            color: Style.colorForeground
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            selectByMouse: true
            clip: true
            Rectangle { anchors.fill: parent; z: -1; color: Style.colorControl; border.color: Style.colorFocusHint; border.width: 2 }
            Component.onCompleted: {
                if (tableEdit._typed !== "") {
                    text = tableEdit._typed
                    tableEdit._typed = ""
                } else {
                    text = String(tableEdit.cellValue(tableEdit.editRow, tableEdit.editColumn))
                    selectAll()
                }
                forceActiveFocus()
            }
            onEditingFinished: tableEdit.commitEditor(text, activeFocus)
            Keys.onPressed: event => {
                if (InputKeys.handleUndoKeys(event, tableEdit.presenter, this))
                    event.accepted = true
                else if (event.key === Qt.Key_Escape) {
                    tableEdit.closeEditor()
                    event.accepted = true
                }
            }
        }
    }
}
