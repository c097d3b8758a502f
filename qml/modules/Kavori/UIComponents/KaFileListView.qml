import QtQuick
import QtQuick.Controls.Basic

// A list of file names with Ctrl and Shift selection.
Item {
    id: root
    property var model: []
    readonly property alias listView: list
    property color itemBackgroundColor: Style.colorBackground
    property color selectedItemBackgroundColor: Style.colorPrimary
    property int itemHeight: 30
    readonly property int count: list.count
    property var selectedRows: []
    property int rangeFirst: -1
    property int rangeLast: -1

    function clearSelection() {
        selectedRows = []
        rangeFirst = -1
        rangeLast = -1
    }
    function itemAtIndex(i) { return list.itemAtIndex(i) }
    function isSelected(i) { return selectedRows.indexOf(i) >= 0 }

    function click(i, modifiers) {
        if (rangeFirst < 0 || rangeFirst > i)
            rangeFirst = i
        if (rangeLast < i)
            rangeLast = i
        if (modifiers & Qt.ControlModifier) {
            const rows = selectedRows.slice()
            const at = rows.indexOf(i)
            if (at >= 0)
                rows.splice(at, 1)
            else
                rows.push(i)
            selectedRows = rows
        } else if (modifiers & Qt.ShiftModifier) {
            const rows = []
            for (let r = rangeFirst; r <= rangeLast; ++r)
                rows.push(r)
            selectedRows = rows
        } else {
            clearSelection()
            selectedRows = [i]
            rangeFirst = i
            rangeLast = i
        }
        list.currentIndex = i
    }

    function glyphFor(name) {
        const dot = name.lastIndexOf(".")
        const ext = dot < 0 ? "" : name.substring(dot + 1).toLowerCase()
        if (ext === "mp3" || ext === "wav")
            return "\ue029"
        if (ext === "mp4")
            return "\ue02c"
        return "\ue66d"
    }

    ListView {
        id: list
        anchors.fill: parent
        clip: true
        model: root.model
        currentIndex: -1
        ScrollBar.vertical: KaScrollBar {}
        delegate: Rectangle {
            id: entry
            required property int index
            required property var modelData
            width: ListView.view.width
            height: root.itemHeight
            color: root.isSelected(index) ? root.selectedItemBackgroundColor : root.itemBackgroundColor
            Row {
                anchors.fill: parent
                anchors.leftMargin: Style.dimensionPadding
                spacing: Style.dimensionSpacing
                KaFontIcon { width: root.itemHeight * 0.7; height: width; anchors.verticalCenter: parent.verticalCenter; codePoint: root.glyphFor(String(entry.modelData)) }
                KaText { anchors.verticalCenter: parent.verticalCenter; text: String(entry.modelData); font.bold: entry.ListView.isCurrentItem }
            }
            MouseArea { anchors.fill: parent; onClicked: mouse => root.click(entry.index, mouse.modifiers) }
        }
    }
}
