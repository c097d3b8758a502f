import QtQuick
import QtQuick.Controls.Basic

MenuBar {
    id: root
    padding: 2
    delegate: MenuBarItem {
        id: item
        opacity: enabled ? 1 : 0.3
        contentItem: KaText {
            text: item.text
            font: item.font
            color: item.highlighted ? Style.colorPrimary : Style.colorForeground
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle { color: item.highlighted ? Style.menuHighlightColour : "transparent" }
    }
    background: Item {}
}
