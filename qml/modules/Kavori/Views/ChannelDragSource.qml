import QtQuick
import QtQuick.Templates as T
import Kavori.UIComponents 1.0

// A channel that can be dragged onto a plot. What is dragged is a label with the channel's name
// on the window's overlay, so that it shows over every panel, also outside a clipped list: it
// offers the channel's raw identity as `draggedChannelID` under the key "KavoriID" and is dropped
// on release.
Item {
    id: source
    property var channelID: 0
    property string channelName: ""
    readonly property bool dragging: dragArea.drag.active
    default property alias content: holder.data

    Item {
        id: holder
        anchors.fill: parent
    }
    MouseArea {
        id: dragArea
        objectName: "channelDragArea"
        anchors.fill: parent
        drag.target: ghost
        drag.threshold: 4
        cursorShape: drag.active ? Qt.ClosedHandCursor : Qt.ArrowCursor
        // The drag's point follows the pointer from where it was pressed.
        onPressed: mouse => {
            const at = source.mapToItem(ghost.parent, mouse.x, mouse.y)
            ghost.x = at.x - ghost.Drag.hotSpot.x
            ghost.y = at.y - ghost.Drag.hotSpot.y
        }
        onReleased: {
            if (drag.active)
                ghost.Drag.drop()
        }
    }
    Rectangle {
        id: ghost
        objectName: "channelDragGhost"
        parent: T.Overlay.overlay
        readonly property var draggedChannelID: source.channelID
        visible: source.dragging
        width: Math.max(source.width, ghostText.implicitWidth + 12)
        height: source.height
        color: Style.colorLayer3
        border.color: Style.colorPrimary
        opacity: 0.85
        Drag.active: source.dragging
        Drag.keys: ["KavoriID"]
        Drag.hotSpot.x: 8
        Drag.hotSpot.y: height / 2
        KaText {
            id: ghostText
            anchors.fill: parent
            anchors.leftMargin: 6
            verticalAlignment: Text.AlignVCenter
            text: source.channelName
        }
    }
}
