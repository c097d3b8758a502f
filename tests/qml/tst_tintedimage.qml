import QtQuick
import QtTest
import Kavori.UIComponents 1.0

// An icon button's tinted image makes its colour overlay, from a document of its own, once it
// has an image to tint; the overlay draws that image in the button's colour and follows it.
Item {
    id: window
    width: 200
    height: 200

    KaIconButton {
        id: button
        width: 24
        height: 24
        foregroundColorOverride: "red"
    }

    TestCase {
        name: "TintedImage"
        when: windowShown

        function overlay() {
            const loader = findChild(button.contentItem, "tintOverlay")
            return loader ? loader.item : null
        }

        function test_overlayTintsTheImage() {
            compare(overlay(), null, "no image, no overlay")
            button.icon.source = "qrc:/assets/menu-close.png"
            tryVerify(() => overlay() !== null)
            tryVerify(() => overlay().visible, 5000, "shown once the image is ready")
            compare(overlay().source.source, button.icon.source)
            tryVerify(() => Qt.colorEqual(overlay().color, "red"))
            button.foregroundColorOverride = "blue"
            tryVerify(() => Qt.colorEqual(overlay().color, "blue"))
        }
    }
}
