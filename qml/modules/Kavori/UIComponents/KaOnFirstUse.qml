import QtQuick

// Makes its component the first time it is wanted and keeps it from then on: what most windows
// never show (a tip, a question, a dialog) is made when first asked for, not with the window.
Loader {
    // Set true to have the component made; its going false again keeps what was made.
    property bool wanted: false
    active: false
    onWantedChanged: if (wanted) active = true
    Component.onCompleted: if (wanted) active = true

    // The object, made now if it is not there yet.
    function make() {
        active = true
        return item
    }
}
