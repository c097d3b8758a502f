import QtQuick
import QtQuick.Controls.Basic

Control {
    id: root
    property var model: []
    property int currentIndex: 0
    property int segmentWidth: 60
    signal activated(int index)

    implicitWidth: segmentWidth * (model ? model.length : 0)
    implicitHeight: Style.dimensionControlImplicitHeight

    background: Rectangle {
        color: Style.colorControl
        border.color: Style.colorBorderAlt
        radius: height / 2
    }
    contentItem: Row {
        Repeater {
            model: root.model
            delegate: Item {
                id: segment
                required property int index
                required property var modelData
                objectName: "segment" + index
                width: root.segmentWidth
                height: root.height
                readonly property bool current: index === root.currentIndex
                Rectangle {
                    anchors.fill: parent
                    anchors.margins: 4
                    radius: height / 2
                    color: "transparent"
                    border.width: 2
                    border.color: Style.colorForegroundActive
                    visible: segment.current
                }
                KaText {
                    anchors.centerIn: parent
                    text: segment.modelData
                    font.bold: segment.current
                    color: segment.current ? Style.colorForegroundActive : Style.colorForegroundDisabled
                }
                TapHandler {
                    onTapped: {
                        if (segment.current)
                            return
                        root.currentIndex = segment.index
                        root.activated(segment.index)
                    }
                }
            }
        }
    }
}
