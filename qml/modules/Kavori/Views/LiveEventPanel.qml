import QtQuick
import QtQuick.Layouts
import Kavori.UIComponents 1.0

// The latest live events of the device, newest at the top, each with how long ago it arrived.
// A name can be dragged onto anything that takes a channel.
Rectangle {
    id: panel
    objectName: "liveEventPanel"
    implicitWidth: 300
    implicitHeight: 400
    color: Style.colorBackground

    property var eventModel: typeof liveEventListModel !== "undefined" ? liveEventListModel : null
    property var channels: typeof channelManager !== "undefined" ? channelManager : null
    // Milliseconds since 1970 by the engine's clock; ticks once a second so the ages move on.
    property double currentTime: Date.now()
    // Whether the ages move on by themselves while the panel is shown; a hidden panel (or one in
    // a hidden or minimised window) keeps no timer running, and catches up as it comes back.
    property bool ticking: true
    readonly property bool shown: visible && Window.visibility !== Window.Hidden
                                  && Window.visibility !== Window.Minimized

    function ageText(ageMs) {
        if (ageMs < 1000)
            return qsTr("just now")
        if (ageMs < 60000)
            return Math.round(ageMs / 1000) + qsTr(" seconds ago")
        if (ageMs < 3600000)
            return Math.round(ageMs / 60000) + qsTr(" minutes ago")
        return qsTr("over an hour ago")
    }

    Timer {
        id: ageTimer
        objectName: "ageTimer"
        interval: 1000
        repeat: true
        running: panel.ticking && panel.shown
        triggeredOnStart: true
        onTriggered: panel.currentTime = Date.now()
    }

    Connections {
        target: panel.channels
        ignoreUnknownSignals: true
        function onChannelPropertiesChanged() {
            eventList.forceLayout()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 6
        spacing: 4

        KaText {
            text: qsTr("Event List")
            font.bold: true
            Layout.fillWidth: true
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Style.colorBorder
        }

        ListView {
            id: eventList
            objectName: "eventList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 2
            model: panel.eventModel

            delegate: Item {
                id: row
                required property int index
                required property string name
                required property var channelID
                required property var timeStamp
                width: eventList.width
                height: Math.max(nameText.implicitHeight, ageText.implicitHeight) + 6

                ChannelDragSource {
                    width: row.width / 2
                    height: row.height
                    channelID: row.channelID
                    channelName: row.name

                    KaText {
                        id: nameText
                        objectName: "eventName" + row.index
                        width: parent.width
                        anchors.verticalCenter: parent.verticalCenter
                        wrapMode: Text.Wrap
                        text: row.name
                    }
                }

                KaText {
                    id: ageText
                    objectName: "eventAge" + row.index
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: row.width / 2
                    horizontalAlignment: Text.AlignRight
                    text: panel.ageText(panel.currentTime - row.timeStamp)
                }
            }
        }

        KaButton {
            objectName: "clearButton"
            text: qsTr("Clear")
            Layout.fillWidth: true
            onClicked: {
                if (panel.eventModel)
                    panel.eventModel.clear()
            }
        }
    }
}
