import QtQuick
import QtQuick.Controls.Basic
import Kavori 1.0
import Kavori.UIComponents 1.0
import "GaugeGeometry.js" as Geometry

// One floating gauge drawn from its record. The item keeps nothing of its own once an interaction
// has ended: every move, resize and toggle is written to the presenter, which republishes the
// record this item then follows.
Item {
    id: root

    property var gaugeData: ({})
    property var gaugesPresenter
    property var cursorDataPresenter
    property var liveDataSource
    property string noDataText: qsTr("No Data")
    property bool snapOnDrop: false
    property int dropSnapGridSize: 0
    property bool readOnlyMode: false

    signal editRequested()

    readonly property int outerPadding: 3
    readonly property int minimumWidth: 56
    readonly property int minimumHeight: 28
    readonly property int minimumRoundSide: 80

    // What the record says, with the fallbacks of a record that lacks a key.
    readonly property int gaugeId: Geometry.number(gaugeData, "id", 0)
    readonly property string gaugeType: Geometry.gaugeType(gaugeData)
    readonly property bool round: Geometry.isRound(gaugeType)
    readonly property string barDirection: {
        const d = Geometry.text(gaugeData, "barDirection", "ltr")
        return ["ltr", "rtl", "ttb", "btt"].indexOf(d) >= 0 ? d : "ltr"
    }
    readonly property bool horizontalBar: barDirection === "ltr" || barDirection === "rtl"
    readonly property bool tallLayout: height > width
    readonly property bool locked: gaugeData !== undefined && gaugeData !== null && gaugeData.locked === true
    readonly property real channelId: Geometry.number(gaugeData, "channelId", 0)
    readonly property real secondaryChannelId: Geometry.number(gaugeData, "secondaryChannelId", 0)
    readonly property int unitsId: Geometry.number(gaugeData, "unitsId", 0)
    readonly property real minValue: Geometry.number(gaugeData, "minValue", 0)
    readonly property real maxValue: Geometry.number(gaugeData, "maxValue", 100)
    readonly property real startAngle: Geometry.number(gaugeData, "startAngle", -135)
    readonly property real endAngle: Geometry.number(gaugeData, "endAngle", 135)
    readonly property real steeringOffset: Geometry.number(gaugeData, "steeringOffset", 0)
    readonly property bool steeringInvert: gaugeData !== undefined && gaugeData !== null && gaugeData.steeringInvert === true
    readonly property bool forceInvertHorizontal: gaugeData !== undefined && gaugeData !== null
                                                  && gaugeData.forceInvertHorizontal === true
    readonly property bool forceInvertVertical: gaugeData !== undefined && gaugeData !== null
                                                && gaugeData.forceInvertVertical === true
    readonly property var colorBands: gaugeData && gaugeData.colorBands ? gaugeData.colorBands : []
    readonly property string label: Geometry.text(gaugeData, "label", "")

    // The working size; it differs from the record only while a resize or its animation runs.
    property real liveWidth: Geometry.number(gaugeData, "gaugeWidth", 260)
    property real liveHeight: Geometry.number(gaugeData, "gaugeHeight", 44)
    width: liveWidth
    height: liveHeight
    opacity: Geometry.number(gaugeData, "gaugeOpacity", 0.9)

    // Interaction states.
    readonly property bool dragging: dragArea.drag.active
    property bool resizing: false
    readonly property bool moveAnimating: moveAnimation.running
    readonly property bool sizeAnimating: sizeAnimation.running
    readonly property bool hovered: hover.hovered
    readonly property alias moveAnimation: moveAnimation
    readonly property alias sizeAnimation: sizeAnimation
    readonly property bool controlsShown: hovered && !readOnlyMode && !dragging && !resizing

    // Values: the current ones, and the animated ones round gauges draw.
    property real primaryValue: NaN
    property real secondaryValue: NaN
    property string valueText: noDataText
    property real animatedPrimary: 0
    property real animatedSecondary: 0
    property bool _valueSeen: false
    property bool _animateValues: false
    Behavior on animatedPrimary {
        enabled: root._animateValues
        NumberAnimation { duration: 140; easing.type: Easing.OutCubic }
    }
    Behavior on animatedSecondary {
        enabled: root._animateValues
        NumberAnimation { duration: 140; easing.type: Easing.OutCubic }
    }

    readonly property bool cursorMode: cursorDataPresenter !== undefined && cursorDataPresenter !== null
    readonly property bool liveMode: !cursorMode && liveDataSource !== undefined && liveDataSource !== null
    readonly property var channels: typeof channelManager !== "undefined" ? channelManager : null

    readonly property var force: Geometry.forceState(primaryValue, secondaryValue, maxValue,
                                                     forceInvertHorizontal, forceInvertVertical)
    readonly property var drawnForce: Geometry.forceState(animatedPrimary, animatedSecondary, maxValue,
                                                          forceInvertHorizontal, forceInvertVertical)
    readonly property string forceText: {
        if (cursorMode && !cursorDataPresenter.logOpen)
            return noDataText
        if (!force.valid)
            return channelId !== 0 ? noDataText : "--"
        return force.normalised.toFixed(2)
    }
    readonly property real fillRatio: Geometry.fillRatio(primaryValue, minValue, maxValue)
    readonly property real drawnFillRatio: _valueSeen && isFinite(primaryValue)
                                           ? Geometry.fillRatio(animatedPrimary, minValue, maxValue) : 0
    readonly property real steeringRotation: isFinite(primaryValue)
                                             ? animatedPrimary * (steeringInvert ? -1 : 1) + steeringOffset : 0
    readonly property bool hasValue: gaugeType === "force" ? force.valid : isFinite(primaryValue)
    readonly property color bandColor: Geometry.bandColor(colorBands,
                                                          gaugeType === "force" ? force.normalised : primaryValue,
                                                          hasValue, Geometry.defaultBandColor)
    property color gaugeColor: bandColor
    Behavior on gaugeColor { ColorAnimation { duration: 180 } }
    readonly property color readoutColor: colorBands.length > 0 && hasValue
                                          ? Geometry.bandColor(colorBands, primaryValue, true, Style.colorForegroundHighlight)
                                          : Style.colorForegroundHighlight

    // Captions.
    property string _primaryName: ""
    property string _secondaryName: ""
    ChannelProperty on _primaryName { property: ChannelProperty.Name; channelId: root.channelId }
    ChannelProperty on _secondaryName { property: ChannelProperty.Name; channelId: root.secondaryChannelId }
    function channelPropsOf(id, key) {
        if (!cursorMode || id === 0 || !cursorDataPresenter.channelProps)
            return ""
        const props = cursorDataPresenter.channelProps[String(id)]
        return props && props[key] ? String(props[key]) : ""
    }
    readonly property string primaryName: _primaryName !== "" ? _primaryName : channelPropsOf(channelId, "name")
    readonly property string secondaryName: _secondaryName !== "" ? _secondaryName
                                                                 : channelPropsOf(secondaryChannelId, "name")
    readonly property string caption: label !== "" ? label : (primaryName !== "" ? primaryName : qsTr("Unassigned"))
    readonly property string forceCaption: label !== "" ? label
                                                        : (secondaryName !== "" ? caption + " / " + secondaryName : caption)
    readonly property string units: {
        if (channelId === 0)
            return ""
        if (unitsId > 0 && channels) {
            const u = channels.unitsForDisplay(channelId, unitsId)
            if (u)
                return u
        }
        if (liveMode && primaryLive.units)
            return primaryLive.units
        return channelPropsOf(channelId, "units")
    }

    RealtimeChannelValueModel {
        id: primaryLive
        realTimeDataSource: root.liveMode ? root.liveDataSource : null
        channelId: root.channelId
        onValueChanged: root.refreshValues()
        onValidChanged: root.refreshValues()
        onDisplayValueChanged: root.refreshValues()
    }
    RealtimeChannelValueModel {
        id: secondaryLive
        realTimeDataSource: root.liveMode ? root.liveDataSource : null
        channelId: root.secondaryChannelId
        onValueChanged: root.refreshValues()
        onValidChanged: root.refreshValues()
    }

    // These read the record itself: a handler of gaugeData may run before the bindings on it.
    function toPreferredUnits(id, value, units) {
        if (units > 0 && isFinite(value) && channels)
            return channels.convertFromPreferred(id, value, units)
        return value
    }

    function fixedText(id, value, units) {
        return value.toFixed(channels ? Math.max(0, channels.decPlacesForDisplay(id, units)) : 0)
    }

    function liveNumber(model) {
        if (!model.valid)
            return NaN
        const n = Number(model.value)
        return (model.value === undefined || model.value === null || !isFinite(n)) ? NaN : n
    }

    function refreshValues() {
        const cid = Geometry.number(gaugeData, "channelId", 0)
        const sid = Geometry.number(gaugeData, "secondaryChannelId", 0)
        const units = Geometry.number(gaugeData, "unitsId", 0)
        if (cursorMode) {
            if (!cursorDataPresenter.logOpen) {
                primaryValue = NaN
                secondaryValue = NaN
                valueText = noDataText
            } else if (cid === 0) {
                primaryValue = NaN
                secondaryValue = NaN
                valueText = "--"
            } else {
                primaryValue = toPreferredUnits(cid, cursorDataPresenter.cursorChannelValueForRef(cid), units)
                secondaryValue = sid !== 0
                        ? toPreferredUnits(sid, cursorDataPresenter.cursorChannelValueForRef(sid), units)
                        : NaN
                if (units > 0 && isFinite(primaryValue)) {
                    valueText = fixedText(cid, primaryValue, units)
                } else {
                    const formatted = cursorDataPresenter.formattedCursorChannelValue(cid, 0)
                    valueText = formatted ? formatted : "--"
                }
            }
        } else if (liveMode) {
            primaryValue = toPreferredUnits(cid, liveNumber(primaryLive), units)
            secondaryValue = toPreferredUnits(sid, liveNumber(secondaryLive), units)
            if (!primaryLive.valid)
                valueText = cid !== 0 ? noDataText : "--"
            else if (units > 0 && isFinite(primaryValue))
                valueText = fixedText(cid, primaryValue, units)
            else
                valueText = primaryLive.displayValue ? primaryLive.displayValue : "0"
        }
        syncAnimatedValues()
    }

    // The first value is taken over at once; later ones glide. A missing value leaves the drawing
    // where it was.
    function syncAnimatedValues() {
        if (isFinite(primaryValue)) {
            if (!_valueSeen) {
                _animateValues = false
                animatedPrimary = primaryValue
                if (isFinite(secondaryValue))
                    animatedSecondary = secondaryValue
                _valueSeen = true
                _animateValues = true
                return
            }
            animatedPrimary = primaryValue
        }
        if (isFinite(secondaryValue))
            animatedSecondary = secondaryValue
    }

    Connections {
        target: root.cursorMode ? root.cursorDataPresenter : null
        ignoreUnknownSignals: true
        function onCursorMeasurementsChanged() { root.refreshValues() }
        function onLogOpenChanged() {
            root.refreshValues()
            root.repaintDrawings()
        }
    }

    function repaintDrawings() {
        radialCanvas.requestPaint()
        wheelCanvas.requestPaint()
        forceCanvas.requestPaint()
    }
    onVisibleChanged: if (visible) repaintDrawings()

    function followRecord() {
        if (!dragging && !resizing && !moveAnimating) {
            x = Geometry.number(gaugeData, "x", 100)
            y = Geometry.number(gaugeData, "y", 100)
        }
        if (!resizing && !sizeAnimating) {
            liveWidth = Geometry.number(gaugeData, "gaugeWidth", 260)
            liveHeight = Geometry.number(gaugeData, "gaugeHeight", 44)
        }
        refreshValues()
    }
    onGaugeDataChanged: followRecord()
    Component.onCompleted: followRecord()

    // Writing back.
    function write(properties) {
        if (gaugesPresenter)
            gaugesPresenter.setGaugeProperties(gaugeId, properties)
    }
    function writePosition(px, py) { write({ "x": px, "y": py }) }
    function writeSize(w, h) { write({ "gaugeWidth": Math.round(w), "gaugeHeight": Math.round(h) }) }

    function stopAnimationsAndWrite() {
        if (moveAnimation.running) {
            moveAnimation.stop()
            writePosition(x, y)
        }
        if (sizeAnimation.running) {
            sizeAnimation.stop()
            writeSize(liveWidth, liveHeight)
        }
    }

    function moveTarget() {
        const g = snapOnDrop ? dropSnapGridSize : 0
        let tx = g > 0 ? Math.round(x / g) * g : x
        let ty = g > 0 ? Math.round(y / g) * g : y
        const roomX = parent ? Math.max(0, parent.width - width) : tx
        const roomY = parent ? Math.max(0, parent.height - height) : ty
        return Qt.point(Geometry.clampValue(tx, 0, roomX), Geometry.clampValue(ty, 0, roomY))
    }

    function finishMove() {
        const target = moveTarget()
        if (Math.abs(target.x - x) <= 0.01 && Math.abs(target.y - y) <= 0.01) {
            writePosition(target.x, target.y)
            return
        }
        moveXAnimation.to = target.x
        moveYAnimation.to = target.y
        moveAnimation.start()
    }

    function targetSize(w, h) {
        const roomW = parent ? parent.width - x : w
        const roomH = parent ? parent.height - y : h
        const g = snapOnDrop ? dropSnapGridSize : 0
        if (g <= 0)
            return Qt.size(Math.min(w, roomW), Math.min(h, roomH))
        if (round) {
            const side = Geometry.fitSnappedLength(Math.max(w, h), Math.min(roomW, roomH), g)
            return Qt.size(side, side)
        }
        return Qt.size(Geometry.fitSnappedLength(w, roomW, g), Geometry.fitSnappedLength(h, roomH, g))
    }

    function resizeTo(pointerX, pointerY) {
        const roomW = parent ? parent.width - x : pointerX
        const roomH = parent ? parent.height - y : pointerY
        let w = Math.max(minimumWidth, Math.min(roomW, pointerX))
        let h = Math.max(minimumHeight, Math.min(roomH, pointerY))
        if (round) {
            const side = Math.max(minimumRoundSide, Math.min(Math.max(w, h), roomW, roomH))
            w = side
            h = side
        }
        liveWidth = w
        liveHeight = h
    }

    function finishResize() {
        const target = targetSize(liveWidth, liveHeight)
        if (Math.abs(target.width - liveWidth) <= 0.01 && Math.abs(target.height - liveHeight) <= 0.01) {
            writeSize(liveWidth, liveHeight)
            return
        }
        widthAnimation.to = target.width
        heightAnimation.to = target.height
        sizeAnimation.start()
    }

    ParallelAnimation {
        id: moveAnimation
        NumberAnimation { id: moveXAnimation; target: root; property: "x"; duration: Style.animationDurationSlow; easing.type: Easing.OutCubic }
        NumberAnimation { id: moveYAnimation; target: root; property: "y"; duration: Style.animationDurationSlow; easing.type: Easing.OutCubic }
        onFinished: root.writePosition(moveXAnimation.to, moveYAnimation.to)
    }
    ParallelAnimation {
        id: sizeAnimation
        NumberAnimation { id: widthAnimation; target: root; property: "liveWidth"; duration: Style.animationDurationSlow; easing.type: Easing.OutCubic }
        NumberAnimation { id: heightAnimation; target: root; property: "liveHeight"; duration: Style.animationDurationSlow; easing.type: Easing.OutCubic }
        onFinished: root.writeSize(widthAnimation.to, heightAnimation.to)
    }

    HoverHandler { id: hover }

    MouseArea {
        id: dragArea
        objectName: "gaugeDragArea"
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        drag.target: !root.locked && !root.resizing && !root.readOnlyMode ? root : null
        drag.threshold: 2
        drag.minimumX: 0
        drag.minimumY: 0
        drag.maximumX: root.parent ? Math.max(0, root.parent.width - root.width) : 0
        drag.maximumY: root.parent ? Math.max(0, root.parent.height - root.height) : 0
        onPressed: mouse => {
            if (mouse.button === Qt.LeftButton && drag.target !== null)
                root.stopAnimationsAndWrite()
        }
        onClicked: mouse => {
            if (mouse.button === Qt.RightButton && (!root.locked || root.readOnlyMode))
                contextMenu.popup()
        }
        drag.onActiveChanged: if (!drag.active) root.finishMove()
    }

    KaMenu {
        id: contextMenu
        objectName: "gaugeContextMenu"
        KaMenuItem {
            objectName: "removeGaugeMenuItem"
            text: qsTr("Remove")
            onTriggered: if (root.gaugesPresenter) root.gaugesPresenter.removeGauge(root.gaugeId)
        }
    }

    // The gauge body, inset by the outer padding.
    Item {
        id: body
        anchors.fill: parent
        anchors.margins: root.outerPadding
        readonly property real diameter: Math.max(32, Math.min(width, height))

        Rectangle {
            anchors.fill: parent
            visible: !root.round
            radius: 5
            color: Qt.rgba(0.13, 0.13, 0.13, 0.92)
        }
        Rectangle {
            visible: root.round
            anchors.centerIn: parent
            width: body.diameter
            height: body.diameter
            radius: body.diameter / 2
            color: Qt.rgba(0.13, 0.13, 0.13, root.hovered ? 0.92 : 0.98)
        }

        // Bar.
        Item {
            id: bar
            objectName: "barGauge"
            anchors.fill: parent
            visible: root.gaugeType === "bar"
            Rectangle {
                id: barFill
                objectName: "barFill"
                radius: 5
                opacity: 0.75
                color: root.gaugeColor
                width: root.horizontalBar ? bar.width * root.fillRatio : bar.width
                height: root.horizontalBar ? bar.height : bar.height * root.fillRatio
                x: root.barDirection === "rtl" ? bar.width - width : 0
                y: root.barDirection === "btt" ? bar.height - height : 0
                Behavior on width { NumberAnimation { duration: 80 } }
                Behavior on height { NumberAnimation { duration: 80 } }
            }
            // Wide layout.
            Item {
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                visible: !root.tallLayout
                readonly property real valueColumn: Math.max(44, 0.32 * root.width)
                Column {
                    anchors.left: parent.left
                    anchors.right: barValue.left
                    anchors.verticalCenter: parent.verticalCenter
                    Text {
                        width: parent.width
                        text: root.caption
                        color: Style.colorForeground
                        font.pixelSize: 12
                        elide: Text.ElideRight
                    }
                    Text {
                        width: parent.width
                        visible: body.height > 30 && text !== ""
                        text: root.units
                        color: Style.colorForeground
                        opacity: 0.7
                        font.pixelSize: 11
                        elide: Text.ElideRight
                    }
                }
                Text {
                    id: barValue
                    objectName: "barValueText"
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                    width: parent.valueColumn
                    horizontalAlignment: Text.AlignRight
                    verticalAlignment: Text.AlignVCenter
                    text: root.valueText
                    color: Style.colorForegroundHighlight
                    font.bold: true
                    font.pixelSize: Math.min(26, Math.max(14, Math.min(0.115 * root.width, 0.62 * root.height)))
                    fontSizeMode: Text.Fit
                    minimumPixelSize: 9
                }
            }
            // Tall layout.
            Item {
                anchors.fill: parent
                visible: root.tallLayout
                Text {
                    anchors.top: parent.top
                    anchors.topMargin: 4
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: parent.width - 4
                    horizontalAlignment: Text.AlignHCenter
                    text: root.valueText
                    color: Style.colorForegroundHighlight
                    font.bold: true
                    font.pixelSize: Math.min(40, Math.max(18, Math.min(0.48 * root.width, 0.26 * root.height)))
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 9
                }
                Text {
                    // Written upwards along the left edge.
                    width: parent.height - 8
                    x: -width / 2 + 4 + height / 2
                    y: parent.height / 2 - height / 2
                    rotation: -90
                    horizontalAlignment: Text.AlignHCenter
                    text: root.units !== "" ? root.caption + "\n" + root.units : root.caption
                    color: Style.colorForeground
                    font.pixelSize: 12
                    elide: Text.ElideRight
                }
            }
            Grid {
                visible: root.hovered && !root.locked && !root.readOnlyMode
                anchors.left: parent.left
                anchors.leftMargin: 2
                anchors.verticalCenter: parent.verticalCenter
                columns: 2
                columnSpacing: 5
                rowSpacing: 5
                Repeater {
                    model: 6
                    Rectangle { width: 2; height: 2; color: Style.colorForeground; opacity: 0.6 }
                }
            }
        }

        // Value readout.
        Item {
            objectName: "valueGauge"
            anchors.fill: parent
            anchors.margins: 6
            visible: root.gaugeType === "value"
            readonly property real headerSize: Math.min(16, Math.max(10, Math.min(0.08 * root.width, 0.18 * root.height)))
            Text {
                id: readoutCaption
                anchors.left: parent.left
                anchors.right: readoutUnits.left
                anchors.top: parent.top
                text: root.caption
                color: Style.colorForeground
                font.pixelSize: parent.headerSize
                elide: Text.ElideRight
            }
            Text {
                id: readoutUnits
                anchors.right: parent.right
                anchors.top: parent.top
                width: Math.min(implicitWidth, 0.45 * root.width)
                horizontalAlignment: Text.AlignRight
                text: root.units
                opacity: 0.5
                color: Style.colorForeground
                font.pixelSize: parent.headerSize
                elide: Text.ElideRight
            }
            Text {
                objectName: "readoutValueText"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: readoutCaption.bottom
                anchors.bottom: parent.bottom
                horizontalAlignment: Text.AlignRight
                verticalAlignment: Text.AlignBottom
                text: root.valueText
                color: root.readoutColor
                font.family: "Jetbrains Mono"
                font.bold: true
                font.pixelSize: Math.min(64, Math.max(18, 0.48 * root.height))
                fontSizeMode: Text.Fit
                minimumPixelSize: 12
            }
        }

        // Radial dial.
        Item {
            objectName: "radialGauge"
            anchors.fill: parent
            visible: root.gaugeType === "radial"
            Canvas {
                id: radialCanvas
                anchors.fill: parent
                readonly property real ratio: root.drawnFillRatio
                readonly property color arcColor: root.gaugeColor
                onRatioChanged: requestPaint()
                onArcColorChanged: requestPaint()
                onWidthChanged: requestPaint()
                onHeightChanged: requestPaint()
                onVisibleChanged: if (visible) requestPaint()
                Connections {
                    target: root
                    function onStartAngleChanged() { radialCanvas.requestPaint() }
                    function onEndAngleChanged() { radialCanvas.requestPaint() }
                    function onHasValueChanged() { radialCanvas.requestPaint() }
                }
                onPaint: {
                    const ctx = getContext("2d")
                    ctx.reset()
                    if (!visible)
                        return
                    const d = body.diameter
                    const s = Math.max(9, 0.08 * d)
                    const r = Math.max(8, d / 2 - s / 2)
                    const cx = width / 2
                    const cy = height / 2
                    const toRad = a => (a - 90) * Math.PI / 180
                    const a0 = toRad(root.startAngle)
                    const a1 = toRad(root.endAngle)
                    const counterClockwise = root.endAngle < root.startAngle
                    ctx.lineWidth = s
                    ctx.lineCap = "round"
                    ctx.strokeStyle = Qt.rgba(1, 1, 1, 0.12)
                    ctx.beginPath()
                    ctx.arc(cx, cy, r, a0, a1, counterClockwise)
                    ctx.stroke()
                    if (root.hasValue && ratio > 0) {
                        ctx.strokeStyle = arcColor
                        ctx.beginPath()
                        ctx.arc(cx, cy, r, a0, a0 + (a1 - a0) * ratio, counterClockwise)
                        ctx.stroke()
                    }
                }
            }
            Column {
                anchors.centerIn: parent
                anchors.verticalCenterOffset: -body.diameter * 0.04
                Text {
                    objectName: "radialValueText"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: root.valueText
                    color: Style.colorForegroundHighlight
                    font.bold: true
                    font.pixelSize: Math.min(34, Math.max(14, 0.20 * body.diameter))
                }
                Text {
                    visible: body.diameter >= 96
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(implicitWidth, body.diameter * 0.6)
                    horizontalAlignment: Text.AlignHCenter
                    text: root.units !== "" ? root.caption + " [" + root.units + "]" : root.caption
                    color: Style.colorForeground
                    font.pixelSize: Math.min(14, Math.max(10, 0.085 * body.diameter))
                    elide: Text.ElideRight
                }
            }
        }

        // Steering wheel.
        Item {
            objectName: "steeringGauge"
            anchors.fill: parent
            visible: root.gaugeType === "steeringWheel"
            Canvas {
                id: wheelCanvas
                anchors.centerIn: parent
                width: body.diameter
                height: body.diameter
                rotation: root.steeringRotation
                readonly property color rimColor: root.hasValue ? root.gaugeColor : Qt.rgba(0.83, 0.83, 0.83, 0.5)
                readonly property color hubColor: root.hasValue ? root.gaugeColor : Qt.rgba(1, 1, 1, 0.18)
                onRimColorChanged: requestPaint()
                onHubColorChanged: requestPaint()
                onWidthChanged: requestPaint()
                onVisibleChanged: if (visible) requestPaint()
                onPaint: {
                    const ctx = getContext("2d")
                    ctx.reset()
                    if (!visible)
                        return
                    const d = width
                    const rim = Math.max(11, 0.082 * d)
                    const R = Math.max(28, d / 2 - rim / 2)
                    const c = d / 2
                    ctx.lineWidth = rim
                    ctx.strokeStyle = rimColor
                    ctx.beginPath()
                    ctx.arc(c, c, R, 0, 2 * Math.PI)
                    ctx.stroke()
                    ctx.fillStyle = "#181818"
                    ctx.fillRect(c - 0.42 * R, c - 0.25 * R, 0.84 * R, 0.50 * R)
                    ctx.strokeStyle = "#c8c8c8"
                    ctx.lineWidth = Math.max(7, 0.95 * rim)
                    ctx.lineCap = "round"
                    ctx.beginPath()
                    ctx.moveTo(c, c)
                    ctx.lineTo(c, c + 0.97 * R)
                    ctx.moveTo(c, c)
                    ctx.lineTo(c - 0.82 * R, c)
                    ctx.moveTo(c, c)
                    ctx.lineTo(c + 0.82 * R, c)
                    ctx.stroke()
                    ctx.fillStyle = hubColor
                    ctx.beginPath()
                    ctx.arc(c, c, 0.23 * R, 0, 2 * Math.PI)
                    ctx.fill()
                }
            }
            Column {
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.top: parent.verticalCenter
                anchors.topMargin: body.diameter * 0.12
                spacing: 3
                Bubble {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: root.valueText
                    pixelSize: Math.min(22, Math.max(12, 0.12 * body.diameter))
                    bold: true
                }
                Bubble {
                    visible: body.diameter >= 120
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: root.caption
                    pixelSize: 11
                }
            }
        }

        // Force circle.
        Item {
            objectName: "forceGauge"
            anchors.fill: parent
            visible: root.gaugeType === "force"
            Canvas {
                id: forceCanvas
                anchors.fill: parent
                readonly property var state: root.drawnForce
                readonly property color dotColor: root.gaugeColor
                onStateChanged: requestPaint()
                onDotColorChanged: requestPaint()
                onWidthChanged: requestPaint()
                onHeightChanged: requestPaint()
                onVisibleChanged: if (visible) requestPaint()
                onPaint: {
                    const ctx = getContext("2d")
                    ctx.reset()
                    if (!visible)
                        return
                    const d = body.diameter
                    const w = Math.max(8, 0.05 * d)
                    const O = Math.max(24, d / 2 - w / 2)
                    const cx = width / 2
                    const cy = height / 2
                    ctx.strokeStyle = Qt.rgba(1, 1, 1, 0.25)
                    ctx.lineWidth = w
                    ctx.beginPath()
                    ctx.arc(cx, cy, O, 0, 2 * Math.PI)
                    ctx.stroke()
                    ctx.lineWidth = 1
                    for (const f of [0.68, 0.34]) {
                        ctx.beginPath()
                        ctx.arc(cx, cy, f * O, 0, 2 * Math.PI)
                        ctx.stroke()
                    }
                    ctx.beginPath()
                    ctx.moveTo(cx - O, cy)
                    ctx.lineTo(cx + O, cy)
                    ctx.moveTo(cx, cy - O)
                    ctx.lineTo(cx, cy + O)
                    ctx.stroke()
                    ctx.fillStyle = Qt.rgba(1, 1, 1, 0.5)
                    ctx.beginPath()
                    ctx.arc(cx, cy, 2, 0, 2 * Math.PI)
                    ctx.fill()
                    if (!root.force.valid)
                        return
                    const travel = O - w / 2
                    const px = cx + state.x * travel
                    const py = cy - state.y * travel
                    ctx.strokeStyle = dotColor
                    ctx.lineWidth = 2
                    ctx.beginPath()
                    ctx.moveTo(cx, cy)
                    ctx.lineTo(px, py)
                    ctx.stroke()
                    ctx.fillStyle = dotColor
                    ctx.beginPath()
                    ctx.arc(px, py, Math.max(7, 0.12 * O), 0, 2 * Math.PI)
                    ctx.fill()
                }
            }
            Bubble {
                objectName: "forceValueText"
                anchors.horizontalCenter: parent.horizontalCenter
                y: parent.height / 2 - body.diameter / 2 + body.diameter * 0.1
                text: root.forceText
                pixelSize: Math.min(20, Math.max(11, 0.1 * body.diameter))
                bold: true
            }
            Bubble {
                visible: body.diameter >= 120
                anchors.horizontalCenter: parent.horizontalCenter
                y: parent.height / 2 + body.diameter / 2 - body.diameter * 0.1 - height
                text: root.forceCaption
                pixelSize: 11
            }
        }
    }

    component Bubble: Rectangle {
        property alias text: bubbleText.text
        property int pixelSize: 12
        property bool bold: false
        width: bubbleText.implicitWidth + 10
        height: bubbleText.implicitHeight + 4
        radius: height / 2
        color: Qt.rgba(0.05, 0.05, 0.05, 0.85)
        Text {
            id: bubbleText
            anchors.centerIn: parent
            color: Style.colorForegroundHighlight
            font.pixelSize: parent.pixelSize
            font.bold: parent.bold
        }
    }

    // Hover controls.
    Row {
        objectName: "gaugeControls"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 2
        spacing: 2
        visible: root.controlsShown
        z: 2
        ControlButton {
            objectName: "lockButton"
            codePoint: root.locked ? FontIcons.lock : FontIcons.lock_open
            toolTipText: root.locked ? qsTr("Unlock") : qsTr("Lock")
            onClicked: root.write({ "locked": !root.locked })
        }
        ControlButton {
            objectName: "configureButton"
            visible: !root.locked
            codePoint: FontIcons.settings
            toolTipText: qsTr("Configure gauge")
            onClicked: root.editRequested()
        }
        ControlButton {
            objectName: "cloneButton"
            visible: !root.locked
            codePoint: FontIcons.content_copy
            toolTipText: qsTr("Clone gauge")
            onClicked: if (root.gaugesPresenter) root.gaugesPresenter.cloneGauge(root.gaugeId)
        }
        ControlButton {
            objectName: "removeButton"
            visible: !root.locked
            codePoint: FontIcons.close
            toolTipText: qsTr("Remove gauge")
            onClicked: if (root.gaugesPresenter) root.gaugesPresenter.removeGauge(root.gaugeId)
        }
    }
    component ControlButton: KaFontIconButton {
        width: 18
        height: 18
        implicitHeight: 18
        noIconPadding: true
        backgroundColor: Qt.rgba(0.05, 0.05, 0.05, 0.85)
    }

    // Resize grip.
    MouseArea {
        id: resizeHandle
        objectName: "resizeHandle"
        width: 14
        height: 14
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        z: 3
        visible: root.hovered && !root.locked && !root.readOnlyMode
        enabled: visible || root.resizing
        cursorShape: Qt.SizeFDiagCursor
        preventStealing: true
        onPressed: {
            root.stopAnimationsAndWrite()
            root.resizing = true
        }
        onPositionChanged: mouse => {
            if (!root.resizing)
                return
            const p = mapToItem(root, mouse.x, mouse.y)
            root.resizeTo(p.x, p.y)
        }
        onReleased: {
            if (!root.resizing)
                return
            root.resizing = false
            root.finishResize()
        }
        onCanceled: {
            root.resizing = false
            root.liveWidth = Geometry.number(root.gaugeData, "gaugeWidth", 260)
            root.liveHeight = Geometry.number(root.gaugeData, "gaugeHeight", 44)
        }
        Canvas {
            anchors.fill: parent
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                ctx.strokeStyle = Qt.rgba(1, 1, 1, 0.6)
                ctx.lineWidth = 1
                for (const k of [4, 8, 12]) {
                    ctx.beginPath()
                    ctx.moveTo(width - k, height - 1)
                    ctx.lineTo(width - 1, height - k)
                    ctx.stroke()
                }
            }
        }
    }
}
