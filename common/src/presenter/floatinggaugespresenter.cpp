/*
 * Holds each gauge as a map of named values in m_records and edits it by its "id" entry. An edit
 * finds the record, changes it, rebuilds the list QML reads through publish(), then emits
 * gaugesModified(). Loading from JSON replaces every record and publishes too, but does not emit
 * gaugesModified(), so listeners can tell an edit from a load. Values from QML or JSON are reduced
 * to plain variants before they are stored, which keeps them convertible by toJson().
 */
#include "floatinggaugespresenter.h"

#include "propertysetter.h"

#include <QJSValue>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QVariantMap band(double threshold, const char *color)
{
    return {{QStringLiteral("threshold"), threshold}, {QStringLiteral("color"), QString::fromLatin1(color)}};
}

// Text that is not a number, or a missing entry, counts as 0.0; a clone of a record without "x"
// therefore lands at x = 50.
double readDouble(const QVariant &value)
{
    bool ok = false;
    const double d = value.toDouble(&ok);
    return ok ? d : 0.0;
}

void fillMissing(QVariantMap &record)
{
    // Tests only for the key's presence, so a stored 0, false or null is kept as it is.
    const auto fill = [&record](const char *key, const QVariant &value) {
        const QString k = QString::fromLatin1(key);
        if (!record.contains(k))
            record.insert(k, value);
    };
    // A missing key yields an invalid variant whose text is empty, so this covers both an absent
    // entry and an empty string.
    const auto fillWhenEmptyText = [&record](const char *key, const QString &value) {
        const QString k = QString::fromLatin1(key);
        if (record.value(k).toString().isEmpty())
            record.insert(k, value);
    };
    fillWhenEmptyText("gaugeType", QStringLiteral("bar"));
    fill("secondaryChannelId", 0);
    fillWhenEmptyText("barDirection", QStringLiteral("ltr"));
    fill("startAngle", -135.0);
    fill("endAngle", 135.0);
    fill("steeringInvert", false);
    fill("steeringOffset", 0.0);
    fill("forceNormalize", 1.0);
    fill("forceInvertHorizontal", false);
    fill("forceInvertVertical", false);
    // An empty band list is treated like a missing one, so a loaded gauge always ends up with at
    // least the default bands.
    if (record.value(QStringLiteral("colorBands")).toList().isEmpty())
        record.insert(QStringLiteral("colorBands"), FloatingGaugesPresenter::defaultColorBands());
}

} // namespace

FloatingGaugesPresenter::FloatingGaugesPresenter(QObject *parent)
    : QObject(parent)
{
}

// Bands are listed by rising threshold: 0, 60, 80. New gauges and loaded gauges without bands both
// take them from here, so a change affects both.
QVariantList FloatingGaugesPresenter::defaultColorBands()
{
    return {band(0, "#00f06a"), band(60, "#ffb300"), band(80, "#ff3b30")};
}

int FloatingGaugesPresenter::addGauge()
{
    const int id = m_nextId++;
    // Counted before the append, so positions step from (100, 100): with two gauges present, the
    // third is placed at x = 120, y = 200.
    const auto n = double(m_records.size());
    m_records.append({
        {QStringLiteral("id"), id},
        {QStringLiteral("channelId"), 0},
        {QStringLiteral("secondaryChannelId"), 0},
        {QStringLiteral("label"), QString()},
        {QStringLiteral("minValue"), 0.0},
        {QStringLiteral("maxValue"), 100.0},
        {QStringLiteral("x"), 100.0 + 10.0 * n},
        {QStringLiteral("y"), 100.0 + 50.0 * n},
        {QStringLiteral("gaugeWidth"), 260},
        {QStringLiteral("gaugeHeight"), 44},
        {QStringLiteral("gaugeOpacity"), 0.9},
        {QStringLiteral("locked"), false},
        {QStringLiteral("gaugeType"), QStringLiteral("bar")},
        {QStringLiteral("barDirection"), QStringLiteral("ltr")},
        {QStringLiteral("startAngle"), -135.0},
        {QStringLiteral("endAngle"), 135.0},
        {QStringLiteral("steeringInvert"), false},
        {QStringLiteral("steeringOffset"), 0.0},
        {QStringLiteral("forceNormalize"), 1.0},
        {QStringLiteral("forceInvertHorizontal"), false},
        {QStringLiteral("forceInvertVertical"), false},
        {QStringLiteral("unitsId"), 0},
        {QStringLiteral("colorBands"), defaultColorBands()},
    });
    // Published before gaugesModified() is emitted, so a listener that reads the gauges then
    // already sees the change.
    publish();
    emit gaugesModified();
    return id;
}

