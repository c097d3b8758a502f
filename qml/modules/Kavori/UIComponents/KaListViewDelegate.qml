import QtQuick

Rectangle {
    id: root
    // A delegate made outside a view has no model in its context.
    property string text: typeof model !== "undefined" && model && model.name !== undefined ? model.name : ""
    property int uiLayer: 0
    readonly property bool current: ListView.isCurrentItem

    width: ListView.view ? ListView.view.width : 100
    height: 25
    color: Style.colorLayers[Math.min(current ? uiLayer + 1 : uiLayer, Style.colorLayers.length - 1)]

    Rectangle { visible: root.current; width: 10; height: parent.height; color: Style.colorForegroundActive }
    KaText {
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        text: root.text
    }
    MouseArea {
        anchors.fill: parent
        onClicked: if (root.ListView.view) root.ListView.view.currentIndex = index
    }
}
