/*
 * Keeps what is known about every channel id: its properties, its unit conversion, and which
 * source it comes from, be it the database, the user, maths outputs, fixed ids or the headers of
 * open logs. A change to one source updates that source's list and the property map, then calls
 * recomputeDerivedIds, which rebuilds the merged lists from all sources and drops the properties
 * of ids that no source holds any longer. That pass ends by emitting channelPropertiesChanged,
 * which in turn rebuilds the index from variable names to ids. Properties therefore have to be in
 * the map before the recomputation starts. Id 0 stands for no channel throughout.
 */
#include "logchannelregistry.h"

#include "channelvaluetext.h"
#include "propertysetter.h"

#include "logfile/logfile.h"

#include "log.pb.h"
#include "messages.pb.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

const QString legacyMark = QStringLiteral(" \u2020");

// Version 0 is the legacy numbering; any other version is current.
bool isCurrentNumbering(KavoriId id)
{
    return id.version() != 0;
}

// A channel of the legacy numbering that nothing describes carries the dagger after its name.
QString withLegacyMark(const QString &name, KavoriId id)
{
    return isCurrentNumbering(id) ? name : name + legacyMark;
}

QList<KavoriId> sortedInRegistryOrder(QList<KavoriId> ids)
{
    std::sort(ids.begin(), ids.end(), &LogChannelRegistry::registryOrder);
    return ids;
}

void registerRegistryTypes()
{
    qRegisterMetaType<QList<KavoriId>>("QList<KavoriId>");
    qRegisterMetaType<QSet<KavoriId>>("QSet<KavoriId>");
    qRegisterMetaType<FullPathAndFileNameToIdList>("FullPathAndFileNameToIdList");
    qRegisterMetaType<EnumIntToText>("EnumIntToText");
    qRegisterMetaType<ChannelIdToProperties>("ChannelIdToProperties");
    qRegisterMetaType<LogChannelDatabaseSnapshot>("LogChannelDatabaseSnapshot");
    qRegisterMetaType<KavoriId::Raw>("KavoriId::Raw");
}

} // namespace

LogChannelRegistry::LogChannelRegistry(QObject *parent) : ChannelManagerCommon(parent)
{
    // Queued connections can only carry types the meta-object system knows, so these are
    // registered before anything is connected.
    registerRegistryTypes();
    // First of all connections, so the index is current before any other receiver runs.
    connect(this, &LogChannelRegistry::channelPropertiesChanged, this, &LogChannelRegistry::rebuildVariableNameIndex);
    // The fixed ids enter the merged lists with the next recomputeDerivedIds, not here.
    m_hardCodedIds = {KavoriId(firstHardCodedId), KavoriId(secondHardCodedId)};
    emit hardCodedIdsChanged(m_hardCodedIds);
}

bool LogChannelRegistry::onlyFileChannels()
{
    // Any non-empty text switches this on, "0" included.
    return !qEnvironmentVariable("KAVORI_ONLY_FILE_CHANNELS").isEmpty();
}

// Current ids come before legacy ones, and within each group the raw number decides. This is a
// strict order, as std::sort requires.
bool LogChannelRegistry::registryOrder(KavoriId a, KavoriId b)
{
    if (isCurrentNumbering(a) != isCurrentNumbering(b))
        return isCurrentNumbering(a);
    return a.raw() < b.raw();
}

// ---- Setters -------------------------------------------------------------------------------

bool LogChannelRegistry::set_units(const QStringList &units)
{
    return assignAndNotify(this, m_units, units, &LogChannelRegistry::unitsChanged);
}

bool LogChannelRegistry::set_enumChannels(const QSet<KavoriId> &enumChannels)
{
    return assignAndNotify(this, m_enumChannels, enumChannels, &LogChannelRegistry::enumChannelsChanged);
}

