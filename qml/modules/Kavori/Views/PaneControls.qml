import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Kavori 1.0
import Kavori.UIComponents 1.0
import Kavori.Helpers 1.0

// The layout controls of one leaf pane: what the pane shows, splitting it four ways, removing it,
// and the channels it plots. The pane's own setup entries go in `entries`, after the chooser.
Rectangle {
    id: controls
    property var plot: null
    property var dataSource: null
    // Entries of a plot type's own setup, shown after the plot-type chooser.
    default property alias entries: ownEntries.data

    readonly property var plotTypeNames: [qsTr("Line Plot"), qsTr("Scatter Plot"), qsTr("Track Map"),
        qsTr("Lap Timing"), qsTr("Gauge Area"), qsTr("Lap Matrix"), qsTr("Histogram")]
    readonly property var channels: plot && plot.channelSettings ? plot.channelSettings : []

    implicitHeight: Style.dimensionControlImplicitHeight + 4
    clip: true
    color: Style.colorLayer2
    border.color: Style.colorBorder

    component Action: KaFitButton {
        height: row.height
        padding: 4
        focusPolicy: Qt.NoFocus
    }

    Row {
        id: row
        anchors.fill: parent
        anchors.margins: 2
        spacing: 4

        KaComboBox {
            id: chooser
            objectName: "plotTypeChooser"
            width: 130
            height: row.height
            model: controls.plotTypeNames
            currentIndex: controls.plot ? controls.plot.plotType : -1
            // The chooser's list closes before the pane's view is replaced.
            onActivated: index => {
                const pane = controls.plot
                Qt.callLater(() => { if (pane) pane.plotType = index })
            }
        }
        Row {
            id: ownEntries
            objectName: "paneSetupEntries"
            height: row.height
            spacing: 4
        }
        Action {
            objectName: "channelsButton"
            visible: controls.channels.length > 0
            text: qsTr("Channels")
            onClicked: channelsPopup.make().open()
        }
        Repeater {
            model: [
                { name: "addUpButton", label: qsTr("Add Up"), action: "addUp" },
                { name: "addDownButton", label: qsTr("Add Down"), action: "addDown" },
                { name: "addLeftButton", label: qsTr("Add Left"), action: "addLeft" },
                { name: "addRightButton", label: qsTr("Add Right"), action: "addRight" }
            ]
            delegate: Action {
                required property var modelData
                objectName: modelData.name
                visible: controls.plot !== null && controls.plot.canSplit
                text: modelData.label
                onClicked: controls.plot[modelData.action]()
            }
        }
        KaFontIconButton {
            objectName: "deletePanelButton"
            visible: controls.plot !== null && controls.plot.canRemove
            height: row.height
            padding: 2
            codePoint: FontIcons._delete
            label: qsTr("Delete Panel")
            focusPolicy: Qt.NoFocus
            confirm: true
            confirmMessage: qsTr("Delete this panel?")
            onConfirmed: {
                const pane = controls.plot
                Qt.callLater(() => { if (pane) pane.remove() })
            }
        }
    }

    // The pane's channels, each to hide, highlight or take off the pane; made when first opened,
    // since every pane has one.
    KaOnFirstUse {
        id: channelsPopup
        sourceComponent: Popup {
            id: channelList
            objectName: "paneChannelsPopup"
            parent: T.Overlay.overlay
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
                                height: parent.height
                                checkable: true
                                checked: channelRow.modelData.highlighted
                                text: qsTr("Highlight")
                                onClicked: controls.plot.channelHighlightToggle(channelRow.channelId)
                            }
                            Action {
                                objectName: "removeChannelButton"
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
