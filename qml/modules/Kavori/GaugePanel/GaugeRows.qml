import QtQuick
import "GaugeGeometry.js" as Geometry

// One row per published gauge, kept in step with the list by id, so the item of a gauge lives
// on while its record is rewritten and while other gauges come and go. An item that removes or
// clones its own gauge must not be destroyed by an unrelated change.
ListModel {
    id: rows
    property var gauges: []

    // The record a row shows: the first of that id, as the presenter addresses it.
    function recordOf(gaugeId) {
        return Geometry.recordById(gauges, gaugeId)
    }

    function sync() {
        const ids = (gauges || []).map(g => Geometry.number(g, "id", 0))
        let i = 0
        for (; i < ids.length; ++i) {
            while (i < count && get(i).gaugeId !== ids[i] && ids.indexOf(get(i).gaugeId, i) < 0)
                remove(i)
            if (i >= count)
                append({ "gaugeId": ids[i] })
            else if (get(i).gaugeId !== ids[i])
                insert(i, { "gaugeId": ids[i] })
        }
        if (count > ids.length)
            remove(ids.length, count - ids.length)
    }

    onGaugesChanged: sync()
    Component.onCompleted: sync()
}
