#pragma once

#include "channelunitconversion.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// The units of the channel database and the conversions between them. A conversion exists only
// for an ordered pair of units that has a row in the database: no inverse, chain or identity is
// derived. Used on the GUI thread only; the worker converts with copies of the factors.
class UnitConversion : public QObject
{
    Q_OBJECT

public:
    using UnitPair = std::pair<uint32_t, uint32_t>;

    UnitConversion() = default;

    bool load(const QSqlDatabase &database);
    bool loadUnits(const QSqlDatabase &database);
    bool loadUnitConversions(const QSqlDatabase &database);

    QString unitSymbol(int unitId) const;
    int unitId(const QString &symbol) const;
    QStringList allSymbols() const;
    QSet<uint> conversionsFrom(uint unitId) const;
    // The symbols of the units that unitId converts to, in ascending order of unit id.
    QStringList conversionSymbolsFrom(uint unitId) const;
    std::optional<ConversionFactors> factors(uint32_t fromUnitId, uint32_t toUnitId) const;
    std::optional<double> convert(uint32_t fromUnitId, uint32_t toUnitId, double value) const;
    int precisionAdjust(uint32_t fromUnitId, uint32_t toUnitId) const;

    // Decimal places of a channel shown through the conversion from one unit to another.
    int adjustedDecPlaces(int decPlaces, uint32_t fromUnitId, uint32_t toUnitId) const;

    void dump() const;

private:
    QHash<int, QString> unitsById;
    QHash<uint, QSet<uint>> targetsByUnit;
    QHash<UnitPair, ConversionFactors> factorsByPair;
};
