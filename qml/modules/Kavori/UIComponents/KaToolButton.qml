import QtQuick

Rectangle {
    id: root
    property url icon
    property bool selected: false
    readonly property bool containsMouse: area.containsMouse
    property real hoverOpacityIncrease: Style.opacityOnButtonHover
    property real hoverLightnessFactor: Style.lightnessOnButtonHover
    property real normalOpacity: Style.opacityOnButtonNormal
    property color normalColor: Style.colorOnButtonNormal
    property real selectedOpacity: Style.opacityOnButtonSelected
    property color selectedColor: Style.colorOnButtonSelected
    signal activated()

    readonly property color baseColor: selected ? selectedColor : normalColor
    width: Style.dimensionControlImplicitHeight
    height: width
    color: containsMouse ? Qt.lighter(baseColor, hoverLightnessFactor) : baseColor
    opacity: (selected ? selectedOpacity : normalOpacity) + (containsMouse ? hoverOpacityIncrease : 0)

    Image {
        anchors.fill: parent
        anchors.margins: Style.dimensionPadding
        source: root.icon
        fillMode: Image.PreserveAspectFit
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: root.activated()
    }
}
