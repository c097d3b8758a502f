.pragma library
// Bit helpers of the 32-bit channel identity word: base 0-15, index 16-23, version 24,
// device kind 25-27, user 28, event 29, text value 30.

function isUser(id) { return ((id >>> 28) & 1) === 1 }
function isEvent(id) { return ((id >>> 29) & 1) === 1 }
function baseId(id) { return id & 0xFFFF }
function setEvent(id) { return id | (1 << 29) }
function setUser(id) { return id | (1 << 28) }
function setVersion(id, version) { return (id & ~(1 << 24)) | ((version & 1) << 24) }
// The index is not masked: callers pass 0 to 255.
function withNewIndex(id, index) { return (id & 0xFF00FFFF) | (index << 16) }
