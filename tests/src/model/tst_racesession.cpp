// The generator's race car session, read back as the program reads it: its laps and sectors come
// from the program's own crossing milestones against the track file written with it, its car path
// stays on the tarmac, the track library finds the circuit near the path, and every channel carries
// the name and units of the channel table.
#include "analysisownerdouble.h"
#include "carpathlogdatareader.h"
#include "channeltable.h"
#include "eventloader.h"
#include "logfile.h"
#include "logsynth.h"
#include "racemilestonegenerator.h"
#include "racesession.h"
#include "trackdefinition.h"
#include "tracklibrary.h"

#include <QPolygonF>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using M = RaceMilestoneInformation;

class tst_RaceSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void lapsAndSectorsFromTheTrackFile();
    void carPathStaysOnTheTrack();
    void trackLibraryFindsTheCircuit();
    void channelsCarryTheirNamesUnitsAndRates();
    void movesAsACar();
    void sessionsFollowTheirSeed();

private:
    static constexpr int kLaps = 3;
    QTemporaryDir m_dir;
    QString m_trackPath;
    std::unique_ptr<LogSynth::Generator> m_generator;
    std::unique_ptr<LogFile> m_log;
    TrackDefinition m_track;
    CarPathLogDataReader m_reader;
};

void tst_RaceSession::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true); // the track library makes its folders there
    registerTrackTypes();
    QVERIFY(m_dir.isValid());
    LogSynth::Spec spec;
    spec.shape = LogSynth::Shape::Race;
    spec.laps = kLaps;
    m_generator = std::make_unique<LogSynth::Generator>(spec);
    QVERIFY(m_generator->race());

    const QString logPath = m_dir.filePath(QStringLiteral("race.klo"));
    m_trackPath = m_dir.filePath(QStringLiteral("tracks/race.geojson"));
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("tracks"))));
    for (const auto &[path, bytes] : {std::pair{logPath, LogSynth::framedLz4(*m_generator)},
                                      std::pair{m_trackPath, m_generator->race()->trackGeoJson()}}) {
        QSaveFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit());
    }
    m_log = std::make_unique<LogFile>();
    QCOMPARE(m_log->open(logPath), LogFileNoError);
    m_track = loadTrackDefinition(m_trackPath);
    QVERIFY(m_track.valid);
    QVERIFY(m_track.loop);
    QCOMPARE(m_track.mapInformation.name, QStringLiteral("Pellaris Sample Circuit"));
    QCOMPARE(m_track.mapInformation.startFinishLines.size(), 1);
    QVERIFY(m_track.mapInformation.startFinishLines.first().isStart);
    QCOMPARE(m_track.mapInformation.sectors.size(), 3);

    // The program's default GPS channels, as a log without other GPS names gets them.
    m_reader.setGPSChannels(8101, 8100, 8103, 8102);
    QVERIFY(m_reader.loadWithoutSweep(m_log->series()));
    QVERIFY(m_reader.path().size() > 1000);
}

void tst_RaceSession::lapsAndSectorsFromTheTrackFile()
{
    AnalysisOwnerDouble owner;
    EventLoader events;
    auto *generator = new RaceMilestoneGenerator(&owner, &events);
    const QList<double> times = m_reader.timeValues(0);
    generator->set_endOfLogTime(times.last());
    generator->set_endOfLogX(times.last());
    generator->set_endOfLogDistance(0);
    generator->set_carPathTimeValues(times);
    generator->set_carPathDistanceValues(QList<double>(times.size(), 0.0));
    generator->set_carPathTemporalCoordinates(times);
    generator->set_carPathSpatialCoordinates(m_reader.path());
    generator->set_trackMapInformation(m_track.mapInformation);

    QList<M> laps, sectors;
    for (const M &m : generator->raceMilestones())
        (m.type == MilestoneType::lapStart ? laps : sectors).append(m);
    // The out lap from the pit box, the timed laps, the in lap that ends in the pit lane.
    QCOMPARE(laps.size(), kLaps + 2);
    QCOMPARE(laps.first().lapType, MilestoneLapType::out);
    QCOMPARE(laps.last().lapType, MilestoneLapType::in);
    QList<double> timed;
    for (int i = 1; i <= kLaps; ++i) {
        QCOMPARE(laps.at(i).lapIndex, i);
        QCOMPARE(laps.at(i).lapType, MilestoneLapType::normal);
        timed.append(laps.at(i).duration / 1e6);
    }
    // A lap of the 3.6 km circuit at racing speed takes a minute and a bit; the pit stop of 25 s
    // makes the lap that leaves the pit box the slowest by far.
    const int pitLap = kLaps / 2 + 1;
    for (int i = 0; i < kLaps; ++i) {
        QVERIFY2(timed.at(i) > 60 && timed.at(i) < 120, qPrintable(QString::number(timed.at(i))));
        if (i + 1 != pitLap)
            QVERIFY(timed.at(pitLap - 1) > timed.at(i) + 25);
    }
    // Three sectors a timed lap; the out lap crosses the last two, the in lap all three.
    QCOMPARE(sectors.size(), 2 + 3 * kLaps + 3);
    for (const M &m : sectors)
        QCOMPARE(m.groupType, SectorGroupType::sectors);
}

