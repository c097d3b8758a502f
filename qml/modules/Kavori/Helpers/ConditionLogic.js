.pragma library
// Evaluation of the condition rows of event and switch editors.

// Values of the schema's ConditionComparison and ConditionLogic.
var AlwaysFalse = 0
var GreaterThan = 1
var LessThan = 2
var Equal = 3
var NotEqual = 4
var GreaterThanOrEqualTo = 5
var LessThanOrEqualTo = 6
var AlwaysTrue = 7

var And = 1
var Or = 2
var Nor = 3

var EQUAL_EPSILON = 0.0001

function isNumber(v) { return typeof v === "number" && !isNaN(v) }

function evalSingle(lhs, comparison, rhs) {
    if (comparison === AlwaysTrue)
        return true
    if (comparison === AlwaysFalse)
        return false
    if (!isNumber(lhs) || !isNumber(rhs))
        return null
    switch (comparison) {
    case GreaterThan: return lhs > rhs
    case LessThan: return lhs < rhs
    case Equal: return Math.abs(lhs - rhs) < EQUAL_EPSILON
    case NotEqual: return Math.abs(lhs - rhs) >= EQUAL_EPSILON
    case GreaterThanOrEqualTo: return lhs >= rhs
    case LessThanOrEqualTo: return lhs <= rhs
    }
    return null
}

function valueOf(source, channelId) {
    if (!source)
        return undefined
    if (typeof source === "function")
        return source(channelId)
    if (typeof source.getChannelValue === "function")
        return source.getChannelValue(channelId)
    return undefined
}

function isEmptyValue(v) { return v === undefined || v === null || v === "" }

function rowAt(model, i) {
    if (typeof model.get === "function")
        return model.get(i)
    return model[i]
}

function rowCount(model) {
    if (model.count !== undefined)
        return model.count
    return model.length !== undefined ? model.length : 0
}

// Rows combine left to right, each through the logic of the row before it; rows whose data is
// missing are skipped but still pass their logic on. "nodata" when nothing could be evaluated
// because data was missing.
function evalSet(model, source) {
    if (!model || rowCount(model) === 0)
        return null
    let total = null
    let evaluated = false
    let missing = false
    let previousLogic = And
    const n = rowCount(model)
    for (let i = 0; i < n; ++i) {
        const row = rowAt(model, i)
        const logic = previousLogic
        previousLogic = row.logic
        let result
        if (row.comparison === AlwaysTrue) {
            result = true
        } else if (row.comparison === AlwaysFalse) {
            result = false
        } else {
            if (!row.channelId) { missing = true; continue }
            const lhs = valueOf(source, row.channelId)
            if (isEmptyValue(lhs)) { missing = true; continue }
            let rhs = row.rhs
            if (row.rhsChannelId && row.rhsChannelId !== 0) {
                rhs = valueOf(source, row.rhsChannelId)
                if (isEmptyValue(rhs) || !isNumber(Number(rhs))) { missing = true; continue }
                rhs = Number(rhs)
            }
            result = evalSingle(Number(lhs), row.comparison, Number(rhs))
            if (result === null) { missing = true; continue }
        }
        if (!evaluated) {
            total = result
            evaluated = true
        } else if (logic === Or) {
            total = total || result
        } else if (logic === Nor) {
            total = !(total || result)
        } else {
            total = total && result
        }
    }
    if (!evaluated && missing)
        return "nodata"
    return total
}
