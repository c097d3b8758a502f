import QtQuick

// Makes its component the first time it is wanted and keeps it from then on: what most windows
// never show (a tip, a question, a dialog) is made when first asked for, not with the window.
// Given a `document` rather than a component, the object is made from that file, whose types are
// then loaded only as it is first made, not with the document that declares this loader.
Loader {
    // Set true to have the component made; its going false again keeps what was made.
    property bool wanted: false
    // The file to make the object from (a name relative to the document that sets it goes through
    // Qt.resolvedUrl there), and the values its properties start with.
    property url document
    property var documentProperties: ({})
    active: false
    onWantedChanged: if (wanted) make()
    Component.onCompleted: if (wanted) make()

    // The object, made now if it is not there yet.
    function make() {
        if (!active && document.toString() !== "")
            setSource(document, documentProperties)
        active = true
        return item
    }
}
