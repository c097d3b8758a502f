import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Kavori 1.0
import "FontIcons.js" as FontIcons

// Put at a window's root: stacks toasts bottom-right and keeps a log of warnings and errors.
Item {
    id: root
    property real notificationScale: 1.0
    readonly property alias toasts: toastModel
    readonly property alias log: logModel
    property int unreadCount: 0
    readonly property bool logPanelShown: logShown
    property bool logShown: false
    readonly property int maxToasts: 5
    readonly property int maxLogEntries: 50

    anchors.fill: parent
    z: 999

    function s(v) { return v * notificationScale }
    function accent(type) {
        if (type === 0) return Style.colorGood
        if (type === 1) return Style.colorWarning
        if (type === 2) return Style.colorError
        return "#4fc3f7"
    }
    function glyph(type) {
        if (type === 0) return FontIcons.check_circle
        if (type === 1) return FontIcons.warning
        if (type === 2) return FontIcons.error
        return FontIcons.info
    }
    function twoDigits(n) { return n < 10 ? "0" + n : String(n) }

    function addToast(message, type, durationMs) {
        while (toastModel.count >= maxToasts)
            toastModel.remove(0)
        toastModel.append({ message: message, toastType: type, durationMs: durationMs,
                            uid: String(Date.now()) + String(Math.random()) })
        if (type === 1 || type === 2) {
            const now = new Date()
            const time = twoDigits(now.getHours()) + ":" + twoDigits(now.getMinutes()) + ":" + twoDigits(now.getSeconds())
            while (logModel.count >= maxLogEntries)
                logModel.remove(0)
            logModel.append({ logMessage: message, logType: type, logTime: time })
            if (!logShown)
                unreadCount += 1
        }
    }
    function removeToast(uid) {
        for (let i = 0; i < toastModel.count; ++i) {
            if (toastModel.get(i).uid === uid) {
                toastModel.remove(i)
                return
            }
        }
    }
    function setLogShown(shown) {
        logShown = shown
        if (shown)
            unreadCount = 0
    }

    // The window's popup layer, and whether it shows anything but the toasts. Followed a turn
    // after the layer changes, as the toasts' own moving in and out of it changes it too.
    readonly property Item popupLayer: T.Overlay.overlay
    property bool popupShown: false
    function followPopupLayer() {
        let shown = false
        const items = popupLayer ? popupLayer.visibleChildren : []
        for (let i = 0; i < items.length; ++i) {
            if (items[i] !== toastLayer.contentItem.parent)
                shown = true
        }
        popupShown = shown
    }
    Connections {
        target: root.popupLayer
        function onVisibleChildrenChanged() { Qt.callLater(root.followPopupLayer) }
    }

    // Over the popups too, while one is open: a toast raised then, such as a failed save of the
    // dialog's own file, is seen at once, not after the dialog closes, and its button takes the
    // click that an open dialog keeps from the rest of the window. Only then: the popup layer,
    // once it shows anything, holds the window's Tab chain, which an open popup fences in anyway.
    // The toasts' own popup is no larger than the toasts, so that every other click goes past it.
    T.Popup {
        id: toastLayer
        parent: root.popupLayer
        z: 1000000
        modal: false
        focus: false
        closePolicy: T.Popup.NoAutoClose
        padding: 0
        background: null
        x: root.width - width - root.s(16)
        y: root.height - root.s(40) - height
        width: stack.width
        height: stack.height
        visible: root.popupShown && toastModel.count > 0
    }

    ListModel { id: toastModel }
    ListModel { id: logModel }

    Connections {
        target: ToastManager
        function onToastRequested(message, type, durationMs) { root.addToast(message, type, durationMs) }
    }
    // What came before any window could show it, such as a start-up notice.
    Component.onCompleted: ToastManager.showWaiting()

    // Escape closes the log, wherever the keys are.
    Shortcut {
        sequence: "Escape"
        enabled: root.logShown
        onActivated: root.setLogShown(false)
    }

    // While the log is open, a click anywhere else closes it.
    MouseArea {
        anchors.fill: parent
        visible: root.logShown
        onPressed: root.setLogShown(false)
    }

    ListView {
        id: stack
        objectName: "toastStack"
        parent: toastLayer.visible ? toastLayer.contentItem : root
        x: parent === root ? root.width - width - root.s(16) : 0
        y: parent === root ? root.height - root.s(40) - height : 0
        width: root.s(320)
        height: Math.min(contentHeight, root.height - root.s(56))
        spacing: root.s(6)
        interactive: false
        verticalLayoutDirection: ListView.BottomToTop
        model: toastModel
        // The view only moves cards aside; each card makes its entrance itself.
        displaced: Transition { NumberAnimation { property: "y"; duration: 200; easing.type: Easing.OutQuad } }

        delegate: Rectangle {
            id: card
            required property string message
            required property int toastType
            required property int durationMs
            required property string uid
            readonly property color accentColor: root.accent(toastType)
            width: stack.width
            height: Math.max(text.implicitHeight + root.s(20), root.s(40))
            color: Style.colorLayer4
            radius: root.s(4)
            border.width: 1
            border.color: Qt.rgba(accentColor.r, accentColor.g, accentColor.b, 0.35)

            // Slides in from the right and fades in. Not a transition of the view: the view stops
            // one where it stands when another card comes or goes meanwhile, as the notices of a
            // log's open run out together a few seconds after it, and moves the card aside
            // instead, which left a card caught at the start of its fade unseen for all its time.
            opacity: 0
            transform: Translate { id: entrance }
            ParallelAnimation {
                running: true
                NumberAnimation { target: entrance; property: "x"; from: stack.width + root.s(24); to: 0; duration: 240; easing.type: Easing.OutCubic }
                NumberAnimation { target: card; property: "opacity"; from: 0; to: 1; duration: 160; easing.type: Easing.InQuad }
            }

            Timer {
                running: true
                interval: card.durationMs
                onTriggered: root.removeToast(card.uid)
            }
            Rectangle { width: root.s(4); height: parent.height; color: card.accentColor; radius: root.s(2) }
            KaFontIcon {
                id: icon
                x: root.s(12)
                anchors.verticalCenter: parent.verticalCenter
                width: root.s(18)
                height: root.s(18)
                codePoint: root.glyph(card.toastType)
                color: card.accentColor
            }
            Text {
                id: text
                anchors.left: icon.right
                anchors.leftMargin: root.s(8)
                anchors.right: closeButton.left
                anchors.rightMargin: root.s(6)
                anchors.verticalCenter: parent.verticalCenter
                text: card.message
                color: Style.colorForeground
                font.pixelSize: root.s(13)
                wrapMode: Text.Wrap
                lineHeight: 1.3
            }
            KaFontIconButton {
                id: closeButton
                objectName: "toastClose"
                anchors.right: parent.right
                anchors.rightMargin: root.s(4)
                anchors.verticalCenter: parent.verticalCenter
                width: root.s(20)
                height: root.s(20)
                noIconPadding: true
                backgroundColorOverride: "transparent"
                codePoint: FontIcons.close
                // Out of the Tab chain: over the popups, a toast's button would hold the keys that
                // Tab and Shift+Tab move through the window; a toast goes by itself.
                focusPolicy: Qt.NoFocus
                onConfirmed: root.removeToast(card.uid)
            }
            // The time left, running down in every frame. The animation scales the bar along x
            // about its left end: no binding is evaluated and nothing is laid out per frame, and
            // the bar keeps its height. The drawn width is the bar's width times the scale. The
            // window is still drawn in every frame while a toast shows: on a software OpenGL at
            // 1250x720 about one core, where steps a quarter of a second apart took a tenth of it.
            Rectangle {
                id: progress
                objectName: "toastTimeLeft"
                x: 1
                anchors.bottom: parent.bottom
                width: card.width - 2
                height: Math.max(1, Math.round(3 * root.notificationScale))
                color: card.accentColor
                opacity: 0.55
                transform: Scale { id: timeLeft; origin.x: 0; xScale: 1 }
                NumberAnimation { target: timeLeft; property: "xScale"; from: 1; to: 0; duration: card.durationMs; running: true }
            }
        }
    }

    KaFontIconButton {
        id: bell
        objectName: "logButton"
        anchors.right: parent.right
        anchors.rightMargin: root.s(16)
        anchors.bottom: parent.bottom
        anchors.bottomMargin: root.s(8)
        width: root.s(28)
        height: root.s(28)
        noIconPadding: true
        backgroundColorOverride: "transparent"
        codePoint: FontIcons.notifications
        foregroundColorOverride: root.unreadCount > 0 ? Style.colorWarning : Style.colorForegroundDisabled
        hoverColorOverride: Style.colorForeground
        onConfirmed: root.setLogShown(!root.logShown)
        // A click leaves the keys where they were; Tab reaches the bell.
        focusPolicy: Qt.TabFocus
        // Reached by Tab, the bell keeps the keys that would otherwise go on past it; Escape hands
        // them back, for the window to give to its content.
        Keys.onPressed: event => {
            switch (event.key) {
            case Qt.Key_Left:
            case Qt.Key_Right:
            case Qt.Key_Up:
            case Qt.Key_Down:
                event.accepted = true
                break
            case Qt.Key_Escape:
                event.accepted = true
                bell.focus = false
                break
            }
        }

        Rectangle {
            objectName: "unreadBadge"
            visible: root.unreadCount > 0
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: -root.s(4)
            width: Math.max(height, badgeText.implicitWidth + root.s(6))
            height: root.s(16)
            radius: height / 2
            color: Style.colorError
            Text {
                id: badgeText
                anchors.centerIn: parent
                text: root.unreadCount > 9 ? "9+" : String(root.unreadCount)
                color: "white"
                font.pixelSize: root.s(10)
            }
        }
    }

    // The log's panel, made the first time it is shown.
    KaOnFirstUse {
        anchors.right: parent.right
        anchors.rightMargin: root.s(16)
        anchors.bottom: bell.top
        anchors.bottomMargin: root.s(6)
        width: root.s(340)
        height: root.s(400)
        wanted: root.logShown
        sourceComponent: logPanel
    }
    Component {
        id: logPanel
        Rectangle {
            objectName: "logPanel"
            visible: root.logShown
            color: Style.colorLayer3
            radius: root.s(6)

            MouseArea { anchors.fill: parent } // clicks inside keep the panel open

            KaText {
                id: logTitle
                x: root.s(10)
                y: root.s(8)
                text: qsTr("Notification log")
                font.pixelSize: root.s(14)
                font.bold: true
            }
            KaFontIconButton {
                objectName: "clearLog"
                anchors.right: parent.right
                anchors.rightMargin: root.s(6)
                anchors.verticalCenter: logTitle.verticalCenter
                width: root.s(22)
                height: root.s(22)
                noIconPadding: true
                backgroundColorOverride: "transparent"
                codePoint: FontIcons.delete_forever
                onConfirmed: logModel.clear()
            }
            ListView {
                id: logList
                anchors.top: logTitle.bottom
                anchors.topMargin: root.s(8)
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: root.s(8)
                clip: true
                model: logModel
                spacing: root.s(4)
                onCountChanged: positionViewAtEnd()
                ScrollBar.vertical: KaScrollBar {}
                delegate: Row {
                    required property string logMessage
                    required property int logType
                    required property string logTime
                    spacing: root.s(6)
                    width: logList.width
                    KaFontIcon {
                        width: root.s(16); height: root.s(16)
                        codePoint: logType === 2 ? FontIcons.error : FontIcons.warning
                        color: logType === 2 ? Style.colorError : Style.colorWarning
                    }
                    Text { text: logTime; color: Style.colorForegroundDisabled; font.pixelSize: root.s(12) }
                    Text {
                        width: logList.width - x
                        text: logMessage
                        color: Style.colorForeground
                        font.pixelSize: root.s(12)
                        wrapMode: Text.Wrap
                    }
                }
            }
            KaText {
                anchors.centerIn: parent
                visible: logModel.count === 0
                text: qsTr("No warnings or errors recorded")
                color: Style.colorForegroundDisabled
            }
        }
    }
}
