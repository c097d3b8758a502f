/*
 * Joins logged constants and user overrides by channel id into one flat list of rows.
 * setSessionConstants rebuilds the list inside a model reset, while the override methods change
 * single rows and announce each change twice: to views through the model's own signals, and to
 * other listeners through overrideChanged or allOverridesCleared. A row that is not from the log
 * exists only through its override, so clearing that override removes the row. Export writes the
 * values in force; import merges its files first and then sends each channel through setOverride,
 * like an edit by hand.
 */
#include "sessionconstantsmodel.h"

#include "localfilepaths.h"
#include "setupconstantsdocument.h"
#include "toastmanager.h"

#include <QSet>

#include <algorithm>

namespace {

constexpr int kToastMs = 6000;

// Id 5 gives "Channel 5". A free function has no tr() of its own, so the text is translated in the
// model's context.
QString fallbackName(KavoriId::Raw channelId)
{
    return SessionConstantsModel::tr("Channel %1").arg(channelId);
}

// Shared by the full sort and by the search for an insertion place, so both follow the same order.
// It must stay a strict "less than", as std::sort requires.
bool nameBefore(const QString &a, const QString &b)
{
    return QString::localeAwareCompare(a, b) < 0;
}

} // namespace

SessionConstantsModel::SessionConstantsModel(QObject *parent) : QAbstractListModel(parent) { }

SessionConstantsModel::~SessionConstantsModel() = default;

int SessionConstantsModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a row of this flat list, and rows have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

// The override wins, then the logged value, then 0. With 80 logged and 75 set the result is 75,
// and after clearing it is 80 again.
double SessionConstantsModel::effectiveValue(const SessionConstantRow &row)
{
    if (row.hasOverride)
        return row.overrideValue;
    return row.fromLog ? row.loggedValue : 0.0;
}

QVariant SessionConstantsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return {};
    const SessionConstantRow &row = m_rows[index.row()];
    switch (role) {
    case ChannelIdRole:
        return uint(row.channelId);
    case NameRole:
        return row.name;
    case UnitsRole:
        return row.units;
    case LoggedValueRole:
        // An invalid variant lets a view tell "not in the log" from a logged 0.
        return row.fromLog ? QVariant(row.loggedValue) : QVariant();
    case EffectiveValueRole:
        return effectiveValue(row);
    case OverriddenRole:
        return row.hasOverride || !row.fromLog;
    case FromLogRole:
        return row.fromLog;
    default:
        return {};
    }
}

QHash<int, QByteArray> SessionConstantsModel::roleNames() const
{
    return {{ChannelIdRole, "channelId"},
            {NameRole, "name"},
            {UnitsRole, "units"},
            {LoggedValueRole, "loggedValue"},
            {EffectiveValueRole, "effectiveValue"},
            {OverriddenRole, "overridden"},
            {FromLogRole, "fromLog"}};
}

void SessionConstantsModel::setSessionConstants(const QVariantMap &constants,
                                                const QHash<KavoriId::Raw, QString> &names,
                                                const QHash<KavoriId::Raw, QString> &units,
                                                const QHash<KavoriId::Raw, double> &overrides)
{
    // Views must hear of the reset before the rows go, since their indexes point into the old
    // list.
    beginResetModel();
    m_rows.clear();
    m_rows.reserve(constants.size() + overrides.size());
    const auto nameOf = [&names](KavoriId::Raw id) {
        const auto found = names.constFind(id);
        return found != names.constEnd() ? *found : fallbackName(id);
    };

    // Ids that already have a row, so the second loop adds only overrides the log does not know.
    // With constants for 7 and overrides for 7 and 9, channel 7 gets one row with both values and
    // 9 gets a row with fromLog false.
    QSet<KavoriId::Raw> logged;
    for (auto it = constants.constBegin(); it != constants.constEnd(); ++it) {
        bool ok = false;
        // A key that is not a decimal number is dropped, as is id 0, which this class treats as no
        // channel throughout.
        const uint id = it.key().toUInt(&ok, 10);
        if (!ok || id == 0)
            continue;
        SessionConstantRow row;
        row.channelId = id;
        row.name = nameOf(id);
        row.units = units.value(id);
        bool numeric = false;
        row.loggedValue = it.value().toDouble(&numeric);
        // A logged value that is no number keeps its row, with 0, so the user can still override
        // it.
        if (!numeric)
            row.loggedValue = 0;
        row.fromLog = true;
        if (const auto found = overrides.constFind(id); found != overrides.constEnd()) {
            row.hasOverride = true;
            row.overrideValue = *found;
        }
        m_rows.append(row);
        logged.insert(id);
    }
    for (auto it = overrides.constBegin(); it != overrides.constEnd(); ++it) {
        if (it.key() == 0 || logged.contains(it.key()))
            continue;
        SessionConstantRow row;
        row.channelId = it.key();
        row.name = nameOf(it.key());
        row.units = units.value(it.key());
        row.hasOverride = true;
        row.overrideValue = it.value();
        m_rows.append(row);
    }
    std::sort(m_rows.begin(), m_rows.end(),
              [](const SessionConstantRow &a, const SessionConstantRow &b) { return nameBefore(a.name, b.name); });
    endResetModel();
    emit countChanged();
}

