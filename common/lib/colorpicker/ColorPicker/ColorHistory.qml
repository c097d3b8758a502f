import QtQuick
import QtQuick.Controls.Basic
import ColorPicker 1.0

// A strip of the recently chosen colours; a left click picks one, a right click asks the owner.
Control {
    id: root
    required property ColorPickerBackend backend
    property int historySize: ColorHistoryModel.historySize
    property real swatchSize: 30

    signal rightClicked(int colorIndex)

    onHistorySizeChanged: ColorHistoryModel.historySize = historySize
    function addToHistory(color) { ColorHistoryModel.append(color) }

    implicitHeight: swatchSize
    contentItem: Flickable {
        clip: true
        height: root.swatchSize
        flickableDirection: Flickable.HorizontalFlick
        contentWidth: Math.max(width, row.implicitWidth)
        contentHeight: height

        Row {
            id: row
            spacing: 2
            Repeater {
                objectName: "historyRepeater"
                model: ColorHistoryModel
                delegate: Item {
                    id: entry
                    required property color colorRole
                    required property int index
                    width: root.swatchSize
                    height: root.swatchSize
                    Image {
                        anchors.fill: parent
                        visible: entry.colorRole.a < 1
                        source: "alphaBackground.png"
                        fillMode: Image.Tile
                        horizontalAlignment: Image.AlignLeft
                        verticalAlignment: Image.AlignTop
                    }
                    Rectangle { anchors.fill: parent; color: entry.colorRole }

                    Item {
                        id: dragProxy
                        width: entry.width
                        height: entry.height
                        Drag.active: area.drag.active
                        Drag.dragType: Drag.Automatic
                        Drag.supportedActions: Qt.CopyAction
                        Drag.mimeData: { "application/x-color": entry.colorRole }
                    }

                    MouseArea {
                        id: area
                        anchors.fill: parent
                        hoverEnabled: true
                        acceptedButtons: Qt.LeftButton | Qt.RightButton
                        drag.target: dragProxy
                        onClicked: mouse => {
                            if (mouse.button === Qt.RightButton)
                                root.rightClicked(entry.index)
                            else
                                root.backend.currentColor = entry.colorRole
                        }
                    }
                    ToolTip.visible: area.containsMouse
                    ToolTip.delay: Qt.styleHints.mousePressAndHoldInterval
                    ToolTip.text: String(entry.colorRole)
                }
            }
        }
    }
}
