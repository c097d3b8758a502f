// Enumerations: the catalogue's, the user's, and which channel shows which.
#include "channelmanager.h"

#include "channelmanagerstorage.h"
#include "enumparser.h"
#include "messages.pb.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariantMap>

namespace {

// Bit 20 of an enumeration key marks the user's enumerations.
constexpr uint userEnumBit = 0x100000u;

} // namespace

using namespace channelmanagerstorage;

// Reads through the default database connection, which must be open by then. The maps are emptied
// before the first query, so an early return leaves no enumerations from a previous catalogue
// behind.
void ChannelManager::loadFixedEnums()
{
    m_fixedEnumValueNames.clear();
    m_fixedEnumNames.clear();
    m_fixedEnumShortNames.clear();

    QSqlQuery query(QSqlDatabase::database());
    // Asking sqlite_master first tells a catalogue without an enums table apart from a query that
    // fails.
    if (!runStatement(query, QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name='enums'"))) {
        qInfo() << "Failed to check for enums table:" << query.lastError();
        return;
    }
    if (!query.next()) {
        qInfo() << "Enums table does not exist in database";
        return;
    }
    qInfo() << "Enums table found, querying data...";
    if (!runStatement(query, QStringLiteral("SELECT id, name, definition FROM enums"))) {
        qInfo() << "Failed to load enums from database:" << query.lastError();
        return;
    }
    int count = 0;
    while (query.next()) {
        const uint id = query.value(0).toUInt();
        QString name = query.value(1).toString().trimmed();
        const QString definition = query.value(2).toString().trimmed();
        // Id 0 and blank definitions are left out of the maps and of the count.
        if (id == 0 || definition.isEmpty()) {
            qInfo() << "Skipping enum with ID" << id << "(empty definition)";
            continue;
        }
        QMap<int, QString> valueNames;
        QMap<int, QString> shortNames;
        // If a definition repeats a value, the later entry replaces the earlier name.
        for (const EnumParser::Entry &entry : EnumParser::parse(definition)) {
            valueNames.insert(entry.value, entry.name);
            if (!entry.shortName.isEmpty())
                shortNames.insert(entry.value, entry.shortName);
        }
        // Keeping the low 20 bits leaves bit 20 clear, which is how enumValueNames knows to look
        // in the catalogue's maps. An id of 0x100005 is stored under 5.
        const uint key = id & 0xFFFFFu;
        m_fixedEnumValueNames.insert(key, valueNames);
        if (!shortNames.isEmpty())
            m_fixedEnumShortNames.insert(key, shortNames);
        // The substitute name uses the id as stored in the table, not the masked key: a nameless
        // row with id 7 becomes "Enum 7".
        if (name.isEmpty())
            name = QStringLiteral("Enum %1").arg(id);
        m_fixedEnumNames.insert(key, name);
        ++count;
    }
    qInfo() << "Loaded" << count << "fixed enums from database";
    emit fixedEnumsReset();
}

// Replaces the whole set of user enumerations rather than merging into it. A null pointer empties
// the set and still emits userEnumsReset, so listeners drop what they were showing.
void ChannelManager::setUserEnumsFromProtobuf(std::shared_ptr<api::UserEnums> userEnums)
{
    m_userEnumValueNames.clear();
    m_userEnumNames.clear();
    m_userEnumShortNames.clear();
    if (!userEnums) {
        qInfo() << "User enums is null";
        emit userEnumsReset();
        return;
    }
    for (const api::UserEnum &userEnum : userEnums->enums()) {
        if (userEnum.id() == 0 || userEnum.values().empty())
            continue;
        QMap<int, QString> valueNames;
        QMap<int, QString> shortNames;
        for (const api::EnumValue &value : userEnum.values()) {
            valueNames.insert(value.value(), QString::fromStdString(value.name()));
            if (!value.shortname().empty())
                shortNames.insert(value.value(), QString::fromStdString(value.shortname()));
        }
        // Bit 20 keeps user keys apart from the catalogue's.
        const uint key = (userEnum.id() & 0xFFFFFu) | 0x100000u;
        // User id 5 lands under 0x100005 while catalogue id 5 stays under 5. An association must
        // carry the key with bit 20 set to reach the user's enumeration.
        m_userEnumValueNames.insert(key, valueNames);
        if (!shortNames.isEmpty())
            m_userEnumShortNames.insert(key, shortNames);
        m_userEnumNames.insert(key, QString::fromStdString(userEnum.name()));
    }
    qInfo() << "Loaded" << m_userEnumValueNames.size() << "user enums from protobuf";
    emit userEnumsReset();
}

// Replaces all associations; null leaves none. Enumeration ids are stored as received, without
// masking, because bit 20 later selects between the user's and the catalogue's maps.
void ChannelManager::setEnumAssociations(const std::shared_ptr<api::EnumAssociations> &associations)
{
    m_enumAssociations.clear();
    if (!associations) {
        qInfo() << "No enum associations to load";
        return;
    }
    for (const api::EnumAssociation &association : associations->associations())
        m_enumAssociations.insert(association.channelid(), association.enumid());
    qInfo() << "Loaded" << m_enumAssociations.size() << "channel-to-enum associations";
}

// Null means that no enumeration is loaded under the key. The pointer leads into the map itself,
// so use it at once and do not keep it across a reload, which clears the map.
const QMap<int, QString> *ChannelManager::enumValueNames(uint key) const
{
    const EnumValueNames &maps = (key & userEnumBit) ? m_userEnumValueNames : m_fixedEnumValueNames;
    const auto it = maps.constFind(key);
    return it == maps.cend() ? nullptr : &it.value();
}

// A value without a text stays visible: 7 becomes "Unknown: 7". Text that is not a number converts
// to 0 and so is shown with the text for 0, if there is one.
QString ChannelManager::enumDisplayText(const QVariant &value, const QMap<int, QString> &texts)
{
    const auto it = texts.constFind(value.toInt());
    return it != texts.cend() ? it.value() : QStringLiteral("Unknown: ") + value.toString();
}

// Expects the full key, bit 20 included for the user's enumerations, whose names get a suffix to
// tell them from the catalogue's.
QString ChannelManager::enumName(uint32_t enumId)
{
    if (const auto it = m_fixedEnumNames.constFind(enumId); it != m_fixedEnumNames.cend())
        return it.value();
    if (const auto it = m_userEnumNames.constFind(enumId); it != m_userEnumNames.cend())
        return it.value() + QStringLiteral(" (User)");
    return QStringLiteral("Unknown Enum: %1").arg(enumId);
}

// Follows the order of sources in displayValue, so a list offered for a channel matches the texts
// shown for it. The maps are sorted by key, so the rows come in ascending order of value.
QVariantList ChannelManager::enumValuesForChannel(KavoriId::Raw channelId) const
{
    const auto list = [](const QMap<int, QString> &names, const QMap<int, QString> &shortNames) {
        QVariantList values;
        values.reserve(names.size());
        for (auto it = names.cbegin(); it != names.cend(); ++it)
            values.append(QVariantMap{{QStringLiteral("value"), it.key()},
                                      {QStringLiteral("name"), it.value()},
                                      {QStringLiteral("shortName"), shortNames.value(it.key())}});
        return values;
    };
    const auto association = m_enumAssociations.constFind(channelId);
    if (association != m_enumAssociations.cend()) {
        if (const QMap<int, QString> *names = enumValueNames(association.value())) {
            const EnumValueNames &shortMaps = (association.value() & userEnumBit) ? m_userEnumShortNames
                                                                                  : m_fixedEnumShortNames;
            // Enumerations without short names have no entry in the short name maps; value() then
            // yields an empty map, and each row gets an empty shortName.
            return list(*names, shortMaps.value(association.value()));
        }
    }
    const ChannelRecord *record = findChannel(channelId);
    if (record && !record->enumTexts.isEmpty())
        return list(record->enumTexts, {});
    // Reached with an association when its enumeration is not loaded and the record has no texts;
    // the legacy fallback is for channels without an association.
    if (association != m_enumAssociations.cend())
        return {};
    return list(legacyEnumFallback(channelId), {});
}

bool ChannelManager::channelHasEnumValues(KavoriId::Raw channelId) const
{
    const auto association = m_enumAssociations.constFind(channelId);
    // An association settles the answer alone: true if its enumeration is loaded and has names,
    // false otherwise. The record's texts and the legacy fallback count only for channels without
    // one.
    if (association != m_enumAssociations.cend()) {
        const QMap<int, QString> *names = enumValueNames(association.value());
        return names && !names->isEmpty();
    }
    const ChannelRecord *record = findChannel(channelId);
    if (record && !record->enumTexts.isEmpty())
        return true;
    return !legacyEnumFallback(channelId).isEmpty();
}