int SessionConstantsModel::rowOf(KavoriId::Raw channelId) const
{
    // Rows are ordered by name, not by id, so the search has to be linear.
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].channelId == channelId)
            return i;
    }
    return -1;
}

// An unknown channel gets a new row; a known one keeps its row and takes the value. Empty name or
// units mean "keep what is there" for a known channel. Each call with a nonzero id ends in
// overrideChanged, even when the value is the same as before.
void SessionConstantsModel::setOverride(KavoriId::Raw channelId, double value, const QString &name,
                                        const QString &units)
{
    if (channelId == 0)
        return;
    const int found = rowOf(channelId);
    if (found < 0) {
        SessionConstantRow row;
        row.channelId = channelId;
        row.hasOverride = true;
        row.overrideValue = value;
        row.name = name.isEmpty() ? fallbackName(channelId) : name;
        row.units = units;
        // Stops at the first name that sorts after the new one: B goes to position 1 between A and
        // C. An equal name goes after the existing one, and with no later name the row goes to the
        // end.
        const auto place = std::find_if(m_rows.cbegin(), m_rows.cend(), [&row](const SessionConstantRow &other) {
            return nameBefore(row.name, other.name);
        });
        const int at = int(place - m_rows.cbegin());
        beginInsertRows(QModelIndex(), at, at);
        m_rows.insert(at, row);
        endInsertRows();
        emit countChanged();
        emit overrideChanged(channelId, value, true);
        return;
    }

    SessionConstantRow &row = m_rows[found];
    QList<int> renamedRoles;
    if (!name.isEmpty() && name != row.name) {
        row.name = name;
        renamedRoles.append(NameRole);
    }
    if (!units.isEmpty() && units != row.units) {
        row.units = units;
        renamedRoles.append(UnitsRole);
    }
    const QModelIndex changed = index(found);
    if (!renamedRoles.isEmpty())
        emit dataChanged(changed, changed, renamedRoles);
    row.hasOverride = true;
    row.overrideValue = value;
    emit dataChanged(changed, changed, {EffectiveValueRole, OverriddenRole});
    emit overrideChanged(channelId, value, true);
}

// Expects a valid position of a row from the log, whose logged value then takes effect again. It
// leaves overrideChanged to the callers, because clearOverride reports one channel and
// clearAllOverrides sends a single signal for all.
void SessionConstantsModel::clearRowOverride(int row)
{
    m_rows[row].hasOverride = false;
    m_rows[row].overrideValue = 0;
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, {EffectiveValueRole, OverriddenRole});
}

void SessionConstantsModel::removeRow(int row)
{
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.removeAt(row);
    endRemoveRows();
}

void SessionConstantsModel::clearOverride(KavoriId::Raw channelId)
{
    const int found = rowOf(channelId);
    if (found < 0)
        return;
    // A copy, so the logged value is still at hand after clearRowOverride has emitted, even if a
    // listener has changed the list meanwhile.
    const SessionConstantRow row = m_rows[found];
    if (row.fromLog) {
        if (!row.hasOverride)
            return;
        clearRowOverride(found);
        // Listeners get the value now in force, which is the logged one here and 0 below, where no
        // row is left.
        emit overrideChanged(channelId, row.loggedValue, false);
        return;
    }
    removeRow(found);
    emit countChanged();
    emit overrideChanged(channelId, 0, false);
}