void tst_RaceSession::carPathStaysOnTheTrack()
{
    QPolygonF inner, outer;
    for (const TrackCoordinate &c : m_track.mapInformation.trackInner)
        inner << QPointF(c.x(), c.z());
    for (const TrackCoordinate &c : m_track.mapInformation.trackOuter)
        outer << QPointF(c.x(), c.z());
    QVERIFY(inner.size() > 100 && outer.size() > 100);
    QVERIFY(inner.isClosed() && outer.isClosed());
    for (const CarPathCoordinate &c : m_reader.path()) {
        const QPointF p(c.longitude, c.latitude);
        QVERIFY2(outer.containsPoint(p, Qt::OddEvenFill) && !inner.containsPoint(p, Qt::OddEvenFill),
                 qPrintable(QStringLiteral("%1, %2 is off the track").arg(c.latitude, 0, 'f', 7).arg(c.longitude, 0, 'f', 7)));
    }
    // Between 2 and 5 km round the outer edge, measured on the ground, and no circle: a circle of
    // that length would enclose several times the area (4 pi area / length squared is 1 for it).
    const double metresPerDegree = 6378137 * M_PI / 180;
    const double eastScale = metresPerDegree * std::cos(outer.first().y() * M_PI / 180);
    double length = 0, area = 0;
    for (int i = 1; i < outer.size(); ++i) {
        const QPointF a = outer.at(i - 1), b = outer.at(i);
        length += std::hypot((b.x() - a.x()) * eastScale, (b.y() - a.y()) * metresPerDegree);
        area += (a.x() * eastScale) * (b.y() * metresPerDegree) - (b.x() * eastScale) * (a.y() * metresPerDegree);
    }
    QVERIFY2(length > 2000 && length < 5000, qPrintable(QString::number(length)));
    const double roundness = 4 * M_PI * std::abs(area / 2) / (length * length);
    QVERIFY2(roundness < 0.5, qPrintable(QString::number(roundness)));
}

void tst_RaceSession::trackLibraryFindsTheCircuit()
{
    const QList<TrackFileSummaryInformation> library = scanTrackFolder(m_dir.filePath(QStringLiteral("tracks")));
    QCOMPARE(library.size(), 1);
    QCOMPARE(library.first().name, QStringLiteral("Pellaris Sample Circuit"));
    // The reference the car path gives the track matching, the middle third's point nearest its mean.
    const QList<CarPathCoordinate> path = m_reader.path();
    double latitude = 0, longitude = 0;
    const qsizetype first = path.size() / 3, last = 2 * path.size() / 3;
    for (qsizetype i = first; i < last; ++i)
        latitude += path.at(i).latitude, longitude += path.at(i).longitude;
    const TrackCoordinate reference{longitude / double(last - first), 0, latitude / double(last - first)};
    const QList<TrackFileSummaryInformation> near = tracksNearPosition(library, reference);
    QCOMPARE(near.size(), 1);
    QCOMPARE(preferredTrackIndex(near, reference), 0);
}

void tst_RaceSession::channelsCarryTheirNamesUnitsAndRates()
{
    QFile tableFile(QStringLiteral(PELLARIS_CHANNEL_TABLE));
    QVERIFY(tableFile.open(QIODevice::ReadOnly));
    QHash<quint32, ChannelTable::Row> table;
    for (const ChannelTable::Row &row : ChannelTable::parse(QString::fromUtf8(tableFile.readAll())))
        table.insert(row.id, row);
    QVERIFY(!table.isEmpty());

    const api::LogFileHeader &header = m_log->header();
    QCOMPARE(header.channelinfo_size(), m_generator->channels().size());
    QSet<QString> names;
    for (const auto &info : header.channelinfo()) {
        const QString name = QString::fromStdString(info.name());
        QVERIFY2(table.contains(info.id()), qPrintable(name));
        QCOMPARE(name, table.value(info.id()).name);
        QCOMPARE(QString::fromStdString(info.units()), table.value(info.id()).units);
        names.insert(name);
    }
    for (const char *name : {"GPS Latitude", "GPS Longitude", "Vehicle Speed", "Engine Speed", "Throttle Position 1",
                             "Brake Pressure Front", "Gear", "Steering Angle", "G Force Lateral", "G Force Longitudinal",
                             "Lambda 1", "Coolant Temperature", "Oil Temperature", "Oil Pressure", "Fuel Pressure"})
        QVERIFY2(names.contains(QString::fromUtf8(name)), name);

    // Each channel at its own rate, from 1 Hz for the temperatures to 1 kHz for the vertical
    // acceleration, over the whole session.
    int slowest = 0, fastest = 1 << 30;
    const double seconds = m_generator->spec().durationSeconds;
    for (const LogSynth::Channel &c : m_generator->channels()) {
        const ChannelSeries *series = m_log->series().series(int(c.id.raw()));
        QVERIFY2(series, qPrintable(c.name));
        QVERIFY(std::abs(double(series->sampleCount()) - seconds * 1000 / c.periodMs) <= 1);
        slowest = std::max(slowest, c.periodMs), fastest = std::min(fastest, c.periodMs);
    }
    QCOMPARE(slowest, 1000);
    QCOMPARE(fastest, 1);
}

