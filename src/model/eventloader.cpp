/*
 * Gathers the events of a log and keeps for each its log time, its time and distance with the
 * current offsets, and its x on the axis in use. beginSweep empties the list, inspectMessage or
 * loadWithoutSweep fills it, and endSweep sorts it and adds properties and distances. Later,
 * addEventAt inserts single events by log time and setXOffset moves the positions.
 * DragRaceMarkerGenerator works through the loader: it looks for the first rise of a trigger and
 * adds one marker event per standard distance, measured from there.
 */
#include "eventloader.h"

#include "logfile.h"
#include "logmessage.h"
#include "logseriesstore.h"
#include "multichannelquery.h"
#include "timetodistanceconverter.h"

#include "logchannelregistry.h"

#include <algorithm>
#include <cmath>

namespace {

// Log times do not change with the axis offsets, so shifting the events needs no new sort.
bool byLogTime(const EventPoint &a, const EventPoint &b)
{
    return a.logTime < b.logTime;
}

} // namespace

void registerEventPointTypes()
{
    qRegisterMetaType<QList<EventPoint>>("QList<EventPoint>");
    // The second name lets Qt find the type where a signature spells it as QVector.
    qRegisterMetaType<QList<EventPoint>>("QVector<EventPoint>");
}

void EventLoader::beginSweep()
{
    m_timeOffset = 0;
    m_distanceOffset = 0;
    m_events.clear();
    m_eventChannelIds.clear();
}

void EventLoader::appendEvent(KavoriId id, double time, double value)
{
    EventPoint event;
    event.channelId = id;
    // beginSweep has set both offsets to 0, so the three times start out equal. The distance stays
    // NaN until endSweep.
    event.logTime = event.time = event.x = time;
    event.value = value;
    m_events.append(event);
    m_eventChannelIds.insert(id);
}

void EventLoader::inspectMessage(LogMessage &message, const uint8_t *)
{
    if (KavoriId(message.id).isEvent())
        appendEvent(KavoriId(message.id), message.timestamp, message.value);
}

// Appends channel after channel, so the list is not in time order until endSweep has sorted it.
bool EventLoader::loadWithoutSweep(LogSeriesStore &store)
{
    const QList<KavoriId> ids = store.eventChannels();
    for (KavoriId id : ids) {
        const ChannelSeries *series = store.series(id);
        if (!series || !series->times)
            continue;
        const qsizetype n = series->sampleCount();
        for (qsizetype i = 0; i < n; ++i)
            appendEvent(id, (*series->times)[i], series->values[i]);
    }
    return true;
}

void EventLoader::endSweep(LogMessage &, const uint8_t *)
{
    // Records may arrive out of time order; equal times keep their arrival (channel) order.
    std::stable_sort(m_events.begin(), m_events.end(), byLogTime);
    m_eventProperties.clear();
    if (m_registry) {
        QList<KavoriId> ids(m_eventChannelIds.cbegin(), m_eventChannelIds.cend());
        for (KavoriId id : std::as_const(ids))
            m_eventProperties.insert(id, propertiesOf(id));
    }
    if (!m_converter)
        return;
    for (EventPoint &event : m_events)
        event.distance = m_converter->timeToDistance(event.logTime) + m_distanceOffset;
    // Applying the current offsets again shifts nothing; the calls are there to set x, and the
    // second leaves the events on the distance axis with mode 1. Without a converter x stays the
    // time and the distances stay NaN.
    setXOffset(0, m_timeOffset);
    setXOffset(1, m_distanceOffset);
}

ChannelProperties EventLoader::propertiesOf(KavoriId id) const
{
    if (m_registry) {
        // The local map keeps the iterator valid until the value has been copied out.
        const ChannelIdToProperties properties = m_registry->channelProperties();
        const auto it = properties.constFind(id);
        if (it != properties.cend())
            return *it;
    }
    return ChannelProperties();
}

void EventLoader::setXOffset(int mode, double offset)
{
    if (mode == 0) {
        for (EventPoint &event : m_events) {
            // Moves by the difference between the new and the old offset: going from 100 to 250
            // turns a time of 1100 into 1250. Setting the same offset twice therefore changes
            // nothing.
            event.time = offset - m_timeOffset + event.time;
            event.x = event.time;
        }
        m_timeOffset = offset;
    } else if (mode == 1) {
        for (EventPoint &event : m_events) {
            event.distance = offset - m_distanceOffset + event.distance;
            event.x = event.distance;
        }
        m_distanceOffset = offset;
    }
    m_xAxisMode = mode;
}

void EventLoader::addEventAt(KavoriId id, double x)
{
    // An event at no position would be drawn nowhere and sort nowhere.
    if (std::isnan(x))
        return;
    EventPoint event;
    event.channelId = id;
    event.x = x;
    if (m_xAxisMode == 0) {
        event.time = x;
        event.logTime = x - m_timeOffset;
        if (m_converter)
            event.distance = m_converter->timeToDistance(event.logTime) + m_distanceOffset;
    } else if (m_xAxisMode == 1) {
        event.distance = x;
        // x includes the offset, which the converter does not know: with an offset of 50, an x of
        // 150 looks up the time at 100 m.
        event.logTime = m_converter ? m_converter->distanceToTime(x - m_distanceOffset) : EventPoint().logTime;
        event.time = event.logTime + m_timeOffset;
    }
    // The new event goes before those with the same log time. A NaN log time, as in distance mode
    // without a converter, cannot be searched for and goes to the front.
    const auto at = std::isnan(event.logTime) ? m_events.begin()
                                              : std::lower_bound(m_events.begin(), m_events.end(), event, byLogTime);
    m_events.insert(at, event);
    m_eventChannelIds.insert(id);
    m_eventProperties.insert(id, propertiesOf(id));
}

