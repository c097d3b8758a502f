/*
 * Loads, saves, merges and converts documents of channel constants grouped into named sections. A
 * document comes from a YAML file, a session's hashes or a protobuf message, and goes out to a
 * file, a message or a plain hash of channel to number. Channel id 0 means no channel: file
 * reading, both writers, merging and the final hash drop such entries, while the conversion from a
 * message keeps them. An entry may carry its constant as a number, as text or both, and
 * setupConstantsEffectiveValue decides which counts.
 */
#include "setupconstantsdocument.h"

#include "channelmanagercommon.h"
#include "messages.pb.h"
#include "yamlconversion.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>

namespace {

// Written by saveSetupConstants and compared by loadSetupConstants, so a changed string would make
// the loader refuse files saved with the old one.
const QString kKind = QStringLiteral("setup-constants");

// Free functions have no QObject class to supply a translation context, so it is given here;
// translations are found only under exactly this context name.
QString tr(const char *text)
{
    return QCoreApplication::translate("SetupConstantsDocument", text);
}

// Callers that don't want the text may pass a null error; the boolean result still tells them of
// the failure.
void fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
}

// Reading and merging both go through this, so an unnamed section in a merge source lands in the
// target section titled "Section".
QString sectionTitle(const QString &name)
{
    return name.isEmpty() ? QStringLiteral("Section") : name;
}

// Never fails: a value that is no map gives an empty titled section, and a map without an entries
// list gives one with just its name. One malformed section therefore doesn't stop the rest of the
// file from loading.
SetupConstantsSection readSection(const QVariant &value)
{
    SetupConstantsSection section;
    if (!yamlIsMap(value)) {
        section.name = sectionTitle(QString());
        return section;
    }
    const QVariantMap map = value.toMap();
    section.name = sectionTitle(yamlToString(map.value(QStringLiteral("name"))));
    const QVariant entries = map.value(QStringLiteral("entries"));
    if (!yamlIsList(entries))
        return section;
    for (const QVariant &element : yamlToList(entries)) {
        // An element that is no map reads as an empty entry, whose channel 0 drops it.
        const SetupConstantsEntry entry = setupConstantsEntryFromMap(
            yamlIsMap(element) ? element.toMap() : QVariantMap(), 0);
        if (entry.channelId != 0)
            section.entries.append(entry);
    }
    return section;
}

} // namespace

// A non-zero number wins over the text, which is read only when the number is 0. Value 3 with text
// "2.5" gives 3; value 0 with text " 2.5 " gives 2.5; value 0 with text "abc" gives nullopt, so
// that unreadable text isn't mistaken for a real 0. NaN differs from 0 and is returned as it is.
std::optional<double> setupConstantsEffectiveValue(const SetupConstantsEntry &entry)
{
    if (entry.value != 0.0 || entry.valueStr.isEmpty())
        return entry.value;
    bool ok = false;
    const double parsed = entry.valueStr.trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return parsed;
}

// The default channel applies only when the map has no channelId key at all. A key that is present
// but doesn't convert leaves the field at its initial value, for channelId and value alike.
SetupConstantsEntry setupConstantsEntryFromMap(const QVariantMap &map, KavoriId::Raw defaultChannelId)
{
    SetupConstantsEntry entry;
    const auto channel = map.constFind(QStringLiteral("channelId"));
    if (channel == map.constEnd()) {
        entry.channelId = defaultChannelId;
    } else {
        bool ok = false;
        const qulonglong id = channel->toULongLong(&ok);
        if (ok)
            entry.channelId = KavoriId::Raw(id & 0xFFFFFFFFull);
    }
    const auto value = map.constFind(QStringLiteral("value"));
    if (value != map.constEnd()) {
        bool ok = false;
        const double number = value->toDouble(&ok);
        if (ok)
            entry.value = number;
    }
    if (map.contains(QStringLiteral("valueStr")))
        entry.valueStr = map.value(QStringLiteral("valueStr")).toString();
    if (map.contains(QStringLiteral("name")))
        entry.name = map.value(QStringLiteral("name")).toString();
    if (map.contains(QStringLiteral("units")))
        entry.units = map.value(QStringLiteral("units")).toString();
    return entry;
}

