/*
 * Loads, edits and saves the per-log overlay. openForLog derives both sidecar paths and fills
 * notes, channels and constants through loadLogFileOverlay; the setters then change only those
 * members in memory, and saveLogFileOverlay turns them back into a YAML map and writes it. Channel
 * edits made through the setters end in setChannelOverlay, which keeps identity entries out of the
 * map. A sidecar that fails to read is remembered in m_unreadablePath, and the next save must move
 * it aside before it writes or removes anything.
 */
#include "logfileoverlay.h"

#include "leftoversavefiles.h"
#include "yamlconversion.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace {

// Shared by isIdentity and channelOverlayToVariantMap, so a value that counts as no correction is
// also one that is left out of the file. A scale of 1 + 1e-13 counts as 1.
constexpr double kEpsilon = 1e-12;

const QString keyName = QStringLiteral("name");
const QString keyScale = QStringLiteral("scale");
const QString keyOffset = QStringLiteral("offset");
const QString keyValue = QStringLiteral("value");

// Only the last suffix is replaced: "/logs/run.1.log" with ".kly" gives "/logs/run.1.kly".
QString sidecarPath(const QString &logPath, const char *extension)
{
    const QFileInfo info(logPath);
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QLatin1String(extension);
}

// On failure *out keeps what it held, so callers preset it with a default that survives a value
// that is not a number.
bool toDouble(const QVariant &value, double *out)
{
    bool ok = false;
    const double converted = value.toDouble(&ok);
    if (ok)
        *out = converted;
    return ok;
}

bool isMap(const QVariant &value)
{
    return value.canConvert<QVariantMap>();
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// A missing file counts as removed. The notice names the current sidecar: an older one that
// stays is named in the reason.
bool removeSidecar(const QString &path, bool older, QString *error, QString *reason)
{
    QFile file(path);
    // QFile::remove fails on a file that does not exist, so existence is tested first to let a
    // missing file succeed.
    if (!file.exists() || file.remove())
        return true;
    setError(error, QStringLiteral("Failed to remove empty overlay %1").arg(path));
    setError(reason, older ? QCoreApplication::translate("LogFileOverlay", "the older %1 cannot be removed (%2)")
                                 .arg(QFileInfo(path).fileName(), file.errorString())
                           : file.errorString());
    return false;
}

} // namespace

bool LogFileOverlay::ChannelOverlay::isIdentity() const
{
    // A NaN scale or offset fails both comparisons, so it is never an identity.
    return std::abs(scale - 1.0) < kEpsilon && std::abs(offset) < kEpsilon && extra.isEmpty();
}

QString LogFileOverlay::overlayPathForLog(const QString &logPath)
{
    return sidecarPath(logPath, ".kly");
}

QString LogFileOverlay::legacyOverlayPathForLog(const QString &logPath)
{
    return sidecarPath(logPath, ".kloy");
}

bool LogFileOverlay::parseOverlayChannelKey(const QString &key, KavoriId *id)
{
    const QString trimmed = key.trimmed();
    if (trimmed.isEmpty())
        return false;
    // Only ASCII digits pass, so "+5", "0x1F" and "1 2" are refused before the conversion. Leading
    // zeros are allowed: "007" gives id 7.
    for (const QChar c : trimmed) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    bool ok = false;
    const qulonglong value = trimmed.toULongLong(&ok, 10);
    // The range is checked before the value is turned into a Raw, so "4294967296" is refused
    // rather than converted. `ok` covers digit strings too long for 64 bits.
    if (!ok || value == 0 || value > 0xFFFFFFFFull)
        return false;
    // A null `id` only tests the key. On any failure above, *id is left as it was.
    if (id)
        *id = KavoriId(KavoriId::Raw(value));
    return true;
}

