import QtQuick

// The tip of a control while the pointer is over it (and `when` holds), made at the first such
// hover.
KaOnFirstUse {
    id: tip
    property Item control: parent
    property string text: ""
    // The control's own hover; a disabled control has none, and a hover handler stands in.
    property bool hovered: control !== null && control.hovered === true
    property bool when: true
    property int delay: 250
    wanted: hovered && when && text !== ""
    sourceComponent: KaToolTip { parent: tip.control; delay: tip.delay; visible: tip.wanted; text: tip.text }
}
