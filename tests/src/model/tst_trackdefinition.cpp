/*
 * Tests how track definitions are read from GeoJSON, through the parser on a JSON object and
 * through the loader on a file. Features are sorted by name into track edges, start and finish
 * lines, sectors, and corners and straights, while the header and the description give flags and
 * address. A definition is valid only with at least one readable track edge, and a refusal comes
 * with a reason that names the feature and position at fault where there is one. The last tests
 * cover the object form of lines and single points, where NaN marks a coordinate that could not be
 * read.
 */
#include "geopoint.h"
#include "trackdefinition.h"
#include "trackfixtures.h"

#include <QBuffer>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

// Lets the optional header be a column of a test table. The declaration has to stand at global
// scope, ahead of the first addColumn and QFETCH that use the type.
Q_DECLARE_METATYPE(std::optional<QJsonObject>)

namespace {

// Positions are in GeoJSON order: longitude, latitude, altitude. The values are binary fractions,
// so the midpoint of kA and kB comes out exact.
const QList<double> kA{8.5, 47.25, 200};
const QList<double> kB{8.75, 47.5, 202};

// Adds the edge without which a collection is refused. It goes last, so the features under test
// keep their indices from 0 in the error texts.
QList<FixtureFeature> withEdge(QList<FixtureFeature> features)
{
    features.append({QStringLiteral("trackouter"), {kA, kB}});
    return features;
}

TrackDefinition parse(const QJsonObject &root, QString *error = nullptr)
{
    return parseTrackFeatureCollection(root, error);
}

// A line whose points could not be read has NaN in all three coordinates, which tells it apart
// from a real point at 0, 0.
bool allNaN(const TrackCoordinate &c)
{
    return std::isnan(c.x()) && std::isnan(c.y()) && std::isnan(c.z());
}

} // namespace

