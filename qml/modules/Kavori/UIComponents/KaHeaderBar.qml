import QtQuick

Item {
    id: root
    property color backgroundColor: Style.colorBackgroundAlt
    property string title: "Title"
    property string prefix: ""
    property int fontSize: Style.fontSizeHeaderPx
    property bool titleBold: true
    property color foregroundColor: Style.colorForeground
    property color borderColor: Style.colorBorder
    property int borderThickness: 1
    property bool showBorderTop: false
    property bool showBorderBottom: false
    property bool showBorderLeft: false
    property bool showBorderRight: false
    property bool showBorderAll: false

    implicitHeight: titleText.implicitHeight + 2 * Style.dimensionPadding
    implicitWidth: row.implicitWidth + 2 * Style.dimensionIndent

    Rectangle { anchors.fill: parent; color: root.backgroundColor }
    Row {
        id: row
        anchors.left: parent.left
        anchors.leftMargin: Style.dimensionIndent
        anchors.verticalCenter: parent.verticalCenter
        spacing: Style.dimensionSpacing
        KaText { visible: root.prefix !== ""; text: root.prefix; color: root.foregroundColor; font.pixelSize: root.fontSize }
        KaText { id: titleText; text: root.title; color: root.foregroundColor; font.pixelSize: root.fontSize; font.bold: root.titleBold }
    }
    Rectangle { visible: root.showBorderTop || root.showBorderAll; width: parent.width; height: root.borderThickness; color: root.borderColor }
    Rectangle { visible: root.showBorderBottom || root.showBorderAll; y: parent.height - height; width: parent.width; height: root.borderThickness; color: root.borderColor }
    Rectangle { visible: root.showBorderLeft || root.showBorderAll; width: root.borderThickness; height: parent.height; color: root.borderColor }
    Rectangle { visible: root.showBorderRight || root.showBorderAll; x: parent.width - width; width: root.borderThickness; height: parent.height; color: root.borderColor }
}
