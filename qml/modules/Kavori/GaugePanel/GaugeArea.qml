import QtQuick
import QtQuick.Controls.Basic
import Kavori 1.0
import Kavori.UIComponents 1.0
import "GaugeGeometry.js" as Geometry

// A pane's gauge canvas: the gauges of one presenter over an optional snapping grid. Gauges that
// do not fit are shown scaled down, read-only, until the ones that stick out are removed.
Item {
    id: area
    objectName: "gaugeArea"

    property var gaugesPresenter
    property var channelListModel
    property string channelValueRole: "channelID"
    property var cursorDataPresenter
    property var liveDataSource
    property string noDataText: qsTr("No Data")
    property int gridModeIndex: 0

    readonly property var gridSizes: [0, 8, 16, 32, 64, 128]
    readonly property int contentPadding: 8
    readonly property int viewportMargin: 6
    readonly property int gridSize: gridSizes[Math.max(0, Math.min(gridSizes.length - 1, gridModeIndex))]
    readonly property bool gridVisible: gridSize > 0
    readonly property var gauges: gaugesPresenter ? gaugesPresenter.gauges : []
    readonly property rect contentBounds: calculateGaugeContentBounds()
    readonly property real viewportWidth: viewport.width
    readonly property real viewportHeight: viewport.height
    readonly property bool overflowing: viewportWidth >= 1 && viewportHeight >= 1
                                        && (contentBounds.x + contentBounds.width > viewportWidth
                                            || contentBounds.y + contentBounds.height > viewportHeight)
    readonly property real logicalWidth: overflowing ? contentBounds.width + 2 * contentPadding : viewportWidth
    readonly property real logicalHeight: overflowing ? contentBounds.height + 2 * contentPadding : viewportHeight
    readonly property real contentOffsetX: overflowing ? contentPadding - contentBounds.x : 0
    readonly property real contentOffsetY: overflowing ? contentPadding - contentBounds.y : 0
    readonly property real fitScale: overflowing
                                     ? Math.max(0.01, Math.min(viewportWidth / Math.max(1, logicalWidth),
                                                               viewportHeight / Math.max(1, logicalHeight)))
                                     : 1
    readonly property bool anyUnlocked: gauges.some(g => g.locked !== true)
    readonly property bool anyLocked: gauges.some(g => g.locked === true)
    readonly property bool pointerInside: areaHover.hovered
    // Never over a scaled canvas: its gauges are not to be edited there.
    readonly property bool toolbarShown: !overflowing
                                         && (pointerInside || gridVisible
                                             || (gaugesPresenter !== undefined && gaugesPresenter !== null
                                                 && gauges.length === 0))
    // The gauges' setup popup, null until a gauge's setup is first opened.
    readonly property var setup: setupMaker.item
    function openSetupFor(gaugeId) {
        setupMaker.make().openFor(gaugeId)
    }

    function calculateGaugeContentBounds() {
        if (!gauges || gauges.length === 0)
            return Qt.rect(0, 0, 0, 0)
        let minX = Infinity
        let minY = Infinity
        let maxRight = 0
        let maxBottom = 0
        for (const g of gauges) {
            const gx = Geometry.number(g, "x", 0)
            const gy = Geometry.number(g, "y", 0)
            minX = Math.min(minX, gx)
            minY = Math.min(minY, gy)
            maxRight = Math.max(maxRight, gx + Geometry.number(g, "gaugeWidth", 260))
            maxBottom = Math.max(maxBottom, gy + Geometry.number(g, "gaugeHeight", 44))
        }
        return Qt.rect(Math.max(0, minX), Math.max(0, minY), Math.max(0, maxRight - minX), Math.max(0, maxBottom - minY))
    }

    function cycleGridMode() {
        gridModeIndex = (gridModeIndex + 1) % gridSizes.length
    }

    function setAllGaugeLocks(locked) {
        if (!gaugesPresenter)
            return
        for (const g of gauges.slice()) {
            if ((g.locked === true) !== locked)
                gaugesPresenter.setGaugeProperties(Geometry.number(g, "id", 0), { "locked": locked })
        }
    }

    function clampValue(value, min, max) {
        return Geometry.clampValue(value, min, max)
    }

    function fitSnappedLength(length, maxLength) {
        return Geometry.fitSnappedLength(length, maxLength, gridSize)
    }

    function alignGaugesToGrid() {
        if (!gaugesPresenter || !gridVisible)
            return
        const g = gridSize
        const vw = viewportWidth
        const vh = viewportHeight
        for (const gauge of gauges.slice()) {
            if (gauge.locked === true)
                continue
            const gx = Geometry.number(gauge, "x", 0)
            const gy = Geometry.number(gauge, "y", 0)
            const width = Geometry.number(gauge, "gaugeWidth", 260)
            const height = Geometry.number(gauge, "gaugeHeight", 44)
            const round = Geometry.isRound(Geometry.text(gauge, "gaugeType", "bar"))
            let w
            let h
            if (round) {
                w = fitSnappedLength(Math.max(width, height), vw)
                h = Math.min(w, vh)
                w = Math.min(w, vw)
                h = Math.min(h, vh)
                w = h = Math.min(w, h)
            } else {
                w = fitSnappedLength(width, vw)
                h = fitSnappedLength(height, vh)
            }
            const nx = clampValue(Math.round(gx / g) * g, 0, Math.max(0, vw - w))
            const ny = clampValue(Math.round(gy / g) * g, 0, Math.max(0, vh - h))
            if (round) {
                w = h = fitSnappedLength(w, Math.max(0, Math.min(vw - nx, vh - ny)))
            } else {
                w = fitSnappedLength(w, Math.max(0, vw - nx))
                h = fitSnappedLength(h, Math.max(0, vh - ny))
            }
            gaugesPresenter.setGaugeProperties(Geometry.number(gauge, "id", 0),
                                               { "x": nx, "y": ny, "gaugeWidth": w, "gaugeHeight": h })
        }
    }

    function addGauge() {
        if (!gaugesPresenter)
            return
        const id = gaugesPresenter.addGauge()
        gaugesPresenter.setGaugeProperties(id, {
            "x": Math.max(8, Math.round((width - 260) / 2)),
            "y": Math.max(8, Math.round((height - 44) / 2)),
            "gaugeOpacity": 1.0
        })
        openSetupFor(id)
    }

    HoverHandler { id: areaHover }

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: Style.colorPlotBackground
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.10)
    }

    Item {
        id: viewport
        objectName: "gaugeViewport"
        anchors.fill: parent
        anchors.margins: area.viewportMargin
        clip: true

        Canvas {
            id: gridLayer
            objectName: "gaugeGrid"
            anchors.fill: parent
            visible: area.gridVisible && !area.overflowing
            opacity: 0.5
            readonly property int size: area.gridSize
            onSizeChanged: requestPaint()
            onWidthChanged: requestPaint()
            onHeightChanged: requestPaint()
            onVisibleChanged: if (visible) requestPaint()
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                if (size <= 0)
                    return
                ctx.strokeStyle = Qt.rgba(1, 1, 1, 0.18)
                ctx.lineWidth = 1
                ctx.beginPath()
                for (let x = 0.5; x <= width; x += size) {
                    ctx.moveTo(x, 0)
                    ctx.lineTo(x, height)
                }
                for (let y = 0.5; y <= height; y += size) {
                    ctx.moveTo(0, y)
                    ctx.lineTo(width, y)
                }
                ctx.stroke()
            }
        }

        // The canvas in logical pixels, scaled to fit and centred while the gauges overflow.
        Item {
            id: scaledCanvas
            objectName: "gaugeCanvas"
            width: area.logicalWidth
            height: area.logicalHeight
            transformOrigin: Item.TopLeft
            scale: area.fitScale
            x: Math.max(0, (viewport.width - width * scale) / 2)
            y: Math.max(0, (viewport.height - height * scale) / 2)

            Item {
                id: shifted
                x: area.contentOffsetX
                y: area.contentOffsetY
                // The items keep to the canvas they were placed on.
                width: area.overflowing ? area.contentBounds.x + area.contentBounds.width : area.logicalWidth
                height: area.overflowing ? area.contentBounds.y + area.contentBounds.height : area.logicalHeight

                Repeater {
                    id: gaugeItems
                    objectName: "gaugeItems"
                    model: GaugeRows { id: rows; gauges: area.gauges }
                    FloatingGaugeItem {
                        gaugeData: rows.recordOf(model.gaugeId)
                        gaugesPresenter: area.gaugesPresenter
                        cursorDataPresenter: area.cursorDataPresenter
                        liveDataSource: area.liveDataSource
                        noDataText: area.noDataText
                        readOnlyMode: area.overflowing
                        snapOnDrop: area.gridVisible
                        dropSnapGridSize: area.gridSize
                        onEditRequested: area.openSetupFor(gaugeId)
                    }
                }
            }
        }
    }

    Rectangle {
        objectName: "readOnlyBadge"
        visible: area.overflowing
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 10
        width: badgeText.implicitWidth + 12
        height: badgeText.implicitHeight + 6
        radius: height / 2
        color: Qt.rgba(0, 0, 0, 0.7)
        border.color: Qt.rgba(1, 1, 1, 0.2)
        Text {
            id: badgeText
            anchors.centerIn: parent
            text: qsTr("Read Only (Scaled to fit)")
            color: Style.colorForeground
            font.pixelSize: Style.fontSizeNotePx
        }
    }

    Text {
        objectName: "emptyAreaText"
        anchors.centerIn: parent
        visible: (!area.gaugesPresenter || area.gauges.length === 0) && !area.pointerInside
        text: qsTr("Gauge Area")
        color: Style.colorForegroundDisabled
        font.pixelSize: Style.fontSizeHeaderPx
    }

    Row {
        objectName: "gaugeToolbar"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 10
        spacing: 4
        visible: area.toolbarShown
        z: 2

        component ToolbarButton: KaFontIconButton {
            width: 28
            height: 28
            implicitHeight: 28
            backgroundColor: Qt.rgba(0.08, 0.08, 0.08, 0.9)
        }
        ToolbarButton {
            objectName: "alignButton"
            visible: area.gridVisible
            codePoint: FontIcons.grid_4x4
            toolTipText: qsTr("Align gauges to %1 px grid").arg(area.gridSize)
            onClicked: area.alignGaugesToGrid()
        }
        ToolbarButton {
            objectName: "gridButton"
            codePoint: area.gridVisible ? FontIcons.grid_on : FontIcons.grid_off
            toolTipText: area.gridVisible ? qsTr("Grid %1 px").arg(area.gridSize) : qsTr("Grid off")
            foregroundColorOverride: area.gridVisible ? Style.colorPrimary : Style.colorForeground
            onClicked: area.cycleGridMode()
        }
        ToolbarButton {
            objectName: "lockAllButton"
            visible: area.gauges.length > 0
            enabled: area.anyUnlocked
            opacity: enabled ? 1 : 0.4
            codePoint: FontIcons.lock
            toolTipText: qsTr("Lock all gauges")
            onClicked: area.setAllGaugeLocks(true)
        }
        ToolbarButton {
            objectName: "unlockAllButton"
            visible: area.gauges.length > 0
            enabled: area.anyLocked
            opacity: enabled ? 1 : 0.4
            codePoint: FontIcons.lock_open
            toolTipText: qsTr("Unlock all gauges")
            onClicked: area.setAllGaugeLocks(false)
        }
        ToolbarButton {
            objectName: "addGaugeButton"
            codePoint: FontIcons.add
            toolTipText: qsTr("Add gauge")
            onClicked: area.addGauge()
        }
    }

    // Made the first time it is asked for: most gauge areas never open it.
    KaOnFirstUse {
        id: setupMaker
        document: Qt.resolvedUrl("FloatingGaugeSetupFor.qml")
        documentProperties: ({ "area": area })
    }
}