void EventLoader::addEventAtOffset(KavoriId id, double x, double metres)
{
    if (m_xAxisMode == 1) {
        addEventAt(id, x + metres);
    } else if (m_xAxisMode == 0 && m_converter) {
        // On the time axis the metres are added by way of the distance: log time to distance, then
        // the moved distance back to log time. The offset is put back at the end because
        // addEventAt takes it off again.
        const double d = m_converter->timeToDistance(x - m_timeOffset);
        const double t = m_converter->distanceToTime(d + metres);
        addEventAt(id, t + m_timeOffset);
    }
}

int EventLoader::removeEventsOfChannel(KavoriId id)
{
    m_events.removeIf([id](const EventPoint &event) { return event.channelId == id; });
    m_eventChannelIds.remove(id);
    // The result counts removed property entries, so it is 0 or 1 however many events were
    // dropped.
    return int(m_eventProperties.remove(id));
}

void EventLoader::copyFrom(const EventLoader &other)
{
    m_events = other.m_events;
    m_eventChannelIds = other.m_eventChannelIds;
    m_eventProperties = other.m_eventProperties;
    // Taking the other loader's offsets back out leaves plain log positions, which match the zero
    // offsets and time mode set below. Converter and registry are not copied.
    for (EventPoint &event : m_events) {
        event.time -= other.m_timeOffset;
        event.distance -= other.m_distanceOffset;
        event.logTime = event.x = event.time;
    }
    m_timeOffset = m_distanceOffset = 0;
    m_xAxisMode = 0;
}

const std::array<std::pair<KavoriId::Raw, double>, 5> DragRaceMarkerGenerator::dragDistanceMarkers = {{
    {0x21000b0b, 0},
    {0x21000b0c, 60 * 0.3048},
    {0x21000b0d, 330 * 0.3048},
    {0x21000b0e, 660 * 0.3048},
    {0x21000b0f, 1320 * 0.3048},
}};

bool DragRaceMarkerGenerator::isDragMarkerChannel(KavoriId id)
{
    return std::any_of(dragDistanceMarkers.cbegin(), dragDistanceMarkers.cend(),
                       [id](const auto &marker) { return marker.first == id.raw(); });
}

// One logged marker channel is enough. Call this after loading and before generating, since
// generated markers enter the same channel set and would count as logged.
void DragRaceMarkerGenerator::detectLoggedMarkers()
{
    m_markersFromLog = m_loader
        && std::any_of(dragDistanceMarkers.cbegin(), dragDistanceMarkers.cend(),
                       [this](const auto &marker) { return m_loader->hasEventChannel(marker.first); });
}

// Removes the markers of all five channels, logged ones included; clearGeneratedMarkers is the
// variant that spares those.
void DragRaceMarkerGenerator::clearMarkers()
{
    if (!m_loader)
        return;
    for (const auto &marker : dragDistanceMarkers)
        m_loader->removeEventsOfChannel(marker.first);
}

void DragRaceMarkerGenerator::clearGeneratedMarkers()
{
    if (!m_markersFromLog)
        clearMarkers();
}

void DragRaceMarkerGenerator::generateMarkersAt(double x)
{
    if (!m_loader || !m_converter || std::isnan(x))
        return;
    // From here on the markers count as generated, even where they replace logged ones, so
    // clearGeneratedMarkers may remove them. A NaN x has returned earlier and leaves the existing
    // markers in place.
    m_markersFromLog = false;
    clearMarkers();
    for (const auto &marker : dragDistanceMarkers)
        m_loader->addEventAtOffset(marker.first, x, marker.second);
}

// The launch is the first sample greater than the one before it: values 0, 0, 1 launch at the
// third. The markers go to the converted position, but the result is the unconverted log time.
double DragRaceMarkerGenerator::launchFrom(const QList<QPointF> &samples, const ToAxis &toAxis)
{
    // Comparing with NaN is false, so the first sample can never be the launch, however high it
    // is.
    double previous = std::numeric_limits<double>::quiet_NaN();
    for (const QPointF &sample : samples) {
        if (sample.y() > previous) {
            generateMarkersAt(toAxis ? toAxis(sample.x()) : sample.x());
            return sample.x();
        }
        previous = sample.y();
    }
    return std::numeric_limits<double>::quiet_NaN();
}

double DragRaceMarkerGenerator::generateFromTriggerSamples(const QList<QPointF> &samples, ToAxis toAxis)
{
    return launchFrom(samples, toAxis);
}

double DragRaceMarkerGenerator::generateFromTriggerChannel(LogFile *log, ToAxis toAxis)
{
    if (!log || m_triggerChannelId == 0)
        return std::numeric_limits<double>::quiet_NaN();
    MultiChannelQuery query(QList<KavoriId>{KavoriId(m_triggerChannelId)}, log, double(log->startTime()),
                            double(log->endTime()));
    QList<QPointF> samples;
    // The loop ends when no sample comes back; a sample with value 0 does not end it.
    while (const std::optional<ChannelSample> sample = query.next())
        samples.append(QPointF(sample->time, sample->value));
    return launchFrom(samples, toAxis);
}
