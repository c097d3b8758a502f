import QtQuick

// A side panel that folds down to a thin strip.
Rectangle {
    id: root
    default property alias content: contentArea.data
    property string title: ""
    property bool pullFromLeft: true
    property bool isClosed: false
    readonly property int titleBarHeight: 14
    property int closedWidth: titleBarHeight
    property int minimumContentWidth: 0
    property int maxmimumContentWidth: 10000
    readonly property int currentMinimumWidth: isClosed ? closedWidth : minimumContentWidth
    readonly property int currentMaximumWidth: isClosed ? closedWidth : maxmimumContentWidth
    property string openButtonIcon: pullFromLeft ? "<" : ">"
    property string closeButtonIcon: pullFromLeft ? ">" : "<"
    signal isClosedToggled(bool closed)

    function toggleDrawer() {
        isClosed = !isClosed
        isClosedToggled(isClosed)
    }

    color: isClosed ? "transparent" : Style.colorBackgroundAlt
    border.color: isClosed ? "transparent" : Style.colorBorder

    Item {
        id: titleRow
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: root.titleBarHeight
        LayoutMirroring.enabled: !root.pullFromLeft
        LayoutMirroring.childrenInherit: true

        Rectangle {
            id: arrowButton
            objectName: "drawerArrow"
            anchors.left: parent.left
            width: 14
            height: 14
            color: "transparent"
            border.color: Style.colorForeground
            radius: 2
            Text {
                anchors.centerIn: parent
                text: root.isClosed ? root.openButtonIcon : root.closeButtonIcon
                color: Style.colorForeground
                font.pixelSize: 11
            }
            MouseArea { anchors.fill: parent; onClicked: root.toggleDrawer() }
        }
        KaText {
            visible: !root.isClosed
            anchors.centerIn: parent
            text: root.title
            color: Style.colorOnPlotTextNormal
            font.pixelSize: Style.fontSizeNotePx
        }
    }

    Item {
        id: contentArea
        visible: !root.isClosed
        anchors.top: titleRow.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }

    Rectangle {
        objectName: "closedStrip"
        visible: root.isClosed
        anchors.top: titleRow.bottom
        anchors.bottom: parent.bottom
        x: root.pullFromLeft ? 0 : parent.width - width
        width: root.closedWidth
        color: stripArea.containsMouse ? Style.colorForegroundHover : Style.colorBackgroundAlt
        MouseArea { id: stripArea; anchors.fill: parent; hoverEnabled: true; onClicked: root.toggleDrawer() }
    }
}
