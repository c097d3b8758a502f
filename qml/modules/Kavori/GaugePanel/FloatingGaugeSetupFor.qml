import QtQuick

// A gauge area's gauge setup, made from this file the first time it is asked for.
FloatingGaugeSetup {
    required property Item area
    gaugesPresenter: area.gaugesPresenter
    channelListModel: area.channelListModel
    channelValueRole: area.channelValueRole
}