bool LogChannelRegistry::set_enumIntToText(const EnumIntToText &enumIntToText)
{
    return assignAndNotify(this, m_enumIntToText, enumIntToText, &LogChannelRegistry::enumIntToTextChanged);
}

bool LogChannelRegistry::set_allIds(const QList<KavoriId> &allIds)
{
    return assignAndNotify(this, m_allIds, allIds, &LogChannelRegistry::allIdsChanged);
}

// ---- Channel questions ---------------------------------------------------------------------

const ChannelProperties *LogChannelRegistry::findProperties(KavoriId::Raw id) const
{
    const auto it = m_channelProperties.constFind(KavoriId(id));
    return it == m_channelProperties.cend() ? nullptr : &it.value();
}

QString LogChannelRegistry::name(KavoriId::Raw id)
{
    if (const ChannelProperties *properties = findProperties(id))
        return properties->name;
    return withLegacyMark(QString::number(id), KavoriId(id));
}

QString LogChannelRegistry::variableName(KavoriId::Raw id)
{
    const ChannelProperties *properties = findProperties(id);
    return properties ? properties->variableName : QStringLiteral("---");
}

QString LogChannelRegistry::displayValue(KavoriId::Raw id, QVariant value, bool convertUnits)
{
    // A value that does not convert to a number is shown as 0. Asking for conversion on a channel
    // that has none gives the same text as not asking.
    return channelNumberText(value.toDouble(), convertUnits ? unitConversion(KavoriId(id)) : std::nullopt,
                             decPlaces(id));
}

QString LogChannelRegistry::units(KavoriId::Raw id)
{
    const ChannelProperties *properties = findProperties(id);
    return properties ? properties->units : QStringLiteral("---");
}

int LogChannelRegistry::decPlaces(KavoriId::Raw id)
{
    const ChannelProperties *properties = findProperties(id);
    // Places come from configurations and log headers as they are; none is below zero.
    return properties ? std::max(0, properties->decPlaces) : 0;
}

// Raw to displayed value; rawValue goes the other way with the same factors. Without a conversion
// both return the number unchanged.
double LogChannelRegistry::value(KavoriId::Raw id, double rawValue)
{
    const std::optional<ConversionFactors> factors = unitConversion(KavoriId(id));
    return factors ? factors->convert(rawValue) : rawValue;
}

double LogChannelRegistry::rawValue(KavoriId::Raw id, double value)
{
    const std::optional<ConversionFactors> factors = unitConversion(KavoriId(id));
    return factors ? factors->convertBack(value) : value;
}

AccessLevel::Level LogChannelRegistry::accessLevel(KavoriId::Raw)
{
    return AccessLevel::Level::All;
}

bool LogChannelRegistry::exportEnabled(KavoriId::Raw)
{
    return false;
}

// ---- Conversions and fixed ids -------------------------------------------------------------

bool LogChannelRegistry::hasUnitConversion(KavoriId id) const
{
    // An entry may exist and still say that there is no conversion, so finding the id is not
    // enough.
    const auto it = m_unitConversions.constFind(id.raw());
    return it != m_unitConversions.cend() && it->hasConversion;
}

bool LogChannelRegistry::hasUnitConversions() const
{
    return std::any_of(m_unitConversions.cbegin(), m_unitConversions.cend(),
                       [](const ChannelUnitConversionState &state) { return state.hasConversion; });
}

std::optional<ConversionFactors> LogChannelRegistry::unitConversion(KavoriId id) const
{
    const auto it = m_unitConversions.constFind(id.raw());
    if (it == m_unitConversions.cend() || !it->hasConversion)
        return std::nullopt;
    return it->factors;
}

// An unknown kind gives id 0, which the maths outputs and the variable name index both skip.
KavoriId LogChannelRegistry::hardCodedChannelId(int kind)
{
    switch (kind) {
    case 1:
        return KavoriId(firstHardCodedId);
    case 2:
        return KavoriId(secondHardCodedId);
    default:
        return KavoriId(0);
    }
}

