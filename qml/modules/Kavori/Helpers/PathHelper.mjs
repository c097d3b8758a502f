// Configuration paths such as a.b[7].c.

export function leafFieldName(path) {
    const dot = path.lastIndexOf(".")
    return dot < 0 ? path : path.substring(dot + 1)
}

export function stemPath(path) {
    if (!path)
        return ""
    const dot = path.lastIndexOf(".")
    return dot < 0 ? "" : path.substring(0, dot)
}
