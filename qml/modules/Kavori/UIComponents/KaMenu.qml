import QtQuick
import QtQuick.Controls.Basic

// Keyboard navigation starts again where it ended the last time the menu was open.
Menu {
    id: root
    property bool rememberPosition: true
    property int lastIndex: 0

    padding: 2
    delegate: KaMenuItem {}
    onCurrentIndexChanged: {
        const item = currentIndex >= 0 ? itemAt(currentIndex) : null
        if (item && item instanceof MenuItem && item.enabled)
            lastIndex = currentIndex
    }
    onAboutToShow: {
        if (rememberPosition && lastIndex !== -1)
            currentIndex = lastIndex
    }
    background: Rectangle {
        implicitWidth: 270
        implicitHeight: 30
        color: Style.menuBackgroundColour
        border.color: Style.colorBorder
    }
}
