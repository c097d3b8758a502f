import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kavori 1.0

// A combo box whose list filters by typed words. It never sets currentIndex from a choice:
// the owner binds selectedValue, and the resync finds the row.
FocusScope {
    id: root
    property font font
    property string textRole: "name"
    property string valueRole: "value"
    property var model: null
    property string displayText: ""
    property bool showAsButton: false
    property string buttonLabel: ""
    property string label: ""
    property real labelWidth: label !== "" ? labelItem.implicitWidth : 0
    property bool hasDragDropHover: false
    property string initialFilterText: ""
    property string finalFilterText: ""
    property Component toolbarItem: null
    property color warningBorderColor: "transparent"
    property var rowSecondaryText: null
    property int conflictScanRevision: 0
    property int currentIndex: -1
    property var selectedValue
    property int popupHeight: 400
    readonly property alias filterModel: filter
    readonly property alias popup: listPopup

    signal activated(int row)
    signal valueChanged(var value)

    readonly property bool hovered: hover.hovered
    property color foregroundColor: (hovered || hasDragDropHover) ? Style.colorForegroundHover : Style.colorForeground
    Behavior on foregroundColor { ColorAnimation { duration: Style.animationDurationNormal } }
    readonly property real boxX: label !== "" ? labelWidth + Style.dimensionSpacing : 0

    implicitWidth: Style.dimensionControlImplicitWidth
    implicitHeight: Style.dimensionControlImplicitHeight
    activeFocusOnTab: true

    function roleNameToRole(name) { return filter.roleNameToRole(name) }
    function dataAtRow(row, roleName) {
        if (!model || row < 0 || row >= model.rowCount())
            return undefined
        const role = roleNameToRole(roleName)
        if (role < 0)
            return undefined
        return model.data(model.index(row, 0), role)
    }
    function indexOfValue(value) {
        if (value === undefined || value === null)
            return -1
        return filter.indexOfValue(value, roleNameToRole(valueRole))
    }
    function updateDisplayText() {
        const text = dataAtRow(currentIndex, textRole)
        displayText = (text === undefined || text === null) ? "" : String(text)
    }
    function resyncFromValue() {
        currentIndex = (selectedValue === undefined || selectedValue === null) ? -1 : indexOfValue(selectedValue)
    }
    function commitSelection(sourceRow, value) {
        activated(sourceRow)
        valueChanged(value)
        listPopup.close()
        root.forceActiveFocus()
        resyncTimer.restart()
    }
    function _commitFilteredRow(filteredRow) {
        if (filteredRow < 0 || filteredRow >= filter.rowCount())
            return
        const sourceRow = filter.filteredRowToSourceRow(filteredRow)
        const value = valueRole !== "" ? dataAtRow(sourceRow, valueRole) : dataAtRow(sourceRow, textRole)
        commitSelection(sourceRow, value)
    }
    function _togglePopup() {
        if (listPopup.opened) {
            listPopup.close()
            return
        }
        const win = root.Window.window
        const below = root.mapToItem(null, 0, root.height)
        if (win && win.height - below.y < listPopup.height)
            listPopup.y = root.mapFromItem(null, 0, (win.height - listPopup.height) / 2).y
        else
            listPopup.y = root.height
        listPopup.open()
    }

    onCurrentIndexChanged: updateDisplayText()
    onSelectedValueChanged: resyncFromValue()
    onModelChanged: resyncFromValue()
    Component.onCompleted: { resyncFromValue(); updateDisplayText() }

    Connections {
        target: root.model
        ignoreUnknownSignals: true
        function onDataChanged() { root.updateDisplayText() }
        function onModelReset() { root.resyncFromValue(); root.updateDisplayText() }
        function onLayoutChanged() { root.resyncFromValue() }
        function onRowsInserted() { root.resyncFromValue() }
        function onRowsMoved() { root.resyncFromValue() }
        function onRowsRemoved() { root.resyncFromValue() }
    }
    Timer { id: resyncTimer; interval: 0; onTriggered: root.resyncFromValue() }

    BossModelFilter {
        id: filter
        sourceModel: root.model
        pattern: filterField.text
        filterTextRoleName: root.textRole
        ignoreEmptyRoleName: root.valueRole
    }

    Keys.onPressed: event => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            root._togglePopup()
            event.accepted = true
        }
    }

    HoverHandler { id: hover; enabled: root.enabled }

    KaText {
        id: labelItem
        anchors.verticalCenter: parent.verticalCenter
        visible: root.label !== ""
        text: root.label
        font: root.font
        opacity: root.enabled ? 1 : 0.5
    }

    Rectangle {
        id: box
        x: root.boxX
        width: root.width - root.boxX
        height: root.height
        color: Style.colorControl
        radius: Style.dimensionControlRadius
        border.width: 1
        border.color: root.warningBorderColor.a > 0 ? root.warningBorderColor
                      : root.activeFocus ? Style.colorPrimary
                      : Qt.lighter(root.foregroundColor, Style.lightnessControlBorder)
        KaText {
            anchors.fill: parent
            anchors.leftMargin: 2 * Style.dimensionPadding
            anchors.rightMargin: 12 + 3 * Style.dimensionPadding
            text: root.showAsButton ? root.buttonLabel : root.displayText
            font: root.font
            color: root.foregroundColor
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
            horizontalAlignment: root.showAsButton ? Text.AlignHCenter : Text.AlignLeft
            opacity: root.enabled ? 1 : Style.opacityDisabled
        }
        Canvas {
            visible: !root.showAsButton
            anchors.right: parent.right
            anchors.rightMargin: 2 * Style.dimensionPadding
            anchors.verticalCenter: parent.verticalCenter
            width: 12
            height: 8
            property color fill: root.foregroundColor
            onFillChanged: requestPaint()
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                ctx.moveTo(0, 0); ctx.lineTo(width, 0); ctx.lineTo(width / 2, height); ctx.closePath()
                ctx.fillStyle = fill
                ctx.fill()
            }
        }
        MouseArea {
            anchors.fill: parent
            onClicked: { root.forceActiveFocus(); root._togglePopup() }
        }
    }

    TextMetrics { id: entryMetrics; font: root.font; text: "Engine Speed" }

    Popup {
        id: listPopup
        objectName: "filterPopup"
        x: root.boxX
        width: Math.max(root.width - root.boxX, 200)
        height: root.popupHeight
        padding: 1
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
        background: Rectangle { color: Style.colorBackground; border.color: Style.colorBorder }
        onAboutToShow: {
            filterField.text = root.initialFilterText
            list.currentIndex = root.currentIndex < 0 ? -1 : filter.sourceRowToFilteredRow(root.currentIndex)
        }
        onOpened: filterField.forceActiveFocus()

        contentItem: ColumnLayout {
            spacing: Style.dimensionPadding
            RowLayout {
                Layout.fillWidth: true
                KaTextInput {
                    id: filterField
                    objectName: "filterField"
                    Layout.fillWidth: true
                    highlightOnFocus: true
                    placeholderText: qsTr("Filter")
                    onTextEdited: {
                        list.currentIndex = 0
                        root.finalFilterText = text
                    }
                    onAccepted: root._commitFilteredRow(list.currentIndex)
                    Keys.onUpPressed: list.decrementCurrentIndex()
                    Keys.onDownPressed: list.incrementCurrentIndex()
                }
                Loader { sourceComponent: root.toolbarItem; visible: root.toolbarItem !== null }
            }
            ListView {
                id: list
                objectName: "filterList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: filter
                highlightMoveDuration: 0
                ScrollBar.vertical: KaScrollBar {}
                delegate: Rectangle {
                    id: entry
                    required property int index
                    required property var model
                    readonly property var secondary: {
                        root.conflictScanRevision
                        if (typeof root.rowSecondaryText !== "function")
                            return null
                        return root.rowSecondaryText(entry.model[root.valueRole])
                    }
                    readonly property string secondaryText: secondary === null || secondary === undefined ? ""
                        : typeof secondary === "string" ? secondary : (secondary.text || "")
                    width: ListView.view.width
                    height: Math.max(entryMetrics.height + 2 * Style.dimensionPadding,
                                     column.implicitHeight + 2 * Style.dimensionPadding)
                    color: ListView.isCurrentItem ? Style.colorControlHover : "transparent"
                    Column {
                        id: column
                        anchors.verticalCenter: parent.verticalCenter
                        x: 2 * Style.dimensionPadding
                        width: parent.width - 4 * Style.dimensionPadding
                        KaText {
                            width: parent.width
                            text: String(entry.model[root.textRole])
                            font: root.font
                            color: entry.ListView.isCurrentItem ? Style.colorForegroundHover : Style.colorForeground
                            elide: Text.ElideRight
                        }
                        KaText {
                            width: parent.width
                            visible: entry.secondaryText !== ""
                            text: entry.secondaryText
                            font.pixelSize: Math.max(10, (root.font.pixelSize > 0 ? root.font.pixelSize : Style.fontSizeNormalPx) - 3)
                            color: (entry.secondary && entry.secondary.color) ? entry.secondary.color : Style.colorWarning
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        hoverEnabled: true
                        onEntered: list.currentIndex = entry.index
                        onClicked: root._commitFilteredRow(entry.index)
                    }
                }
            }
        }
    }
}
