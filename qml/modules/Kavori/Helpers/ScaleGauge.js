.pragma library
.import Kavori.UIComponents 1.0 as UI
// Scale geometry. Angles are degrees, 0 pointing up and growing clockwise.

function isNum(v) { return typeof v === "number" && !isNaN(v) }

function effectiveRange(configMin, configMax, testMin, testMax) {
    if (isNum(configMin) && isNum(configMax) && configMax > configMin)
        return { min: configMin, max: configMax }
    if (isNum(testMin) && isNum(testMax) && testMax > testMin)
        return { min: testMin, max: testMax }
    return { min: 0, max: 100 }
}
function effectiveInterval(interval) { return isNum(interval) && interval > 0 ? interval : 10 }
function effectiveSweep(sweep) { return isNum(sweep) && Math.abs(sweep) > 0.001 ? sweep : 270 }
function effectiveStartAngle(start, sweep) {
    if (isNum(start) && isNum(sweep) && Math.abs(sweep) > 0.001)
        return start
    if (isNum(start) && Math.abs(start) > 0.001)
        return start
    return 135
}
function effectiveTickWidth(width) { return isNum(width) && width > 0 ? width : 3 }

function defaultRadialRadii(width, height, majorTickLength, pixelSize) {
    const tick = Math.max(1, isNum(majorTickLength) ? majorTickLength : 12)
    const font = Math.max(1, isNum(pixelSize) ? pixelSize : 12)
    const w = isNum(width) ? width : 100, h = isNum(height) ? height : 100
    const valueRadius = Math.max(Math.floor(Math.min(w, h) / 2) - 4, 1)
    const tickRadius = Math.max(1, valueRadius - tick - Math.floor(font / 2) - 4)
    return { valueRadius: valueRadius, tickRadius: tickRadius }
}

function defaultArcTrackRadius(width, height, strokeWidth) {
    const stroke = Math.max(1, isNum(strokeWidth) ? strokeWidth : 8)
    const w = isNum(width) ? width : 100, h = isNum(height) ? height : 100
    return Math.max(Math.floor((Math.min(w, h) - stroke) / 2), 1)
}

function shouldShowLabels(showLabels) { return showLabels === true || showLabels === 1 }
function shouldShowTicks(showTicks) { return showTicks === true || showTicks === 1 }

function majorTickValues(min, max, interval) {
    interval = effectiveInterval(interval)
    if (max <= min)
        return [min]
    const out = []
    let start = Math.ceil(min / interval) * interval
    if (start - min > 1e-9)
        out.push(min)
    else
        start = min
    for (let i = 0; ; ++i) {
        const v = start + i * interval
        if (v > max + interval * 1e-9)
            break
        out.push(Math.min(v, max))
        if (v >= max)
            break
    }
    if (out.length === 0 || Math.abs(out[out.length - 1] - max) > 1e-9)
        out.push(max)
    return out
}

function pointOnArc(cx, cy, radius, degrees) {
    const a = degrees * Math.PI / 180
    return { x: cx + radius * Math.sin(a), y: cy - radius * Math.cos(a) }
}

function radialTickEndpoints(cx, cy, innerRadius, length, degrees) {
    return { inner: pointOnArc(cx, cy, innerRadius, degrees), outer: pointOnArc(cx, cy, innerRadius + length, degrees) }
}

function radialTickLineRect(cx, cy, innerRadius, length, tickWidth, degrees) {
    const p = pointOnArc(cx, cy, innerRadius, degrees)
    const h = Math.max(tickWidth, 1)
    return { x: p.x, y: p.y - h / 2, width: length, height: h, rotation: degrees - 90 }
}

function radialLabelPlacement(cx, cy, radius, degrees, pixelSize) {
    const p = pointOnArc(cx, cy, radius, degrees)
    const h = pixelSize + 4
    return { x: p.x - 40, y: p.y - h / 2, width: 80, height: h }
}

function D() { return UI.Enums.GaugeDirection }
function isLinearScaleVertical(direction) { return direction === D().Up || direction === D().Down }
function isLinearScaleHorizontal(direction) { return !isLinearScaleVertical(direction) }

function effectiveLinearLabelPosition(horizontal, position) {
    const P = UI.Enums.GaugeLabelPosition
    if (horizontal)
        return (position === P.LabelPositionTop || position === P.LabelPositionBottom) ? position : P.LabelPositionBottom
    return (position === P.LabelPositionLeft || position === P.LabelPositionRight) ? position : P.LabelPositionLeft
}

function linearLabelsBeforeAxis(horizontal, position) {
    const P = UI.Enums.GaugeLabelPosition
    return effectiveLinearLabelPosition(horizontal, position) === (horizontal ? P.LabelPositionTop : P.LabelPositionLeft)
}

function linearPositionRatio(direction, min, max, value) {
    const span = max - min
    if (!(span > 0) && !(span < 0))
        return 0
    const v = Math.min(Math.max(value, Math.min(min, max)), Math.max(min, max))
    const ratio = (v - min) / span
    return (direction === D().Left || direction === D().Up) ? 1 - ratio : ratio
}

function linearTickEndpoints(horizontal, axisPos, along, length, before) {
    const sign = before ? -1 : 1
    if (horizontal)
        return { x1: along, y1: axisPos, x2: along, y2: axisPos + sign * length }
    return { x1: axisPos, y1: along, x2: axisPos + sign * length, y2: along }
}

function linearMajorTickRect(horizontal, axisPos, along, length, tickWidth, before) {
    const w = Math.max(tickWidth, 1)
    if (horizontal)
        return { x: along - w / 2, y: before ? axisPos - length : axisPos, width: w, height: length }
    return { x: before ? axisPos - length : axisPos, y: along - w / 2, width: length, height: w }
}

function linearLabelPlacement(horizontal, axisPos, along, gap, pixelSize, before) {
    const h = pixelSize + 4
    if (horizontal)
        return { x: along - 40, y: before ? axisPos - gap - h : axisPos + gap, width: 80, height: h,
                 alignment: 4 | 128 }
    return { x: before ? axisPos - gap - 80 : axisPos + gap, y: along - h / 2, width: 80, height: h,
             alignment: (before ? 2 : 1) | 128 }
}

function paintThickArc(ctx, cx, cy, radius, startDegrees, sweepDegrees, strokeWidth, colour) {
    if (!ctx || !(strokeWidth > 0) || !(Math.abs(sweepDegrees) >= 0.001))
        return
    const steps = Math.max(Math.round(Math.abs(sweepDegrees) * 2), 8)
    const d = Math.max(strokeWidth, 1)
    ctx.fillStyle = colour
    for (let i = 0; i <= steps; ++i) {
        const p = pointOnArc(cx, cy, radius, startDegrees + sweepDegrees * i / steps)
        ctx.beginPath()
        ctx.arc(p.x, p.y, d / 2, 0, 2 * Math.PI)
        ctx.fill()
    }
}