class TestTrackDefinition : public QObject
{
    Q_OBJECT

private slots:
    // The list column names the one list that must receive the feature; "ignored" matches none of
    // them, so all must stay empty. Case does not matter but the rest of the name does: "Start" is
    // a lap line while "Start/Finish" is not, and "Track Inner" with its space is no edge.
    void classifiesFeaturesByLowerCasedName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("list");
        QTest::addColumn<bool>("isStart");
        QTest::newRow("Start/Finish") << "Start/Finish"
                                      << "cornersAndStraights" << false;
        QTest::newRow("S1") << "S1"
                            << "cornersAndStraights" << false;
        QTest::newRow("Split 2") << "Split 2"
                                 << "cornersAndStraights" << false;
        QTest::newRow("Sector 3") << "Sector 3"
                                  << "sectors" << false;
        QTest::newRow("TrackInner") << "TrackInner"
                                    << "trackInner" << false;
        QTest::newRow("Track Inner") << "Track Inner"
                                     << "ignored" << false;
        // Filed by its lower-cased name, and flagged the same way, so it starts laps.
        QTest::newRow("Start") << "Start"
                               << "startFinishLines" << true;
        QTest::newRow("finish") << "finish"
                                << "startFinishLines" << false;
    }
    void classifiesFeaturesByLowerCasedName()
    {
        QFETCH(QString, name);
        QFETCH(QString, list);
        QFETCH(bool, isStart);
        const TrackDefinition d = parse(trackCollection(withEdge({{name, {kA, kB}}})));
        QVERIFY(d.valid);
        const TrackMapInformation &m = d.mapInformation;
        // trackInner holds points rather than features, so its two points are folded to 1 to fit
        // the common check. trackOuter is left out because withEdge fills it in each row.
        const QMap<QString, qsizetype> sizes{{"startFinishLines", m.startFinishLines.size()},
                                             {"sectors", m.sectors.size()},
                                             {"cornersAndStraights", m.cornersAndStraights.size()},
                                             {"trackInner", m.trackInner.size() ? 1 : 0}};
        // Going through all the lists also catches a feature that was filed twice.
        for (auto it = sizes.cbegin(); it != sizes.cend(); ++it)
            QCOMPARE(it.value(), it.key() == list ? 1 : 0);
        if (list == QLatin1String("startFinishLines")) {
            const TrackSector &line = m.startFinishLines.first();
            QCOMPARE(line.name, name);
            QCOMPARE(line.isStart, isStart);
            QCOMPARE(line.isFinish, name.toLower() == QLatin1String("finish"));
            // A TrackCoordinate is longitude, altitude, latitude, so the last two GeoJSON numbers
            // change places: (8.5 + 8.75) / 2, (200 + 202) / 2, (47.25 + 47.5) / 2.
            QCOMPARE(line.midPoint, TrackCoordinate(8.625, 201, 47.375));
        }
        if (list == QLatin1String("sectors"))
            QCOMPARE(m.sectors.first().name, name);
    }

    // A missing header and an empty one differ: without a header loop is false, while a header
    // that lacks the key makes it true. The other two flags are false in both cases.
    void headerFlags_data()
    {
        QTest::addColumn<std::optional<QJsonObject>>("header");
        QTest::addColumn<bool>("loop");
        QTest::addColumn<bool>("clockwise");
        QTest::addColumn<bool>("isDefault");
        QTest::newRow("no header") << std::optional<QJsonObject>() << false << false << false;
        QTest::newRow("empty header") << std::optional<QJsonObject>(QJsonObject()) << true << false << false;
        QTest::newRow("all set") << std::optional<QJsonObject>(
            QJsonObject{{"loop", false}, {"clockwise", true}, {"default", true}})
                                 << false << true << true;
        // Values are not converted: the number 0 does not switch loop off, nor does 1 or "yes"
        // switch a flag on.
        QTest::newRow("wrong types take defaults")
            << std::optional<QJsonObject>(QJsonObject{{"loop", 0}, {"clockwise", "yes"}, {"default", 1}}) << true
            << false << false;
    }
    void headerFlags()
    {
        QFETCH(std::optional<QJsonObject>, header);
        const TrackDefinition d = parse(trackCollection(withEdge({}), QString(), header));
        QVERIFY(d.valid);
        // QTEST compares with the column of that name in the current row, so the expected flags
        // need no QFETCH.
        QTEST(d.loop, "loop");
        QTEST(d.clockwise, "clockwise");
        QTEST(d.isDefault, "isDefault");
    }

    void readsPositionsAndGeometries()
    {
        const TrackDefinition d = parse(trackCollection({
            {"trackinner", {{174.1, -36.9}, {174.2, -36.8, 12}}},
            {"trackinner", {{1, 2}, {3, 4}}}, // the later edge replaces the earlier
            {"trackouter", {{174.1, -36.9}, {174.2, -36.8}}, "Polygon"},
            {"Sector point", {{174.1, -36.9}}, "Point"},
        }));
        // One readable edge is enough: the outer one is a Polygon and is not taken, but the inner
        // one is a line.
        QVERIFY(d.valid);
        // A position of two numbers gets altitude 0, so {1, 2} becomes longitude 1, altitude 0,
        // latitude 2.
        QCOMPARE(d.mapInformation.trackInner, (QList<TrackCoordinate>{{1, 0, 2}, {3, 0, 4}}));
        QVERIFY(d.mapInformation.trackOuter.isEmpty());
        // A line of one point is still filed, empty.
        QCOMPARE(d.mapInformation.sectors.size(), 1);
        // The feature was called "Sector point", but a line without two points does not take the
        // name over.
        QVERIFY(d.mapInformation.sectors.first().name.isEmpty());
        QVERIFY(allNaN(d.mapInformation.sectors.first().firstPoint));

        // The limits themselves are allowed: 180 degrees of longitude and 90 of latitude, with
        // either sign.
        QVERIFY(parse(trackCollection({{"trackouter", {{180, -90}, {-180, 90}}}})).valid); // the globe's edges

        // Needs a collection of its own, since above the edge with an altitude was replaced by the
        // later one. The given 12 is kept and the absent altitude becomes 0.
        const TrackDefinition first = parse(trackCollection({{"trackouter", {{174.1, -36.9}, {174.2, -36.8, 12}}}}));
        QCOMPARE(first.mapInformation.trackOuter, (QList<TrackCoordinate>{{174.1, 0, -36.9}, {174.2, 12, -36.8}}));
    }

    // The reason column is a part of the error text, not all of it. Features and positions are
    // counted from 0 there.
    void refusesWithAReason_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QTest::newRow("empty") << QByteArray() << "not a JSON object";
        QTest::newRow("array") << QByteArray("[]") << "not a JSON object";
        QTest::newRow("broken") << QByteArray("{\"type\":") << "not a JSON object";
        QTest::newRow("no type") << QByteArray("{\"features\":[]}") << "FeatureCollection";
        QTest::newRow("other type") << QByteArray("{\"type\":\"Feature\",\"features\":[]}") << "FeatureCollection";
        QTest::newRow("no features") << QByteArray("{\"type\":\"FeatureCollection\"}") << "features";
        // An edge drawn as a Polygon does not count, so this file has none.
        QTest::newRow("polygon edge only")
            << QJsonDocument(trackCollection({{"trackinner", {kA, kB}, "Polygon"}})).toJson() << "no track edge";
        // One byte over the limit, and all blanks: the answer must be the size, not "not a JSON
        // object", so the size is judged before the content.
        QTest::newRow("over 32 MiB") << QByteArray(kMaximumTrackFileSize + 1, ' ') << "32 MiB";
        const auto json = [](const QList<FixtureFeature> &features) {
            return QJsonDocument(trackCollection(features)).toJson();
        };
        // 1e308 is still a finite double, so it survives the JSON and only the range check can
        // refuse it.
        QTest::newRow("longitude 1e308") << json({{"trackinner", {kA, {1e308, 47.0}}}})
                                         << "feature 0 (\"trackinner\"), position 1: not a latitude";
        QTest::newRow("latitude beyond the pole")
            << json({{"start", {kA, kB}}, {"trackouter", {kA, kB, {8.0, -90.5}}}}) << "feature 1 (\"trackouter\"), position 2";
        // The position of a Point is checked too, although the line filed from it would stay
        // empty.
        QTest::newRow("a point off the globe") << json(withEdge({{"Sector point", {{180.5, 0}}, "Point"}}))
                                               << "feature 0 (\"Sector point\"), position 0";
    }
    void refusesWithAReason()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath("Hill Top.geojson");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // Closing writes out the buffered bytes, so the loader finds the whole content.
        file.close();
        QString error;
        const TrackDefinition d = loadTrackDefinition(path, &error);
        QVERIFY(!d.valid);
        QVERIFY2(error.contains(reason), qPrintable(error));
        // A refused definition keeps nothing of the features before the fault: in the row with
        // latitude -90.5 the good start line at index 0 is dropped as well.
        QVERIFY(d.mapInformation.trackInner.isEmpty() && d.mapInformation.startFinishLines.isEmpty());
        // The file opened, so even the refused definition carries its name.
        QCOMPARE(d.mapInformation.name, QStringLiteral("Hill Top"));
    }

    // A position off the globe refuses the file only in a feature the reader files: one nothing
    // reads cannot reach the projection.
    void offGlobePositionsCountWhereRead_data()
    {
        // Each name goes with a line whose middle position has latitude 95. A row without a reason
        // must load; the others must be refused at position 1.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("pitlane") << "pitlane" << QString();
        QTest::newRow("Pit Lane") << "Pit Lane" << QString();
        QTest::newRow("Track Inner") << "Track Inner" << QString();
        QTest::newRow("trackinner") << "trackinner"
                                    << "feature 0 (\"trackinner\"), position 1";
        QTest::newRow("start") << "start"
                               << "feature 0 (\"start\"), position 1";
        QTest::newRow("Sector 2") << "Sector 2"
                                  << "feature 0 (\"Sector 2\"), position 1";
        QTest::newRow("S3") << "S3"
                            << "feature 0 (\"S3\"), position 1";
    }
    void offGlobePositionsCountWhereRead()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        QString error;
        const TrackDefinition d = parse(trackCollection(withEdge({{name, {kA, {8.6, 95.0}, kB}}})), &error);
        QCOMPARE(d.valid, reason.isEmpty());
        if (reason.isEmpty()) {
            QVERIFY2(error.isEmpty(), qPrintable(error));
            // The edge added by withEdge is read in full beside the ignored feature.
            QCOMPARE(d.mapInformation.trackOuter.size(), 2);
        } else {
            QVERIFY2(error.contains(reason), qPrintable(error));
        }
    }

    void namesAndAddress()
    {
        QTemporaryDir dir;
        QJsonObject root = trackCollection(withEdge({}));
        // The url is a number on purpose: a value of the wrong type leaves that field empty and
        // does not refuse the file.
        root.insert("description", QJsonObject{{"country", "NZ"}, {"city", "Auckland"}, {"url", 7}});
        QVERIFY(writeJsonFile(dir.filePath("Hill Top.geojson"), root));
        QVERIFY(writeJsonFile(dir.filePath("Lakeside.new.geojson"), root));
        const TrackDefinition hill = loadTrackDefinition(dir.filePath("Hill Top.geojson"));
        QVERIFY(hill.valid);
        QCOMPARE(hill.mapInformation.name, QStringLiteral("Hill Top"));
        QCOMPARE(hill.address.country, QStringLiteral("NZ"));
        QCOMPARE(hill.address.city, QStringLiteral("Auckland"));
        QVERIFY(hill.address.url.isEmpty());
        // The name taken from a file ends at the first dot, so ".new" is cut off along with the
        // extension.
        QCOMPARE(loadTrackDefinition(dir.filePath("Lakeside.new.geojson")).mapInformation.name,
                 QStringLiteral("Lakeside"));
        // A name inside the file wins over the file name.
        root.insert("name", "Pukekohe");
        QVERIFY(writeJsonFile(dir.filePath("other.geojson"), root));
        QCOMPARE(loadTrackDefinition(dir.filePath("other.geojson")).mapInformation.name, QStringLiteral("Pukekohe"));

        QString error;
        // Unlike a file that opens and is then refused, one that cannot be opened leaves even the
        // name empty.
        const TrackDefinition missing = loadTrackDefinition(dir.filePath("missing.geojson"), &error);
        QVERIFY(!missing.valid);
        QVERIFY(missing.mapInformation.name.isEmpty());
        QVERIFY(error.contains("cannot be opened"));
    }

    void objectFormOfLines()
    {
        const QJsonObject a{{"lng", 1.5}, {"lat", -2.0}, {"alt", 0.0}};
        const QJsonObject b{{"lng", 2.5}, {"lat", -3.0}, {"alt", 4.0}};
        // The index counts from 0 and the made-up name from 1, so index 2 gives "Sector 3". The
        // midpoint is again longitude, altitude, latitude: (1.5 + 2.5) / 2, (0 + 4) / 2, (-2 - 3)
        // / 2.
        const TrackSector unnamed = trackSectorFromObject({{"name", ""}, {"coordinates", QJsonArray{a, b}}}, 2);
        QCOMPARE(unnamed.name, QStringLiteral("Sector 3"));
        QCOMPARE(unnamed.midPoint, TrackCoordinate(2.0, 2.0, -2.5));
        QVERIFY(!unnamed.isStart && !unnamed.isFinish);
        // A line needs exactly two points. With three the name is kept but the coordinates stay
        // NaN.
        const TrackSector three = trackSectorFromObject({{"name", "S"}, {"coordinates", QJsonArray{a, b, a}}}, 0);
        QCOMPARE(three.name, QStringLiteral("S"));
        QVERIFY(allNaN(three.firstPoint) && allNaN(three.midPoint));
        // Only a name that is present but empty is replaced by a number; without the key it stays
        // empty.
        QVERIFY(trackSectorFromObject({{"coordinates", QJsonArray{a, b}}}, 0).name.isEmpty());

        // Here the name and the flag come from the second argument, true for the finish, not from
        // the JSON.
        const TrackSector finish = trackSectorFromPointPair(QJsonArray{a, b}, true);
        QCOMPARE(finish.name, QStringLiteral("Finish"));
        QVERIFY(finish.isFinish && !finish.isStart);
        // A point without its altitude leaves the line incomplete: no name, no flag.
        const TrackSector incomplete = trackSectorFromPointPair(QJsonArray{QJsonObject{{"lng", 1}, {"lat", 2}}, b},
                                                                false);
        QVERIFY(incomplete.name.isEmpty());
        QVERIFY(!incomplete.isStart);
    }

    void geoPoints()
    {
        const GeoPoint noAltitude = geoPointFromJson({{"lat", 1.0}, {"lng", 2.0}});
        QCOMPARE(noAltitude.latitude, 1.0);
        QCOMPARE(noAltitude.longitude, 2.0);
        // A missing altitude is NaN here, not 0 as in a GeoJSON position.
        QVERIFY(std::isnan(noAltitude.altitude));
        // Text is not turned into a number, even when it spells one.
        QVERIFY(std::isnan(geoPointFromJson({{"lat", "12"}}).latitude));

        QString text;
        // The temporary QDebug writes into the string and is gone by the end of the statement. By
        // default it adds a space after each item, hence the trimmed() below.
        QDebug(&text) << GeoPoint{1.5, 0, -2};
        QCOMPARE(text.trimmed(), QStringLiteral("(1.5, 0, -2)"));
        text.clear();
        // A third printed with 15 digits shows that the output is finer than QDebug's usual 6. The
        // x directly after the bracket shows that the operator leaves the stream's nospace setting
        // alone.
        QDebug(&text).nospace() << GeoPoint{1.0 / 3.0, 0, 0} << 'x';
        QCOMPARE(text, QStringLiteral("(0.333333333333333, 0, 0)x"));
    }
};

QTEST_GUILESS_MAIN(TestTrackDefinition)
#include "tst_trackdefinition.moc"
