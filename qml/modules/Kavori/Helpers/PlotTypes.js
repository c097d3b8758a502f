.pragma library
// The names of the plot types a pane shows, in the order of their numbers.

function names() {
    return [qsTr("Line Plot"), qsTr("Scatter Plot"), qsTr("Track Map"), qsTr("Lap Timing"),
            qsTr("Gauge Area"), qsTr("Lap Matrix"), qsTr("Histogram")]
}

// The names of the scatter plot's marker shapes, in the order of their numbers.
function markerNames() {
    return [qsTr("Cross"), qsTr("Plus"), qsTr("Triangle"), qsTr("Circle"), qsTr("Square"),
            qsTr("Small Dot"), qsTr("Big Dot"), qsTr("None")]
}