void SessionConstantsModel::clearAllOverrides()
{
    bool changed = false;
    // Runs backwards because a removal shifts the later rows down: going forwards, removing row 1
    // would move row 2 into its place and the loop would skip it.
    for (int i = int(m_rows.size()) - 1; i >= 0; --i) {
        if (m_rows[i].fromLog && m_rows[i].hasOverride) {
            clearRowOverride(i);
            changed = true;
        } else if (!m_rows[i].fromLog) {
            removeRow(i);
            changed = true;
        }
    }
    if (!changed)
        return;
    emit countChanged();
    emit allOverridesCleared();
}

QString SessionConstantsModel::exportToYaml(const QString &urlOrPath)
{
    const QString path = localPathFromUrlString(urlOrPath);
    if (path.isEmpty())
        return tr("Invalid path");
    if (m_rows.isEmpty())
        return tr("No constants to export");

    QHash<KavoriId, double> values;
    QHash<KavoriId, QString> names;
    QHash<KavoriId, QString> units;
    for (const SessionConstantRow &row : std::as_const(m_rows)) {
        // The value in force is exported, so constants without an override are written as well.
        values.insert(row.channelId, effectiveValue(row));
        names.insert(row.channelId, row.name);
        units.insert(row.channelId, row.units);
    }
    const SetupConstantsDocument document = setupConstantsFromSession(values, names, units, tr("Session"));
    QString error;
    // An empty return means success to the caller, so a failure without a reason must get a
    // general text.
    if (!saveSetupConstants(path, document, &error))
        return error.isEmpty() ? tr("Failed to export constants") : error;
    ToastManager::instance().show(tr("Constants exported"), ToastManager::Success, kToastMs);
    return {};
}

QString SessionConstantsModel::importFromYaml(const QVariant &urlOrPathOrList)
{
    const QStringList paths = localFilesFromVariant(urlOrPathOrList);
    if (paths.isEmpty())
        return tr("Invalid path");

    // Every file is read before anything is applied, so a bad file changes nothing.
    QList<SetupConstantsDocument> documents;
    for (const QString &path : paths) {
        SetupConstantsDocument document;
        QString error;
        if (!loadSetupConstants(path, &document, &error))
            return error.isEmpty() ? tr("Failed to import %1").arg(path) : error;
        documents.append(document);
    }

    struct Merged
    {
        double value = 0;
        QString name;
        QString units;
    };
    // Later entries win: if one file gives channel 7 the value 2 and the name "Mass", and the next
    // gives 3 without a name, the result is 3 with "Mass".
    QMap<KavoriId::Raw, Merged> table;
    for (const SetupConstantsDocument &document : std::as_const(documents)) {
        for (const SetupConstantsSection &section : document.sections) {
            for (const SetupConstantsEntry &entry : section.entries) {
                if (entry.channelId == 0)
                    continue;
                const std::optional<double> value = setupConstantsEffectiveValue(entry);
                if (!value)
                    continue;
                // Looked up only once a value is known, because operator[] creates the entry and
                // would otherwise count a channel that has none.
                Merged &merged = table[entry.channelId];
                merged.value = *value;
                if (!entry.name.isEmpty())
                    merged.name = entry.name;
                if (!entry.units.isEmpty())
                    merged.units = entry.units;
            }
        }
    }
    if (table.isEmpty())
        return tr("No constant values found in file");

    int added = 0;
    for (auto it = table.constBegin(); it != table.constEnd(); ++it) {
        // Asked before setOverride, which adds the missing row and would make each channel look
        // known.
        if (rowOf(it.key()) < 0)
            ++added;
        setOverride(it.key(), it->value, it->name, it->units);
    }
    // Counts channels, not file entries: three channels of which one had no row give "Imported 3
    // constants (1 new)", even if two files name the same channel.
    const QString message = added == 0 ? tr("Imported %1 constants").arg(table.size())
                                       : tr("Imported %1 constants (%2 new)").arg(table.size()).arg(added);
    ToastManager::instance().show(message, ToastManager::Success, kToastMs);
    return {};
}
