.pragma library
// The enumeration identity word: identifier in bits 0-19, user-defined flag in bit 20.

function EnumId(enumId, user) { return (enumId & 0xFFFFF) | ((user ? 1 : 0) << 20) }
function enumIdValue(id) { return id & 0xFFFFF }
function enumIdUser(id) { return ((id >>> 20) & 1) === 1 }
function enumIdValid(id) { return id !== 0 }
function enumIdFromRaw(id) { return id }
function enumIdToRaw(id) { return id }
