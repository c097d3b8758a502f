.pragma library

// Piecewise-linear lookup; sorts the points by keyX in place. The list must not be empty.
function interpolateValue(points, keyX, keyY, x) {
    points.sort((a, b) => a[keyX] - b[keyX])
    const first = points[0]
    const last = points[points.length - 1]
    if (x <= first[keyX])
        return first[keyY]
    if (x >= last[keyX])
        return last[keyY]
    let i = 1
    while (points[i][keyX] <= x)
        ++i
    const a = points[i - 1], b = points[i]
    const span = b[keyX] - a[keyX]
    if (span === 0)
        return b[keyY]
    return a[keyY] + (b[keyY] - a[keyY]) * (x - a[keyX]) / span
}