bool LogChannelRegistry::isHardCodedChannel(KavoriId id)
{
    return id.raw() == firstHardCodedId || id.raw() == secondHardCodedId;
}

bool LogChannelRegistry::isUserChannel(KavoriId id) const
{
    return m_userIds.contains(id);
}

// Gives each legacy id the conversion of the current id it was upgraded to, unless it has an entry
// of its own. It has to run again whenever m_unitConversions is replaced, since the replacement
// discards the inherited entries.
void LogChannelRegistry::inheritLegacyConversions()
{
    for (auto it = m_legacyIdUpgrades.cbegin(); it != m_legacyIdUpgrades.cend(); ++it) {
        if (m_unitConversions.contains(it.key()))
            continue;
        const auto current = m_unitConversions.constFind(it.value());
        if (current != m_unitConversions.cend())
            m_unitConversions.insert(it.key(), current.value());
    }
}

// ---- Snapshots from the GUI thread ---------------------------------------------------------

void LogChannelRegistry::applyChannelDatabaseSnapshot(LogChannelDatabaseSnapshot snapshot)
{
    // The upgrade table is stored first because inheritLegacyConversions reads it further down.
    m_legacyIdUpgrades = snapshot.legacyIdUpgrades;
    m_databaseIds = snapshot.databaseIds;
    // Properties are merged, not replaced, so those of user, maths and log channels survive. Ids
    // that left the database lose theirs in the recomputation, unless another source still has
    // them.
    for (auto it = snapshot.channelProperties.cbegin(); it != snapshot.channelProperties.cend(); ++it)
        m_channelProperties.insert(it.key(), it.value());
    m_unitConversions = snapshot.unitConversions;
    inheritLegacyConversions();
    set_units(snapshot.unitSymbols);
    set_enumChannels(snapshot.enumChannels);
    set_enumIntToText(snapshot.enumIntToText);
    recomputeDerivedIds();
}

// Refreshes units and conversions after a preference change. The database ids and the legacy
// upgrades stay as the last database snapshot left them.
void LogChannelRegistry::applyUnitPreferenceSnapshot(LogChannelDatabaseSnapshot snapshot)
{
    for (auto it = snapshot.channelProperties.cbegin(); it != snapshot.channelProperties.cend(); ++it) {
        const auto existing = m_channelProperties.find(it.key());
        // An id without properties so far has nothing to preserve, so it takes the whole record.
        if (existing == m_channelProperties.end()) {
            m_channelProperties.insert(it.key(), it.value());
            continue;
        }
        // Only what a unit or decimal-place preference decides; names and colours stay.
        ChannelProperties &target = existing.value();
        const ChannelProperties &source = it.value();
        target.units = source.units;
        target.decPlaces = source.decPlaces;
        target.displayMin = source.displayMin;
        target.displayMax = source.displayMax;
        target.warningMin = source.warningMin;
        target.warningMax = source.warningMax;
        target.baseUnitsId = source.baseUnitsId;
        target.currentUnitsId = source.currentUnitsId;
    }
    m_unitConversions = snapshot.unitConversions;
    inheritLegacyConversions();
    // An empty symbol list here means that none was sent, and the present units stay. The full
    // database snapshot, in contrast, sets even an empty list.
    if (!snapshot.unitSymbols.isEmpty())
        set_units(snapshot.unitSymbols);
    recomputeDerivedIds();
    emitChannelProperties();
}

void LogChannelRegistry::applyUserChannelsSnapshot(QByteArray serializedChannels)
{
    // Bytes that do not parse leave the present user channels untouched.
    api::Channels message;
    if (!message.ParseFromArray(serializedChannels.constData(), int(serializedChannels.size())))
        return;
    QList<ChannelPropertiesAndId> channels;
    channels.reserve(message.channels_size() + message.events_size());
    // Channels and events arrive in two lists but are handled alike. Entries whose id is not a
    // user id are dropped.
    for (const auto *list : {&message.channels(), &message.events()}) {
        for (const api::ChannelProperties &entry : *list) {
            const KavoriId id(entry.id());
            if (id.isUser())
                channels.append({channelPropertiesFromMessage(entry), id});
        }
    }
    setUserChannels(channels);
}

