/*
 * Builds a track file's JSON from a short feature list, writes it, and supplies a square course
 * both as track features and as car samples. The two forms share origin and unit but not
 * coordinate order: features put longitude first, as GeoJSON does, while car samples put latitude
 * first.
 */
#include "trackfixtures.h"

#include <QFile>
#include <QJsonDocument>

QJsonObject trackCollection(const QList<FixtureFeature> &features, const QString &name,
                            const std::optional<QJsonObject> &header)
{
    QJsonArray array;
    for (const FixtureFeature &feature : features) {
        QJsonArray coordinates;
        for (const QList<double> &position : feature.positions) {
            QJsonArray p;
            for (double v : position)
                p.append(v);
            coordinates.append(p);
        }
        // GeoJSON gives a Point one bare position and a LineString a list of them. Further
        // positions of a Point are dropped, and one without positions keeps the empty array.
        const QJsonValue geometryCoordinates = feature.geometryType == QLatin1String("Point") && !coordinates.isEmpty()
            ? coordinates.first()
            : QJsonValue(coordinates);
        array.append(QJsonObject{
            {QStringLiteral("type"), QStringLiteral("Feature")},
            {QStringLiteral("properties"), QJsonObject{{QStringLiteral("name"), feature.name}}},
            {QStringLiteral("geometry"),
             QJsonObject{{QStringLiteral("type"), feature.geometryType},
                         {QStringLiteral("coordinates"), geometryCoordinates}}},
        });
    }
    QJsonObject root{{QStringLiteral("type"), QStringLiteral("FeatureCollection")},
                     {QStringLiteral("features"), array}};
    if (!name.isEmpty())
        root.insert(QStringLiteral("name"), name);
    if (header)
        root.insert(QStringLiteral("header"), *header);
    return root;
}

bool writeJsonFile(const QString &path, const QJsonObject &object)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(object).toJson()) > 0;
}

namespace SquareCircuit {

QList<double> position(double east, double north)
{
    return {kLongitude + east * kUnit, kLatitude + north * kUnit};
}

CarPathCoordinate sample(double east, double north)
{
    return {kLatitude + north * kUnit, kLongitude + east * kUnit, 0, 0};
}

CarPathCoordinate lapSample(int i)
{
    // Needs i >= 0, since a negative remainder would run west of the start. Sample 21 wraps to k =
    // 5, which is (4, 1). A corner belongs to the side it begins, so k = 4 is (4, 0).
    const int k = i % kLapSamples;
    if (k < 4)
        return sample(k, 0);
    if (k < 8)
        return sample(4, k - 4);
    if (k < 12)
        return sample(4 - (k - 8), 4);
    return sample(0, 4 - (k - 12));
}

QList<FixtureFeature> features()
{
    // The edges lie half a unit either side of the driven path, and each crossing line spans that
    // gap. The path meets "start" halfway between samples 1 and 2, and "Sector 1" a quarter of the
    // way from 5 to 6.
    return {
        {QStringLiteral("trackinner"),
         {position(0.5, 0.5), position(3.5, 0.5), position(3.5, 3.5), position(0.5, 3.5)}},
        {QStringLiteral("trackouter"),
         {position(-0.5, -0.5), position(4.5, -0.5), position(4.5, 4.5), position(-0.5, 4.5)}},
        {QStringLiteral("start"), {position(1.5, -0.5), position(1.5, 0.5)}},
        {QStringLiteral("Sector 1"), {position(3.5, 1.25), position(4.5, 1.25)}},
        {QStringLiteral("Sector 2"), {position(2.75, 3.5), position(2.75, 4.5)}},
        {QStringLiteral("C1"), {position(-0.5, 2.5), position(0.5, 2.5)}},
    };
}

} // namespace SquareCircuit
