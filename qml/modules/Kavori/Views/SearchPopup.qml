import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Kavori.UIComponents 1.0

// A name chosen by typing: the names that hold the typed text (in any case) are listed, the
// arrow keys move in the list and Return chooses, as a click does. Centred on the window.
Popup {
    id: search
    property string title: ""
    property var names: []
    signal chosen(string name)

    readonly property var matches: {
        const wanted = field.text.toLowerCase()
        return names.filter(name => wanted === "" || String(name).toLowerCase().indexOf(wanted) >= 0)
    }

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: 420
    height: Math.min(parent ? parent.height * 0.6 : 400, 96 + Math.max(1, matches.length) * 26)
    modal: true
    focus: true
    padding: Style.dimensionPadding
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    function choose(name) {
        close()
        if (name !== undefined && name !== "")
            chosen(name)
    }

    onAboutToShow: {
        field.text = ""
        list.currentIndex = 0
    }
    onOpened: field.forceActiveFocus()

    background: Rectangle { color: Style.colorBackground; border.color: Style.colorForegroundActive }
    contentItem: Column {
        spacing: Style.dimensionSpacing
        KaText {
            text: search.title
            font.bold: true
        }
        KaTextInput {
            id: field
            objectName: "searchField"
            width: parent.width
            height: 26
            focus: true
            placeholderText: qsTr("Type to search")
            onTextEdited: list.currentIndex = 0
            Keys.onDownPressed: list.currentIndex = Math.min(list.count - 1, list.currentIndex + 1)
            Keys.onUpPressed: list.currentIndex = Math.max(0, list.currentIndex - 1)
            onAccepted: search.choose(search.matches[list.currentIndex])
        }
        ListView {
            id: list
            objectName: "searchMatches"
            width: parent.width
            height: search.availableHeight - y
            clip: true
            model: search.matches
            delegate: Rectangle {
                required property int index
                required property var modelData
                objectName: "searchMatch"
                width: ListView.view.width
                height: 26
                color: ListView.isCurrentItem ? Style.colorOnButtonSelected : "transparent"
                KaText {
                    anchors.fill: parent
                    anchors.leftMargin: Style.dimensionPadding
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    text: parent.modelData
                }
                TapHandler { onTapped: search.choose(parent.modelData) }
            }
        }
    }
}
