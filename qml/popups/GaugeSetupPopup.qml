import QtQuick
import Kavori.GaugePanel 1.0

// The setup of the window's floating gauges.
FloatingGaugeSetup {
    required property Item mainDocument
    gaugesPresenter: mainDocument.floatingGauges
    channelListModel: mainDocument.logs ? mainDocument.logs.channelListModel : null
}
