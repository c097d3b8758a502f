import QtQuick
import QtQuick.Templates as T

// The log explorer's adjustments of a log, made from this file when first opened.
LogAdjustmentsDialog {
    required property Item explorer
    parent: T.Overlay.overlay
    presenter: explorer.dataPresenter
}
