import QtQuick
import QtQuick.Controls.Basic

TabBar {
    id: root
    property int uiLayer: 0
    property color backgroundColor: Style.colorBackground
    property real tabSpacing: 4
    readonly property bool scrollBarVisible: tabList.contentWidth > tabList.width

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
    }
}
