import QtQuick
import QtQuick.Controls.Basic
import Kavori 1.0

// A colour field: hexadecimal text, a swatch that opens the picker, and drag and drop of colours.
FocusScope {
    id: root
    property string label: ""
    property real labelWidth: label !== "" ? labelItem.implicitWidth : 0
    property font font
    property alias color: held.value
    readonly property bool dragHovering: drop.containsDrag
    property color foregroundColor: (hover.hovered || dragHovering || field.cursorVisible) ? Style.colorForegroundHover
                                                                                          : Style.colorForeground
    readonly property alias textField: field
    signal accepted()

    activeFocusOnTab: true
    implicitWidth: Style.dimensionControlImplicitWidth
    implicitHeight: Style.dimensionControlImplicitHeight

    function colorToHex(c) { return String(c) }
    function normalizeHex(text) {
        let t = String(text).trim()
        if (t === "")
            return ""
        if (t[0] !== "#")
            t = "#" + t
        return /^#([0-9a-fA-F]{6}|[0-9a-fA-F]{8})$/.test(t) ? t : ""
    }
    // Offers a colour; true when it changed the committed colour.
    function _offer(c) {
        return held.set_value(c)
    }

    ColorValue {
        id: held
        value: "white"
    }
    // Puts the typed colour in and the text right. `accepted` comes last: its handler may change
    // the model this field's row stands for and take the field away with the row.
    function commitText() {
        const hex = normalizeHex(field.text)
        const committed = hex !== "" && _offer(hex)
        renderText()
        if (committed)
            accepted()
    }
    function renderText() { field.text = colorToHex(root.color) }

    onColorChanged: if (!field.activeFocus) renderText()
    Component.onCompleted: renderText()

    Keys.onReturnPressed: if (!field.activeFocus) picker.openWith(root.color)
    Keys.onEnterPressed: if (!field.activeFocus) picker.openWith(root.color)

    HoverHandler { id: hover }

    KaText {
        id: labelItem
        anchors.verticalCenter: parent.verticalCenter
        width: root.labelWidth
        visible: root.label !== ""
        text: root.label
        font: root.font
        elide: Text.ElideRight
    }

    Rectangle {
        id: box
        x: labelItem.visible ? root.labelWidth + 2 * Style.dimensionPadding : 0
        width: root.width - x
        height: root.height
        color: root.dragHovering ? Qt.rgba(Style.colorPrimary.r, Style.colorPrimary.g, Style.colorPrimary.b, 0.15) : Style.colorControl
        border.width: root.dragHovering ? 2 : 1
        border.color: root.dragHovering ? Style.colorPrimary : Qt.lighter(root.foregroundColor, Style.lightnessControlBorder)
        radius: Style.dimensionControlRadius
        Behavior on color { ColorAnimation { duration: 80 } }
        Behavior on border.color { ColorAnimation { duration: 80 } }

        TextInput {
            id: field
            objectName: "colorText"
            anchors.left: parent.left
            anchors.leftMargin: 2 * Style.dimensionPadding
            anchors.right: swatch.left
            anchors.rightMargin: Style.dimensionPadding
            anchors.verticalCenter: parent.verticalCenter
            focus: true
            color: root.foregroundColor
            font: root.font
            selectByMouse: true
            selectionColor: Qt.darker(Style.colorPrimary, 2)
            clip: true
            validator: RegularExpressionValidator { regularExpression: /^#?[0-9a-fA-F]{0,8}$/ }
            onActiveFocusChanged: {
                if (activeFocus)
                    selectAll()
            }
            // Return gives accepted and then editingFinished, a Tab only the latter: one commit.
            onEditingFinished: root.commitText()
        }

        Rectangle {
            id: swatch
            objectName: "swatch"
            anchors.right: parent.right
            anchors.rightMargin: Style.dimensionPadding
            anchors.verticalCenter: parent.verticalCenter
            width: 22
            height: 22
            color: root.color
            border.color: Style.colorBorder

            Item {
                id: dragProxy
                width: swatch.width
                height: swatch.height
                Drag.active: swatchArea.drag.active
                Drag.dragType: Drag.Automatic
                Drag.supportedActions: Qt.CopyAction
                Drag.mimeData: { "text/plain": root.colorToHex(root.color), "application/x-color": root.colorToHex(root.color) }
            }
            MouseArea {
                id: swatchArea
                anchors.fill: parent
                drag.target: dragProxy
                onPressed: swatch.grabToImage(result => dragProxy.Drag.imageSource = result.url)
                onClicked: picker.openWith(root.color)
            }
        }

        DropArea {
            id: drop
            anchors.fill: parent
            keys: ["text/plain", "application/x-color"]
            onDropped: dropEvent => {
                root.dropColor(dropEvent.hasColor ? dropEvent.colorData : undefined,
                               dropEvent.hasText ? dropEvent.text : dropEvent.getDataAsString("application/x-color"))
                dropEvent.acceptProposedAction()
            }
        }
    }

    function _isColorText(t) {
        try {
            return Qt.colorEqual(t, t)
        } catch (e) {
            return false
        }
    }

    // A dropped colour wins; else the text as hexadecimal, else any colour name the colour type knows.
    function dropColor(colorData, text) {
        let committed = false
        if (colorData !== undefined && colorData !== null) {
            committed = _offer(colorData)
        } else {
            const t = String(text === undefined || text === null ? "" : text).trim()
            const hex = normalizeHex(t)
            if (hex !== "")
                committed = _offer(hex)
            else if (t !== "" && _isColorText(t))
                committed = _offer(t)
        }
        renderText()
        if (committed)
            accepted()
    }

    KaColorPicker {
        id: picker
        function openWith(c) {
            color = c
            open()
        }
        onAccepted: {
            root.color = picker.color
            root.renderText()
            root.accepted()
            root.forceActiveFocus()
        }
    }
}
