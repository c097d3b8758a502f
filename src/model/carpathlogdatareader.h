#pragma once

#include "analysistypes.h"
#include "kavoriid.h"
#include "logmessagesweepinspector.h"

#include <QList>
#include <QObject>

// Collects a log's car path: positions (latitude, longitude, altitude, heading) with their times,
// from the four GPS channels chosen for the log or from the three local-position channels in
// metres, which it converts about a fixed origin. Fed by the log file as a sweep inspector.
class CarPathLogDataReader : public QObject, public LogMessageSweepInspector
{
    Q_OBJECT
    Q_INTERFACES(LogMessageSweepInspector)

public:
    static constexpr KavoriId::Raw kLocalNorthChannel = 0x01960A87;
    static constexpr KavoriId::Raw kLocalEastChannel = 0x01980A87;
    static constexpr KavoriId::Raw kLocalUpChannel = 0x01970A87;
    static constexpr double kLocalOriginLatitude = -43.53990943391902;
    static constexpr double kLocalOriginLongitude = 172.63666011542912;

    CarPathLogDataReader() = default;

    void beginSweep() override;
    void inspectMessage(LogMessage &message, const uint8_t *record) override;
    void endSweep(LogMessage &message, const uint8_t *record) override;
    bool loadWithoutSweep(LogSeriesStore &store) override;

    void setGPSChannels(KavoriId::Raw longitudeChannel, KavoriId::Raw latitudeChannel, KavoriId::Raw altitudeChannel,
                        KavoriId::Raw headingChannel);

    QList<CarPathCoordinate> path() const { return m_path; }
    // The time of every path entry with `offset` added, which becomes the current offset.
    QList<double> timeValues(double offset);
    QList<double> speeds() const { return m_speeds; }
    // Drops the samples whose flat distance (degrees) from centre is at least radius.
    void removePointsBeyond(const TrackCoordinate &centre, double radius);
    void copyFrom(const CarPathLogDataReader &other);

signals:
    void lastLogRead();

private:
    enum class Slot {
        Latitude,
        Longitude,
        Altitude,
        Heading
    };

    void reset();
    void clearSample();
    void appendLocalSpeed(double east, double north, double up, double time);
    void trimLeadingJumps();

    static constexpr double kNaN = AnalysisTypes::kNaN;

    double m_sampleTime = kNaN;
    CarPathCoordinate m_sample{kNaN, kNaN, kNaN, kNaN};
    bool m_localCoordinateMode = false;
    bool m_trimPending = false;
    QList<CarPathCoordinate> m_path;
    QList<double> m_rawTimes; // without the offset
    QList<double> m_speeds;
    double m_timeOffset = 0;
    double m_previousEast = kNaN;
    double m_previousNorth = kNaN;
    double m_previousUp = kNaN;
    double m_previousLocalTime = kNaN;
    KavoriId::Raw m_longitudeChannel = 0;
    KavoriId::Raw m_latitudeChannel = 0;
    KavoriId::Raw m_altitudeChannel = 0;
    KavoriId::Raw m_headingChannel = 0;
};
