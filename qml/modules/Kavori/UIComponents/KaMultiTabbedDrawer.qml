import QtQuick
import QtQuick.Layouts

// A drawer with a vertical strip of glyph tabs, each showing one of tabContentItems.
KaDrawer {
    id: root
    property var titles: []
    property var tabContentItems: []
    property var icons: []
    property var fontIcons: []
    property int iconSize: 20
    property int uiLayer: 1
    property alias orientation: tabs.orientation
    property alias currentIndex: tabs.currentIndex

    title: (tabs.currentIndex >= 0 && tabs.currentIndex < titles.length) ? titles[tabs.currentIndex] : ""

    ListModel { id: tabRows }
    function _rebuild() {
        tabRows.clear()
        for (let i = 0; i < icons.length; ++i)
            tabRows.append({ name: "", leftIconImageFile: "", rightIconImageFile: "", leftIconMaxSize: iconSize,
                             leftIconCodePoint: i < fontIcons.length ? fontIcons[i] : "", rightIconCodePoint: "",
                             rightFontIconColor: "" })
    }
    onIconsChanged: _rebuild()
    Component.onCompleted: _rebuild()

    RowLayout {
        anchors.fill: parent
        spacing: 0
        KaTabView {
            id: tabs
            Layout.minimumWidth: 40
            Layout.preferredWidth: 40
            Layout.fillHeight: true
            orientation: Qt.Vertical
            tabHeight: 35
            selectionIsHighlight: true
            uiLayer: root.uiLayer
            model: tabRows
        }
        Item {
            id: page
            Layout.fillWidth: true
            Layout.fillHeight: true
            Repeater {
                model: root.tabContentItems.length
                delegate: Item {
                    required property int index
                    anchors.fill: parent
                    visible: index === tabs.currentIndex
                    Component.onCompleted: {
                        const item = root.tabContentItems[index]
                        if (item) {
                            item.parent = this
                            item.anchors.fill = this
                        }
                    }
                }
            }
        }
    }
}
