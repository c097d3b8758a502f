import QtQuick
import QtQuick.Controls.Basic
import Kavori.UIComponents 1.0

// A static help panel showing Markdown text.
Rectangle {
    id: root
    property string title: "Help"
    property string content: ""
    property bool showBorder: true
    property color backgroundColor: Style.colorBackground
    property color borderColor: Style.colorBorder
    property color textColor: Style.colorForeground
    property color titleColor: Style.colorForeground
    property font font

    color: backgroundColor
    border.width: showBorder ? 1 : 0
    border.color: borderColor

    KaText {
        id: heading
        x: Style.dimensionIndent
        y: Style.dimensionPadding * 2
        text: qsTr("Help") + ": " + root.title
        color: root.titleColor
        font.pixelSize: Style.fontSizeHeaderPx
        font.bold: true
    }
    Flickable {
        anchors.top: heading.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: Style.dimensionIndent
        clip: true
        contentHeight: body.implicitHeight
        flickableDirection: Flickable.VerticalFlick
        ScrollBar.vertical: KaScrollBar {}
        Text {
            id: body
            width: parent.width
            text: root.content
            textFormat: Text.MarkdownText
            wrapMode: Text.Wrap
            color: root.textColor
            font: root.font
        }
    }
}
