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
    // Up and Down go round past either end, Home and End go to the ends: always onto an entry that
    // can be chosen, past separators and entries that are off or hidden. Qt's own menu stops at
    // either end and has no Home or End.
    Shortcut {
        sequence: "Up"
        enabled: root.visible
        onActivated: root.markEntry(root.currentIndex < 0 ? root.count : root.currentIndex, -1)
    }
    Shortcut {
        sequence: "Down"
        enabled: root.visible
        onActivated: root.markEntry(root.currentIndex, 1)
    }
    Shortcut {
        sequence: "Home"
        enabled: root.visible
        onActivated: root.markEntry(-1, 1)
    }
    Shortcut {
        sequence: "End"
        enabled: root.visible
        onActivated: root.markEntry(root.count, -1)
    }
    function canBeChosen(index) {
        const item = index >= 0 ? itemAt(index) : null
        return item !== null && item instanceof MenuItem && item.enabled && item.visible
    }
    // Marks the first entry that can be chosen `step` entries on from `from` (which may be one
    // past either end), round past the ends.
    function markEntry(from, step) {
        for (let n = 1; n <= count; ++n) {
            const index = ((from + step * n) % count + count) % count
            if (canBeChosen(index)) {
                currentIndex = index
                return
            }
        }
    }
    // Opened by keys: the marked entry is one that can be chosen.
    function markFirstEntry() {
        if (!canBeChosen(currentIndex))
            markEntry(-1, 1)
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
