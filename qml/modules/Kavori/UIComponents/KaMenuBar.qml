import QtQuick
import QtQuick.Controls.Basic
import Kavori 1.0

// The title bar's menus, one title each. A click on a title opens its menu, and closes it only when
// that menu was already open as the pointer came onto the title; while a menu is open, moving onto
// another title opens that one, and so do Left and Right, round from the last to the first. (Qt's
// own menu bar toggled there: a menu that the pointer had just opened on its way to the title
// closed again on the click.)
// By keys, as a platform menu bar: a title's "&" marks its mnemonic letter, underlined while Alt
// is held; Alt with the letter opens that menu, and Alt pressed and released alone gives the bar
// the keys, where Left and Right go from title to title, Return, Space, Up or Down open the
// marked one, a letter opens its menu, and Escape or Alt again hands the keys back.
Row {
    id: root
    default property list<Menu> menus
    readonly property bool menuOpen: openIndex >= 0
    property int openIndex: -1
    // The title marked while the bar has the keys, or -1.
    property int keyIndex: -1
    readonly property bool hasKeys: activeFocus && keyIndex >= 0
    readonly property bool showMnemonics: keys.altHeld || hasKeys
    // Sent when the open menu closes with none opened after it, or when the bar gives up the
    // keys, for the window to hand the keys back to its content.
    signal menusClosed()
    padding: 2

    function mnemonicList() {
        const letters = []
        for (let i = 0; i < menus.length; ++i)
            letters.push(keys.mnemonicOf(menus[i].title))
        return letters
    }
    // The bar takes the keys on its first title that opens.
    function takeKeys() {
        keyIndex = -1
        for (let i = 0; i < menus.length && keyIndex < 0; ++i) {
            if (menus[i].enabled)
                keyIndex = i
        }
        if (keyIndex >= 0)
            root.forceActiveFocus(Qt.ShortcutFocusReason)
    }
    function giveUpKeys() {
        keyIndex = -1
        root.menusClosed()
    }
    // Opened by keys, the menu marks its first entry that can be chosen, as Up and Down go on.
    function openByKeys(index) {
        if (index < 0 || !menus[index] || !menus[index].enabled)
            return
        keyIndex = -1
        openMenu(index)
        const menu = menus[index]
        if (menu.markFirstEntry !== undefined)
            menu.markFirstEntry()
    }

    MenuBarKeys {
        id: keys
        window: root.Window.window
        mnemonics: root.mnemonicList()
        onMnemonicPressed: index => root.openByKeys(index)
        // An open menu closes as Alt goes down: whether one was open is taken then.
        property bool menuWasOpen: false
        onAltHeldChanged: if (altHeld) menuWasOpen = root.menuOpen
        onAltTapped: {
            if (root.menuOpen)
                root.menus[root.openIndex].close()
            else if (menuWasOpen)
                return
            else if (root.hasKeys)
                root.giveUpKeys()
            else
                root.takeKeys()
        }
    }
    onActiveFocusChanged: if (!activeFocus) keyIndex = -1

    Keys.onPressed: event => {
        if (keyIndex < 0)
            return
        event.accepted = true
        switch (event.key) {
        case Qt.Key_Left:
        case Qt.Key_Right:
            keyIndex = neighbour(event.key === Qt.Key_Left ? -1 : 1, keyIndex)
            return
        case Qt.Key_Return:
        case Qt.Key_Enter:
        case Qt.Key_Space:
        case Qt.Key_Up:
        case Qt.Key_Down:
            openByKeys(keyIndex)
            return
        case Qt.Key_Escape:
            giveUpKeys()
            return
        }
        const index = keys.mnemonics.indexOf(event.text.toUpperCase())
        if (event.text !== "" && index >= 0)
            openByKeys(index)
        else
            event.accepted = false
    }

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

    // The next menu that can open from the open one (or from `from`), `step` titles on, round
    // past either end.
    function neighbour(step, from) {
        const start = from === undefined ? openIndex : from
        for (let n = 1; n < menus.length; ++n) {
            const index = (start + step * n + menus.length * n) % menus.length
            if (menus[index].enabled)
                return index
        }
        return start
    }

    Repeater {
        id: titles
        model: root.menus.length
        delegate: AbstractButton {
            id: title
            required property int index
            readonly property Menu menu: root.menus[index]
            property bool openOnEntry: false
            text: menu ? keys.plainTitle(menu.title) : ""
            enabled: menu ? menu.enabled : false
            hoverEnabled: true
            // A click opens the menu without taking the focus from the item that had it.
            focusPolicy: Qt.NoFocus
            height: root.height - root.topPadding - root.bottomPadding
            leftPadding: 12
            rightPadding: 16
            opacity: enabled ? 1 : 0.3
            readonly property bool lit: hovered || (menu !== null && menu.visible) || root.keyIndex === index
            contentItem: KaText {
                text: root.showMnemonics && title.menu ? keys.underlinedTitle(title.menu.title) : title.text
                textFormat: root.showMnemonics ? Text.StyledText : Text.PlainText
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
