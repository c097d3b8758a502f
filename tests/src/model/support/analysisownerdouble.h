#pragma once

#include "analysistypes.h"

#include <QObject>

class LogFile;

// Stands in for the per-log analysis model where the track services reach it by its meta-object:
// the x axis is the time in time mode and time / 1000 (one metre a millisecond) in distance mode.
class AnalysisOwnerDouble : public QObject
{
    Q_OBJECT
    Q_PROPERTY(XAxis::XAxisMode xAxisMode READ xAxisMode CONSTANT)

public:
    XAxis::XAxisMode mode = XAxis::Time;
    double distancePerMicrosecond = 0.001;

    XAxis::XAxisMode xAxisMode() const { return mode; }
    Q_INVOKABLE LogXValue timeToXAxis(double time) const { return mode == XAxis::Time ? time : timeToDistance(time); }
    Q_INVOKABLE double timeToDistance(double time) const { return time * distancePerMicrosecond; }

signals:
    void logFileChanged(LogFile *logFile);
    void rawLogFileDataReady(LogXValue leftXBoundary, LogXValue rightXBoundary, LogXValue offsetTime,
                             LogXValue offsetDistance);
    void coordinateSystemChanged(LogXValue leftXBoundary, LogXValue rightXBoundary, LogXValue visibleLeftX,
                                 LogXValue visibleRightX, QList<LogXValue> cursorPositions, double xAxisScaleFactor,
                                 QString xAxisTitle, XAxis::XAxisMode xAxisMode, LogXValue XOffset,
                                 LogXValue lapXOffset);
};
