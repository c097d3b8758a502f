#pragma once

// Track files and car paths for the track tests, built from a few readable lines.

#include "analysistypes.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// One GeoJSON feature: its name, geometry type and positions ([longitude, latitude(, altitude)]).
struct FixtureFeature
{
    QString name;
    QList<QList<double>> positions;
    QString geometryType = QStringLiteral("LineString");
};

// A FeatureCollection of the features; "name" and "header" only when given.
QJsonObject trackCollection(const QList<FixtureFeature> &features, const QString &name = {},
                            const std::optional<QJsonObject> &header = std::nullopt);
bool writeJsonFile(const QString &path, const QJsonObject &object);

// The square circuit: corners (0, 0) to (4, 4) in units of 2^-10 degree about (172 E, 43 S), so
// that every position and crossing fraction is exact in binary. Its lap is 16 samples, one per
// unit, anticlockwise from (0, 0): east along the bottom, north up the right, west along the top,
// south down the left.
namespace SquareCircuit {
constexpr double kUnit = 1.0 / 1024.0;
constexpr double kLongitude = 172.0;
constexpr double kLatitude = -43.0;
constexpr int kLapSamples = 16;

QList<double> position(double east, double north);
CarPathCoordinate sample(double east, double north);
// Sample i of the path driven round and round from (0, 0).
CarPathCoordinate lapSample(int i);

// The edges, "start" across the bottom at east 1.5, "Sector 1" across the right at north 1.25,
// "Sector 2" across the top at east 2.75 and "C1" across the left at north 2.5.
QList<FixtureFeature> features();
} // namespace SquareCircuit
