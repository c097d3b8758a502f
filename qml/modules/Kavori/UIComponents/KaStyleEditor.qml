import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// Edits the style's colours in place; Save stores the whole style, Reset clears the stored one.
Rectangle {
    id: root
    color: Style.colorBackground
    readonly property var colorNames: ["colorBackground", "colorBackgroundAlt", "colorBorder", "colorBorderAlt",
        "colorControl", "colorForeground", "colorForegroundActive", "colorForegroundHighlight",
        "colorForegroundHover", "colorForegroundDisabled", "colorPrimary", "colorSecondary", "colorError",
        "colorGood", "colorSafe", "colorDanger", "colorPlotBackground", "colorPlotForeground",
        "colorOnPlotPointer", "colorOnPlot1", "colorOnPlot2", "colorOnPlot3", "colorOnPlot4", "colorOnPlot5",
        "colorOnPlot6", "colorOnPlot7", "colorOnPlot8", "colorOverlay1", "colorOverlay2", "colorOverlay3"]
    readonly property var serializerObject: typeof serializer !== "undefined" ? serializer : null

    implicitWidth: 360
    implicitHeight: 600

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: Style.dimensionPadding * 2
        spacing: Style.dimensionSpacing
        KaText {
            text: qsTr("Style Editor")
            font.pixelSize: Style.fontSizeHeaderPx
            font.bold: true
        }
        Rectangle {
            Layout.preferredWidth: 320
            Layout.fillHeight: true
            color: "transparent"
            border.color: Style.colorBorder
            ListView {
                id: rows
                objectName: "styleRows"
                anchors.fill: parent
                anchors.margins: 1
                clip: true
                model: root.colorNames
                spacing: 2
                ScrollBar.vertical: KaScrollBar {}
                delegate: KaColorEdit {
                    required property string modelData
                    width: rows.width - Style.dimensionPadding
                    label: modelData
                    labelWidth: width / 2
                    color: Style[modelData]
                    onAccepted: Style[modelData] = color
                }
            }
        }
        RowLayout {
            KaConfirmButton {
                text: "Save"
                onConfirmed: if (root.serializerObject) root.serializerObject.save(Style, "style")
            }
            KaConfirmButton {
                text: qsTr("Reset (restart software after clicking)")
                onConfirmed: if (root.serializerObject) root.serializerObject.clear("style")
            }
        }
    }
}
