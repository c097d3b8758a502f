import QtQuick
import QtQuick.Controls

// The product's release history: a header with a refresh button, then a loading line, the last
// request's error text, or the releases, newest first.
Item {
    id: root

    // The release notes presenter ("releaseNotesPresenter").
    property QtObject presenter: null
    readonly property bool loading: presenter ? presenter.loading : false
    readonly property string errorText: presenter ? presenter.errorString : ""

    // Headings render at body size: a line opening with one to six "#" and white space becomes
    // the rest of that line in bold.
    function headingsAsBold(text) {
        return text.split("\n").map(function (line) {
            const heading = /^#{1,6}\s+(.*)$/.exec(line)
            return heading ? "**" + heading[1] + "**" : line
        }).join("\n")
    }

    Item {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 40

        Text {
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            color: "white"
            font.pixelSize: 18
            font.bold: true
            text: qsTr("Release Notes")
        }

        ToolButton {
            objectName: "releaseNotesRefresh"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: !root.loading
            text: "\u21bb"
            // Drawn in the view's own light-on-dark colours, not the style's grey button.
            contentItem: Text {
                text: parent.text
                color: "white"
                font.pixelSize: 18
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                implicitWidth: 32
                implicitHeight: 32
                radius: 3
                color: parent.hovered ? "#33ffffff" : "transparent"
            }
            ToolTip.visible: hovered
            ToolTip.text: qsTr("Refresh")
            onClicked: if (root.presenter) root.presenter.refresh()
        }
    }

    Text {
        objectName: "releaseNotesLoading"
        anchors.centerIn: parent
        visible: root.loading
        color: "white"
        text: qsTr("Loading\u2026")
    }

    Text {
        objectName: "releaseNotesError"
        anchors.centerIn: parent
        width: parent.width - 24
        visible: !root.loading && root.errorText !== ""
        color: "white"
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        text: root.errorText
    }

    ListView {
        id: list
        objectName: "releaseNotesList"
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 12
        clip: true
        spacing: 16
        visible: !root.loading && root.errorText === ""
        model: root.presenter ? root.presenter.model : null

        delegate: Column {
            id: release
            required property string version
            required property string channel
            required property string publishedAt
            required property string releaseNotes
            required property string knownIssues

            width: ListView.view.width
            spacing: 6

            Row {
                spacing: 8
                Text {
                    objectName: "releaseVersion"
                    color: "white"
                    font.bold: true
                    text: release.version === "next" ? qsTr("Next Beta") : "v" + release.version
                }
                Rectangle {
                    objectName: "releaseBetaBadge"
                    visible: release.channel === "beta"
                    radius: 3
                    color: "#c77d00"
                    width: badgeText.implicitWidth + 8
                    height: badgeText.implicitHeight + 2
                    Text {
                        id: badgeText
                        anchors.centerIn: parent
                        color: "white"
                        font.pixelSize: 10
                        text: qsTr("BETA")
                    }
                }
                Text {
                    objectName: "releaseDate"
                    visible: release.version !== "next" && release.publishedAt !== ""
                    color: "#a0a0a0"
                    text: release.publishedAt
                }
            }
            Text {
                objectName: "releaseNotesText"
                width: parent.width
                visible: release.releaseNotes !== ""
                color: "white"
                wrapMode: Text.Wrap
                textFormat: Text.MarkdownText
                text: root.headingsAsBold(release.releaseNotes)
                onLinkActivated: function (link) { Qt.openUrlExternally(link) }
            }
            Text {
                visible: release.knownIssues !== ""
                color: "white"
                font.bold: true
                text: qsTr("Known Issues")
            }
            Text {
                objectName: "releaseKnownIssues"
                width: parent.width
                visible: release.knownIssues !== ""
                color: "white"
                wrapMode: Text.Wrap
                textFormat: Text.MarkdownText
                text: root.headingsAsBold(release.knownIssues)
                onLinkActivated: function (link) { Qt.openUrlExternally(link) }
            }
        }
    }
}
