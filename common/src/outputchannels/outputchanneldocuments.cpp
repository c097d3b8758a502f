/*
 * Turns parsed YAML documents into location profiles and a list of channels with their writers'
 * labels, and gives the resource paths of those documents. loadProfiles hands each named entry to
 * readLocationProfile, which builds its steps through readLocationStep; loadSystemWriters passes
 * each channel number through readChannelIdentity. Both loaders add to the caller's container as
 * they go, so a false result can leave part of a document in it. The one-time resource
 * registration is the only state kept between calls.
 */
#include "outputchanneldocuments.h"

#include "outputchannelconflictvalidator.h"

#include <yamlconversion.h>

static void initOutputChannelResources()
{
    // A static library keeps its resources only when something references their initialiser.
    static const bool done = [] {
        // The macro declares the initialiser as an extern function where it is used, so this
        // function has to stay outside any namespace or the link fails.
        Q_INIT_RESOURCE(outputchannels);
        return true;
    }();
    Q_UNUSED(done);
}

// Registers the resources before handing out the path, so a caller can open it at once, even
// during static initialisation of another unit.
QString outputChannelProfilesPath()
{
    initOutputChannelResources();
    return QStringLiteral(":/config/output_channel_profiles.yaml");
}

QString outputChannelWritersDashPath()
{
    initOutputChannelResources();
    return QStringLiteral(":/config/output_channel_writers_dash.yaml");
}

QString outputChannelWritersDynoPath()
{
    initOutputChannelResources();
    return QStringLiteral(":/config/output_channel_writers_dyno.yaml");
}

// The hash is not cleared first: an entry of the same name is replaced, others stay. The closing
// emptiness test looks at the hash, so it tells about this document only if the caller passes an
// empty one.
bool loadProfiles(const QVariant &document, QHash<QString, LocationProfile> &profiles)
{
    if (yamlIsNull(document) || !yamlIsMap(document))
        return false;
    const QVariantMap entries = yamlToMap(yamlDocumentToMap(document).value(QStringLiteral("profiles")));
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        LocationProfile profile;
        if (!readLocationProfile(it.value(), profile))
            return false;
        profiles.insert(it.key(), profile);
    }
    return !profiles.isEmpty();
}

// Accepts two forms: a map with labelPrefix and steps, or a bare list of steps, which means no
// label prefix. Any other value is refused before the profile is written to.
bool readLocationProfile(const QVariant &value, LocationProfile &profile)
{
    QVariantList steps;
    if (!yamlIsNull(value) && yamlIsMap(value)) {
        const QVariantMap map = value.toMap();
        profile.labelPrefix = yamlToBool(map.value(QStringLiteral("labelPrefix")));
        steps = yamlToList(map.value(QStringLiteral("steps")));
    } else if (!yamlIsNull(value) && yamlIsList(value)) {
        // Set outright, because the caller's profile may hold a value from earlier use.
        profile.labelPrefix = false;
        steps = value.toList();
    } else {
        return false;
    }
    profile.steps.clear();
    // An item that is not a map still yields a step, one read from an empty map, so the steps keep
    // the count and positions of the list.
    for (const QVariant &step : steps)
        profile.steps.append(readLocationStep(yamlIsMap(step) ? yamlToMap(step) : QVariantMap()));
    return true;
}

LocationStep readLocationStep(const QVariantMap &map)
{
    LocationStep step;
    const auto text = [&map](const char *key, const QString &fallback = QString()) {
        return yamlToString(map.value(QLatin1String(key)), fallback);
    };
    const auto flag = [&map](const char *key) { return yamlToBool(map.value(QLatin1String(key))); };
    step.segment = text("segment");
    step.title = text("title");
    step.field = text("field");
    step.enumField = text("enumField");
    step.optional = flag("optional");
    step.writerLabel = flag("writerLabel");
    // A lookup that is absent or not a map is read as an empty one, which leaves lookupValues
    // empty instead of failing the step.
    const QVariant lookupValue = map.value(QStringLiteral("lookup"));
    const QVariantMap lookup = yamlIsMap(lookupValue) ? yamlToMap(lookupValue) : QVariantMap();
    step.lookupField = yamlToString(lookup.value(QStringLiteral("field")));
    const QVariant valuesValue = lookup.value(QStringLiteral("values"));
    const QVariantMap values = yamlIsMap(valuesValue) ? yamlToMap(valuesValue) : QVariantMap();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        step.lookupValues.insert(it.key(), yamlToString(it.value()));
    step.appendField = text("appendField");
    // This fallback repeats the member's initial value in LocationStep, since the assignment
    // overwrites that one; a changed default has to be changed in both places.
    step.appendSeparator = text("appendSeparator", QStringLiteral(" - "));
    step.appendHexField = text("appendHexField");
    step.appendIntField = text("appendIntField");
    step.appendIntPrefix = text("appendIntPrefix");
    step.appendIntSuffix = text("appendIntSuffix");
    step.appendIntSkipZero = flag("appendIntSkipZero");
    return step;
}

std::optional<KavoriId::Raw> readChannelIdentity(const QVariant &value)
{
    if (yamlIsNull(value) || !yamlIsScalar(value))
        return std::nullopt;
    bool ok = false;
    qulonglong number = 0;
    const int type = value.typeId();
    if (type == QMetaType::LongLong || type == QMetaType::Int || type == QMetaType::UInt || type == QMetaType::ULongLong
        || type == QMetaType::Long || type == QMetaType::ULong) {
        number = value.toULongLong(&ok);
    } else {
        // Text has to be decimal as a whole: " 42 " gives 42 after trimming, while "0x2A" and
        // "42a" are refused.
        number = value.toString().trimmed().toULongLong(&ok, 10);
    }
    if (!ok)
        return std::nullopt;
    // The mask comes before the validity check, so the upper half has no say: 4294967301
    // (0x100000005) is checked and returned as 5.
    const auto raw = static_cast<KavoriId::Raw>(number & 0xFFFFFFFFull);
    if (!OutputChannelConflictValidator::isValidChannelId(raw))
        return std::nullopt;
    return raw;
}

bool loadSystemWriters(const QVariant &document, QList<SystemWriterChannel> &channels)
{
    if (yamlIsNull(document) || !yamlIsMap(document))
        return false;
    const QVariantMap map = yamlDocumentToMap(document);
    // Unlike a document without profiles, one without this key is valid and adds nothing.
    if (!map.contains(QStringLiteral("system_writers")))
        return true;
    for (const QVariant &itemValue : yamlToList(map.value(QStringLiteral("system_writers")))) {
        const QVariantMap item = yamlIsMap(itemValue) ? yamlToMap(itemValue) : QVariantMap();
        const QString location = yamlToString(item.value(QStringLiteral("location")));
        // One bad item fails the whole document; an item that is not a map ends here too, as one
        // without a location.
        if (location.isEmpty())
            return false;
        // When an item has both keys, channels wins and channelId is not read. The list must hold
        // at least one identity; each becomes a pair of its own with the same location, and
        // duplicates are kept.
        if (item.contains(QStringLiteral("channels"))) {
            const QVariant listValue = item.value(QStringLiteral("channels"));
            const QVariantList list = yamlIsList(listValue) ? yamlToList(listValue) : QVariantList();
            if (list.isEmpty())
                return false;
            for (const QVariant &element : list) {
                const auto id = readChannelIdentity(element);
                if (!id)
                    return false;
                channels.append({*id, location});
            }
        } else {
            const auto id = readChannelIdentity(item.value(QStringLiteral("channelId")));
            if (!id)
                return false;
            channels.append({*id, location});
        }
    }
    return true;
}
