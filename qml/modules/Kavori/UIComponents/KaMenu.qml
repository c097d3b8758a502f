import QtQuick
import QtQuick.Controls.Basic
import QtQml.Models

// Keyboard navigation starts again where it ended the last time the menu was open.
Menu {
    id: root
    property bool rememberPosition: true
    property int lastIndex: 0

    // Set by the menu bar that opened this menu: Left and Right then ask for the menu beside it.
    property bool stepsAside: false
    signal stepAside(int step)

    padding: 2
    delegate: KaMenuItem {}

    // Entries made later than the menu, when `entriesWanted` first holds or as the menu first
    // opens, whichever comes first: a window's menus show their titles in its first frame and
    // make their entries after it. The objects of the component's KaMenuEntries join the menu in
    // their order, after what its instantiators have inserted.
    property Component entries: null
    property bool entriesWanted: false
    property QtObject madeEntries: null
    // Once made, the entries stay, whatever `entriesWanted` does later.
    property bool entriesMade: false
    function makeEntries() {
        if (entries !== null)
            entriesMade = true
    }
    onEntriesWantedChanged: if (entriesWanted) makeEntries()
    Component.onCompleted: if (entriesWanted) makeEntries()
    // Made by an instantiator, which parents what it makes itself. Made with
    // `entries.createObject(root)`, they would pass through every loaded module's parent check,
    // and the 3-D scene's check warns of any parent that is not one of its nodes, such as a menu.
    Instantiator {
        active: root.entriesMade
        delegate: root.entries
        onObjectAdded: (index, made) => {
            root.madeEntries = made
            for (let i = 0; i < made.entries.length; ++i) {
                const entry = made.entries[i]
                if (entry instanceof Item)
                    root.addItem(entry)
            }
        }
    }

    // Declared in the menu, as an open menu lets no shortcut from outside it through.
    Shortcut {
        sequence: "Left"
        enabled: root.stepsAside && root.visible
        onActivated: root.stepAside(-1)
    }
    Shortcut {
        sequence: "Right"
        enabled: root.stepsAside && root.visible
        onActivated: root.stepAside(1)
    }
    // Return and Enter choose the marked entry, wherever the keys are inside the open menu.
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: root.visible
        onActivated: {
            const item = root.currentIndex >= 0 ? root.itemAt(root.currentIndex) : null
            if (item && item instanceof MenuItem && item.enabled)
                item.triggered()
        }
    }
    // Opened by keys: the marked entry is one that can be chosen.
    function markFirstEntry() {
        const marked = currentIndex >= 0 ? itemAt(currentIndex) : null
        if (marked && marked instanceof MenuItem && marked.enabled)
            return
        for (let i = 0; i < count; ++i) {
            const item = itemAt(i)
            if (item instanceof MenuItem && item.enabled) {
                currentIndex = i
                return
            }
        }
    }
    onCurrentIndexChanged: {
        const item = currentIndex >= 0 ? itemAt(currentIndex) : null
        if (item && item instanceof MenuItem && item.enabled)
            lastIndex = currentIndex
    }
    onAboutToShow: {
        makeEntries()
        if (rememberPosition && lastIndex !== -1)
            currentIndex = lastIndex
    }
    background: Rectangle {
        implicitWidth: 270
        implicitHeight: 30
        color: Style.menuBackgroundColour
        border.color: Style.colorBorder
    }
}
