import QtQuick

// Put over a list delegate: a press that moves past a few pixels drags the row, a line shows
// where it would land, and the release reports the move; a press that stays is a pick. The list
// keeps the drag in its own `dragFrom` and `dragTo` (-1 while nothing is dragged), so its other
// delegates draw the line and the list stops scrolling while a row is dragged.
MouseArea {
    id: area
    property ListView list: null
    // The delegate's row.
    property int row: -1
    signal picked()
    signal moved(int from, int to)

    anchors.fill: parent
    preventStealing: true
    property real pressY: 0

    function reset() {
        list.dragFrom = -1
        list.dragTo = -1
    }

    onPressed: mouse => { pressY = mouse.y }
    onPositionChanged: mouse => {
        if (list.dragFrom < 0 && Math.abs(mouse.y - pressY) >= 6)
            list.dragFrom = row
        if (list.dragFrom >= 0) {
            const p = mapToItem(list.contentItem, mouse.x, mouse.y)
            const at = list.indexAt(4, p.y)
            list.dragTo = at >= 0 ? at : (p.y < 0 ? 0 : list.count - 1)
        }
    }
    onReleased: {
        const from = list.dragFrom, to = list.dragTo
        reset()
        if (from >= 0) {
            if (to >= 0 && to !== from)
                moved(from, to)
        } else {
            picked()
        }
    }
    onCanceled: reset()

    Rectangle {
        visible: area.list !== null && area.list.dragFrom >= 0 && area.list.dragTo === area.row
                 && area.list.dragFrom !== area.row
        width: parent.width
        height: 2
        y: area.list !== null && area.list.dragTo < area.list.dragFrom ? 0 : parent.height - 2
        color: Style.colorPrimary
    }
}
