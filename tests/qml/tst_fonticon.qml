import QtQuick
import QtTest
import Kavori.UIComponents 1.0

// An icon's glyph fills the largest square of its item, centred, at every size; the sizes share
// one font size for their layout, so that the icons of a window load one font engine.
Item {
    id: window
    width: 200
    height: 200

    Component { id: icon; KaFontIcon { codePoint: FontIcons.close } }

    TestCase {
        name: "FontIcon"
        when: windowShown

        function test_glyphFillsItsSquare_data() {
            return [
                { tag: "small", width: 16, height: 16 },
                { tag: "large", width: 48, height: 48 },
                { tag: "wide", width: 40, height: 20 },
                { tag: "tall", width: 18, height: 30 },
            ]
        }
        function test_glyphFillsItsSquare(data) {
            const item = createTemporaryObject(icon, window, { width: data.width, height: data.height })
            const glyph = item.children[0]
            const side = Math.min(data.width, data.height)
            const box = glyph.mapToItem(item, 0, 0, glyph.width, glyph.height)
            fuzzyCompare(box.width, side, 0.01)
            fuzzyCompare(box.height, side, 0.01)
            fuzzyCompare(box.x + box.width / 2, data.width / 2, 0.01)
            fuzzyCompare(box.y + box.height / 2, data.height / 2, 0.01)
        }

        function test_sizesShareTheirFontSize() {
            const small = createTemporaryObject(icon, window, { width: 16, height: 16 })
            const large = createTemporaryObject(icon, window, { width: 48, height: 48 })
            compare(small.children[0].font.pixelSize, large.children[0].font.pixelSize)
        }
    }
}
