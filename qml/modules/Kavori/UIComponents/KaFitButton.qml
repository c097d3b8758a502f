import QtQuick

// A button as wide as its text, with the padding of the others.
KaButton {
    id: root
    width: Math.ceil(textWidth.width) + 2 * leftPadding + 8
    TextMetrics { id: textWidth; font: root.font; text: root.text }
}
