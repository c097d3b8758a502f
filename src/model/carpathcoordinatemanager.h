#pragma once

#include "analysistypes.h"
#include "carpathlogdatareader.h"
#include "ownermodelaccess.h"

#include <QObject>
#include <QPointer>

class LogFile;
class TimeToDistanceConverter;

// The car path of one open log: owns the reader that collects it, and publishes the samples with
// their x values (time or distance by the owner's axis mode), their times and distances, and a
// reference point of the whole path by which the track library recognises the track.
class CarPathCoordinateManager : public QObject
{
    Q_OBJECT

public:
    // RMS distance (degrees) of the sampled points from their mean, and the sampled point nearest
    // that mean as (longitude, 0, latitude); all NaN when the path gives none.
    struct PathReference
    {
        double spread = AnalysisTypes::kNaN;
        TrackCoordinate position = kNoTrackCoordinate;
    };

    // `owner` is the log's analysis model, also the parent; it is reached by its meta-object.
    CarPathCoordinateManager(QObject *owner, TimeToDistanceConverter *converter);
    ~CarPathCoordinateManager() override;

    PathReference pathReference() const { return {m_pathSpread, m_pathReference}; }
    CarPathSpatialCoordinates spatialCoordinates() const { return m_spatialCoordinates; }
    CarPathTemporalCoordinates temporalCoordinates() const { return m_temporalCoordinates; }

    // Takes over another model's path of the same log; publishes nothing until the next
    // rawLogFileDataReady.
    void adoptPathFrom(const CarPathCoordinateManager &source);

    const CarPathLogDataReader &reader() const { return m_reader; }
    CarPathLogDataReader &reader() { return m_reader; }
    LogFile *logFile() const;

signals:
    void carPathCoordinatesChanged(CarPathTemporalCoordinates carPathTemporalCoordinates,
                                   CarPathSpatialCoordinates carPathSpatialCoordinates,
                                   CarPathTemporalCoordinates carPathTimeValues,
                                   CarPathTemporalCoordinates carPathDistanceValues, LogXValue timeOffsetUS,
                                   LogXValue distanceOffsetM, LogXValue offsetX);
    void carPathTemporalCoordinateSystemChanged(CarPathTemporalCoordinates carPathTemporalCoordinates);

public slots:
    void logFileChanged(LogFile *logFilePtr);
    void rawLogFileDataReady(LogXValue leftXBoundary, LogXValue rightXBoundary, LogXValue offsetTime,
                             LogXValue offsetDistance);
    void offsetDistanceComponents(LogXValue XOffsetM);
    void coordinateSystemChanged(LogXValue leftXBoundary, LogXValue rightXBoundary, LogXValue visibleLeftX,
                                 LogXValue visibleRightX, QList<LogXValue> cursorPositions, double xAxisScaleFactor,
                                 QString xAxisTitle, XAxis::XAxisMode xAxisMode, LogXValue XOffset);
    void setGPSChannels(KavoriId::Raw longitudeChannel, KavoriId::Raw latitudeChannel, KavoriId::Raw altitudeChannel,
                        KavoriId::Raw headingChannel);
    void finaliseData();

private:
    void computePathReference();
    void publishEmpty();
    void detachFromLogFile();
    // The distance of every sample with the current offset.
    QList<double> distanceValues() const;

    CarPathLogDataReader m_reader;
    OwnerModelAccess m_owner;
    TimeToDistanceConverter *m_converter;
    QPointer<LogFile> m_logFile;
    double m_pathSpread = 0;
    TrackCoordinate m_pathReference = kNoTrackCoordinate;
    double m_distanceOffset = 0;
    // Distances without the offset: one NaN offset must not spoil the lists after it.
    QList<double> m_rawDistances;
    CarPathTemporalCoordinates m_temporalCoordinates;
    CarPathSpatialCoordinates m_spatialCoordinates;
};
