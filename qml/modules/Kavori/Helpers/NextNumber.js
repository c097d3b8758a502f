.pragma library

// The smallest whole number missing from an ascending list of non-negative whole numbers.
function nextNumber(sorted) {
    if (!sorted || sorted.length === 0 || sorted[0] > 0)
        return 0
    if (sorted.length === 1)
        return 1
    for (let i = 0; i + 1 < sorted.length; ++i) {
        if (sorted[i + 1] > sorted[i] + 1)
            return sorted[i] + 1
    }
    return sorted[sorted.length - 1] + 1
}
