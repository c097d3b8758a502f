import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Kavori 1.0
import Kavori.UIComponents 1.0
import Kavori.ConfigViews 1.0

Item {
    id: window
    width: 1000
    height: 700

    Component { id: overlay; KaToastOverlay {} }
    Component { id: help; HelpOverlay {} }
    Component {
        id: shortcuts
        KeyboardShortcutsView {
            width: 400; height: 300
            shortcutsModel: ListModel {
                ListElement { description: "Zoom in"; keyName: "+" }
                ListElement { description: "Zoom out"; keyName: "-" }
            }
        }
    }

    TestCase {
        name: "Overlays"
        when: windowShown

        function test_infoToastStaysOutOfTheLog() {
            const o = createTemporaryObject(overlay, window)
            ToastManager.show("Saved")
            compare(o.toasts.count, 1)
            compare(o.toasts.get(0).toastType, 3)
            compare(o.toasts.get(0).durationMs, 6000)
            compare(o.log.count, 0)
            compare(o.unreadCount, 0)
            ToastManager.show("Done", 0, 10)
            compare(o.log.count, 0)
            tryCompare(o.toasts, "count", 1)
        }

        function test_sixthToastDropsTheOldest() {
            const o = createTemporaryObject(overlay, window)
            for (let i = 0; i < 6; ++i)
                ToastManager.show("t" + i, 3, 60000)
            compare(o.toasts.count, 5)
            compare(o.toasts.get(0).message, "t1")
            compare(o.toasts.get(4).message, "t5")
        }

        function test_closeRemovesOnlyThatToastAndLogKeepsIt() {
            const o = createTemporaryObject(overlay, window)
            ToastManager.show("same", 1, 60000)
            ToastManager.show("same", 1, 60000)
            const first = o.toasts.get(0).uid
            const second = o.toasts.get(1).uid
            verify(first !== second)
            o.removeToast(second)
            compare(o.toasts.count, 1)
            compare(o.toasts.get(0).uid, first)
            compare(o.log.count, 2)
            compare(o.log.get(0).logType, 1)
            verify(/^\d\d:\d\d:\d\d$/.test(o.log.get(0).logTime))
        }

        function test_logKeepsFiftyAndBadgeCounts() {
            const o = createTemporaryObject(overlay, window)
            for (let i = 0; i < 51; ++i)
                ToastManager.show("w" + i, i % 2 ? 2 : 1, 60000)
            compare(o.log.count, 50)
            compare(o.log.get(0).logMessage, "w1")
            compare(o.unreadCount, 51)
            const badge = findChild(o, "unreadBadge")
            verify(badge.visible)
            // The log's panel is made as it is first shown.
            verify(!findChild(o, "logPanel"))
            mouseClick(findChild(o, "logButton"))
            verify(o.logPanelShown)
            verify(findChild(o, "logPanel").visible)
            compare(o.unreadCount, 0)
            ToastManager.show("while open", 1, 60000)
            compare(o.unreadCount, 0)
            // A click outside the panel hides it.
            mouseClick(o, 20, 20)
            verify(!o.logPanelShown)
            verify(!findChild(o, "logPanel").visible)
            ToastManager.show("after", 2, 60000)
            compare(o.unreadCount, 1)
        }

        function test_helpOverlayFollowsThePresenter() {
            const h = createTemporaryObject(help, window)
            verify(!h.visible)
            helpPresenter.activeTitle = "Maths"
            helpPresenter.embedUrl = "https://example.invalid/embed/math"
            helpPresenter.panelVisible = true
            verify(h.visible)
            compare(findChild(h, "helpTitle").text, "Help: Maths")
            compare(String(h.webView.url), "https://example.invalid/embed/math")
            const panel = findChild(h, "helpPanel")
            compare(panel.width, 480)
            // The scrim closes the panel; the address empties while hidden.
            mouseClick(h, 10, 10)
            verify(!helpPresenter.panelVisible)
            compare(String(h.webView.url), "")
            tryVerify(() => !h.visible)
        }

        function test_helpVeilTexts() {
            const h = createTemporaryObject(help, window)
            h.webView.available = false
            compare(h.veilText, "Starting help viewer…")
            h.webView.available = true
            h.webView.loading = true
            compare(h.veilText, "Loading help…")
            h.webView.statusMessage = "Page not found"
            compare(h.veilText, "Page not found")
        }

        function test_shortcutRows() {
            const v = createTemporaryObject(shortcuts, window)
            const list = findChild(v, "shortcutList")
            compare(list.count, 2)
            tryVerify(() => list.itemAtIndex(1) !== null)
            compare(list.itemAtIndex(1).height, 20)
            verify(Qt.colorEqual(list.itemAtIndex(1).color, "#05FFFFFF"))
            verify(Qt.colorEqual(list.itemAtIndex(0).color, "transparent"))
        }
    }
}
