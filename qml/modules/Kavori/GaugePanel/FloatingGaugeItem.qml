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
        dialDrawing.repaint()
        wheelDrawing.repaint()
        forceDrawing.repaint()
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

        // One drawing a gauge type; each shows itself for its type only.
        GaugeBarDrawing {
            id: barDrawing
            anchors.fill: parent
            gauge: root
        }

        GaugeReadoutDrawing {
            id: readoutDrawing
            anchors.fill: parent
            gauge: root
        }

        GaugeDialDrawing {
            id: dialDrawing
            anchors.fill: parent
            gauge: root
            diameter: body.diameter
        }

        GaugeWheelDrawing {
            id: wheelDrawing
            anchors.fill: parent
            gauge: root
            diameter: body.diameter
        }

        GaugeForceDrawing {
            id: forceDrawing
            anchors.fill: parent
            gauge: root
            diameter: body.diameter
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
