// Gauge alignment codes to Text alignments: 0 none, 2 left or top, 3 right or bottom, else centre.

export function getHAlign(Text, value) {
    if (value === 0 || value === 2)
        return Text.AlignLeft
    if (value === 3)
        return Text.AlignRight
    return Text.AlignHCenter
}

export function getVAlign(Text, value) {
    if (value === 0 || value === 2)
        return Text.AlignTop
    if (value === 3)
        return Text.AlignBottom
    return Text.AlignVCenter
}
