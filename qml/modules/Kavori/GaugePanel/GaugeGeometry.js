.pragma library

// Shared arithmetic of the gauge item, its area and its setup: values read from a gauge record,
// grid fitting, scale ratios and band colours.

var defaultBandColor = "#1a5a3a"
var roundTypes = ["radial", "steeringWheel", "force"]
var drawnTypes = ["value", "radial", "steeringWheel", "force"]

// A record's number, or the fallback when the key is missing or does not read as a finite number.
function number(record, key, fallback) {
    const v = record ? record[key] : undefined
    if (v === undefined || v === null || v === "" || typeof v === "boolean")
        return fallback
    const n = Number(v)
    return isFinite(n) ? n : fallback
}

function text(record, key, fallback) {
    const v = record ? record[key] : undefined
    return (v === undefined || v === null || String(v) === "") ? fallback : String(v)
}

function gaugeType(record) {
    const t = text(record, "gaugeType", "bar")
    return drawnTypes.indexOf(t) >= 0 ? t : "bar"
}

function isRound(type) {
    return roundTypes.indexOf(type) >= 0
}

function clampValue(value, min, max) {
    return Math.max(min, Math.min(max, value))
}

// A length fitted into a room on a grid: the nearest grid multiple (at least one cell) when it
// fits, else the largest multiple that fits, else the room itself.
function fitSnappedLength(length, room, grid) {
    if (room <= 0)
        return 0
    if (grid <= 0)
        return Math.min(length, room)
    const r = Math.max(grid, Math.round(length / grid) * grid)
    if (r <= room)
        return r
    const largest = Math.floor(room / grid) * grid
    return largest > 0 ? largest : room
}

function fillRatio(value, min, max) {
    if (value === undefined || value === null || !isFinite(value) || min === max)
        return 0
    return clampValue((value - min) / (max - min), 0, 1)
}

// The colour of the last band whose threshold the value reaches, else the first band's.
function bandColor(bands, value, hasValue, fallback) {
    if (!bands || bands.length === 0)
        return fallback
    const first = bands[0] && bands[0].color ? String(bands[0].color) : fallback
    if (!hasValue || !isFinite(value))
        return first
    let color = first
    for (let i = 0; i < bands.length; ++i) {
        const threshold = Number(bands[i].threshold)
        if (threshold <= value && bands[i].color)
            color = String(bands[i].color)
    }
    return color
}

function forceState(primary, secondary, maxValue, invertHorizontal, invertVertical) {
    const range = Math.max(0.001, Math.abs(maxValue))
    if (!isFinite(primary) || !isFinite(secondary))
        return { valid: false, magnitude: 0, normalised: 0, x: 0, y: 0 }
    const magnitude = Math.sqrt(primary * primary + secondary * secondary)
    let nx = clampValue(primary / range, -1, 1)
    let ny = clampValue(secondary / range, -1, 1)
    if (invertHorizontal)
        nx = -nx
    if (invertVertical)
        ny = -ny
    return { valid: true, magnitude: magnitude, normalised: magnitude / range, x: nx, y: ny }
}

function recordById(gauges, gaugeId) {
    if (!gauges)
        return ({})
    for (let i = 0; i < gauges.length; ++i) {
        if (number(gauges[i], "id", 0) === gaugeId)
            return gauges[i]
    }
    return ({})
}
