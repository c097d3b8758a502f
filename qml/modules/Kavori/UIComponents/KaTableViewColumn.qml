import QtQml

// Describes one column of a table view.
QtObject {
    id: root
    property string title: ""
    property string role: ""
    property var view: null
    property real width: view && view.columns !== undefined && view.columns.length === 1 ? view.width : 160
    property bool visible: true
    property bool resizable: true
    property bool movable: true
    property int elideMode: Qt.ElideRight
    property int horizontalAlignment: Qt.AlignLeft
    property int accessibleRole: 0x19 // column header
    property var rowItems: []
    property real rowIndentation: 0
    property bool isFirstColumnOfTree: false

    // The widest row item's implicit width, or nothing when no row items are known.
    function resizeToContents() {
        let widest = -1
        for (const item of rowItems) {
            if (item)
                widest = Math.max(widest, item.implicitWidth + (isFirstColumnOfTree ? rowIndentation : 0))
        }
        if (widest >= 0)
            width = widest
        return widest >= 0 ? widest : undefined
    }
}
