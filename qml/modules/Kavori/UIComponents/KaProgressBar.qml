import QtQuick
import QtQuick.Controls.Basic

ProgressBar {
    id: root
    property int animationPeriod: 3000

    padding: 1
    implicitWidth: Style.dimensionControlImplicitWidth
    implicitHeight: 6

    background: Rectangle { color: Style.colorBackground }
    contentItem: Item {
        id: track
        clip: true
        Rectangle {
            visible: !root.indeterminate
            width: root.visualPosition * track.width
            height: track.height
            color: Style.colorPrimary
        }
        Rectangle {
            id: runner
            visible: root.indeterminate
            height: track.height
            color: Style.colorPrimary
        }
        readonly property real third: root.animationPeriod / 3
        readonly property real sixth: root.animationPeriod / 6
        ParallelAnimation {
            id: sweep
            running: root.indeterminate && root.visible
            loops: Animation.Infinite
            SequentialAnimation {
                NumberAnimation { target: runner; property: "width"; from: 0; to: track.width / 2; duration: track.third }
                NumberAnimation { target: runner; property: "width"; to: 0; duration: track.sixth }
                NumberAnimation { target: runner; property: "width"; to: track.width / 2; duration: track.sixth }
                NumberAnimation { target: runner; property: "width"; to: 0; duration: track.third }
            }
            SequentialAnimation {
                NumberAnimation { target: runner; property: "x"; from: 0; to: track.width / 2; duration: track.third }
                NumberAnimation { target: runner; property: "x"; to: track.width; duration: track.sixth }
                PropertyAction { target: runner; property: "x"; value: 0 }
                PauseAnimation { duration: track.sixth }
                NumberAnimation { target: runner; property: "x"; to: track.width; duration: track.third }
            }
        }
        onWidthChanged: if (sweep.running) sweep.restart()
    }
}