QVariantMap setupConstantsEntryToMap(const SetupConstantsEntry &entry, ChannelManagerCommon *channels)
{
    QVariantMap map;
    map.insert(QStringLiteral("channelId"), uint(entry.channelId));
    // Copies, because a name or unit looked up from the channel manager goes into the map only;
    // the entry stays as it was. The entry's own text takes precedence over the looked-up one.
    QString name = entry.name;
    QString units = entry.units;
    if (channels && entry.channelId != 0) {
        if (name.isEmpty())
            name = channels->name(entry.channelId);
        if (units.isEmpty())
            units = channels->units(entry.channelId);
    }
    if (!name.isEmpty())
        map.insert(QStringLiteral("name"), name);
    if (!units.isEmpty())
        map.insert(QStringLiteral("units"), units);
    if (!entry.valueStr.isEmpty())
        map.insert(QStringLiteral("valueStr"), entry.valueStr);
    // A constant carried only as text keeps its number out of the file; NaN is no 0 and is written.
    if (entry.valueStr.isEmpty() || entry.value != 0.0)
        map.insert(QStringLiteral("value"), entry.value);
    return map;
}

// Accepts 1 to 4294967295 in ASCII digits, with blanks around them: " 42 " gives 42, while "+42",
// "0" and "4294967296" are refused. On failure the output is left untouched; a null output just
// checks the key.
bool parseConstantKey(const QString &key, KavoriId::Raw *channelId)
{
    const QString trimmed = key.trimmed();
    // toULongLong takes a sign; a channel id is digits only.
    if (trimmed.isEmpty()
        || !std::all_of(trimmed.cbegin(), trimmed.cend(), [](QChar c) { return c.isDigit() && c.unicode() < 128; }))
        return false;
    bool ok = false;
    // ok turns false for numbers beyond 64 bits; the range test then catches those that fit 64
    // bits but not the 32 of a channel id.
    const qulonglong id = trimmed.toULongLong(&ok, 10);
    if (!ok || id < 1 || id > 0xFFFFFFFFull)
        return false;
    if (channelId)
        *channelId = KavoriId::Raw(id);
    return true;
}

// Stops at the first bad key or value, with the entries before it already appended, so a caller
// that wants all or nothing must pass a section it can discard. The map iterates by key text,
// which puts "10" before "9".
bool parseConstantsMap(const QVariantMap &constants, SetupConstantsSection *section, QString *error)
{
    if (!section)
        return false;
    for (auto it = constants.constBegin(); it != constants.constEnd(); ++it) {
        KavoriId::Raw channelId = 0;
        if (!parseConstantKey(it.key(), &channelId)) {
            fail(error, tr("Invalid constants key '%1'").arg(it.key()));
            return false;
        }
        if (yamlIsMap(it.value())) {
            // The key is only the default channel: under key "12", a map holding just a value goes
            // to channel 12, but one with channelId 7 goes to channel 7.
            const SetupConstantsEntry entry = setupConstantsEntryFromMap(it.value().toMap(), channelId);
            if (entry.channelId != 0)
                section->entries.append(entry);
            continue;
        }
        bool ok = false;
        const double value = it.value().toDouble(&ok);
        if (!ok) {
            fail(error, tr("Invalid value for constants key '%1'").arg(it.key()));
            return false;
        }
        SetupConstantsEntry entry;
        entry.channelId = channelId;
        entry.value = value;
        section->entries.append(entry);
    }
    return true;
}

