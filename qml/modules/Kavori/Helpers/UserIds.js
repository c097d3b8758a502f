.pragma library
.import "NextNumber.js" as NextNumber

// The identities and indexes the configuration editors hand to new entries.

// A new user channel or event of the client configuration: the base 0xC000 plus the smallest
// number no entry of `ids` (the entries of the same kind) with a base of at least 0xC000 uses,
// with the version and user bits, and for an event the event bit. The high range keeps these
// apart from the user channels that logs record from base 0.
function newUserEntryId(ids, isEvent) {
    const used = {}
    for (const id of ids || []) {
        const base = id & 0xFFFF
        if (base >= 0xC000)
            used[base - 0xC000] = true
    }
    const numbers = Object.keys(used).map(Number).sort((a, b) => a - b)
    const id = (0xC000 + NextNumber.nextNumber(numbers)) | (1 << 24) | (1 << 28) | (isEvent ? (1 << 29) : 0)
    return id >>> 0
}

// The smallest error channel index from 1 that none of `indexes` holds; 0 means "none" and is
// never handed out.
function nextErrorChannelIndex(indexes) {
    const used = {}
    for (const index of indexes || [])
        used[index] = true
    let index = 1
    while (used[index])
        ++index
    return index
}
