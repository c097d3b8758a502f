import QtQuick
import QtQuick.Controls.Basic
import Kavori 1.0
import Kavori.UIComponents 1.0

// The slide-over help panel of the main window; the help presenter decides what it shows.
Item {
    id: root
    property var presenter: typeof helpPresenter !== "undefined" ? helpPresenter : null
    readonly property bool panelShown: presenter ? presenter.panelVisible === true : false
    readonly property alias webView: web
    readonly property string veilText: {
        if (!web.available)
            return web.statusMessage !== "" ? web.statusMessage : qsTr("Starting help viewer…")
        if (web.statusMessage !== "")
            return web.statusMessage
        if (web.loading && web.title === "")
            return qsTr("Loading help…")
        return ""
    }

    anchors.fill: parent
    z: 400
    visible: panelShown || panel.x < width

    // Escape closes the panel, wherever the keys are; the window then hands them to the data view.
    Shortcut {
        sequence: "Escape"
        enabled: root.panelShown
        onActivated: if (root.presenter) root.presenter.close()
    }

    Rectangle {
        id: scrim
        objectName: "helpScrim"
        anchors.fill: parent
        color: "black"
        opacity: root.panelShown ? 0.35 : 0
        Behavior on opacity { NumberAnimation { duration: 160 } }
        MouseArea {
            anchors.fill: parent
            enabled: root.panelShown
            onClicked: if (root.presenter) root.presenter.close()
        }
    }

    Rectangle {
        id: panel
        objectName: "helpPanel"
        width: Math.min(780, Math.max(480, Math.round(0.48 * root.width)))
        height: Math.max(200, root.height - 24)
        y: 12
        x: root.panelShown ? root.width - width - 12 : root.width
        Behavior on x { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }
        color: Style.colorBackground
        border.color: Style.colorBorder

        MouseArea { anchors.fill: parent } // clicks on the panel do not reach the scrim

        Rectangle {
            id: header
            width: parent.width
            height: 36
            color: Style.colorBackgroundAlt
            KaText {
                objectName: "helpTitle"
                anchors.left: parent.left
                anchors.leftMargin: Style.dimensionIndent
                anchors.right: headerButtons.left
                anchors.verticalCenter: parent.verticalCenter
                elide: Text.ElideRight
                font.pixelSize: Style.fontSizeHeaderPx
                font.bold: true
                text: {
                    const title = root.presenter && root.presenter.activeTitle ? root.presenter.activeTitle : ""
                    return title !== "" ? qsTr("Help") + ": " + title : qsTr("Help")
                }
            }
            Row {
                id: headerButtons
                anchors.right: parent.right
                anchors.rightMargin: Style.dimensionPadding
                anchors.verticalCenter: parent.verticalCenter
                spacing: Style.dimensionSpacing
                KaFitButton {
                    objectName: "helpOpenInBrowser"
                    text: qsTr("Open in browser")
                    onClicked: if (root.presenter) root.presenter.openInBrowser()
                }
                KaFontIconButton {
                    objectName: "helpClose"
                    codePoint: FontIcons.close
                    toolTipText: qsTr("Close (F1)")
                    onConfirmed: if (root.presenter) root.presenter.close()
                }
            }
        }

        KaWebView {
            id: web
            objectName: "helpWebView"
            anchors.top: header.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 1
            url: root.panelShown && root.presenter ? root.presenter.embedUrl : ""
        }

        Rectangle {
            objectName: "helpVeil"
            anchors.fill: web
            visible: root.veilText !== ""
            color: Style.colorBackground
            Column {
                anchors.centerIn: parent
                spacing: Style.dimensionSpacing
                KaText { anchors.horizontalCenter: parent.horizontalCenter; text: root.veilText }
                KaFitButton {
                    objectName: "helpVeilOpenInBrowser"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: !web.available || web.statusMessage !== ""
                    text: qsTr("Open in browser")
                    onClicked: if (root.presenter) root.presenter.openInBrowser()
                }
            }
        }
    }
}
