import QtQuick
import QtQuick.Controls.Basic

ToolTip {
    id: root
    delay: 250
    contentItem: KaText { text: root.text; wrapMode: Text.Wrap }
    background: Rectangle {
        color: Style.colorBackground
        border.color: Style.colorBorderAlt
        border.width: 1
    }
}
