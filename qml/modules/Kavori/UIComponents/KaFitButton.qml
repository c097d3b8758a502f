import QtQuick

// A button as wide as its text, with the padding of the others.
KaButton {
    id: root
    // The text's own width, for an owner that narrows the button where room is short.
    readonly property real textWidth: Math.ceil(metrics.width)
    width: textWidth + 2 * leftPadding + 8
    TextMetrics { id: metrics; font: root.font; text: root.text }
}
