import QtQuick
import QtQuick.Controls.Basic

TabButton {
    id: root
    property int uiLayer: 0
    property color tabIdleColor: Style.colorBackgroundAlt
    property color tabSelectedColor: Style.colorBorderAlt
    property bool closeButton: false
    property bool canMove: false
    property bool showIcon: false
    property string iconCodePoint: "\ue8d8"
    signal closeClicked()
    signal moveLeftClicked()
    signal moveRightClicked()

    readonly property bool barScrollable: TabBar.tabBar ? TabBar.tabBar.scrollBarVisible === true : false
    readonly property color foregroundColor: hovered ? Style.colorForegroundHover : Style.colorForeground

    hoverEnabled: true
    width: implicitContentWidth + 5 * Style.dimensionPadding
    topPadding: 4
    bottomPadding: barScrollable ? 8 : 3

    contentItem: Row {
        spacing: 4
        KaFontIcon {
            visible: root.showIcon
            width: visible ? height : 0
            height: parent.height
            codePoint: root.iconCodePoint
            color: root.foregroundColor
        }
        KaText {
            height: parent.height
            text: root.text
            font: root.font
            color: root.foregroundColor
            verticalAlignment: Text.AlignVCenter
        }
        Row {
            objectName: "hoverButtons"
            visible: root.hovered && (root.canMove || root.closeButton)
            height: parent.height
            Repeater {
                model: [
                    { glyph: "\ue5cb", shown: root.canMove, action: () => root.moveLeftClicked() },
                    { glyph: "\ue5cc", shown: root.canMove, action: () => root.moveRightClicked() },
                    { glyph: "\ue5cd", shown: root.closeButton, action: () => root.closeClicked() },
                ]
                delegate: KaFontIconButton {
                    required property var modelData
                    visible: modelData.shown
                    anchors.verticalCenter: parent.verticalCenter
                    width: root.height / 2
                    height: root.height / 2
                    noIconPadding: true
                    backgroundColorOverride: "transparent"
                    codePoint: modelData.glyph
                    onConfirmed: modelData.action()
                }
            }
        }
    }
    background: Rectangle {
        color: root.checked ? root.tabSelectedColor : root.tabIdleColor
        border.width: root.activeFocus ? 1 : 0
        border.color: Style.colorPrimary
        Rectangle {
            visible: root.checked
            width: parent.width
            height: Style.tabNormalSelectIndicatorThickness
            color: Style.colorForegroundActive
        }
    }
}
