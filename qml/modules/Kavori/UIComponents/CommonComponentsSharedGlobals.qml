pragma Singleton
import QtQml

// Values the configuration editors' channel pickers share for as long as the program runs.
QtObject {
    property string lastConfigChannelPickerText: ""
    property string lastConfigChannelPickerEventText: ""
    property bool showChannelOutputInfo: true
}