ChannelProperties LogChannelRegistry::channelPropertiesFromMessage(const api::ChannelProperties &message)
{
    ChannelProperties properties;
    properties.name = QString::fromStdString(message.name());
    properties.abbreviation = QString::fromStdString(message.abbreviation());
    properties.units = QString::fromStdString(message.units());
    properties.quantity = QString::fromStdString(message.quantity());
    properties.category = QString::fromStdString(message.category());
    properties.variableName = QString::fromStdString(message.variablename());
    properties.color = QColor(QString::fromStdString(message.color()));
    properties.decPlaces = int(message.decplaces());
    properties.displayMin = message.displaymin();
    properties.displayMax = message.displaymax();
    properties.warningMin = message.warningmin();
    properties.warningMax = message.warningmax();
    // An enumerated channel shows steps, never a line between two states.
    properties.interpolate = message.interpolate() && message.enumerationtext().empty();
    return properties;
}

// ---- User channels -------------------------------------------------------------------------

void LogChannelRegistry::noteUserChannelId(KavoriId id)
{
    // Keeps the highest user id seen, compared by base id, so that nextUserChannelId continues
    // after ids that arrived from elsewhere.
    if (id.baseId() > KavoriId(m_lastUserChannelId).baseId())
        m_lastUserChannelId = id.raw();
}

KavoriId LogChannelRegistry::nextUserChannelId()
{
    // Only the low 16 bits count up, and the prefix is put back afterwards: 0x11000005 gives
    // 0x11000006, while 0x1100FFFF wraps round to 0x11000000.
    const KavoriId::Raw base = (m_lastUserChannelId + 1) % 65536u;
    m_lastUserChannelId = 0x11000000u | base;
    return KavoriId(m_lastUserChannelId);
}

void LogChannelRegistry::setLastUserChannelId(KavoriId id)
{
    // Sets the counter unconditionally, so unlike noteUserChannelId it can also move it back.
    m_lastUserChannelId = id.raw();
}

// The id and its properties are stored before the recomputation, and userIdsChanged comes last, so
// its receivers find the derived lists already up to date.
KavoriId LogChannelRegistry::addUserChannel(const ChannelProperties &properties)
{
    const KavoriId id = nextUserChannelId();
    m_userIds.append(id);
    m_channelProperties.insert(id, properties);
    recomputeDerivedIds();
    emit userIdsChanged(m_userIds);
    return id;
}

// Adds or updates without emitting anything; callers recompute and notify. An id given twice is
// listed once with the later properties. The result tells whether any id was new, not whether
// properties changed.
bool LogChannelRegistry::addUserChannels(const QList<ChannelPropertiesAndId> &channels)
{
    bool grew = false;
    for (const auto &[properties, id] : channels) {
        if (!id.isUser())
            continue;
        noteUserChannelId(id);
        if (!m_userIds.contains(id)) {
            m_userIds.append(id);
            grew = true;
        }
        m_channelProperties.insert(id, properties);
    }
    return grew;
}

// Replaces the whole set of user channels. Earlier ones that are not in the new list lose their
// properties in the recomputation, unless a log or another source still holds the id.
void LogChannelRegistry::setUserChannels(const QList<ChannelPropertiesAndId> &channels)
{
    m_userIds.clear();
    addUserChannels(channels);
    // A log's own list was made against the user channels known when its header was set. An id
    // that has since become a user channel is taken out, so that it does not count as belonging to
    // the log alone.
    const QSet<KavoriId> userSet(m_userIds.cbegin(), m_userIds.cend());
    for (QList<KavoriId> &specific : m_allLogsSpecificlIds)
        specific.removeIf([&](KavoriId id) { return userSet.contains(id); });
    recomputeDerivedIds();
    emit userIdsChanged(m_userIds);
    emitChannelProperties();
}

