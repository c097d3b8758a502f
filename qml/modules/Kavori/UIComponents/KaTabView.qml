import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// A list of tabs, horizontal or vertical, that keeps the current tab in view.
FocusScope {
    id: root
    property var model: []
    property int orientation: Qt.Horizontal
    property int uiLayer: 1
    property alias currentIndex: list.currentIndex
    readonly property int count: list.count
    property bool selectionIsHighlight: true
    property int tabHeight: Style.dimensionControlImplicitHeight
    property bool big: false
    property color highlightedBackgroundColor: Style.colorBorderAlt
    property color normalBackgroundColor: Style.colorBackgroundAlt
    property int highlightIndicatorThickness: big ? Style.tabBigSelectIndicatorThickness : Style.tabNormalSelectIndicatorThickness
    signal tabSelectionChanged(int index)

    readonly property bool horizontal: orientation === Qt.Horizontal
    implicitWidth: horizontal ? 200 : 40
    implicitHeight: horizontal ? Style.tabHeight + highlightIndicatorThickness : 38
    Layout.fillWidth: horizontal
    Layout.fillHeight: !horizontal

    function ensureCurrentVisible() {
        if (list.currentIndex >= 0)
            list.positionViewAtIndex(list.currentIndex, ListView.Contain)
    }
    onWidthChanged: if (horizontal) Qt.callLater(ensureCurrentVisible)
    onHeightChanged: if (!horizontal) Qt.callLater(ensureCurrentVisible)

    ListView {
        id: list
        objectName: "tabList"
        anchors.fill: parent
        orientation: root.horizontal ? ListView.Horizontal : ListView.Vertical
        model: root.model
        spacing: root.horizontal ? Style.tabHorizontalSpacing : Style.tabVerticalSpacing
        clip: true
        interactive: root.horizontal ? contentWidth > width : contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        highlightMoveDuration: 0
        currentIndex: 0
        onCurrentIndexChanged: Qt.callLater(root.ensureCurrentVisible)
        onCountChanged: Qt.callLater(root.ensureCurrentVisible)
        ScrollBar.horizontal: KaScrollBar { gutterSize: 6; policy: root.horizontal ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }
        ScrollBar.vertical: KaScrollBar { gutterSize: 6; policy: root.horizontal ? ScrollBar.AlwaysOff : ScrollBar.AsNeeded }

        delegate: Rectangle {
            id: tab
            required property int index
            required property var modelData
            readonly property var row: modelData !== undefined ? modelData : ({})
            readonly property bool current: ListView.isCurrentItem
            readonly property real rowHeight: root.horizontal ? root.tabHeight : root.tabHeight
            readonly property color foregroundColor: area.containsMouse ? Style.colorForegroundHover : Style.colorForeground
            objectName: "tab" + index
            width: root.horizontal ? content.implicitWidth + 8 * Style.dimensionPadding : ListView.view.width
            height: root.horizontal ? root.tabHeight + root.highlightIndicatorThickness : root.tabHeight
            color: current ? root.highlightedBackgroundColor : root.normalBackgroundColor

            Rectangle {
                visible: tab.current && (root.horizontal || root.selectionIsHighlight)
                width: root.horizontal ? parent.width : root.highlightIndicatorThickness
                height: root.horizontal ? root.highlightIndicatorThickness : parent.height
                color: Style.colorForegroundActive
            }
            Row {
                id: content
                anchors.centerIn: parent
                height: root.tabHeight
                spacing: Style.dimensionPadding
                readonly property real glyphSize: height * 0.7
                KaTintedImage {
                    visible: !!tab.row.leftIconImageFile
                    width: visible ? Math.min(content.glyphSize, tab.row.leftIconMaxSize || content.glyphSize) : 0
                    height: width
                    anchors.verticalCenter: parent.verticalCenter
                    source: tab.row.leftIconImageFile ? "qrc:/assets/" + tab.row.leftIconImageFile : ""
                    color: tab.foregroundColor
                }
                KaFontIcon {
                    visible: !!tab.row.leftIconCodePoint
                    width: visible ? Math.min(root.horizontal ? content.glyphSize : content.height * 0.8,
                                              tab.row.leftIconMaxSize || content.height) : 0
                    height: width
                    anchors.verticalCenter: parent.verticalCenter
                    codePoint: tab.row.leftIconCodePoint || ""
                    color: tab.foregroundColor
                }
                KaText {
                    visible: text !== ""
                    anchors.verticalCenter: parent.verticalCenter
                    text: tab.row.name || ""
                    color: tab.foregroundColor
                    font.pixelSize: root.big ? Style.tabBigFontSize : Style.fontSizeNormalPx
                }
                Image {
                    visible: !!tab.row.rightIconImageFile
                    width: visible ? content.glyphSize : 0
                    height: width
                    anchors.verticalCenter: parent.verticalCenter
                    source: tab.row.rightIconImageFile ? "qrc:/assets/" + tab.row.rightIconImageFile : ""
                    fillMode: Image.PreserveAspectFit
                }
                KaFontIcon {
                    visible: !!tab.row.rightIconCodePoint
                    width: visible ? content.glyphSize : 0
                    height: width
                    anchors.verticalCenter: parent.verticalCenter
                    codePoint: tab.row.rightIconCodePoint || ""
                    color: tab.row.rightFontIconColor ? tab.row.rightFontIconColor : tab.foregroundColor
                }
            }
            MouseArea {
                id: area
                anchors.fill: parent
                hoverEnabled: true
                onClicked: {
                    root.forceActiveFocus()
                    list.currentIndex = tab.index
                    root.tabSelectionChanged(tab.index)
                }
            }
        }
    }
}
