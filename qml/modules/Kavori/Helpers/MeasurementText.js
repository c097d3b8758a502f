.pragma library
// The texts of one measurement row: each lap's value in its own column, then the unit once. A lap
// without a value at the cursor (the out lap has no reference to be compared with) comes as an
// empty text and reads "-"; with no value at all the unit is left off, so a bare unit never
// stands for a number.

function columnText(formattedValue) {
    const text = formattedValue === null || formattedValue === undefined ? "" : String(formattedValue)
    return text === "" ? "-" : text
}

function unitsText(formattedValues, units) {
    if (formattedValues === null || formattedValues === undefined || !units)
        return ""
    for (let i = 0; i < formattedValues.length; ++i)
        if (String(formattedValues[i]) !== "")
            return units
    return ""
}

// The whole row as one line of text.
function valueText(formattedValues, units) {
    if (formattedValues === null || formattedValues === undefined)
        return ""
    const texts = []
    for (let i = 0; i < formattedValues.length; ++i)
        texts.push(columnText(formattedValues[i]))
    const unit = unitsText(formattedValues, units)
    return texts.join(",") + (unit !== "" ? " " + unit : "")
}