// Unlike setUserChannels, this keeps user channels that the list does not mention.
void LogChannelRegistry::mergeUserChannels(const QList<ChannelPropertiesAndId> &channels)
{
    addUserChannels(channels);
    recomputeDerivedIds();
    emit userIdsChanged(m_userIds);
}

// The properties are not removed here: the recomputation drops them only if no other source, such
// as a log that recorded the channel, still holds the id.
void LogChannelRegistry::removeUserChannel(KavoriId id)
{
    m_userIds.removeAll(id);
    recomputeDerivedIds();
    emit userIdsChanged(m_userIds);
}

void LogChannelRegistry::updateUserChannelProperties(KavoriId id, const ChannelProperties &properties)
{
    if (!m_userIds.contains(id))
        return;
    // No id list changes, so no recomputation is needed. The signal is still required, as it also
    // rebuilds the variable name index in case the name is new.
    m_channelProperties.insert(id, properties);
    emitChannelProperties();
}

// ---- Maths outputs -------------------------------------------------------------------------

void LogChannelRegistry::setMathOutputChannels(const QList<ChannelPropertiesAndId> &outputs)
{
    // The outputs are replaced as a whole, but user ids are only added: a user channel that is no
    // longer an output stays in m_userIds.
    m_mathOutputIds.clear();
    bool userIdsGrew = false;
    for (const auto &[properties, id] : outputs) {
        if (id.raw() == 0)
            continue;
        m_channelProperties.insert(id, properties);
        m_mathOutputIds.append(id);
        if (id.isUser()) {
            noteUserChannelId(id);
            if (!m_userIds.contains(id)) {
                m_userIds.append(id);
                userIdsGrew = true;
            }
        }
    }
    // Runs after the loop, so that every output already has its properties when the merged lists
    // are announced.
    recomputeDerivedIds();
    emit mathOutputIdsChanged(m_mathOutputIds);
    emitChannelProperties();
    if (userIdsGrew)
        emit userIdsChanged(m_userIds);
}

// ---- Logs ----------------------------------------------------------------------------------

QString LogChannelRegistry::makeChannelVariableName(QString name)
{
    // Compiled once and shared by all calls. The class covers space, asterisk, dot, slash, round
    // brackets, colon, angle brackets and backslash.
    static const QRegularExpression removed(QStringLiteral("[ *./():<>\\\\]"));
    // This sign group has to go first, or its plus would turn into "Pos". "Fuel Trim (-/+) %" ends
    // up as "UserFuelTrimPercent".
    name.remove(QStringLiteral("(-/+)"));
    name.replace(QLatin1Char('+'), QStringLiteral("Pos"));
    name.remove(QLatin1Char('-'));
    name.replace(QLatin1Char('%'), QStringLiteral("Percent"));
    name.replace(QLatin1Char('&'), QStringLiteral("And"));
    name.replace(QLatin1Char('#'), QStringLiteral("Num"));
    name.remove(removed);
    return QStringLiteral("User") + name;
}

ChannelIdToProperties LogChannelRegistry::logOnlyChannelProperties(const api::LogFileHeader &header) const
{
    // Channels that the database or the user describes keep that description; the header's own
    // names and units serve only for the rest.
    const QSet<KavoriId> known = QSet<KavoriId>(m_databaseIds.cbegin(), m_databaseIds.cend())
        | QSet<KavoriId>(m_userIds.cbegin(), m_userIds.cend());
    ChannelIdToProperties properties;
    for (const api::LogChannelInfo &entry : header.channelinfo()) {
        const KavoriId id(entry.id());
        if (known.contains(id))
            continue;
        ChannelProperties channel;
        channel.name = withLegacyMark(QString::fromStdString(entry.name()).trimmed(), id);
        channel.units = QString::fromStdString(entry.units()).trimmed();
        channel.interpolate = true;
        channel.variableName = makeChannelVariableName(channel.name).trimmed();
        properties.insert(id, channel);
    }
    return properties;
}