void tst_RaceSession::movesAsACar()
{
    // The values of one channel, by its name, in time order.
    const auto values = [&](const QString &name) {
        QList<double> out;
        for (const LogSynth::Channel &c : m_generator->channels()) {
            if (c.name != name)
                continue;
            const ChannelSeries *series = m_log->series().series(int(c.id.raw()));
            for (qsizetype i = 0; series && i < series->sampleCount(); ++i)
                out.append(series->values.at(i));
        }
        return out;
    };
    const QList<double> speed = values(QStringLiteral("Vehicle Speed")); // 50 Hz
    const QList<double> gear = values(QStringLiteral("Gear")); // 50 Hz, on the same ticks
    const QList<double> rpm = values(QStringLiteral("Engine Speed")); // 100 Hz
    const QList<double> brake = values(QStringLiteral("Brake Pressure Front")); // 100 Hz
    QCOMPARE(speed.size(), gear.size());
    QVERIFY(*std::max_element(speed.begin(), speed.end()) > 250);
    QVERIFY(*std::max_element(speed.begin(), speed.end()) < 300);
    // Standing still with the gearbox in neutral: before the start, in the pit box for the stop
    // and after the in lap; the longest stand is the pit stop.
    int stands = 0, longest = 0, run = 0;
    for (qsizetype i = 0; i < speed.size(); ++i) {
        const bool still = speed.at(i) < 0.5;
        if (still) {
            QCOMPARE(gear.at(i), 0.0);
            run += 1;
        }
        if (!still || i + 1 == speed.size()) {
            stands += run > 50;
            longest = std::max(longest, run);
            run = 0;
        }
    }
    QCOMPARE(stands, 3);
    QVERIFY(longest >= 25 * 50 && longest < 30 * 50);
    // Every gear from first to sixth, each change up dropping the engine speed.
    QSet<int> gears;
    int upshifts = 0;
    for (qsizetype i = 1; i < gear.size(); ++i) {
        gears.insert(int(gear.at(i)));
        if (gear.at(i) > gear.at(i - 1) && gear.at(i - 1) >= 1) {
            ++upshifts;
            QVERIFY2(rpm.at(2 * i) < rpm.at(2 * i - 4) - 500, qPrintable(QString::number(i)));
        }
    }
    QCOMPARE(gears, (QSet<int>{0, 1, 2, 3, 4, 5, 6}));
    QVERIFY(upshifts > 10 * kLaps);
    // The brakes go on hard, and only while the car slows.
    int braking = 0;
    for (qsizetype i = 2; i + 2 < brake.size(); i += 2) {
        if (brake.at(i) > 80) {
            ++braking;
            QVERIFY(speed.at(i / 2 + 1) < speed.at(i / 2 - 1));
        }
    }
    QVERIFY(braking > 0);
}

// One seed gives one session, every time; another seed drives the same circuit another way.
void tst_RaceSession::sessionsFollowTheirSeed()
{
    const LogSynth::RaceSession first(6, 1), again(6, 1), other(6, 2);
    QCOMPARE(again.durationSeconds(), first.durationSeconds());
    QCOMPARE(other.lapLength(), first.lapLength());
    QVERIFY(std::abs(other.durationSeconds() - first.durationSeconds()) > 0.1);
    for (double t = 0; t < first.durationSeconds(); t += 37)
        QCOMPARE(again.value(LogSynth::Signal::VehicleSpeed, t), first.value(LogSynth::Signal::VehicleSpeed, t));
}

QTEST_GUILESS_MAIN(tst_RaceSession)
#include "tst_racesession.moc"
