.pragma library
// Integer texts for fields that switch between decimal and hexadecimal.

function isMissing(value) {
    return value === null || value === undefined || (typeof value === "number" && isNaN(value))
}

function format(value, showHex, useHexPrefix) {
    if (isMissing(value))
        return ""
    if (showHex)
        return (useHexPrefix ? "0x" : "") + Number(value).toString(16).toUpperCase()
    return Number(value).toString(10)
}

function parse(text, showHex) {
    if (text === null || text === undefined || String(text).length === 0)
        return NaN
    let t = String(text)
    if (showHex) {
        if (t.length >= 2 && t[0] === "0" && (t[1] === "x" || t[1] === "X"))
            t = t.substring(2)
        return parseInt(t, 16)
    }
    return parseInt(t, 10)
}

function alternateTooltip(value, showHex) {
    if (isMissing(value))
        return ""
    if (showHex)
        return Number(value).toString(10) + " (dec)"
    return "0x" + Number(value).toString(16).toUpperCase() + " (hex)"
}

function displayValue(value, showHex) { return format(value, showHex, true) }
