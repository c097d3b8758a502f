#pragma once

#include "kavoriid.h"
#include "logmessagesweepinspector.h"

#include <QList>
#include <QPointF>

#include <limits>

class LogFile;

// Pairs of (distance in metres, log time in microseconds), in the order the samples arrived.
using DistanceTimePoints = QList<QPointF>;

// Integrates one speed channel (km/h) of a log over time into a distance mapping and answers
// lookups both ways. Distance is counted from the log's start time, so a log whose time stamps
// do not start at 0 still starts at distance 0.
class TimeToDistanceConverter : public LogMessageSweepInspector
{
public:
    void beginSweep() override;
    void inspectMessage(LogMessage &message, const uint8_t *record) override;
    void endSweep(LogMessage &message, const uint8_t *record) override;
    bool wantsSweep() const override { return m_speedChannelId != 0; }
    bool loadWithoutSweep(LogSeriesStore &store) override;

    void setSpeedChannel(KavoriId::Raw id);
    KavoriId::Raw speedChannel() const { return m_speedChannelId; }
    // Where integration starts; unknown (NaN) until set, then a sweep takes the first record's
    // time, a series load the store's first time, and a re-sweep the log's start time.
    void setLogStartTime(double time) { m_logStartTime = time; }

    void reset();
    void addSpeedSample(double time, double speedKmh);
    void finishAt(double endTime);

    double timeToDistance(double time) const;
    double distanceToTime(double distance) const;
    // `times` ascending.
    QList<double> timesToDistances(const QList<double> &times, double offset) const;
    DistanceTimePoints shiftedByTime(double offset) const;
    DistanceTimePoints shiftedByDistance(double offset) const;

    void buildFromTimesAndSpeeds(const QList<double> &times, const QList<double> &speeds);
    // Samples as (time, speed) points, e.g. a computed channel's.
    void buildFromSamples(const QList<QPointF> &samples, double endTime);
    // Number of real queries of the log so far; a re-sweep for the same log and channel is free.
    void reSweep(LogFile *log);
    int reSweepCount() const { return m_reSweepCount; }
    void copyFrom(const TimeToDistanceConverter &other);

    // Two points or fewer carry no distance.
    bool isEmpty() const { return m_points.size() <= 2; }
    const DistanceTimePoints &points() const { return m_points; }

private:
    void noteOrigin(double time);
    void beginBuild();
    DistanceTimePoints shifted(QPointF by) const;

    static constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

    double m_distance = kNaN;
    double m_lastTime = kNaN;
    KavoriId::Raw m_speedChannelId = 0;
    DistanceTimePoints m_points;
    LogFile *m_sweptLog = nullptr;
    KavoriId::Raw m_sweptChannelId = 0;
    double m_logStartTime = kNaN;
    double m_origin = kNaN;
    int m_reSweepCount = 0;
};
