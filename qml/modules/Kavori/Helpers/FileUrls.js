.pragma library
// Folders and files as the user reads them: the folder dialogs and the settings hold them as URLs.

// The local path of a file URL ("file:///home/a%20b" gives "/home/a b"); any other text as it is.
function localPath(url) {
    const text = url === undefined || url === null ? "" : String(url)
    return text.startsWith("file://") ? decodeURIComponent(text.substring(7)) : text
}
