/*
 * Checks how track files are installed, listed and chosen by position. The file tests work on real
 * GeoJSON files below a temporary home folder: a test writes shipped or writable files, then asks
 * availableTrackFiles() for the result. That list is cached between calls, so init() empties the
 * folders and drops the cache before each test. The position tests touch no files and pass lists
 * made by entry() straight to the selection functions.
 */
#include "datafolders.h"
#include "messagecatcher.h"
#include "trackdefinition.h"
#include "trackfixtures.h"
#include "tracklibrary.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

constexpr double kLongitude = 172.6;
constexpr double kLatitude = -43.5;
// Degrees of latitude per kilometre, near enough for "3 km" and "1 km".
constexpr double kDegreesPerKm = 1.0 / 111.0;

// The start line crosses the western end of the outer line, exactly at the given point, which is
// why a test can expect that point as the track's reference point. With an empty name the library
// lists the track under its file name, as "Hill" for Hill.geojson.
QJsonObject trackAt(double longitude, double latitude, const QString &name = {}, bool isDefault = false)
{
    std::optional<QJsonObject> header;
    if (isDefault)
        header = QJsonObject{{"default", true}};
    return trackCollection({{"trackouter", {{longitude, latitude}, {longitude + 0.001, latitude}}},
                            {"start", {{longitude, latitude - 0.0001}, {longitude, latitude + 0.0001}}}},
                           name, header);
}

// ReadWrite matters here: opening with WriteOnly alone would truncate the JSON just written. A
// failed QVERIFY leaves only this helper, so the calling test carries on although the failure is
// recorded.
void stamp(const QString &path, const QDateTime &time)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
}

// Keeps the list order, so comparing the result checks the order of the tracks as well as their
// names.
QStringList names(const QList<TrackFileSummaryInformation> &tracks)
{
    QStringList list;
    for (const auto &t : tracks)
        list.append(t.name);
    return list;
}

TrackFileSummaryInformation entry(const QString &name, double longitude, double latitude, bool isDefault = false)
{
    return {name, name, TrackCoordinate(longitude, 0, latitude), isDefault};
}

} // namespace

class TestTrackLibrary : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    QString m_shipped;
    // A fixed UTC time, so adding days moves it by whole days with no daylight saving shift.
    const QDateTime m_older = QDateTime(QDate(2024, 1, 1), QTime(12, 0), Qt::UTC);
    const QDateTime m_newer = QDateTime(QDate(2025, 6, 1), QTime(12, 0), Qt::UTC);

    QString writable(const QString &name) const { return writableTracksFolder() + '/' + name; }
    QString shipped(const QString &name) const { return m_shipped + '/' + name; }

