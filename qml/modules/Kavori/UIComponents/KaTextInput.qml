import QtQuick
import "InputKeys.js" as InputKeys

// A labelled one-line input with the configuration undo keys and Alt+X character codes.
FocusScope {
    id: root
    property string label: ""
    property real labelWidth: label !== "" ? labelItem.implicitWidth : 0
    property int labelAlignment: Text.AlignLeft
    property alias validator: input.validator
    property alias displayText: input.displayText
    property alias text: input.text
    property alias font: input.font
    property alias verticalAlignment: input.verticalAlignment
    property alias horizontalAlignment: input.horizontalAlignment
    property alias wrapMode: input.wrapMode
    property alias selectByMouse: input.selectByMouse
    property alias readOnly: input.readOnly
    property alias echoMode: input.echoMode
    property alias cursorPosition: input.cursorPosition
    property alias acceptableInput: input.acceptableInput
    readonly property alias textInput: input
    property bool noBorder: false
    property bool roundedEdges: true
    property bool highlightOnFocus: true
    property bool externalError: false
    property string placeholderText: ""
    property int inputRightMargin: Style.dimensionPadding

    signal accepted()
    signal editingFinished()
    signal textEdited()

    readonly property bool hovered: hover.hovered
    property color foregroundColor: (externalError || !input.acceptableInput) ? Style.colorError
                                           : input.readOnly ? Style.colorForeground
                                           : (hovered || input.cursorVisible) ? Style.colorForegroundHover
                                           : Style.colorForeground
    Behavior on foregroundColor { ColorAnimation { duration: Style.animationDurationNormal } }

    activeFocusOnTab: true
    implicitWidth: Style.dimensionControlImplicitWidth
    implicitHeight: Math.max(Style.dimensionControlImplicitHeight, input.implicitHeight + 2 * Style.dimensionPadding)

    HoverHandler { id: hover; enabled: root.enabled }

    KaText {
        id: labelItem
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        width: root.labelWidth
        visible: root.label !== ""
        text: root.label
        font: input.font
        horizontalAlignment: root.labelAlignment
        elide: Text.ElideRight
        opacity: root.enabled ? 1 : 0.5
    }

    Rectangle {
        id: box
        anchors.left: labelItem.visible ? labelItem.right : parent.left
        anchors.leftMargin: labelItem.visible ? 2 * Style.dimensionPadding : 0
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        color: Style.colorControl
        radius: root.roundedEdges ? Style.dimensionControlRadius : 0
        border.width: (root.noBorder || input.readOnly) ? 0 : input.activeFocus ? 2 : 1
        border.color: Qt.lighter(root.foregroundColor, Style.lightnessControlBorder)

        MouseArea {
            anchors.fill: parent
            onPressed: mouse => { input.forceActiveFocus(); mouse.accepted = false }
        }

        TextInput {
            id: input
            objectName: "textInput"
            anchors.fill: parent
            anchors.leftMargin: Style.dimensionPadding * 2
            anchors.rightMargin: root.inputRightMargin
            focus: true
            clip: true
            color: root.foregroundColor
            opacity: root.enabled ? 1 : Style.opacityDisabled
            verticalAlignment: TextInput.AlignVCenter
            selectByMouse: true
            selectionColor: Qt.darker(Style.colorPrimary, 2)
            selectedTextColor: Style.colorForeground
            font.pixelSize: Style.fontSizeNormalPx

            onAccepted: root.accepted()
            onEditingFinished: root.editingFinished()
            onTextEdited: root.textEdited()
            onActiveFocusChanged: if (activeFocus && root.highlightOnFocus) selectAll()

            Keys.onPressed: event => {
                if (InputKeys.handleUndoKeys(event, typeof config !== "undefined" ? config : null, input)) {
                    event.accepted = true
                    return
                }
                if (event.key === Qt.Key_X && event.modifiers === Qt.AltModifier && !readOnly) {
                    const change = InputKeys.convertCharacterCode(text, cursorPosition)
                    if (change) {
                        text = change.text
                        cursorPosition = change.cursor
                        root.textEdited()
                    }
                    event.accepted = true
                }
            }

            Text {
                anchors.fill: parent
                verticalAlignment: Text.AlignVCenter
                visible: input.text.length === 0 && root.placeholderText !== ""
                text: root.placeholderText
                color: Style.colorForegroundDisabled
                font: input.font
                elide: Text.ElideRight
            }
        }
    }
}