bool loadSetupConstants(const QString &path, SetupConstantsDocument *document, QString *error)
{
    if (!document) {
        fail(error, tr("No document"));
        return false;
    }
    // Reset before anything can fail, so a failed load leaves no sections from an earlier one. The
    // version may already come from the file when a later check fails.
    document->sections.clear();
    document->version = 1;
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        fail(error, tr("File not found"));
        return false;
    }
    YamlError yamlError;
    const std::optional<QVariant> tree = loadYamlFile(path, &yamlError);
    if (!tree) {
        fail(error, yamlError.message.isEmpty() ? tr("Failed to parse %1").arg(path) : yamlError.message);
        return false;
    }
    if (yamlIsNull(*tree) || !yamlIsMap(*tree)) {
        fail(error, tr("Root must be a map"));
        return false;
    }
    const QVariantMap root = tree->toMap();

    const auto version = root.constFind(QStringLiteral("version"));
    if (version != root.constEnd()) {
        bool ok = false;
        const int number = version->toInt(&ok);
        if (ok)
            document->version = number;
    }
    // A file without a kind is accepted; only a different, non-empty one is refused.
    const QString kind = yamlToString(root.value(QStringLiteral("kind")));
    if (!kind.isEmpty() && kind != kKind) {
        fail(error, tr("Unexpected kind '%1' (expected %2)").arg(kind, kKind));
        return false;
    }

    // The sections key takes precedence: once it is present, constants is not looked at, even if
    // sections holds no list and the document ends up empty.
    const auto sections = root.constFind(QStringLiteral("sections"));
    if (sections != root.constEnd()) {
        if (yamlIsList(*sections)) {
            for (const QVariant &element : yamlToList(*sections))
                document->sections.append(readSection(element));
        }
        return true;
    }
    const auto constants = root.constFind(QStringLiteral("constants"));
    if (constants != root.constEnd()) {
        // Filled locally and appended only after the whole map has parsed, so a bad key can't
        // leave half a section in the document.
        SetupConstantsSection section;
        section.name = QStringLiteral("Imported");
        if (!parseConstantsMap(yamlToMap(*constants), &section, error))
            return false;
        document->sections.append(section);
        return true;
    }
    fail(error, tr("No sections or constants in file"));
    return false;
}

// Sections are written even when all their entries were dropped, so empty ones survive a save and
// load. Passing a channel manager fills in missing names and units; without one, only those the
// entries carry are written.
bool saveSetupConstants(const QString &path, const SetupConstantsDocument &document, QString *error,
                        ChannelManagerCommon *channels)
{
    if (path.isEmpty()) {
        fail(error, tr("No path"));
        return false;
    }
    QVariantList sections;
    for (const SetupConstantsSection &section : document.sections) {
        QVariantList entries;
        for (const SetupConstantsEntry &entry : section.entries) {
            if (entry.channelId != 0)
                entries.append(setupConstantsEntryToMap(entry, channels));
        }
        sections.append(QVariantMap{{QStringLiteral("name"), section.name}, {QStringLiteral("entries"), entries}});
    }
    const QVariantMap root{{QStringLiteral("version"), std::max(document.version, 1)},
                           {QStringLiteral("kind"), kKind},
                           {QStringLiteral("sections"), sections}};
    YamlError yamlError;
    if (!saveYamlFile(path, root, &yamlError)) {
        fail(error, yamlError.message.isEmpty() ? tr("Failed to write %1").arg(path) : yamlError.message);
        return false;
    }
    return true;
}

SetupConstantsDocument setupConstantsFromSession(const QHash<KavoriId, double> &values,
                                                 const QHash<KavoriId, QString> &names,
                                                 const QHash<KavoriId, QString> &units, const QString &sectionTitle)
{
    SetupConstantsSection section;
    section.name = sectionTitle.isEmpty() ? QStringLiteral("Session") : sectionTitle;
    QList<KavoriId> channels = values.keys();
    // QHash gives its keys in no fixed order; sorting makes the same session always yield the same
    // sequence of entries.
    std::sort(channels.begin(), channels.end());
    for (KavoriId channel : channels) {
        SetupConstantsEntry entry;
        entry.channelId = channel.raw();
        entry.value = values.value(channel);
        entry.name = names.value(channel);
        entry.units = units.value(channel);
        section.entries.append(entry);
    }
    SetupConstantsDocument document;
    document.sections.append(section);
    return document;
}

