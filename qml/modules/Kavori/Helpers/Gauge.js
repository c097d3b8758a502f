.pragma library
.import Kavori.UIComponents 1.0 as UI
// Gauge type tests and panel geometry.

function T() { return UI.Enums.GaugeType }

function isStaticGauge(type) {
    const t = T()
    return type === t.NoGauge || type === t.Image || type === t.Panel || type === t.LinearScale
        || type === t.RadialScale
}
function isDynamicGauge(type) { return !isStaticGauge(type) }
function isAngularGauge(type) {
    const t = T()
    return type === t.Dial || type === t.CroppedCircularImage || type === t.ArcTrack || type === t.RadialScale
}
function isLayerType(type) { return type === T().LayerGroup }
function isPanelType(type) { return type === T().Panel }
function isTextType(type) { return type === T().Text }
function hasChannel(type) {
    const t = T()
    return [t.Bar, t.Dial, t.Value, t.CroppedImage, t.ColourFade, t.MultiImage, t.Status, t.Time,
            t.CroppedCircularImage, t.ArcTrack, t.Lamp].indexOf(type) >= 0
}

function num(v) { return (typeof v === "number" && !isNaN(v)) ? v : 0 }

function panelMinBorder(top, left, right, bottom) {
    let best = 0
    for (const b of [num(top), num(left), num(right), num(bottom)]) {
        if (b > 0 && (best === 0 || b < best))
            best = b
    }
    return best
}

function clampPanelRadius(radius, width, height, top, left, right, bottom) {
    let r = num(radius)
    const w = num(width), h = num(height)
    if (w <= 0 || h <= 0)
        return Math.max(0, r)
    r = Math.min(r, Math.floor(Math.min(w, h) / 2))
    const border = panelMinBorder(top, left, right, bottom)
    if (border === 0)
        return r
    const innerW = w - num(left) - num(right)
    const innerH = h - num(top) - num(bottom)
    if (innerW > 0 && innerH > 0)
        r = Math.min(r, border + Math.floor(Math.min(innerW, innerH) / 2))
    return r
}

function gaugeListNeedsLivePreview(model) {
    if (!model)
        return false
    const n = model.count !== undefined ? model.count : model.length
    if (n === undefined)
        return false
    for (let i = 0; i < n; ++i) {
        const g = typeof model.get === "function" ? model.get(i) : model[i]
        if (!g)
            continue
        if (g.type === T().ArcTrack || !isStaticGauge(g.type))
            return true
    }
    return false
}
