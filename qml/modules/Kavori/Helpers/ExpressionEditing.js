.pragma library

// What the maths expression editor decides without a view: which input names it accepts, the
// names the highlighter shows as variables, and the completion candidates for the word being typed.

// A letter or underscore, then letters, digits and underscores; white space around the name is
// not part of it.
function validVariableName(name) {
    return /^[A-Za-z_][A-Za-z0-9_]*$/.test(String(name).trim())
}

// `inputs` are { name, generateDerivative } rows: each named input, followed by its derivative's
// name when the input has one.
function variableNames(inputs) {
    const names = []
    for (const input of inputs || []) {
        const name = String(input.name || "").trim()
        if (name === "")
            continue
        names.push(name)
        if (input.generateDerivative)
            names.push("d" + name)
    }
    return names
}

// The run of letters, digits, "_" and "." that ends at `cursor`: { start, word }.
function wordAt(text, cursor) {
    let start = cursor
    while (start > 0 && /[A-Za-z0-9_.]/.test(text[start - 1]))
        --start
    return { start: start, word: text.substring(start, cursor) }
}

// The part of an entry a typed word is matched against: the text before its first "(",
// lower-cased.
function entryKey(entry) {
    const bracket = entry.indexOf("(")
    return (bracket < 0 ? entry : entry.substring(0, bracket)).toLowerCase()
}

// The entries of `completionWords` then `variableNames` that the word starts without being
// already complete; none for a word shorter than two characters.
function candidates(word, completionWords, variableNames) {
    if (word.length < 2)
        return []
    const typed = word.toLowerCase()
    return (completionWords || []).concat(variableNames || []).filter(entry => {
        const key = entryKey(entry)
        return key.startsWith(typed) && key !== typed
    })
}

// The text that replaces the word when a candidate is accepted: a function's name and its
// opening bracket, or the whole entry.
function insertion(entry) {
    const bracket = entry.indexOf("(")
    return bracket < 0 ? entry : entry.substring(0, bracket + 1)
}

// A candidate as the list shows it: its name, and its argument part dimmed beside it.
function namePart(entry) {
    const bracket = entry.indexOf("(")
    return bracket < 0 ? entry : entry.substring(0, bracket)
}
function argumentPart(entry) {
    const bracket = entry.indexOf("(")
    return bracket < 0 ? "" : entry.substring(bracket)
}
