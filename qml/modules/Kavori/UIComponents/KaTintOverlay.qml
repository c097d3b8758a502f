import QtQuick
import Qt5Compat.GraphicalEffects

// The colour overlay of a tinted image (KaTintedImage), in a file of its own: the graphical
// effects module loads with the first image there is to tint, not with every button's document.
ColorOverlay {
    required property Item tintedImage
    required property Image image
    source: image
    color: tintedImage.color
    visible: image.status === Image.Ready
}
