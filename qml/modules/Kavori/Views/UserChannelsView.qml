import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kavori 1.0
import Kavori.Helpers 1.0
import Kavori.UIComponents 1.0

// The tuner's own channels and events of the client configuration, listed through the channel
// list model and written only through the configuration presenter.
Item {
    id: root
    objectName: "userChannelsView"

    property string undoTag: "userChannels"
    readonly property var configuration: typeof config !== "undefined" ? config : null
    // "channels" or "events": the list the buttons add to and the editor shows.
    property string kind: "channels"
    property int currentIndex: -1
    readonly property var currentList: kind === "channels" ? channels : events
    readonly property string entryPath: currentIndex >= 0 && currentIndex < currentList.length
                                        ? "userChannels." + kind + "[" + currentIndex + "]" : ""

    implicitWidth: 760
    implicitHeight: 600

    // A field of the shown entry; `fallback` while the entry changes under the view.
    function value(field, fallback) {
        const v = entry.valid && entry.data ? entry.data[field] : undefined
        return v === undefined ? fallback : v
    }
    function modify(cmd, path, value) {
        if (configuration)
            configuration.modify(root, cmd, path, value, ConfigurationPresenter.Client)
    }
    function addEntry(isEvent) {
        if (!configuration)
            return
        const listKind = isEvent ? "events" : "channels"
        const path = "userChannels." + listKind
        const count = configuration.size(path, ConfigurationPresenter.Client)
        modify(ConfigurationCommand.Append, path, {
                   "id": newId(listKind),
                   "name": isEvent ? qsTr("New Event") : qsTr("New Channel"),
                   "category": "User",
                   "color": "#FFFFFF"
               })
        kind = listKind
        currentIndex = count
    }
    // An identity no entry of that list holds yet.
    function newId(listKind) {
        const path = "userChannels." + listKind
        const ids = []
        const count = configuration.size(path, ConfigurationPresenter.Client)
        for (let i = 0; i < count; ++i)
            ids.push(Number(configuration.read(path + "[" + i + "].id", ConfigurationPresenter.Client)))
        return UserIds.newUserEntryId(ids, listKind === "events")
    }
    // A row dragged in either list; the list becomes the one the actions work on.
    function moveEntry(listKind, from, to) {
        if (kind !== listKind) {
            kind = listKind
            currentIndex = from
        }
        entryActions.move(from, to)
    }
    function rename(text) {
        if (entryPath === "" || text === entry.data.name)
            return
        modify(ConfigurationCommand.Edit, entryPath + ".name", text)
        // An entry whose category was cleared goes back to the user's own category.
        if (String(configuration.read(entryPath + ".category", ConfigurationPresenter.Client)) === "")
            modify(ConfigurationCommand.Edit, entryPath + ".category", "User")
    }

    ConfigChannelListModel {
        id: channels
        root: root.configuration ? root.configuration.clientRoot : null
        path: "userChannels.channels"
    }
    ConfigChannelListModel {
        id: events
        root: root.configuration ? root.configuration.clientRoot : null
        path: "userChannels.events"
    }
    ConfigModel {
        id: entry
        root: root.configuration ? root.configuration.clientRoot : null
        path: root.entryPath
    }

    component EntryDelegate: ItemDelegate {
        palette.text: Style.colorForeground
        palette.highlightedText: Style.colorControl
    }

    // One number field of the channel; a text that is not a number is not written.
    component NumberField: KaTextInput {
        property string field
        Layout.fillWidth: true
        text: String(root.value(field, ""))
        readonly property bool valid: text.trim() !== "" && isFinite(Number(text))
        onEditingFinished: {
            const value = Number(text)
            if (valid && value !== entry.data[field])
                root.modify(ConfigurationCommand.Edit, root.entryPath + "." + field, value)
        }
    }

    RowLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 12

        ColumnLayout {
            Layout.preferredWidth: 280
            Layout.maximumWidth: 280
            Layout.fillHeight: true
            KaText { text: qsTr("Channels"); font.bold: true }
            ListView {
                id: channelList
                objectName: "userChannelList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: channels
                interactive: dragFrom < 0
                property int dragFrom: -1
                property int dragTo: -1
                delegate: EntryDelegate {
                    width: channelList.width
                    highlighted: root.kind === "channels" && index === root.currentIndex
                    text: model.name
                    KaReorderArea {
                        list: channelList
                        row: index
                        onMoved: (from, to) => root.moveEntry("channels", from, to)
                        onPicked: { root.kind = "channels"; root.currentIndex = index }
                    }
                }
            }
            KaText { text: qsTr("Events"); font.bold: true }
            ListView {
                id: eventList
                objectName: "userEventList"
                Layout.fillWidth: true
                Layout.preferredHeight: 160
                clip: true
                model: events
                interactive: dragFrom < 0
                property int dragFrom: -1
                property int dragTo: -1
                delegate: EntryDelegate {
                    width: eventList.width
                    highlighted: root.kind === "events" && index === root.currentIndex
                    text: model.name
                    KaReorderArea {
                        list: eventList
                        row: index
                        onMoved: (from, to) => root.moveEntry("events", from, to)
                        onPicked: { root.kind = "events"; root.currentIndex = index }
                    }
                }
            }
            RowLayout {
                KaButton { objectName: "newChannelButton"; Layout.fillWidth: true; text: qsTr("New Channel"); onClicked: root.addEntry(false) }
                KaButton { objectName: "newEventButton"; Layout.fillWidth: true; text: qsTr("New Event"); onClicked: root.addEntry(true) }
            }
            ConfigListActions {
                id: entryActions
                objectName: "entryActions"
                Layout.fillWidth: true
                context: root
                configuration: root.configuration
                listPath: "userChannels." + root.kind
                index: root.currentIndex
                count: root.currentList.length
                // A copy is a channel of its own.
                duplicateOverrides: () => ({ "id": root.newId(root.kind) })
                onSelectionMoved: shown => root.currentIndex = shown
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            visible: root.entryPath !== "" && entry.valid
            spacing: 8
            KaTextInput {
                objectName: "userChannelNameInput"
                Layout.fillWidth: true
                label: qsTr("Name")
                text: root.value("name", "")
                onEditingFinished: root.rename(text)
            }
            ColumnLayout {
                Layout.fillWidth: true
                visible: root.kind === "channels"
                spacing: 8
                KaTextInput {
                    objectName: "userChannelUnitsInput"
                    Layout.fillWidth: true
                    label: qsTr("Units")
                    text: root.value("units", "")
                    onEditingFinished: if (text !== entry.data.units)
                                           root.modify(ConfigurationCommand.Edit, root.entryPath + ".units", text)
                }
                RowLayout {
                    KaText { text: qsTr("Colour") }
                    Rectangle {
                        objectName: "userChannelColourSwatch"
                        width: 28; height: 20
                        color: root.value("color", "") !== "" ? root.value("color", "") : "transparent"
                        border.color: Style.colorForeground
                    }
                    KaTextInput {
                        objectName: "userChannelColourInput"
                        Layout.fillWidth: true
                        text: root.value("color", "")
                        readonly property bool valid: /^#[0-9A-Fa-f]{6}$/.test(text)
                        onEditingFinished: if (valid && text !== entry.data.color)
                                               root.modify(ConfigurationCommand.Edit, root.entryPath + ".color", text.toUpperCase())
                    }
                }
                RowLayout {
                    NumberField { objectName: "displayMinInput"; label: qsTr("Display Min"); field: "displayMin" }
                    NumberField { objectName: "displayMaxInput"; label: qsTr("Display Max"); field: "displayMax" }
                }
                RowLayout {
                    NumberField { objectName: "warningMinInput"; label: qsTr("Warning Min"); field: "warningMin" }
                    NumberField { objectName: "warningMaxInput"; label: qsTr("Warning Max"); field: "warningMax" }
                }
                KaCheckBox {
                    objectName: "interpolateCheckBox"
                    text: qsTr("Interpolate")
                    checked: root.value("interpolate", false) === true
                    onToggled: root.modify(ConfigurationCommand.Edit, root.entryPath + ".interpolate", checked)
                }
                RowLayout {
                    KaText { text: qsTr("Decimal Places") }
                    KaSpinBox {
                        objectName: "decimalPlacesSpinBox"
                        from: 0; to: 9
                        value: root.value("decPlaces", 0)
                        onValueModified: root.modify(ConfigurationCommand.Edit, root.entryPath + ".decPlaces", value)
                    }
                }
            }
        }
    }
}
