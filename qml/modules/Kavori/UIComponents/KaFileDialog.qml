import QtQuick
import QtQuick.Dialogs

// A file dialog of the program. It first opens in the settings' folder of logs, not in whatever
// folder the program was started from, and after that where its last file was taken.
FileDialog {
    id: control

    // The file taken, as a local-file address. A name typed into the QML dialog comes back as a
    // bare path, which a reader of addresses takes for no file at all.
    readonly property url chosenFile: control.bare(selectedFile) ? control.address(String(selectedFile)) : selectedFile

    function bare(file) {
        return String(file).startsWith("/")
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
    // in the folder the user was in. Later, once every handler has read the file.
    onAccepted: {
        if (!bare(selectedFile))
            return
        const name = String(selectedFile).substring(String(selectedFile).lastIndexOf("/") + 1)
        const folder = String(currentFolder)
        Qt.callLater(() => { control.selectedFile = folder + "/" + encodeURIComponent(name) })
    }
}