// Returns the new gauge's id, or -1 without any signal when the id is unknown.
int FloatingGaugesPresenter::cloneGauge(int id)
{
    const int index = indexOf(id);
    if (index < 0)
        return -1;
    QVariantMap copy = m_records.at(index);
    // The copy needs its own id, since all edits find a record by it; the 50-unit shift keeps it
    // from covering its source exactly, and it starts unlocked even if the source was locked.
    copy.insert(QStringLiteral("id"), m_nextId++);
    copy.insert(QStringLiteral("x"), readDouble(copy.value(QStringLiteral("x"))) + 50.0);
    copy.insert(QStringLiteral("y"), readDouble(copy.value(QStringLiteral("y"))) + 50.0);
    copy.insert(QStringLiteral("locked"), false);
    m_records.append(copy);
    publish();
    emit gaugesModified();
    return copy.value(QStringLiteral("id")).toInt();
}

void FloatingGaugesPresenter::removeGauge(int id)
{
    const int index = indexOf(id);
    if (index < 0)
        return;
    m_records.removeAt(index);
    publish();
    emit gaugesModified();
}

void FloatingGaugesPresenter::setGaugeProperty(int id, const QString &key, const QVariant &value)
{
    setGaugeProperties(id, {{key, value}});
}

void FloatingGaugesPresenter::setGaugeProperties(int id, const QVariantMap &properties)
{
    const int index = indexOf(id);
    if (index < 0)
        return;
    QVariantMap &record = m_records[index];
    // Keys are not checked against a known set: a new key is added to the record and later written
    // out by toJson(). Keys not named in the map keep their values.
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        record.insert(it.key(), normalised(it.value()));
    publish();
    // Emitted even when the written values equal the old ones.
    emit gaugesModified();
}

QJsonArray FloatingGaugesPresenter::toJson() const
{
    QJsonArray array;
    for (const QVariantMap &record : m_records)
        array.append(QJsonObject::fromVariantMap(record));
    return array;
}

QString FloatingGaugesPresenter::toJsonString() const
{
    return QString::fromUtf8(QJsonDocument(toJson()).toJson(QJsonDocument::Compact));
}

void FloatingGaugesPresenter::fromJsonString(const QString &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    // Malformed text or a top-level value other than an array leaves the present gauges untouched,
    // because fromJson() clears them first.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return;
    fromJson(document.array());
}

void FloatingGaugesPresenter::fromJson(const QJsonArray &array)
{
    m_records.clear();
    m_nextId = 1;
    for (const QJsonValue &element : array) {
        if (!element.isObject())
            continue;
        // Defaults are filled in after normalising, so the emptiness tests work on plain values.
        QVariantMap record = normalised(element.toObject().toVariantMap()).toMap();
        fillMissing(record);
        m_records.append(record);
        const int id = record.value(QStringLiteral("id")).toInt();
        // Keeps the next id above every loaded one: ids 3 and 7 make the next gauge 8. A record
        // without an id reads as 0 and leaves the counter alone.
        if (id >= m_nextId)
            m_nextId = id + 1;
    }
    publish();
}

// A linear search that returns the first match, so with duplicate ids in loaded data only the
// earlier record is reachable.
int FloatingGaugesPresenter::indexOf(int id) const
{
    for (int i = 0; i < m_records.size(); ++i) {
        if (m_records.at(i).value(QStringLiteral("id")).toInt() == id)
            return i;
    }
    return -1;
}

void FloatingGaugesPresenter::publish()
{
    QVariantList list;
    list.reserve(m_records.size());
    for (const QVariantMap &record : m_records)
        list.append(record);
    assignAndNotify(this, m_gauges, list, &FloatingGaugesPresenter::gaugesChanged);
}

// Recurses through lists and maps, so a script value nested at any depth inside them is unwrapped.
// The QJSValue case comes first and calls back in, because the unwrapped result may itself be a
// list or map.
QVariant FloatingGaugesPresenter::normalised(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        return normalised(value.value<QJSValue>().toVariant());
    if (value.metaType() == QMetaType::fromType<QVariantList>()) {
        QVariantList list;
        for (const QVariant &element : value.toList())
            list.append(normalised(element));
        return list;
    }
    if (value.metaType() == QMetaType::fromType<QVariantMap>()) {
        QVariantMap map;
        // The map is held in a local so that both iterators belong to the same living object.
        const QVariantMap source = value.toMap();
        for (auto it = source.cbegin(); it != source.cend(); ++it)
            map.insert(it.key(), normalised(it.value()));
        return map;
    }
    return value;
}
