import QtQuick
import QtQuick.Controls.Basic

// Shown only when its flickable's content does not fit; takes no room otherwise.
ScrollBar {
    id: root
    property int gutterSize: 12

    readonly property bool contentOverflows: {
        const f = parent
        if (!f || f.contentWidth === undefined)
            return false
        return orientation === Qt.Vertical ? f.contentHeight > f.height : f.contentWidth > f.width
    }
    readonly property bool shown: policy === ScrollBar.AlwaysOn || (policy !== ScrollBar.AlwaysOff && contentOverflows)

    visible: shown
    implicitWidth: orientation === Qt.Vertical ? (shown ? gutterSize : 0) : 100
    implicitHeight: orientation === Qt.Horizontal ? (shown ? gutterSize : 0) : 100
    padding: 0

    contentItem: Rectangle {
        radius: 2
        color: root.hovered || root.pressed ? Style.colorPrimary : Qt.darker(Style.colorForeground, 2)
    }
    background: Rectangle {
        radius: 2
        color: Qt.lighter(Style.colorBackground, 2)
    }
}
