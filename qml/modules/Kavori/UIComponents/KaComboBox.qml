import QtQuick
import QtQuick.Controls.Basic

ComboBox {
    id: root
    property bool roundedEdges: true
    property bool editableString: false
    property string stringValue: ""
    property string label: ""
    property real labelWidth: label !== "" ? labelItem.implicitWidth : 0
    // Indexes of entries shown but not to be chosen now.
    property var disabledEntries: []
    signal stringValueFinishedEditing(string text)

    property color foregroundColor: hovered ? Style.colorForegroundHover : Style.colorForeground
    Behavior on foregroundColor { ColorAnimation { duration: Style.animationDurationNormal } }
    readonly property real boxX: label !== "" ? labelWidth + Style.dimensionSpacing : 0

    implicitWidth: Style.dimensionControlImplicitWidth
    implicitHeight: Style.dimensionControlImplicitHeight
    hoverEnabled: enabled
    editable: editableString
    leftPadding: boxX + Style.dimensionPadding * 2
    rightPadding: 12 + 2 * Style.dimensionPadding

    // The base acts on the release of these keys (choosing or toggling), which would close the
    // list opened here at once: the release that belongs to an opening press is kept from it.
    property bool _openedByKey: false
    function _isOpenKey(key) { return key === Qt.Key_Return || key === Qt.Key_Enter || key === Qt.Key_Space }
    Keys.onPressed: event => {
        if (!editableString && !popup.visible && _isOpenKey(event.key)) {
            _openedByKey = true
            popup.open()
            event.accepted = true
        }
    }
    Keys.onReleased: event => {
        if (_openedByKey && _isOpenKey(event.key)) {
            _openedByKey = false
            event.accepted = true
        }
    }
    onActivated: if (editableString) contentItem.forceActiveFocus()
    Component.onCompleted: if (editableString) editText = stringValue
    onStringValueChanged: if (editableString && !contentItem.activeFocus) editText = stringValue

    KaText {
        id: labelItem
        parent: root
        anchors.verticalCenter: parent.verticalCenter
        visible: root.label !== ""
        text: root.label
        font: root.font
        opacity: root.enabled ? 1 : 0.5
    }

    contentItem: TextField {
        id: valueText
        readOnly: !root.editableString
        enabled: root.editableString
        // A box narrower than its choice shows the choice's start: typed, scrolled to; chosen,
        // elided by the label over the field, which a field cannot do.
        autoScroll: root.editableString
        text: root.editableString ? root.editText : root.displayText
        color: root.editableString ? root.foregroundColor : "transparent"
        font: root.font
        verticalAlignment: Text.AlignVCenter
        leftPadding: 0
        background: null
        opacity: root.enabled ? 1 : Style.opacityDisabled
        onTextEdited: root.editText = text
        onEditingFinished: {
            if (activeFocus) {
                focus = false
                root.focus = true
            } else {
                root.stringValue = text
                root.stringValueFinishedEditing(text)
            }
        }
        onActiveFocusChanged: {
            if (!activeFocus && root.editableString && text !== root.stringValue) {
                root.stringValue = text
                root.stringValueFinishedEditing(text)
            }
        }
        KaText {
            objectName: "comboChoice"
            visible: !root.editableString
            anchors.fill: parent
            text: valueText.text
            color: root.foregroundColor
            font: root.font
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
        }
        HoverHandler { id: valueHover }
        KaHoverToolTip { control: valueText; hovered: valueHover.hovered; delay: 500; when: valueText.contentWidth > valueText.width; text: valueText.text }
    }

    indicator: Canvas {
        x: root.width - width - 2 * Style.dimensionPadding
        y: (root.height - height) / 2
        width: 12
        height: 8
        property color fill: root.foregroundColor
        onFillChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.moveTo(0, 0)
            ctx.lineTo(width, 0)
            ctx.lineTo(width / 2, height)
            ctx.closePath()
            ctx.fillStyle = fill
            ctx.fill()
        }
    }

    background: Rectangle {
        x: root.boxX
        width: root.width - root.boxX
        color: root.down ? Style.colorControlPressed : Style.colorControl
        border.width: 1
        border.color: root.activeFocus ? Style.colorPrimary : Qt.lighter(root.foregroundColor, Style.lightnessControlBorder)
        radius: root.roundedEdges ? Style.dimensionControlRadius : 0
    }

    delegate: ItemDelegate {
        id: entry
        required property int index
        required property var model
        readonly property string entryText: root.textRole !== "" ? String(model[root.textRole]) : String(model.modelData)
        width: ListView.view ? ListView.view.width : root.width
        height: Style.dimensionControlImplicitHeight
        enabled: root.disabledEntries.indexOf(index) < 0
        highlighted: root.highlightedIndex === index
        hoverEnabled: true
        contentItem: KaText {
            id: entryLabel
            text: entry.entryText
            font: root.font
            color: !entry.enabled ? Style.colorForegroundDisabled
                                  : entry.highlighted ? Style.colorForegroundHover : Style.colorForeground
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            color: entry.highlighted ? Style.colorControlHover : Style.colorControl
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Style.colorHoverHighlight }
        }
        KaToolTip { delay: 500; visible: entry.hovered && entryLabel.truncated; text: entry.entryText }
    }

    popup: Popup {
        // Opened by a click on a box that does not take the keys, the list holds them itself, so
        // that Escape closes it; the box that has them keeps them for its own arrows and Return.
        focus: !root.activeFocus
        y: root.height
        x: root.boxX
        width: root.width - root.boxX
        height: Math.min(contentItem.implicitHeight + 2, (root.Window.window ? root.Window.window.height : 600) / 2)
        padding: 1
        contentItem: ListView {
            objectName: "comboList"
            clip: true
            implicitHeight: contentHeight
            model: root.popup.visible ? root.delegateModel : null
            currentIndex: root.highlightedIndex
            ScrollBar.vertical: KaScrollBar {}
        }
        background: Rectangle { color: Style.colorBackground; border.color: Style.colorBorder }
    }
}
