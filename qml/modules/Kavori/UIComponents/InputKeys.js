.pragma library
// Key habits shared by the text inputs and spin boxes.

// Ctrl+Z and Ctrl+Y / Ctrl+Shift+Z go to the configuration presenter's undo history of the
// item; the input's own text undo never runs. Returns true when the key was one of them.
function handleUndoKeys(event, presenter, contextItem) {
    const ctrl = (event.modifiers & Qt.ControlModifier) !== 0
    if (!ctrl)
        return false
    const shift = (event.modifiers & Qt.ShiftModifier) !== 0
    if (event.key === Qt.Key_Z && !shift) {
        if (presenter)
            presenter.undo(contextItem)
        return true
    }
    if (event.key === Qt.Key_Y || (event.key === Qt.Key_Z && shift)) {
        if (presenter)
            presenter.redo(contextItem)
        return true
    }
    return false
}

function isHexDigit(c) { return /^[0-9a-fA-F]$/.test(c) }

// Alt+X: the hexadecimal digits before the cursor become their character, or the character
// before the cursor becomes its code point. Returns { text, cursor } or null when nothing changes.
function convertCharacterCode(text, cursor) {
    let start = cursor
    while (start > 0 && isHexDigit(text[start - 1]))
        --start
    const digits = text.substring(start, cursor)
    if (digits.length >= 1 && digits.length <= 8) {
        const code = parseInt(digits, 16)
        if (code <= 0x10FFFF) {
            const ch = String.fromCodePoint(code)
            return { text: text.substring(0, start) + ch + text.substring(cursor), cursor: start + ch.length }
        }
    }
    if (cursor === 0)
        return null
    let from = cursor - 1
    const low = text.charCodeAt(cursor - 1)
    if (cursor >= 2 && low >= 0xDC00 && low <= 0xDFFF) {
        const high = text.charCodeAt(cursor - 2)
        if (high >= 0xD800 && high <= 0xDBFF)
            from = cursor - 2
    }
    const code = text.codePointAt(from)
    let hex = code.toString(16).toUpperCase()
    if (code <= 0xFFFF)
        while (hex.length < 4)
            hex = "0" + hex
    return { text: text.substring(0, from) + hex + text.substring(cursor), cursor: from + hex.length }
}