// Copies everything as it comes, including empty section names and entries of channel 0. Names and
// units of the entries are not set from the message.
SetupConstantsDocument setupConstantsFromMessage(const api::SetupConstants &message)
{
    SetupConstantsDocument document;
    for (const api::ConstantSection &messageSection : message.sections()) {
        SetupConstantsSection section;
        section.name = QString::fromStdString(messageSection.name());
        for (const api::ConstantEntry &messageEntry : messageSection.entries()) {
            SetupConstantsEntry entry;
            entry.channelId = messageEntry.channelid();
            entry.value = messageEntry.value();
            entry.valueStr = QString::fromStdString(messageEntry.valuestr());
            section.entries.append(entry);
        }
        document.sections.append(section);
    }
    return document;
}

void setupConstantsToMessage(const SetupConstantsDocument &document, api::SetupConstants *message)
{
    if (!message)
        return;
    // The message is replaced, not added to; without this, converting twice into the same message
    // would repeat the sections.
    message->Clear();
    for (const SetupConstantsSection &section : document.sections) {
        api::ConstantSection *messageSection = message->add_sections();
        messageSection->set_name(section.name.toStdString());
        for (const SetupConstantsEntry &entry : section.entries) {
            if (entry.channelId == 0)
                continue;
            api::ConstantEntry *messageEntry = messageSection->add_entries();
            messageEntry->set_channelid(entry.channelId);
            messageEntry->set_value(entry.value);
            if (!entry.valueStr.isEmpty())
                messageEntry->set_valuestr(entry.valueStr.toStdString());
        }
    }
}

// Sections match by title and entries by channel id within the section. If target section "A"
// holds channel 5 and source section "A" holds 5 and 6, the result counts one entry updated, one
// added and no section added.
SetupConstantsMergeResult mergeSetupConstants(SetupConstantsDocument *target, const SetupConstantsDocument &source)
{
    SetupConstantsMergeResult result;
    if (!target)
        return result;
    for (const SetupConstantsSection &sourceSection : source.sections) {
        const QString title = sectionTitle(sourceSection.name);
        // Searched afresh for each source section, because appending to the list invalidates
        // iterators. It also lets a later source section of the same title join one added earlier
        // in this loop.
        auto targetSection = std::find_if(target->sections.begin(), target->sections.end(),
                                          [&](const SetupConstantsSection &s) { return s.name == title; });
        if (targetSection == target->sections.end()) {
            SetupConstantsSection added;
            added.name = title;
            for (const SetupConstantsEntry &entry : sourceSection.entries) {
                if (entry.channelId == 0)
                    continue;
                added.entries.append(entry);
                ++result.entriesAdded;
            }
            target->sections.append(added);
            ++result.sectionsAdded;
            continue;
        }
        for (const SetupConstantsEntry &entry : sourceSection.entries) {
            if (entry.channelId == 0)
                continue;
            auto existing = std::find_if(targetSection->entries.begin(), targetSection->entries.end(),
                                         [&](const SetupConstantsEntry &e) { return e.channelId == entry.channelId; });
            if (existing == targetSection->entries.end()) {
                targetSection->entries.append(entry);
                ++result.entriesAdded;
                continue;
            }
            // Number and text are replaced together, even by empty text. Otherwise an update to 0
            // over an old text "4" would still have an effective value of 4.
            existing->value = entry.value;
            existing->valueStr = entry.valueStr;
            // An empty name or unit means the source doesn't know it, as with documents built from
            // a message, so the target's own is kept.
            if (!entry.name.isEmpty())
                existing->name = entry.name;
            if (!entry.units.isEmpty())
                existing->units = entry.units;
            ++result.entriesUpdated;
        }
    }
    return result;
}

// When a channel occurs more than once, the last usable value wins. An entry whose text is no
// number is left out and doesn't displace an earlier value.
QHash<KavoriId, double> setupConstantValues(const SetupConstantsDocument &document)
{
    QHash<KavoriId, double> values;
    for (const SetupConstantsSection &section : document.sections) {
        for (const SetupConstantsEntry &entry : section.entries) {
            if (entry.channelId == 0)
                continue;
            if (const std::optional<double> value = setupConstantsEffectiveValue(entry))
                values.insert(KavoriId(entry.channelId), *value);
        }
    }
    return values;
}