private slots:
    // The environment, the application names and the shipped folder are set before any folder is
    // looked up, because m_shipped and the writable folder are derived from them.
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("XDG_DATA_HOME", m_home.filePath("data").toUtf8());
        qputenv("XDG_CONFIG_HOME", m_home.filePath("config").toUtf8());
        QCoreApplication::setOrganizationName("Kavori");
        QCoreApplication::setApplicationName("Pellaris");
        setShippedDataFolder(m_home.filePath("program"));
        m_shipped = shippedTracksFolder();
        // Guards the user's own files: init() deletes this folder recursively, and a failure here
        // keeps Qt Test from running the tests at all.
        QVERIFY(writableTracksFolder().startsWith(m_home.path()));
    }

    // Qt Test runs this before each test function and each data row. The shipped folder is made
    // again, while the writable one is left absent, so tests that write there first create it
    // themselves.
    void init()
    {
        QDir(writableTracksFolder()).removeRecursively();
        QDir(m_shipped).removeRecursively();
        QVERIFY(QDir().mkpath(m_shipped));
        // The cached list outlives the deleted files; without this a test would see the tracks of
        // the one before.
        invalidateTrackFileCache();
    }

    void installsNewerShippedTracks_data()
    {
        // Days added to m_older for the shipped file, so a positive number makes it the newer one:
        // 1 stamps it 2 January 2024 against 1 January for the writable file, and it is installed.
        // At 0 the times are equal and the writable file stays.
        QTest::addColumn<int>("shippedAgeDays");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("shipped newer") << 1 << true;
        QTest::newRow("shipped equal") << 0 << false;
        QTest::newRow("shipped older") << -1 << false;
    }
    void installsNewerShippedTracks()
    {
        QFETCH(int, shippedAgeDays);
        QFETCH(bool, replaced);
        QVERIFY(QDir().mkpath(writableTracksFolder()));
        // Both files share a file name but hold different track names, so the listed name tells
        // which content survived.
        QVERIFY(writeJsonFile(writable("Lake.geojson"), trackAt(kLongitude, kLatitude, "Old Lake")));
        stamp(writable("Lake.geojson"), m_older);
        QVERIFY(writeJsonFile(shipped("Lake.geojson"), trackAt(kLongitude, kLatitude, "New Lake")));
        const QDateTime shippedTime = m_older.addDays(shippedAgeDays);
        stamp(shipped("Lake.geojson"), shippedTime);

        QCOMPARE(names(availableTrackFiles()), QStringList{replaced ? "New Lake" : "Old Lake"});
        // The copy keeps the shipped file's time, so an unchanged shipped file is not copied again.
        QCOMPARE(QFileInfo(writable("Lake.geojson")).lastModified(), replaced ? shippedTime : m_older);
    }

    // Hill, one folder down, is copied flat into the writable folder, but Deep, two folders down,
    // is not. A name with an extra dot is copied yet not listed, and an upper case extension is
    // not listed either.
    void copiesFromSubFoldersAndListsOnlyGeojson()
    {
        QVERIFY(QDir().mkpath(shipped("Region/Deeper")));
        QVERIFY(writeJsonFile(shipped("Region/Hill.geojson"), trackAt(kLongitude, kLatitude)));
        QVERIFY(writeJsonFile(shipped("Region/Deeper/Deep.geojson"), trackAt(kLongitude, kLatitude)));
        QVERIFY(writeJsonFile(shipped("lake.old.geojson"), trackAt(kLongitude, kLatitude)));
        QVERIFY(writeJsonFile(shipped("Track.GEOJSON"), trackAt(kLongitude, kLatitude)));
        QVERIFY(writeJsonFile(shipped("Broken.geojson"), QJsonObject{{"type", "FeatureCollection"}}));
        QVERIFY(QDir().mkpath(writableTracksFolder()));
        QVERIFY(writeJsonFile(writable("Mine.geojson"), trackAt(kLongitude, kLatitude, "Mine")));
        stamp(writable("Mine.geojson"), m_older);

        // Has to exist before the scan, since the refusal is reported while the files are being
        // read.
        MessageCatcher catcher;
        const QList<TrackFileSummaryInformation> tracks = availableTrackFiles();
        QCOMPARE(names(tracks), (QStringList{"Hill", "Mine"}));
        // The canonical path resolves symbolic links, which matters where the temporary folder is
        // itself reached through one.
        QCOMPARE(tracks.first().filePath, QFileInfo(writable("Hill.geojson")).canonicalFilePath());
        QCOMPARE(tracks.first().referencePoint, TrackCoordinate(kLongitude, 0, kLatitude));
        QVERIFY(QFile::exists(writable("lake.old.geojson")));
        QVERIFY(!QFile::exists(writable("Deep.geojson")));
        // Mine.geojson has no shipped counterpart, so installing must leave it untouched.
        QCOMPARE(QFileInfo(writable("Mine.geojson")).lastModified(), m_older);
        // The refused file is named with its reason.
        const QStringList messages = catcher.messages();
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().contains("Broken.geojson") && messages.first().contains("features"),
                 qPrintable(messages.first()));
    }

    // Even an empty result is cached: the file written after the first call stays unseen until the
    // cache is invalidated.
    void rescansOnlyAfterInvalidation()
    {
        QCOMPARE(availableTrackFiles().size(), 0);
        QVERIFY(writeJsonFile(writable("Later.geojson"), trackAt(kLongitude, kLatitude)));
        QCOMPARE(availableTrackFiles().size(), 0);
        invalidateTrackFileCache();
        QCOMPARE(names(availableTrackFiles()), QStringList{"Later"});
    }

    // The limit lies between 4 and 6 km. For scale, 0.9 degrees of latitude is about 100 km. A
    // track with a NaN reference is dropped, and a NaN position matches nothing.
    void nearTracks()
    {
        const TrackCoordinate here(kLongitude, 0, kLatitude);
        const QList<TrackFileSummaryInformation> tracks{
            entry("here", kLongitude, kLatitude),
            entry("4 km", kLongitude, kLatitude + 4 * kDegreesPerKm),
            entry("0.9 degree", kLongitude, kLatitude + 0.9),
            entry("no reference", NAN, NAN),
            entry("far", kLongitude + 2, kLatitude),
            entry("6 km", kLongitude, kLatitude - 6 * kDegreesPerKm),
        };
        QCOMPARE(names(tracksNearPosition(tracks, here)), (QStringList{"here", "4 km"}));
        QVERIFY(tracksNearPosition(tracks, TrackCoordinate(NAN, 0, NAN)).isEmpty());
    }

    // The default flag outranks distance: with the flag on the 3 km track, index 0 wins over the 1
    // km track at index 1. Without any flag the nearer one wins.
    void preferredTrack_data()
    {
        QTest::addColumn<bool>("firstDefault");
        QTest::addColumn<bool>("secondDefault");
        QTest::addColumn<int>("expected");
        QTest::newRow("nearer second is default") << false << true << 1;
        QTest::newRow("no default: nearer") << false << false << 1;
        QTest::newRow("farther first is default") << true << false << 0;
    }
    void preferredTrack()
    {
        QFETCH(bool, firstDefault);
        QFETCH(bool, secondDefault);
        const QList<TrackFileSummaryInformation> tracks{
            entry("3 km", kLongitude, kLatitude + 3 * kDegreesPerKm, firstDefault),
            entry("1 km", kLongitude, kLatitude + 1 * kDegreesPerKm, secondDefault)};
        // QTEST fetches the "expected" column by itself, so it needs no QFETCH above.
        QTEST(preferredTrackIndex(tracks, TrackCoordinate(kLongitude, 0, kLatitude)), "expected");
    }

    void preferredTrackWithoutDistances()
    {
        const TrackCoordinate nowhere(NAN, NAN, NAN);
        const QList<TrackFileSummaryInformation> tracks{entry("a", kLongitude, kLatitude),
                                                        entry("b", kLongitude, kLatitude)};
        // -1 means no choice: either the list is empty, or there is neither a distance nor a
        // default to decide by.
        QCOMPARE(preferredTrackIndex({}, TrackCoordinate(kLongitude, 0, kLatitude)), -1);
        QCOMPARE(preferredTrackIndex(tracks, nowhere), -1);
        // A default track is chosen even when no distance can be worked out.
        QCOMPARE(preferredTrackIndex({tracks.first(), entry("d", 0, 0, true)}, nowhere), 1);
        // Equal distances: the earlier entry.
        QCOMPARE(preferredTrackIndex(tracks, TrackCoordinate(kLongitude, 0, kLatitude)), 0);
        // An entry without a reference point is passed over, although it comes first.
        QCOMPARE(
            preferredTrackIndex({entry("none", NAN, NAN), tracks.first()}, TrackCoordinate(kLongitude, 0, kLatitude)),
            1);
    }
};

// Starts a QCoreApplication only, so no display is needed. The .moc include that follows is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestTrackLibrary)
#include "tst_tracklibrary.moc"
