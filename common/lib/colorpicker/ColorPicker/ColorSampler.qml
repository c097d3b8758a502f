import QtQuick
import QtQuick.Controls.Basic
import ColorPicker 1.0

// A swatch of the current colour that colours can be dragged from and dropped onto.
Control {
    id: root
    required property ColorPickerBackend backend
    signal clicked()
    signal doubleClicked()

    implicitWidth: 50
    implicitHeight: 50

    contentItem: Item {
        id: swatch
        Image {
            anchors.fill: parent
            visible: root.backend.currentColor.a < 1
            source: "alphaBackground.png"
            fillMode: Image.Tile
            horizontalAlignment: Image.AlignLeft
            verticalAlignment: Image.AlignTop
        }
        Rectangle {
            anchors.fill: parent
            color: root.backend.currentColor
            border.color: "lightgray"
        }

        // Dragging moves this invisible stand-in, so the swatch itself stays put.
        Item {
            id: dragProxy
            width: swatch.width
            height: swatch.height
            Drag.active: dragArea.drag.active
            Drag.dragType: Drag.Automatic
            Drag.supportedActions: Qt.CopyAction
            Drag.mimeData: { "application/x-color": root.backend.currentColor }
        }

        MouseArea {
            id: dragArea
            anchors.fill: parent
            drag.target: dragProxy
            onClicked: root.clicked()
            onDoubleClicked: root.doubleClicked()
        }
        DropArea {
            anchors.fill: parent
            keys: ["application/x-color"]
            onEntered: drag => { if (!drag.hasColor) drag.accepted = false }
            onDropped: drop => {
                if (drop.hasColor && drop.proposedAction === Qt.CopyAction) {
                    root.backend.currentColor = drop.colorData
                    drop.acceptProposedAction()
                }
            }
        }
    }
}