// Fields at their default are left out, which loses nothing because loading starts from scale 1
// and offset 0. Scale 2 with offset 0 and no name gives just {scale: 2}.
QVariantMap LogFileOverlay::channelOverlayToVariantMap(const ChannelOverlay &entry)
{
    QVariantMap map;
    if (!entry.name.isEmpty())
        map.insert(keyName, entry.name);
    if (std::abs(entry.scale - 1.0) >= kEpsilon)
        map.insert(keyScale, entry.scale);
    if (std::abs(entry.offset) >= kEpsilon)
        map.insert(keyOffset, entry.offset);
    // An entry that holds nothing but extra keys gets an explicit scale of 1 beside them. With a
    // name or a real offset the map is not empty and the scale stays out.
    if (map.isEmpty() && !entry.extra.isEmpty())
        map.insert(keyScale, 1.0);
    // Inserted last, so an extra key spelled like one of the known fields would replace it.
    // Loading never puts those three keys into `extra`.
    for (auto it = entry.extra.cbegin(); it != entry.extra.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

QVariantMap LogFileOverlay::constantOverrideToVariantMap(const ConstantOverride &entry)
{
    QVariantMap map;
    if (!entry.name.isEmpty())
        map.insert(keyName, entry.name);
    // Written even when it is 0, because loading skips a map entry without a value.
    map.insert(keyValue, entry.value);
    return map;
}

void LogFileOverlay::clear()
{
    logPath.clear();
    overlayPath.clear();
    legacyOverlayPath.clear();
    notes.clear();
    channels = {};
    constants = {};
    // Must go with the paths: otherwise a save for the next log would rename the unreadable
    // sidecar of the previous one.
    m_unreadablePath.clear();
}

bool LogFileOverlay::openForLog(const QString &path, QString *error)
{
    clear();
    logPath = path;
    overlayPath = overlayPathForLog(path);
    legacyOverlayPath = legacyOverlayPathForLog(path);
    if (path.isEmpty())
        return true;
    // A save of the sidecar killed before its rename left its copy beside the log. Another model of
    // the same log, or another instance, may be saving it now: only a copy a minute old is left over.
    removeLeftoverSaveFiles(QFileInfo(path).absolutePath(), QDateTime::currentDateTime().addSecs(-60),
                            {QFileInfo(overlayPath).fileName(), QFileInfo(legacyOverlayPath).fileName()});
    // The legacy file is never tried when the current one exists, even when that fails to read.
    for (const QString &candidate : {overlayPath, legacyOverlayPath}) {
        if (!QFileInfo::exists(candidate))
            continue;
        if (loadLogFileOverlay(candidate, error))
            return true;
        // After a failed read the overlay is empty but its paths stay set, so it can still be
        // edited and saved. Remembering the file is what makes that save keep it instead of
        // overwriting it.
        channels = {};
        constants = {};
        notes.clear();
        m_unreadablePath = candidate;
        return false;
    }
    return true;
}

bool LogFileOverlay::loadLogFileOverlay(const QString &filePath, QString *error)
{
    YamlError yamlError;
    const std::optional<QVariant> document = loadYamlFile(filePath, &yamlError);
    if (!document) {
        setError(
            error,
            QCoreApplication::translate("LogFileOverlay", "Failed to parse %1: %2").arg(filePath, yamlError.message));
        return false;
    }
    if (!yamlIsMap(*document)) {
        setError(error, QStringLiteral("%1 root must be a map").arg(filePath));
        return false;
    }
    const QVariantMap root = yamlDocumentToMap(*document);
    // Notes are replaced, while channels and constants are inserted into what is already there, an
    // entry from the file winning over a stored one with the same id.
    notes = yamlToString(root.value(QStringLiteral("notes")));

    const QVariantMap channelMap = yamlToMap(root.value(QStringLiteral("channels")));
    for (auto it = channelMap.cbegin(); it != channelMap.cend(); ++it) {
        KavoriId id;
        if (!parseOverlayChannelKey(it.key(), &id)) {
            qWarning("LogFileOverlay: ignoring non-id channel key '%s' in %s", qPrintable(it.key()),
                     qPrintable(filePath));
            continue;
        }
        ChannelOverlay entry;
        if (isMap(it.value())) {
            const QVariantMap fields = it.value().toMap();
            for (auto field = fields.cbegin(); field != fields.cend(); ++field) {
                // A scale or offset that is not a number leaves the default in place. Keys not
                // known here go to `extra`, so a save writes them back instead of dropping them.
                if (field.key() == keyScale)
                    toDouble(field.value(), &entry.scale);
                else if (field.key() == keyOffset)
                    toDouble(field.value(), &entry.offset);
                else if (field.key() == keyName)
                    entry.name = field.value().toString();
                else
                    entry.extra.insert(field.key(), field.value());
            }
        } else {
            // The short form: an entry "12: 1.5" is scale 1.5 with offset 0. A value that is not a
            // number leaves an identity, which is dropped below.
            toDouble(it.value(), &entry.scale);
        }
        // A name alone does not keep an entry, so {name: "Boost"} without a correction or extra
        // keys is not stored.
        if (!entry.isIdentity())
            channels.insert(id, entry);
    }

    const QVariantMap constantMap = yamlToMap(root.value(QStringLiteral("constants")));
    for (auto it = constantMap.cbegin(); it != constantMap.cend(); ++it) {
        KavoriId id;
        if (!parseOverlayChannelKey(it.key(), &id)) {
            qWarning("LogFileOverlay: ignoring non-id constants key '%s' in %s", qPrintable(it.key()),
                     qPrintable(filePath));
            continue;
        }
        ConstantOverride entry;
        if (isMap(it.value())) {
            const QVariantMap fields = it.value().toMap();
            if (!fields.contains(keyValue)) {
                qWarning("LogFileOverlay: constants entry %s missing value in %s", qPrintable(it.key()),
                         qPrintable(filePath));
                continue;
            }
            // Unlike a channel field, a bad value drops the whole entry: falling back to 0 would
            // force the constant to 0.
            if (!toDouble(fields.value(keyValue), &entry.value))
                continue;
            entry.name = fields.contains(keyName) ? fields.value(keyName).toString() : QString();
        } else if (!toDouble(it.value(), &entry.value)) {
            continue;
        }
        // Keys are walked in string order, so with both "007" and "7" present the entry for "7" is
        // inserted last and stays.
        constants.insert(id, entry);
    }
    return true;
}

// Returns true when there is nothing to keep or the file was moved. False stops the save, so the
// unreadable file is not overwritten.
bool LogFileOverlay::keepUnreadableSidecar(QString *error, QString *reason)
{
    if (m_unreadablePath.isEmpty())
        return true;
    // The file may have gone since it failed to read; then there is nothing to move and the path
    // is just forgotten.
    if (QFileInfo::exists(m_unreadablePath)) {
        const QString kept = m_unreadablePath + QStringLiteral(".bad");
        // QFile::rename does not replace an existing file, so an earlier copy has to go first.
        // Only the newest "run.kly.bad" is kept.
        QFile::remove(kept);
        QFile unreadable(m_unreadablePath);
        if (!unreadable.rename(kept)) {
            setError(error,
                     QCoreApplication::translate("LogFileOverlay", "the unreadable %1 cannot be kept as %2")
                         .arg(QFileInfo(m_unreadablePath).fileName(), QFileInfo(kept).fileName()));
            setError(reason, QCoreApplication::translate("LogFileOverlay",
                                                         "the unreadable file there cannot be kept as %1 (%2)")
                                 .arg(QFileInfo(kept).fileName(), unreadable.errorString()));
            return false;
        }
        qWarning("LogFileOverlay: kept the unreadable %s as %s", qPrintable(m_unreadablePath), qPrintable(kept));
    }
    // Cleared only on success, so a failed move is tried again by the next save, and a later save
    // does not move the good file written since.
    m_unreadablePath.clear();
    return true;
}

bool LogFileOverlay::saveLogFileOverlay(QString *error, QString *reason)
{
    if (overlayPath.isEmpty()) {
        setError(error, QCoreApplication::translate("LogFileOverlay", "No overlay path set"));
        setError(reason, QCoreApplication::translate("LogFileOverlay", "no log is open"));
        return false;
    }
    if (!keepUnreadableSidecar(error, reason))
        return false;

    // Tested after the unreadable file was moved aside, since removal would otherwise delete it.
    if (notes.isEmpty() && channels.isEmpty() && constants.isEmpty()) {
        if (!removeSidecar(overlayPath, false, error, reason))
            return false;
        // The legacy file has to go as well: with no current sidecar, the next openForLog would
        // read it and bring back the cleared values.
        return legacyOverlayPath.isEmpty() || removeSidecar(legacyOverlayPath, true, error, reason);
    }

    QVariantMap root;
    root.insert(QStringLiteral("version"), 1);
    if (!notes.isEmpty())
        root.insert(QStringLiteral("notes"), notes);
    if (!channels.isEmpty()) {
        QVariantMap map;
        // The decimal raw id is the form parseOverlayChannelKey reads back.
        for (auto it = channels.cbegin(); it != channels.cend(); ++it)
            map.insert(QString::number(it.key().raw()), channelOverlayToVariantMap(it.value()));
        root.insert(QStringLiteral("channels"), map);
    }
    if (!constants.isEmpty()) {
        QVariantMap map;
        for (auto it = constants.cbegin(); it != constants.cend(); ++it)
            map.insert(QString::number(it.key().raw()), constantOverrideToVariantMap(it.value()));
        root.insert(QStringLiteral("constants"), map);
    }

    YamlError yamlError;
    QString writeReason;
    if (!saveYamlFile(overlayPath, root, &yamlError, &writeReason)) {
        setError(error, QStringLiteral("Failed to write %1: %2").arg(overlayPath, yamlError.message));
        setError(reason, writeReason.isEmpty() ? yamlError.message : writeReason);
        return false;
    }
    // Done only after the write succeeded, so a failed save leaves the legacy data in place. The
    // result can be ignored: a legacy file that stays is not read while the current one exists.
    if (!legacyOverlayPath.isEmpty() && legacyOverlayPath != overlayPath && QFileInfo::exists(legacyOverlayPath))
        QFile::remove(legacyOverlayPath);
    return true;
}

LogFileOverlay::ChannelOverlay LogFileOverlay::channelOverlay(KavoriId id) const
{
    // An id without an entry gives scale 1 and offset 0, which is what lets the scale and offset
    // setters build on the result.
    return channels.value(id);
}

void LogFileOverlay::setChannelOverlay(KavoriId id, const ChannelOverlay &entry)
{
    if (id == KavoriId())
        return;
    // Setting an identity removes the entry and its name with it.
    if (entry.isIdentity())
        channels.remove(id);
    else
        channels.insert(id, entry);
}

void LogFileOverlay::setChannelScale(KavoriId id, double scale)
{
    // Read, change, store: offset, name and extra keys survive. With scale 2 and offset 5, setting
    // the scale to 1 keeps the entry for its offset; setting the offset to 0 as well removes it,
    // unless it has extra keys.
    ChannelOverlay entry = channelOverlay(id);
    entry.scale = scale;
    setChannelOverlay(id, entry);
}

void LogFileOverlay::setChannelOffset(KavoriId id, double offset)
{
    ChannelOverlay entry = channelOverlay(id);
    entry.offset = offset;
    setChannelOverlay(id, entry);
}

void LogFileOverlay::clearChannelOverlay(KavoriId id)
{
    setChannelOverlay(id, ChannelOverlay());
}

bool LogFileOverlay::hasChannelModifications() const
{
    // `channels` is public and may be filled without setChannelOverlay, so each entry is tested
    // rather than just the map's size.
    for (const ChannelOverlay &entry : channels) {
        if (!entry.isIdentity())
            return true;
    }
    return false;
}

void LogFileOverlay::setConstantOverride(KavoriId id, double value, const QString &name)
{
    if (id == KavoriId())
        return;
    // The old name is copied out before insert replaces the entry that holds it.
    const auto stored = constants.constFind(id);
    const QString keptName = name.isEmpty() && stored != constants.cend() ? stored->name : name;
    constants.insert(id, {value, keptName});
}

double LogFileOverlay::constantOverride(KavoriId id, double defaultValue) const
{
    const auto stored = constants.constFind(id);
    return stored != constants.cend() ? stored->value : defaultValue;
}

bool LogFileOverlay::hasConstantOverride(KavoriId id) const
{
    return id != KavoriId() && constants.contains(id);
}

void LogFileOverlay::clearConstantOverride(KavoriId id)
{
    if (id != KavoriId())
        constants.remove(id);
}

void LogFileOverlay::clearAllConstantOverrides()
{
    constants = {};
}

// Renames existing entries only and creates none; an id absent from `names` keeps its name.
// Writing to the channels directly is fine here because the name does not affect isIdentity.
void LogFileOverlay::applyChannelNames(const QHash<KavoriId, QString> &names)
{
    for (auto it = channels.begin(); it != channels.end(); ++it) {
        if (const auto name = names.constFind(it.key()); name != names.cend())
            it->name = *name;
    }
    for (auto it = constants.begin(); it != constants.end(); ++it) {
        if (const auto name = names.constFind(it.key()); name != names.cend())
            it->name = *name;
    }
}
