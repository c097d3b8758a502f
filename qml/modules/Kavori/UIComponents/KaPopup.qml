import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import "FontIcons.js" as FontIcons

// A large modal popup whose content is built only while it is open.
Popup {
    id: root
    property Component deferredContentItem: null

    parent: T.Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: parent ? parent.width * 0.75 : 400
    height: parent ? parent.height * 0.75 : 300
    padding: 2 * Style.dimensionPadding
    rightInset: -40
    // Centred with the strip that the inset adds on the right (the close button's), so that a
    // wide popup keeps its frame and close button inside the window.
    x: parent ? Math.round((parent.width - width + rightInset) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0

    background: Rectangle {
        color: Style.colorBackground
        border.width: 1
        border.color: Style.colorForegroundActive
        KaFontIconButton {
            objectName: "popupClose"
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: Style.dimensionPadding
            codePoint: FontIcons.close
            backgroundColorOverride: "transparent"
            onConfirmed: root.close()
        }
    }
    contentItem: Loader {
        objectName: "deferredLoader"
        asynchronous: true
        active: root.opened || root.visible
        sourceComponent: root.deferredContentItem
    }
}
