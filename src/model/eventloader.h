#pragma once

#include "channelproperties.h"
#include "kavoriid.h"
#include "logmessagesweepinspector.h"

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QPointF>
#include <QSet>

#include <array>
#include <functional>
#include <limits>
#include <utility>

class LogChannelRegistry;
class LogFile;
class TimeToDistanceConverter;

// One event of a log: a record of an event channel, or a generated marker (value NaN).
struct EventPoint
{
    KavoriId channelId;
    double logTime = std::numeric_limits<double>::quiet_NaN();
    double time = std::numeric_limits<double>::quiet_NaN();
    double distance = std::numeric_limits<double>::quiet_NaN();
    double x = std::numeric_limits<double>::quiet_NaN();
    double value = std::numeric_limits<double>::quiet_NaN();
};
Q_DECLARE_TYPEINFO(EventPoint, Q_PRIMITIVE_TYPE);
Q_DECLARE_METATYPE(EventPoint)

// Registers QList<EventPoint> under its own name and as "QVector<EventPoint>".
void registerEventPointTypes();

// The events of one log in time order, positioned on the time and the distance axis.
class EventLoader : public LogMessageSweepInspector
{
public:
    void beginSweep() override;
    void inspectMessage(LogMessage &message, const uint8_t *record) override;
    void endSweep(LogMessage &message, const uint8_t *record) override;
    bool loadWithoutSweep(LogSeriesStore &store) override;

    void setConverter(const TimeToDistanceConverter *converter) { m_converter = converter; }
    void setRegistry(LogChannelRegistry *registry) { m_registry = registry; }

    QList<EventPoint> eventPoints() const { return m_events; }
    QMap<KavoriId, ChannelProperties> eventProperties() const { return m_eventProperties; }
    bool hasEventChannel(KavoriId id) const { return m_eventChannelIds.contains(id); }

    void addEventAt(KavoriId id, double x);
    void addEventAtOffset(KavoriId id, double x, double metres);
    int removeEventsOfChannel(KavoriId id);
    void setXOffset(int mode, double offset);
    void copyFrom(const EventLoader &other);

    int xAxisMode() const { return m_xAxisMode; }

private:
    ChannelProperties propertiesOf(KavoriId id) const;
    void appendEvent(KavoriId id, double time, double value);

    QList<EventPoint> m_events;
    QSet<KavoriId> m_eventChannelIds;
    QMap<KavoriId, ChannelProperties> m_eventProperties;
    const TimeToDistanceConverter *m_converter = nullptr;
    LogChannelRegistry *m_registry = nullptr;
    double m_timeOffset = 0;
    double m_distanceOffset = 0;
    int m_xAxisMode = 0;
};

// Places the five standard drag-race distance markers into a log's event list.
class DragRaceMarkerGenerator
{
public:
    // (marker channel, metres): 0, 60, 330, 660 and 1320 feet.
    static const std::array<std::pair<KavoriId::Raw, double>, 5> dragDistanceMarkers;

    using ToAxis = std::function<double(double logTime)>;

    void setLoader(EventLoader *loader) { m_loader = loader; }
    void setConverter(const TimeToDistanceConverter *converter) { m_converter = converter; }
    void setTriggerChannel(KavoriId::Raw id) { m_triggerChannelId = id; }
    KavoriId::Raw triggerChannel() const { return m_triggerChannelId; }

    void detectLoggedMarkers();
    bool markersFromLog() const { return m_markersFromLog; }
    void clearMarkers();
    void clearGeneratedMarkers();
    void generateMarkersAt(double x);
    // Both answer the launch's log time, or NaN when the trigger never rises.
    double generateFromTriggerChannel(LogFile *log, ToAxis toAxis);
    double generateFromTriggerSamples(const QList<QPointF> &samples, ToAxis toAxis);

    static bool isDragMarkerChannel(KavoriId id);

private:
    double launchFrom(const QList<QPointF> &samples, const ToAxis &toAxis);

    EventLoader *m_loader = nullptr;
    const TimeToDistanceConverter *m_converter = nullptr;
    bool m_markersFromLog = false;
    KavoriId::Raw m_triggerChannelId = 0;
};
