import QtQuick
import QtQuick.Window

// The edges and corners of a window without a native frame: dragging one resizes the window.
// Where a window manager resizes windows it does; with none, the window follows the pointer here
// (the context property "screenMousePosition"), never below its minimum size.
Item {
    id: root
    readonly property var window: typeof quickView !== "undefined" && quickView ? quickView : Window.window
    property int thickness: 4
    anchors.fill: parent
    visible: window ? window.visibility === Window.Windowed : false

    component Edge: MouseArea {
        required property int edges
        property bool systemResize: false
        property point pressedAt
        property rect startGeometry
        hoverEnabled: true
        cursorShape: (edges === (Qt.LeftEdge | Qt.TopEdge) || edges === (Qt.RightEdge | Qt.BottomEdge))
                     ? Qt.SizeFDiagCursor
                     : (edges === (Qt.RightEdge | Qt.TopEdge) || edges === (Qt.LeftEdge | Qt.BottomEdge))
                       ? Qt.SizeBDiagCursor
                       : (edges & (Qt.LeftEdge | Qt.RightEdge)) ? Qt.SizeHorCursor : Qt.SizeVerCursor

        function pointer() {
            return typeof screenMousePosition !== "undefined" && screenMousePosition ? screenMousePosition.cursorPos() : null
        }
        onPressed: {
            const w = root.window
            systemResize = w && w.startSystemResize ? w.startSystemResize(edges) : false
            const p = pointer()
            pressedAt = p ? p : Qt.point(0, 0)
            startGeometry = w ? Qt.rect(w.x, w.y, w.width, w.height) : Qt.rect(0, 0, 0, 0)
        }
        onPositionChanged: {
            const w = root.window
            const p = pointer()
            if (!pressed || systemResize || !w || !p)
                return
            const dx = p.x - pressedAt.x
            const dy = p.y - pressedAt.y
            const minW = Math.max(1, w.minimumWidth)
            const minH = Math.max(1, w.minimumHeight)
            let x = startGeometry.x, y = startGeometry.y, width = startGeometry.width, height = startGeometry.height
            if (edges & Qt.RightEdge)
                width = Math.max(minW, startGeometry.width + dx)
            if (edges & Qt.BottomEdge)
                height = Math.max(minH, startGeometry.height + dy)
            if (edges & Qt.LeftEdge) {
                width = Math.max(minW, startGeometry.width - dx)
                x = startGeometry.x + startGeometry.width - width
            }
            if (edges & Qt.TopEdge) {
                height = Math.max(minH, startGeometry.height - dy)
                y = startGeometry.y + startGeometry.height - height
            }
            w.setGeometry(x, y, width, height)
        }
    }

    Edge { objectName: "leftEdge"; edges: Qt.LeftEdge; x: 0; y: root.thickness; width: root.thickness; height: root.height - 2 * root.thickness }
    Edge { objectName: "rightEdge"; edges: Qt.RightEdge; x: root.width - root.thickness; y: root.thickness; width: root.thickness; height: root.height - 2 * root.thickness }
    Edge { objectName: "topEdge"; edges: Qt.TopEdge; x: root.thickness; y: 0; width: root.width - 2 * root.thickness; height: root.thickness }
    Edge { objectName: "bottomEdge"; edges: Qt.BottomEdge; x: root.thickness; y: root.height - root.thickness; width: root.width - 2 * root.thickness; height: root.thickness }
    Edge { edges: Qt.LeftEdge | Qt.TopEdge; x: 0; y: 0; width: root.thickness; height: root.thickness }
    Edge { edges: Qt.RightEdge | Qt.TopEdge; x: root.width - root.thickness; y: 0; width: root.thickness; height: root.thickness }
    Edge { edges: Qt.LeftEdge | Qt.BottomEdge; x: 0; y: root.height - root.thickness; width: root.thickness; height: root.thickness }
    Edge { objectName: "bottomRightCorner"; edges: Qt.RightEdge | Qt.BottomEdge; x: root.width - root.thickness; y: root.height - root.thickness; width: root.thickness; height: root.thickness }
}
