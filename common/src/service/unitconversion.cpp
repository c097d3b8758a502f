/*
 * Reads the units and their conversion rows from the database into hashes, and answers lookups
 * from those without querying again. Until a load succeeds the lookups find nothing. A conversion
 * is indexed twice, as a target of its source unit and as factors under the ordered pair, and the
 * two indexes are filled together so that a target on offer has factors. convert() and
 * precisionAdjust() both go through factors(), and adjustedDecPlaces() builds on the latter.
 */
#include "unitconversion.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

bool UnitConversion::load(const QSqlDatabase &database)
{
    // Conversions are read only once the units have loaded. If that second step fails, the new
    // units stand beside the conversions held before.
    return loadUnits(database) && loadUnitConversions(database);
}

bool UnitConversion::loadUnits(const QSqlDatabase &database)
{
    QSqlQuery query(database);
    if (!query.prepare(QStringLiteral("select id, symbol from units")) || !query.exec()) {
        qInfo() << query.lastError();
        return false;
    }
    // Cleared only after the query has run, so a failed reload leaves the earlier units in use.
    unitsById.clear();
    while (query.next())
        unitsById.insert(query.value(0).toInt(), query.value(1).toString());
    return true;
}

bool UnitConversion::loadUnitConversions(const QSqlDatabase &database)
{
    QSqlQuery query(database);
    if (!query.prepare(QStringLiteral("select from_unit, to_unit, offset_pre_multiply, multiplier, "
                                      "offset_post_multiply, precision_adjust from unit_conversions_all"))
        || !query.exec()) {
        qInfo() << query.lastError();
        return false;
    }
    // Both indexes are emptied together, and again only after the query has succeeded, so neither
    // can hold a pair that the other lacks.
    targetsByUnit.clear();
    factorsByPair.clear();
    while (query.next()) {
        const uint from = query.value(0).toUInt();
        const uint to = query.value(1).toUInt();
        ConversionFactors factors;
        factors.offsetPreMultiply = query.value(2).toDouble();
        factors.multiplier = query.value(3).toDouble();
        factors.offsetPostMultiply = query.value(4).toDouble();
        factors.precisionAdjust = query.value(5).toInt();
        // A zero (or NULL) multiplier would map every value to the same number and cannot be
        // inverted: such a row is no conversion, so channels keep their base unit.
        if (factors.multiplier == 0) {
            qInfo() << "Ignoring unit conversion without multiplier" << from << "->" << to;
            continue;
        }
        // If two rows name the same pair, the set holds the target once and the factors of the row
        // read last win.
        targetsByUnit[from].insert(to);
        factorsByPair.insert({from, to}, factors);
    }
    return true;
}

QString UnitConversion::unitSymbol(int unitId) const
{
    // An unknown id gives a null string.
    return unitsById.value(unitId);
}

// Walks the whole table, since the hash is keyed by id. The match is exact, case included, and -1
// means none. If ids 7 and 3 share a symbol, the answer is 3 whichever is met first.
int UnitConversion::unitId(const QString &symbol) const
{
    // The smallest matching id, so that a symbol shared by two units always gives the same answer.
    int found = -1;
    for (auto it = unitsById.cbegin(); it != unitsById.cend(); ++it) {
        if (it.value() == symbol && (found == -1 || it.key() < found))
            found = it.key();
    }
    return found;
}

QStringList UnitConversion::allSymbols() const
{
    // In unit id order: the list is shown to the user and must not follow the hash order.
    QList<int> ids = unitsById.keys();
    std::sort(ids.begin(), ids.end());
    QStringList symbols;
    symbols.reserve(ids.size());
    for (int id : ids)
        symbols.append(unitsById.value(id));
    return symbols;
}

QSet<uint> UnitConversion::conversionsFrom(uint unitId) const
{
    return targetsByUnit.value(unitId);
}

QStringList UnitConversion::conversionSymbolsFrom(uint unitId) const
{
    QList<uint> targets = conversionsFrom(unitId).values();
    std::sort(targets.begin(), targets.end());
    QStringList symbols;
    symbols.reserve(targets.size());
    // A target that has no row among the units adds an empty text, so the list still has one entry
    // for each target.
    for (uint target : targets)
        symbols.append(unitSymbol(int(target)));
    return symbols;
}

std::optional<ConversionFactors> UnitConversion::factors(uint32_t fromUnitId, uint32_t toUnitId) const
{
    const auto it = factorsByPair.constFind({fromUnitId, toUnitId});
    if (it == factorsByPair.cend())
        return std::nullopt;
    // Handed out as a copy, which stays valid when a later load replaces the table.
    return it.value();
}

std::optional<double> UnitConversion::convert(uint32_t fromUnitId, uint32_t toUnitId, double value) const
{
    const std::optional<ConversionFactors> pair = factors(fromUnitId, toUnitId);
    // A missing pair gives no value rather than the input unchanged, so a caller can tell that the
    // number is still in its old unit.
    if (!pair)
        return std::nullopt;
    return pair->convert(value);
}

int UnitConversion::precisionAdjust(uint32_t fromUnitId, uint32_t toUnitId) const
{
    const std::optional<ConversionFactors> pair = factors(fromUnitId, toUnitId);
    // 0 stands both for a missing pair and for a row without an adjustment; factors() tells them
    // apart.
    return pair ? pair->precisionAdjust : 0;
}

int UnitConversion::adjustedDecPlaces(int decPlaces, uint32_t fromUnitId, uint32_t toUnitId) const
{
    // The adjustment may be negative: 1 place with -2 gives 0 instead of -1, while 2 places with
    // +1 give 3.
    return std::max(0, decPlaces + precisionAdjust(fromUnitId, toUnitId));
}

void UnitConversion::dump() const
{
    qInfo() << "Unit Conversion Info";
    qInfo() << "\nAll Units";
    QList<int> unitIds = unitsById.keys();
    std::sort(unitIds.begin(), unitIds.end());
    for (int id : unitIds)
        qInfo() << "  " << id << unitsById.value(id);

    qInfo() << "\nAll Available Conversion";
    QList<uint> fromIds = targetsByUnit.keys();
    std::sort(fromIds.begin(), fromIds.end());
    for (uint from : fromIds) {
        QList<uint> targets = targetsByUnit.value(from).values();
        std::sort(targets.begin(), targets.end());
        QStringList texts;
        for (uint to : targets)
            texts.append(QString::number(to));
        // qPrintable() passes a C string, which QDebug prints without the quotes it puts round a
        // QString.
        qInfo() << "  " << from << "->" << qPrintable(QStringLiteral("QSet(%1)").arg(texts.join(QLatin1String(", "))));
    }

    qInfo() << "\nConversion Factors";
    QList<UnitPair> pairs = factorsByPair.keys();
    std::sort(pairs.begin(), pairs.end());
    for (const UnitPair &pair : pairs) {
        const ConversionFactors f = factorsByPair.value(pair);
        // The multiplier is printed ahead of the two offsets, which is not the column order of the
        // query.
        qInfo() << "  " << qPrintable(QStringLiteral("std::pair(%1, %2)").arg(pair.first).arg(pair.second))
                << f.multiplier << f.offsetPreMultiply << f.offsetPostMultiply << f.precisionAdjust;
    }
}