void LogChannelRegistry::setLogFileHeader(LogFile *logFile, QString path)
{
    if (!logFile)
        return;
    setLogFileHeader(logFile->header(), logFile->channelIds(), path);
}

void LogChannelRegistry::setLogFileHeader(const api::LogFileHeader &header, const QList<KavoriId> &loggedIds,
                                          const QString &path)
{
    const ChannelIdToProperties logOnly = logOnlyChannelProperties(header);
    // A path that is already present has its lists replaced, so setting a header again refreshes
    // that log.
    m_allLogsLoggedlIds.insert(path, loggedIds);
    m_allLogsSpecificlIds.insert(path, logOnly.keys());
    // These have to be stored before the recomputation, which gives any logged id without
    // properties a bare number as its name. If two logs describe the same id, the header set last
    // wins.
    for (auto it = logOnly.cbegin(); it != logOnly.cend(); ++it)
        m_channelProperties.insert(it.key(), it.value());
    recomputeDerivedIds();
    emit channelsRefreshedFromFile();
}

void LogChannelRegistry::removeLog(QString path)
{
    // Ids that only this log held disappear in the recomputation along with their properties. If
    // the log was the selected one, the path stays selected and its lists read as empty.
    m_allLogsLoggedlIds.remove(path);
    m_allLogsSpecificlIds.remove(path);
    recomputeDerivedIds();
}

void LogChannelRegistry::setSelectedLogPath(QString path)
{
    // The path may name a log whose header is not set yet; its lists then stay empty until
    // setLogFileHeader brings them and recomputes.
    m_selectedLogPath = path;
    recomputeDerivedIds();
}

// ---- Recomputation -------------------------------------------------------------------------

QList<KavoriId> LogChannelRegistry::selectedLogEntry(const FullPathAndFileNameToIdList &lists) const
{
    if (m_selectedLogPath.isEmpty())
        return {};
    return lists.value(m_selectedLogPath);
}

// Any change to a source list has to end here. The properties come last because refreshAllIds both
// adds missing ones and reports which ids are gone, so the map is settled when
// channelPropertiesChanged goes out.
void LogChannelRegistry::recomputeDerivedIds()
{
    refreshAvailableDataIds();
    refreshSelectedLogSpecificIds();
    dropPropertiesOfRemovedIds(refreshAllIds());
}

void LogChannelRegistry::refreshAvailableDataIds()
{
    m_selectedLogLoggedIds = selectedLogEntry(m_allLogsLoggedlIds);
    // These ids count as available whichever log is selected. With logs {1, 2} and {2, 3}, the
    // first one selected and 9 a user channel, the selected log offers 1, 2 and 9, and at least
    // one log offers 1, 2, 3 and 9.
    const QList<KavoriId> working = m_userIds + m_mathOutputIds + m_hardCodedIds;
    m_availableInSelectedLog = sortedInRegistryOrder(working + m_selectedLogLoggedIds);
    // A set, because several logs usually share channels and each id should be listed once.
    QSet<KavoriId> atLeastOne(working.cbegin(), working.cend());
    for (const QList<KavoriId> &logged : std::as_const(m_allLogsLoggedlIds))
        atLeastOne.unite(QSet<KavoriId>(logged.cbegin(), logged.cend()));
    m_availableInAtLeastOneLog = sortedInRegistryOrder(atLeastOne.values());
    emit channelsWithAvailableDataInSelectedLogChanged(m_availableInSelectedLog);
    emit channelsWithAvailableDataInAtLeastOneLogChanged(m_availableInAtLeastOneLog);
    emit selectedLogLoggedIdsChanged(m_selectedLogLoggedIds);
}

