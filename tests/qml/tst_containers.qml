import QtQuick
import QtQuick.Controls.Basic
import QtTest
import QtQuick.Window
import Kavori.UIComponents 1.0
// The program's 3-D track map loads this module, whose parent check then runs on every object
// made with a parent: the menus' later entries must not trip it.
import Qt3D.Core

Item {
    id: window
    width: 800
    height: 600

    Component {
        id: menuComponent
        KaMenu {
            KaMenuItem { text: "One" }
            KaMenuItem { text: "Two" }
            KaMenuItem { text: "Three" }
        }
    }
    // Entries that cannot be chosen at either end and between: separators, entries that are off,
    // one hidden.
    Component {
        id: edgesMenuComponent
        KaMenu {
            KaMenuSeparator {}
            KaMenuItem { text: "Off first"; enabled: false }
            KaMenuItem { text: "One" }
            KaMenuSeparator {}
            KaMenuItem { text: "Two" }
            KaMenuItem { text: "Hidden"; visible: false; height: 0 }
            KaMenuItem { text: "Three" }
            KaMenuItem { text: "Off last"; enabled: false }
            KaMenuSeparator {}
        }
    }
    // Entries made later than the menu: an instantiator's items come first, then the others in
    // their order, as if declared in the menu.
    Component {
        id: laterMenuComponent
        KaMenu {
            id: laterMenu
            property var names: ["First", "Second"]
            entries: KaMenuEntries {
                Instantiator {
                    model: laterMenu.names
                    delegate: KaMenuItem { required property string modelData; text: modelData }
                    onObjectAdded: (index, object) => laterMenu.insertItem(index, object)
                    onObjectRemoved: (index, object) => laterMenu.removeItem(object)
                }
                KaMenuSeparator {}
                KaMenuItem { objectName: "lastEntry"; text: "Last" }
            }
        }
    }
    Component { id: fileList; KaFileListView { width: 300; height: 300; model: ["a.mp3", "b.wav", "c.mp4", "d.txt", "e", "f", "g"] } }
    Component { id: drawer; KaDrawer { width: 200; height: 300; title: "Files"; Item { objectName: "payload" } } }
    Component {
        id: tabBar
        KaTabBar {
            width: 400
            KaTabButton { objectName: "closable"; text: "Tab one"; closeButton: true }
            KaTabButton { text: "Tab two" }
        }
    }
    Component {
        id: popup
        KaPopup {
            property int built: 0
            deferredContentItem: Component { Item { Component.onCompleted: built += 1 } }
        }
    }
    Component {
        id: tabView
        KaTabView {
            width: 120
            model: [{ name: "Alpha" }, { name: "Beta" }, { name: "Gamma" }, { name: "Delta" }]
        }
    }

    Component { id: titleBar; KaTitleBar { width: 600; title: "Pellaris" } }

    property Component spy: Component { SignalSpy {} }

    TestCase {
        name: "Containers"
        when: windowShown

        function test_menuRemembersPosition() {
            const menu = createTemporaryObject(menuComponent, window)
            menu.open()
            tryVerify(() => menu.opened)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            const current = menu.currentIndex
            verify(current > 0)
            menu.close()
            tryVerify(() => !menu.visible)
            menu.open()
            tryVerify(() => menu.opened)
            compare(menu.currentIndex, current)
            compare(menu.lastIndex, current)
        }

        // The entry marked before the key ("" for none), the key, the entry marked after it.
        function test_menuKeysGoRound_data() {
            return [
                { tag: "Up on the first goes to the last", from: "One", key: Qt.Key_Up, to: "Three" },
                { tag: "Down on the last goes to the first", from: "Three", key: Qt.Key_Down, to: "One" },
                { tag: "Down past a separator", from: "One", key: Qt.Key_Down, to: "Two" },
                { tag: "Down past a hidden entry", from: "Two", key: Qt.Key_Down, to: "Three" },
                { tag: "Up past a hidden entry", from: "Three", key: Qt.Key_Up, to: "Two" },
                { tag: "Home", from: "Three", key: Qt.Key_Home, to: "One" },
                { tag: "End", from: "One", key: Qt.Key_End, to: "Three" },
                { tag: "Down with none marked", from: "", key: Qt.Key_Down, to: "One" },
                { tag: "Up with none marked", from: "", key: Qt.Key_Up, to: "Three" },
            ]
        }
        function test_menuKeysGoRound(data) {
            const menu = createTemporaryObject(edgesMenuComponent, window, { rememberPosition: false })
            menu.open()
            tryVerify(() => menu.opened)
            menu.currentIndex = menuTexts(menu).indexOf(data.from)
            compare(menu.currentIndex >= 0, data.from !== "")
            keyClick(data.key)
            compare(menuTexts(menu)[menu.currentIndex], data.to)
            // The marked entry has the keys: Space chooses it.
            const chosen = createTemporaryObject(spy, window, { target: menu.itemAt(menu.currentIndex), signalName: "triggered" })
            keyClick(Qt.Key_Space)
            compare(chosen.count, 1)
        }

        function menuTexts(menu) {
            const texts = []
            for (let i = 0; i < menu.count; ++i)
                texts.push(menu.itemAt(i).text === undefined ? "-" : menu.itemAt(i).text)
            return texts
        }

        function test_menuEntriesMadeLater_data() {
            return [{ tag: "when wanted", byOpening: false }, { tag: "as it first opens", byOpening: true }]
        }
        function test_menuEntriesMadeLater(data) {
            failOnWarning(/graphical object was not placed/)
            // Made as the window's menus are, inside their item rather than by a parent passed
            // here, which would trip that check itself.
            const menu = createTemporaryObject(laterMenuComponent, null, { parent: window })
            compare(menu.count, 0)
            if (data.byOpening) {
                menu.open()
                tryVerify(() => menu.opened)
            } else {
                menu.entriesWanted = true
            }
            compare(menuTexts(menu), ["First", "Second", "-", "Last"])
            verify(findChild(menu, "lastEntry") !== null)
            // Made once: wanting them again, or opening again, adds none.
            menu.close()
            tryVerify(() => !menu.visible)
            menu.entriesWanted = false
            menu.entriesWanted = true
            menu.open()
            tryVerify(() => menu.opened)
            compare(menu.count, 4)
            // The instantiator still answers its model.
            menu.names = ["Only"]
            compare(menuTexts(menu), ["Only", "-", "Last"])
        }

        function test_fileListShiftRange() {
            const list = createTemporaryObject(fileList, window)
            list.click(2, Qt.NoModifier)
            list.click(5, Qt.ShiftModifier)
            compare(list.selectedRows, [2, 3, 4, 5])
            list.click(3, Qt.ShiftModifier)
            compare(list.selectedRows, [2, 3, 4, 5])
            list.click(4, Qt.ControlModifier)
            compare(list.selectedRows, [2, 3, 5])
            list.click(6, Qt.NoModifier)
            compare(list.selectedRows, [6])
            compare(list.listView.currentIndex, 6)
            compare(list.glyphFor("song.MP3"), "\ue029")
            compare(list.glyphFor("movie.mp4"), "\ue02c")
            compare(list.glyphFor("notes"), "\ue66d")
        }

        function test_drawerArrowTwice() {
            const d = createTemporaryObject(drawer, window)
            const toggled = createTemporaryObject(spy, window, { target: d, signalName: "isClosedToggled" })
            const arrow = findChild(d, "drawerArrow")
            mouseClick(arrow)
            verify(d.isClosed)
            compare(d.currentMaximumWidth, d.closedWidth)
            mouseClick(arrow)
            verify(!d.isClosed)
            compare(toggled.count, 2)
            compare(toggled.signalArguments[0][0], true)
            compare(toggled.signalArguments[1][0], false)
            // The closed strip opens it too.
            d.toggleDrawer()
            mouseClick(findChild(d, "closedStrip"))
            verify(!d.isClosed)
        }

        function test_tabCloseGlyphOnlyWhileHovered() {
            const bar = createTemporaryObject(tabBar, window)
            const tab = findChild(bar, "closable")
            const buttons = findChild(tab, "hoverButtons")
            const closed = createTemporaryObject(spy, window, { target: tab, signalName: "closeClicked" })
            verify(!buttons.visible)
            mouseMove(tab, tab.width / 2, tab.height / 2)
            tryVerify(() => buttons.visible)
            mouseMove(window, window.width - 5, window.height - 5)
            tryVerify(() => !buttons.visible)
            compare(closed.count, 0)
        }

        // The bar says when its tabs overflow it, as its width changes, and the tabs then make room
        // below them for the scroll bar.
        function test_tabBarNotesOverflow() {
            const bar = createTemporaryObject(tabBar, window)
            const tab = findChild(bar, "closable")
            tryVerify(() => !bar.scrollBarVisible)
            const roomy = tab.bottomPadding
            bar.width = 60
            tryVerify(() => bar.scrollBarVisible)
            verify(tab.bottomPadding > roomy)
            bar.width = 400
            tryVerify(() => !bar.scrollBarVisible)
            compare(tab.bottomPadding, roomy)
        }

        function test_popupDefersContent() {
            const p = createTemporaryObject(popup, window)
            const loader = findChild(p, "deferredLoader")
            verify(!loader.active)
            compare(p.built, 0)
            p.open()
            tryCompare(p, "built", 1)
            p.close()
            tryVerify(() => !loader.active)
        }

        function test_tabViewSelection() {
            const v = createTemporaryObject(tabView, window)
            const selected = createTemporaryObject(spy, window, { target: v, signalName: "tabSelectionChanged" })
            compare(v.count, 4)
            const second = findChild(v, "tab1")
            mouseClick(second)
            compare(v.currentIndex, 1)
            compare(selected.signalArguments[0][0], 1)
        }
    
        function test_titleBarDragMovesTheWindow() {
            const bar = createTemporaryObject(titleBar, window)
            const win = bar.Window.window
            if (win.visibility !== Window.Windowed)
                skip("the test window is not in the normal state")
            mousePress(bar, 300, 10)
            screenMousePosition.position = Qt.point(700, 450)
            mouseMove(bar, 310, 12)
            const pressAt = bar.mapToItem(null, 300, 10)
            compare(win.x, 700 - Math.round(pressAt.x))
            compare(win.y, 450 - Math.round(pressAt.y))
            mouseRelease(bar, 310, 12)
            verify(!bar.windowMaximised)
        }
    }
}
