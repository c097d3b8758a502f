.pragma library
// The text of one measurement row: the laps' values, then the unit once. A lap without a value at
// the cursor (the out lap has no reference to be compared with) comes as an empty text and reads
// "-"; with no value at all the unit is left off, so a bare unit never stands for a number.

function valueText(formattedValues, units) {
    if (formattedValues === null || formattedValues === undefined)
        return ""
    const texts = []
    let numbers = 0
    for (let i = 0; i < formattedValues.length; ++i) {
        const text = String(formattedValues[i])
        numbers += text === "" ? 0 : 1
        texts.push(text === "" ? "-" : text)
    }
    return texts.join(",") + (numbers > 0 && units ? " " + units : "")
}
