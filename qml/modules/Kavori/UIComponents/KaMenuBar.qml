import QtQuick
import QtQuick.Controls.Basic

MenuBar {
    id: root
    // Sent when the last open menu closes, for the window to hand the keys back to its content.
    signal menusClosed()
    padding: 2
    delegate: MenuBarItem {
        id: item
        // A click opens the menu without taking the focus, so the closed menu hands the keys
        // back to the item that had them.
        focusPolicy: Qt.NoFocus
        Connections {
            target: item.menu
            function onClosed() {
                for (let i = 0; i < root.count; ++i)
                    if (root.menuAt(i) && root.menuAt(i).opened)
                        return
                root.menusClosed()
            }
        }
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
