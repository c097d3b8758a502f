import QtQuick
import QtQuick.Controls.Basic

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
    function makeEntries() {
        if (madeEntries !== null || entries === null)
            return
        madeEntries = entries.createObject(root)
        for (let i = 0; i < madeEntries.entries.length; ++i) {
            const entry = madeEntries.entries[i]
            if (entry instanceof Item)
                root.addItem(entry)
        }
    }
    onEntriesWantedChanged: if (entriesWanted) makeEntries()
    Component.onCompleted: if (entriesWanted) makeEntries()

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
