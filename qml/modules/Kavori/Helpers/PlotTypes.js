.pragma library
// The names of the plot types a pane shows, in the order of their numbers.

function names() {
    return [qsTr("Line Plot"), qsTr("Scatter Plot"), qsTr("Track Map"), qsTr("Lap Timing"),
            qsTr("Gauge Area"), qsTr("Lap Matrix"), qsTr("Histogram")]
}