void LogChannelRegistry::refreshSelectedLogSpecificIds()
{
    m_selectedLogSpecificlIds = selectedLogEntry(m_allLogsSpecificlIds);
    emit selectedLogSpecificlIdsChanged(m_selectedLogSpecificlIds);
}

QSet<KavoriId> LogChannelRegistry::refreshAllIds()
{
    // Taken before set_allIds overwrites the list, as the result is the difference: from {1, 2, 3}
    // to {2, 3, 4}, the id 1 is returned as gone.
    const QSet<KavoriId> old(m_allIds.cbegin(), m_allIds.cend());
    QSet<KavoriId> ids;
    for (const QList<KavoriId> *list : {&m_databaseIds, &m_hardCodedIds, &m_userIds, &m_mathOutputIds})
        ids.unite(QSet<KavoriId>(list->cbegin(), list->cend()));
    for (const QList<KavoriId> &specific : std::as_const(m_allLogsSpecificlIds))
        ids.unite(QSet<KavoriId>(specific.cbegin(), specific.cend()));
    for (const QList<KavoriId> &logged : std::as_const(m_allLogsLoggedlIds)) {
        for (KavoriId id : logged) {
            ids.insert(id);
            // Existing properties are never overwritten here, so a name from the database or a
            // header outlasts later passes.
            if (m_channelProperties.contains(id) || m_userIds.contains(id))
                continue;
            // Data that no source describes is shown under its number.
            ChannelProperties properties;
            properties.name = withLegacyMark(QString::number(id.raw()), id);
            properties.interpolate = true;
            m_channelProperties.insert(id, properties);
        }
    }
    // A hash set's order differs per process: the list is kept ascending instead.
    QList<KavoriId> all = ids.values();
    std::sort(all.begin(), all.end());
    set_allIds(all);
    return old - ids;
}

// Emits even when nothing was removed: addUserChannel, setLogFileHeader and the database snapshot
// rely on this signal to announce the properties they inserted.
void LogChannelRegistry::dropPropertiesOfRemovedIds(const QSet<KavoriId> &removed)
{
    for (KavoriId id : removed)
        m_channelProperties.remove(id);
    emitChannelProperties();
}

void LogChannelRegistry::emitChannelProperties()
{
    emit channelPropertiesChanged(m_channelProperties);
}

void LogChannelRegistry::rebuildVariableNameIndex()
{
    // Built afresh, so names that were changed or removed leave no stale entry. Where two channels
    // share a name, the one visited later is found.
    m_variableNameIndex.clear();
    for (auto it = m_channelProperties.cbegin(); it != m_channelProperties.cend(); ++it) {
        if (it.key().raw() == 0 || it.value().variableName.isEmpty())
            continue;
        m_variableNameIndex.insert(it.value().variableName, it.key());
    }
}

// ---- Variable names ------------------------------------------------------------------------

std::set<std::string> LogChannelRegistry::variableNames() const
{
    // Collects the names of all known properties, including an empty one if a channel has no name;
    // the index leaves those out.
    std::set<std::string> names;
    for (const ChannelProperties &properties : m_channelProperties)
        names.insert(properties.variableName.toStdString());
    return names;
}

// The result matches the input in length and order, so callers can pair them by position. A name
// that is not in the index gives id 0 in its place.
QList<KavoriId> LogChannelRegistry::channelIdsForVariableNames(const std::vector<std::string> &names) const
{
    QList<KavoriId> ids;
    ids.reserve(qsizetype(names.size()));
    for (const std::string &name : names)
        ids.append(m_variableNameIndex.value(QString::fromStdString(name), KavoriId(0)));
    return ids;
}

QString LogChannelRegistry::describeChannel(KavoriId id) const
{
    const ChannelProperties *properties = findProperties(id.raw());
    return QStringLiteral("ID : %1 ").arg(id.raw()) + (properties ? properties->name : QStringLiteral("???"));
}
