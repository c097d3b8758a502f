import QtQuick
import QtQuick.Controls.Basic

// Keyboard navigation starts again where it ended the last time the menu was open.
Menu {
    id: root
    property bool rememberPosition: true
    property int lastIndex: 0

    // Set by the menu bar that opened this menu: Left and Right then ask for the menu beside it.
    property bool stepsAside: false
    signal stepAside(int step)

    padding: 2
    delegate: KaMenuItem {}

    // Declared in the menu, as an open menu lets no shortcut from outside it through.
    Shortcut {
        sequence: "Left"
        enabled: root.stepsAside && root.visible
        onActivated: root.stepAside(-1)
    }
    Shortcut {
        sequence: "Right"
        enabled: root.stepsAside && root.visible
        onActivated: root.stepAside(1)
    }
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
