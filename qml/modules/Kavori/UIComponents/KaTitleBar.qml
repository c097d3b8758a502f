import QtQuick
import QtQuick.Window

// The frameless main window's title bar: icon, menus, a draggable title and the window buttons.
Item {
    id: root
    property string title: ""
    property url icon
    property Component hamburgerDelegate: null
    property Component menuDelegate: null
    property Component extraMenuDelegate: null
    readonly property var window: typeof quickView !== "undefined" && quickView ? quickView : Window.window
    readonly property bool windowMaximised: window ? window.visibility === Window.Maximized : false

    implicitHeight: Style.dimensionControlImplicitHeight

    function toggleMaximised() {
        if (!window)
            return
        if (windowMaximised)
            window.showNormal()
        else
            window.showMaximized()
    }

    Rectangle { anchors.fill: parent; color: Style.colorTitleBarBg }

    Row {
        id: left
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        Image {
            visible: root.icon.toString() !== ""
            anchors.verticalCenter: parent.verticalCenter
            width: visible ? root.height - 10 : 0
            height: width
            x: 5
            source: root.icon
            fillMode: Image.PreserveAspectFit
        }
        Loader { sourceComponent: root.hamburgerDelegate; anchors.verticalCenter: parent.verticalCenter }
        Loader { sourceComponent: root.menuDelegate; anchors.verticalCenter: parent.verticalCenter }
        Loader { sourceComponent: root.extraMenuDelegate; anchors.verticalCenter: parent.verticalCenter }
    }

    KaText {
        id: titleText
        anchors.left: left.right
        anchors.right: buttons.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        text: root.title
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight

        MouseArea {
            id: dragArea
            anchors.fill: parent
            property point pressOffset
            // Set once the window manager has taken the move over; it then follows the pointer itself.
            property bool systemMove: false
            onPressed: mouse => {
                pressOffset = mapToItem(null, mouse.x, mouse.y)
                systemMove = false
            }
            onPositionChanged: {
                if (!root.window || root.window.visibility !== Window.Windowed || systemMove)
                    return
                // Where a window manager moves windows, it does (it knows the screen edges and
                // the other windows); with none, the window follows the pointer here.
                if (root.window.startSystemMove && root.window.startSystemMove()) {
                    systemMove = true
                    return
                }
                if (typeof screenMousePosition === "undefined" || !screenMousePosition)
                    return
                const p = screenMousePosition.cursorPos()
                root.window.x = p.x - pressOffset.x
                root.window.y = p.y - pressOffset.y
            }
            onDoubleClicked: root.toggleMaximised()
        }
    }

    Row {
        id: buttons
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        KaTitleBarButton {
            width: 40; height: parent.height
            icon: "qrc:/assets/menu-minimise.png"
            onActivated: if (root.window) root.window.showMinimized()
        }
        KaTitleBarButton {
            width: 40; height: parent.height
            icon: root.windowMaximised ? "qrc:/assets/menu-restore.png" : "qrc:/assets/menu-maximise.png"
            onActivated: root.toggleMaximised()
        }
        KaTitleBarButton {
            width: 40; height: parent.height
            icon: "qrc:/assets/menu-close.png"
            hoverColor: Style.colorError
            onActivated: Qt.quit()
        }
    }
}
