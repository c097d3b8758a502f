import QtQuick
import QtQuick.Controls.Basic

TabBar {
    id: root
    property int uiLayer: 0
    property color backgroundColor: Style.colorBackground
    property real tabSpacing: 4
    // Whether the tabs overflow the bar, so that its scroll bar shows. The tab buttons make room
    // below them for it, which lays the list out again while its width is read: it is therefore
    // noted after each change of the list's widths rather than bound to them.
    readonly property bool scrollBarVisible: overflow.tabsOverflow

    QtObject {
        id: overflow
        property bool tabsOverflow: false
        function update() {
            tabsOverflow = tabList.contentWidth > tabList.width
        }
    }

    spacing: tabSpacing
    contentHeight: Style.dimensionControlImplicitHeight
    background: Rectangle { color: root.backgroundColor }

    contentItem: ListView {
        id: tabList
        model: root.contentModel
        currentIndex: root.currentIndex
        spacing: root.spacing
        orientation: ListView.Horizontal
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.AutoFlickIfNeeded
        interactive: contentWidth > width
        snapMode: ListView.SnapToItem
        highlightMoveDuration: 0
        highlightRangeMode: ListView.ApplyRange
        preferredHighlightBegin: 40
        preferredHighlightEnd: width - 40
        clip: true
        ScrollBar.horizontal: KaScrollBar { gutterSize: 6 }
        onContentWidthChanged: overflow.update()
        onWidthChanged: overflow.update()
        Component.onCompleted: overflow.update()
    }
}
