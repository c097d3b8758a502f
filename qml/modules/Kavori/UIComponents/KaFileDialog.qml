import QtQuick
import QtQuick.Dialogs

// A file dialog of the program. It first opens in the settings' folder of logs, not in whatever
// folder the program was started from, and after that where its last file was taken.
FileDialog {
    id: control

    // The file taken, as a local-file address. A name typed into the QML dialog comes back as a
    // bare path, which a reader of addresses takes for no file at all; a typed "#" or "?" comes
    // back as the start of the address's fragment or query.
    readonly property url chosenFile: control.chosen(String(selectedFile))

    function bare(file) {
        return String(file).startsWith("/")
    }
    function chosen(file) {
        if (bare(file))
            return address(typedName(typedPath(file)))
        if (!file.startsWith("file://"))
            return file
        // A file that was listed has "#" and "?" escaped in its address; unescaped, they came from
        // a typed name.
        const cut = file.search(/[?#]/)
        if (cut < 0)
            return address(typedName(decodeURIComponent(file.substring("file://".length))))
        return address(typedName(decodeURIComponent(file.substring("file://".length, cut))
                                 + decodeURIComponent(file.substring(cut))))
    }
    // The dialog joins whatever is typed to the folder it shows, a whole path too
    // ("/logs//home/g1.mathexprg"): a path typed from the top of the disk is that path.
    function typedPath(path) {
        const shown = String(currentFolder)
        const folder = shown.startsWith("file://") ? decodeURIComponent(shown.substring("file://".length)) : shown
        const head = folder.endsWith("/") ? folder : folder + "/"
        return path.startsWith(head + "/") ? path.substring(head.length) : path
    }
    // A name without a suffix gets the default one, as the platform's dialogs give it: the dialog
    // itself adds it only while no folder of the path holds a dot, and a file saved without it is
    // not listed by the filter that opens it again. The dialog reads a typed "#" or "?" as the
    // start of an address's fragment or query and puts its suffix before it: "wet #2" comes back as
    // "wet .klp#2". Both belong to the name, and the suffix to its end.
    function typedName(path) {
        const suffix = defaultSuffix !== "" && fileMode === FileDialog.SaveFile ? "." + defaultSuffix : ""
        if (suffix === "")
            return path
        const folder = path.substring(0, path.lastIndexOf("/") + 1)
        const name = path.substring(folder.length)
        let typed = name
        const cut = name.search(/[?#]/)
        if (cut >= 0) {
            let head = name.substring(0, cut)
            if (head.endsWith(suffix) && head.slice(0, -suffix.length).indexOf(".") < 0)
                head = head.slice(0, -suffix.length)
            typed = head + name.substring(cut)
        }
        return folder + typed + (typed !== "" && typed.indexOf(".") < 0 ? suffix : "")
    }
    // A path as a local-file address: "#" and "?" are part of the name, not its fragment or query.
    function address(path) {
        return "file://" + encodeURI(path).replace(/#/g, "%23").replace(/\?/g, "%3F")
    }

    // Qt's own dialog names its button "Open" in every mode.
    acceptLabel: fileMode === FileDialog.SaveFile ? qsTr("Save") : ""

    currentFolder: typeof settingsPresenter !== "undefined" && settingsPresenter ? settingsPresenter.logsPath : ""

    // The dialog opens where its last file is. A typed name's bare path would send it to the
    // program's working folder, and a typed folder may not be there: the file is taken as a name
    // in the folder the user was in. Later, once every handler has read the file. A name typed and
    // left by Cancel or Escape leaves the same bare path behind.
    function keepFolder() {
        if (!bare(selectedFile))
            return
        const path = typedName(String(selectedFile))
        const name = path.substring(path.lastIndexOf("/") + 1)
        const folder = String(currentFolder)
        Qt.callLater(() => { control.selectedFile = folder + "/" + encodeURIComponent(name) })
    }
    onAccepted: keepFolder()
    onRejected: keepFolder()

    // Qt's own dialog takes a typed name only once its field is left or Return is pressed: until
    // then its Save button stays off, and a click on it does nothing. The name is handed over as
    // it is typed, so that the button saves it at the first click, as the platform's dialogs do.
    property Item nameField: null
    // The shown one: each dialog of the window has its own, hidden while it is closed.
    function findShown(item, name) {
        if (!item || !item.visible)
            return null
        if (item.objectName === name)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = findShown(item.children[i], name)
            if (found)
                return found
        }
        return null
    }
    function followNameField() {
        const window = parentWindow
        const field = window && window.contentItem ? findShown(window.contentItem, "fileNameTextField") : null
        if (!field || field === nameField)
            return
        nameField = field
        // As if the field had been left: the dialog takes the name as a bare path in its folder.
        // Not a name holding "#" or "?", which the dialog would write into its field again without
        // what follows them under the user's fingers, nor a path, which it takes as a folder.
        field.textEdited.connect(() => {
            if (control.visible && field.text !== "" && field.text.search(/[?#/]/) < 0)
                field.editingFinished()
        })
    }
    onVisibleChanged: if (visible && fileMode === FileDialog.SaveFile) Qt.callLater(followNameField)
}
