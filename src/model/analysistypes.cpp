/*
 * Turns race milestones into one line of debug text, and enters the analysis value types in Qt's
 * meta-type system. The stream operator builds its line from three enum text functions, which
 * share one bounds-checked lookup, and from two number formatters. Registration is independent of
 * the printing and runs the track registrations first.
 */
#include "analysistypes.h"

#include "trackdefinition.h"
#include "tracklibrary.h"

#include <QLocale>

#include <cmath>

namespace {

// A text's position in the list is its enum value, so each caller's list must follow the order of
// its enum. With three texts, 2 gives the third and 3 gives "unknown (3)".
QString enumText(int value, std::initializer_list<const char *> texts)
{
    if (value >= 0 && value < int(texts.size()))
        return QString::fromLatin1(texts.begin()[value]);
    return QStringLiteral("unknown (%1)").arg(value);
}

// The debug form prints x and times as whole unsigned numbers; a NaN, negative or huge value has
// no such form (the conversion is undefined), so it is printed as the double it is.
QString asUnsigned(double value, double divisor = 1.0)
{
    // Negating the range test sends NaN here too, since it fails every comparison; testing for
    // "below 0 or too large" would let it reach the cast. The limit is 2^64, the first value
    // quint64 cannot hold.
    if (!(value >= 0.0 && value < 18446744073709551616.0))
        return QString::number(value / divisor, 'g', QLocale::FloatingPointShortest);
    // The fraction goes before any division: 1500000.9 with divisor 1000000 becomes 1500000 and
    // prints as 1.5.
    const quint64 whole = quint64(value);
    // Integer formatting writes every digit, where 'g' may switch to an exponent for large values.
    if (divisor == 1.0)
        return QString::number(whole);
    return QString::number(double(whole) / divisor, 'g', QLocale::FloatingPointShortest);
}

// Distances come here instead of asUnsigned, so their sign and fraction survive: 12.75 stays
// 12.75.
QString shortest(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

// Four texts cover 0 to 3, so distanceMarker (4) prints as "unknown (4)".
QString RaceMilestoneInformation::milestoneTypeText(int type)
{
    // The distance marker has no text of its own in the debug form.
    return enumText(type, {"invalid", "sectorStart", "lapStart", "trackFinish"});
}

// The enum numbers in before out; swapping the texts would label a log's first lap as its last.
QString RaceMilestoneInformation::milestoneLapTypeText(int lapType)
{
    return enumText(lapType, {"in", "out", "normal"});
}

QString RaceMilestoneInformation::sectorGroupTypeText(int groupType)
{
    return enumText(
        groupType,
        {"invalid", "sectors", "cornersAndStraights", "trackExtremeties", "distances", "beacons", "userDefined"});
}

// Leaves out duration and name, so records that differ only there print alike.
QDebug operator<<(QDebug debug, const RaceMilestoneInformation &m)
{
    // One arg() call takes at most nine strings, so twelve fields need two: the first fills %1 to
    // %9, the second the remaining %10 to %12. Times are divided from microseconds to seconds, so
    // 90500000 prints as 90.5.
    const QString text = QStringLiteral("(type=%1 lapType=%2 lapIndex=%3 groupType=%4 groupID=%5 groupIndex=%6 "
                                        "startX=%7 endX=%8 startTime=%9 endTime=%10 startDistance=%11 "
                                        "endDistance=%12)")
                             .arg(RaceMilestoneInformation::milestoneTypeText(m.type),
                                  RaceMilestoneInformation::milestoneLapTypeText(m.lapType),
                                  QString::number(m.lapIndex),
                                  RaceMilestoneInformation::sectorGroupTypeText(m.groupType),
                                  QString::number(m.groupID), QString::number(m.groupIndex), asUnsigned(m.startX),
                                  asUnsigned(m.endX), asUnsigned(m.startTime, 1000000.0))
                             .arg(asUnsigned(m.endTime, 1000000.0), shortest(m.startDistance), shortest(m.endDistance));
    // Restores the caller's spacing and quoting on return; without it the settings below would
    // stick to the rest of the caller's output.
    QDebugStateSaver saver(debug);
    debug.nospace().noquote() << text;
    return debug;
}

void registerAnalysisTypes()
{
    registerTrackTypes();
    registerTrackLibraryTypes();
    // Lookup by name knows nothing of C++ aliases, so LogXValue needs its own entry although it is
    // just double.
    qRegisterMetaType<LogXValue>("LogXValue");
    qRegisterMetaType<QList<LogXValue>>("QList<LogXValue>");
    qRegisterMetaType<LapIdentifier>("LapIdentifier");
    qRegisterMetaType<FileIdentifier>("FileIdentifier");
    qRegisterMetaType<QSet<LapIdentifier>>("QSet<LapIdentifier>");
    qRegisterMetaType<QList<LapIdentifier>>("QList<LapIdentifier>");
    qRegisterMetaType<LapIDToInt>("LapIDToInt");
    qRegisterMetaType<QSet<QString>>("QSet<QString>");
    qRegisterMetaType<ChannelIDToLogYValue>("ChannelIDToLogYValue");

    qRegisterMetaType<LapSummary>("LapSummary");
    qRegisterMetaType<LogFileSummary>("LogFileSummary");
    qRegisterMetaType<QList<LogFileSummary>>("QList<LogFileSummary>");
    // Same type as the line before, under the QVector spelling that a signature may use.
    qRegisterMetaType<QList<LogFileSummary>>("QVector<LogFileSummary>");

    qRegisterMetaType<CursorInformation>("CursorInformation");
    qRegisterMetaType<QList<CursorInformation>>("QList<CursorInformation>");
    qRegisterMetaType<QList<CursorInformation>>("QVector<CursorInformation>");
    qRegisterMetaType<ChannelIDToLapIDToMultipleCursorsLogYValues>("ChannelIDToLapIDToMultipleCursorsLogYValues");
    qRegisterMetaType<ChannelIDToMultipleLapLogMultipleCursorYValues>("ChannelIDToMultipleLapLogMultipleCursorYValues");

    qRegisterMetaType<ChannelIDToMultipleSharedBars>("ChannelIDToMultipleSharedBars");
    qRegisterMetaType<ChannelIDToLapIDBars>("ChannelIDToLapIDBars");
    qRegisterMetaType<SimpleResult>("SimpleResult");
    qRegisterMetaType<ChannelIDToSimpleResults>("ChannelIDToSimpleResults");

    qRegisterMetaType<DistanceTimePair>("DistanceTimePair");
    qRegisterMetaType<QList<DistanceTimePair>>("QList<DistanceTimePair>");
    qRegisterMetaType<MonotonicDouble>("MonotonicDouble");
    qRegisterMetaType<MonotonicDouble::Value>("MonotonicDouble::Value");
    // One enum under two names, so both the model-qualified and the bare spelling resolve.
    qRegisterMetaType<CircuitOrDragMode>("LogsDataModel::CircuitOrDragMode");
    qRegisterMetaType<CircuitOrDragMode>("CircuitOrDragMode");

    qRegisterMetaType<TrackCoordinate>("TrackCoordinate");
    qRegisterMetaType<TrackSector>("TrackSector");
    qRegisterMetaType<QList<TrackSector>>("QList<TrackSector>");
    qRegisterMetaType<QList<TrackSector>>("QVector<TrackSector>");
    qRegisterMetaType<SectorGroup>("SectorGroup");
    qRegisterMetaType<QList<SectorGroup>>("QList<SectorGroup>");
    qRegisterMetaType<QList<SectorGroup>>("QVector<SectorGroup>");
    qRegisterMetaType<RaceMilestoneInformation>("RaceMilestoneInformation");
    qRegisterMetaType<QList<RaceMilestoneInformation>>("QList<RaceMilestoneInformation>");
    qRegisterMetaType<QList<RaceMilestoneInformation>>("QVector<RaceMilestoneInformation>");

    qRegisterMetaType<CarPathCoordinate>("CarPathCoordinate");
    // These aliases name plain lists and maps, and some coincide: this one is QList<double>,
    // already registered above as QList<LogXValue>.
    qRegisterMetaType<CarPathTemporalCoordinates>("CarPathTemporalCoordinates");
    qRegisterMetaType<CarPathSpatialCoordinates>("CarPathSpatialCoordinates");
    qRegisterMetaType<LapIndexToCarPathTemporalCoordinates>("LapIndexToCarPathTemporalCoordinates");
    qRegisterMetaType<LapIndexToCarPathSpatialCoordinates>("LapIndexToCarPathSpatialCoordinates");
    qRegisterMetaType<LapIDToCarPathTemporalCoordinates>("LapIDToCarPathTemporalCoordinates");
    qRegisterMetaType<LapIDToCarPathSpatialCoordinates>("LapIDToCarPathSpatialCoordinates");
}
