import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Kavori 1.0
import Kavori.UIComponents 1.0
import Kavori.Helpers 1.0

// The layout controls of one leaf pane: what the pane shows, splitting it four ways, removing it,
// and the channels it plots. A pane too narrow for them all in one line shows them in as many
// lines as they take, so that every control stays whole and reachable at any width; where those
// lines would take more than `maxHeight`, the channels and the splits go into a "More" menu. The
// pane's own setup entries go in `entries`, after the chooser.
// Tab reaches the controls and Space or Return works them; a click leaves the keys where they
// were. Once a control has acted by key, or on Escape, the bar gives the keys up: `keysDone` names
// the control that had them.
Rectangle {
    id: controls
    property var plot: null
    property var dataSource: null
    // Entries of a plot type's own setup, shown after the plot-type chooser.
    default property alias entries: ownEntries.data

    readonly property var plotTypeNames: PlotTypes.names()
    readonly property var channels: plot && plot.channelSettings ? plot.channelSettings : []

    signal keysDone(Item control)

    // The bar's first control takes the keys, as Tab gives them.
    function takeKeys() {
        chooser.forceActiveFocus(Qt.TabFocusReason)
    }
    // Runs `action` for `control`; a control that had the keys gives them up first, since the
    // action may hide it.
    function act(control, action) {
        if (control.activeFocus)
            controls.keysDone(control)
        action()
    }
    Keys.onEscapePressed: keysDone(controls.Window.activeFocusItem)

    readonly property real controlHeight: Style.dimensionControlImplicitHeight
    implicitHeight: row.implicitHeight + 4

    // The room the pane gives its bar.
    property real maxHeight: Infinity
    readonly property bool overflowing: linesHeight(fullWidths()) + 4 > maxHeight
    // The widths of every control the bar has for this pane, in their order, whether they are
    // in the bar or in the menu now.
    function fullWidths() {
        const widths = [chooser.width]
        if (ownEntries.implicitWidth > 0)
            widths.push(ownEntries.implicitWidth)
        if (controls.channels.length > 0)
            widths.push(channelsButton.width)
        if (controls.plot !== null && controls.plot.canSplit) {
            for (let i = 0; i < splits.count; ++i)
                widths.push(splits.itemAt(i) ? splits.itemAt(i).width : 0)
        }
        if (controls.plot !== null && controls.plot.canRemove)
            widths.push(deleteButton.width)
        return widths
    }
    // The height of controls of these widths in as many lines as the bar's flow puts them.
    function linesHeight(widths) {
        let lines = 0
        let used = 0
        for (let i = 0; i < widths.length; ++i) {
            if (lines === 0 || used + row.spacing + widths[i] > row.width) {
                lines += 1
                used = widths[i]
            } else {
                used += row.spacing + widths[i]
            }
        }
        return lines * controlHeight + Math.max(0, lines - 1) * row.spacing
    }
    function openChannels(byKeys) {
        const list = channelsPopup.make()
        list.byKeys = byKeys
        list.open()
    }
    readonly property var splitActions: [
        { name: "addUpButton", label: qsTr("Add Up"), action: "addUp" },
        { name: "addDownButton", label: qsTr("Add Down"), action: "addDown" },
        { name: "addLeftButton", label: qsTr("Add Left"), action: "addLeft" },
        { name: "addRightButton", label: qsTr("Add Right"), action: "addRight" }
    ]
    clip: true
    color: Style.colorLayer2
    border.color: Style.colorBorder

    // In the narrowest pane a button gives up its padding before its text.
    component Action: KaFitButton {
        property real room: row.width
        readonly property bool crowded: textWidth + 16 > room
        height: controls.controlHeight
        padding: crowded ? 0 : 4
        width: crowded ? Math.min(textWidth + 2, room) : textWidth + 2 * leftPadding + 8
        focusPolicy: Qt.TabFocus
    }

    Flow {
        id: row
        x: 2
        y: 2
        width: parent.width - 4
        spacing: 4

        KaComboBox {
            id: chooser
            objectName: "plotTypeChooser"
            width: Math.min(130, row.width)
            height: controls.controlHeight
            focusPolicy: Qt.TabFocus
            model: controls.plotTypeNames
            currentIndex: controls.plot ? controls.plot.plotType : -1
            // The chooser's list closes before the pane's view is replaced.
            onActivated: index => {
                const pane = controls.plot
                controls.act(chooser, () => Qt.callLater(() => { if (pane) pane.plotType = index }))
            }
        }
        Row {
            id: ownEntries
            objectName: "paneSetupEntries"
            height: controls.controlHeight
            spacing: 4
        }
        Action {
            id: channelsButton
            objectName: "channelsButton"
            visible: controls.channels.length > 0 && !controls.overflowing
            text: qsTr("Channels")
            onClicked: controls.openChannels(activeFocus)
        }
        Repeater {
            id: splits
            model: controls.splitActions
            delegate: Action {
                id: split
                required property var modelData
                objectName: modelData.name
                visible: controls.plot !== null && controls.plot.canSplit && !controls.overflowing
                text: modelData.label
                onClicked: {
                    const pane = controls.plot
                    controls.act(split, () => pane[modelData.action]())
                }
            }
        }
        Action {
            id: moreButton
            objectName: "paneMoreButton"
            visible: controls.overflowing
            text: qsTr("More")
            onClicked: {
                const menu = moreMenu.make()
                menu.byKeys = activeFocus
                menu.popup(moreButton, 0, moreButton.height)
            }
        }
        KaFontIconButton {
            id: deleteButton
            objectName: "deletePanelButton"
            visible: controls.plot !== null && controls.plot.canRemove
            height: controls.controlHeight
            // In the narrowest pane the label keeps its size and gives up its end to an ellipsis.
            width: Math.min(implicitWidth, row.width)
            padding: 2
            codePoint: FontIcons._delete
            label: qsTr("Delete Panel")
            focusPolicy: Qt.TabFocus
            confirm: true
            confirmMessage: qsTr("Delete this panel?")
            onConfirmed: {
                const pane = controls.plot
                controls.act(deleteButton, () => Qt.callLater(() => { if (pane) pane.remove() }))
            }
        }
    }

    // What the bar has no room for. Chosen by keys, the bar gives the keys up once the entry has
    // acted, as its own buttons do.
    KaOnFirstUse {
        id: moreMenu
        sourceComponent: KaMenu {
            id: menu
            objectName: "paneMoreMenu"
            property bool byKeys: false
            function chosen(action) {
                const keys = byKeys
                close()
                if (keys)
                    controls.keysDone(moreButton)
                action()
            }
            KaMenuItem {
                objectName: "channelsEntry"
                text: qsTr("Channels")
                enabled: controls.channels.length > 0
                onTriggered: {
                    const keys = menu.byKeys
                    menu.close()
                    controls.openChannels(keys)
                }
            }
            Instantiator {
                model: controls.splitActions
                delegate: KaMenuItem {
                    required property var modelData
                    objectName: modelData.name.replace("Button", "Entry")
                    text: modelData.label
                    enabled: controls.plot !== null && controls.plot.canSplit
                    onTriggered: {
                        const pane = controls.plot
                        const action = modelData.action
                        menu.chosen(() => pane[action]())
                    }
                }
                onObjectAdded: (index, object) => menu.insertItem(index + 1, object)
                onObjectRemoved: (index, object) => menu.removeItem(object)
            }
        }
    }

    // The pane's channels, each to hide, highlight or take off the pane. It holds the keys while
    // open, so that Escape closes it and Tab reaches its buttons; opened by key, it gives them
    // back to the bar's control as it closes, else the window hands them to the data view. Made
    // when first opened, since every pane has one.
    KaOnFirstUse {
        id: channelsPopup
        sourceComponent: Popup {
            id: channelList
            objectName: "paneChannelsPopup"
            parent: T.Overlay.overlay
            property bool byKeys: false
            focus: true
            onClosed: if (byKeys) controls.keysDone(channelsButton)
            x: {
                const at = controls.mapToItem(null, 0, controls.height)
                return parent ? Math.min(at.x, parent.width - width) : at.x
            }
            y: controls.mapToItem(null, 0, controls.height).y
            width: 360
            padding: Style.dimensionPadding
            closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
            background: Rectangle { color: Style.colorBackground; border.color: Style.colorForegroundActive }
            contentItem: Column {
                spacing: 2
                Repeater {
                    model: channelList.visible ? controls.channels : []
                    delegate: Item {
                        id: channelRow
                        required property var modelData
                        required property int index
                        objectName: "paneChannel" + index
                        width: channelList.availableWidth
                        height: 24
                        readonly property int channelId: modelData.channelID
                        KaText {
                            objectName: "paneChannelName"
                            anchors.left: parent.left
                            anchors.right: rowActions.left
                            anchors.verticalCenter: parent.verticalCenter
                            elide: Text.ElideRight
                            font.bold: channelRow.modelData.highlighted
                            opacity: channelRow.modelData.hidden ? 0.5 : 1
                            text: ChannelNames.nameOf(controls.dataSource, channelRow.channelId)
                        }
                        Row {
                            id: rowActions
                            anchors.right: parent.right
                            height: parent.height
                            spacing: 2
                            KaFontIconButton {
                                objectName: "hideChannelButton"
                                height: parent.height
                                noIconPadding: true
                                codePoint: channelRow.modelData.hidden ? FontIcons.visibility_off : FontIcons.visibility
                                toolTipText: channelRow.modelData.hidden ? qsTr("Show") : qsTr("Hide")
                                onConfirmed: controls.plot.channelHiddenToggle(channelRow.channelId)
                            }
                            Action {
                                objectName: "highlightChannelButton"
                                room: channelList.availableWidth
                                height: parent.height
                                checkable: true
                                checked: channelRow.modelData.highlighted
                                text: qsTr("Highlight")
                                onClicked: controls.plot.channelHighlightToggle(channelRow.channelId)
                            }
                            Action {
                                objectName: "removeChannelButton"
                                room: channelList.availableWidth
                                height: parent.height
                                text: qsTr("Remove")
                                onClicked: controls.plot.removeChannel(channelRow.channelId)
                            }
                        }
                    }
                }
            }
        }
    }
}
