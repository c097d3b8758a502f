import QtQuick
import QtQuick.Controls.Basic

// The title bar's menus, one title each. A click on a title opens its menu, and closes it only when
// that menu was already open as the pointer came onto the title; while a menu is open, moving onto
// another title opens that one, and so do Left and Right, round from the last to the first. (Qt's
// own menu bar toggled there: a menu that the pointer had just opened on its way to the title
// closed again on the click.)
Row {
    id: root
    default property list<Menu> menus
    readonly property bool menuOpen: openIndex >= 0
    property int openIndex: -1
    // Sent when the open menu closes with none opened after it, for the window to hand the keys
    // back to its content.
    signal menusClosed()
    padding: 2

    // The title item of the menu at index.
    function itemAt(index) { return titles.itemAt(index) }

    function openMenu(index) {
        const title = titles.itemAt(index)
        const menu = menus[index]
        if (!title || !menu)
            return
        // Taken first, so the menu closed for this one does not count as the last one closing.
        openIndex = index
        for (let i = 0; i < menus.length; ++i) {
            // Only the open one answers the arrow keys, so the one closing does not answer too.
            if (menus[i].stepsAside !== undefined)
                menus[i].stepsAside = i === index
            if (i !== index && menus[i].visible)
                menus[i].close()
        }
        // Parented to its title, and closed by a press outside both: a press on its own title
        // toggles it there, not by closing it here first.
        menu.parent = title
        menu.closePolicy = Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
        menu.x = 0
        menu.y = title.height
        menu.open()
    }

    // The next menu that can open from the open one, `step` titles on, round past either end.
    function neighbour(step) {
        for (let n = 1; n < menus.length; ++n) {
            const index = (openIndex + step * n + menus.length * n) % menus.length
            if (menus[index].enabled)
                return index
        }
        return openIndex
    }

    Repeater {
        id: titles
        model: root.menus.length
        delegate: AbstractButton {
            id: title
            required property int index
            readonly property Menu menu: root.menus[index]
            property bool openOnEntry: false
            text: menu ? menu.title : ""
            enabled: menu ? menu.enabled : false
            hoverEnabled: true
            // A click opens the menu without taking the focus from the item that had it.
            focusPolicy: Qt.NoFocus
            height: root.height - root.topPadding - root.bottomPadding
            leftPadding: 12
            rightPadding: 16
            opacity: enabled ? 1 : 0.3
            readonly property bool lit: hovered || (menu !== null && menu.visible)
            contentItem: KaText {
                text: title.text
                color: title.lit ? Style.colorPrimary : Style.colorForeground
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle { color: title.lit ? Style.menuHighlightColour : "transparent" }

            onHoveredChanged: {
                if (!hovered)
                    return
                openOnEntry = menu.visible
                if (root.menuOpen && !menu.visible)
                    root.openMenu(index)
            }
            onClicked: {
                if (menu.visible && openOnEntry)
                    menu.close()
                else
                    root.openMenu(index)
                openOnEntry = menu.visible
            }
            Connections {
                target: title.menu
                ignoreUnknownSignals: true
                function onStepAside(step) { root.openMenu(root.neighbour(step)) }
                function onClosed() {
                    if (root.openIndex !== title.index)
                        return
                    root.openIndex = -1
                    root.menusClosed()
                }
            }
        }
    }
}
