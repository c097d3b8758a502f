.pragma library
// A channel's name as the open logs know it, its number while they do not.

function nameOf(dataSource, channelId) {
    const props = dataSource ? dataSource.channelProps : null
    const entry = props ? props[String(channelId)] : undefined
    if (entry && entry.name)
        return entry.name
    return String(channelId)
}
