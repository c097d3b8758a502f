/*
 * Holds an editable table of channel scales and offsets plus the notes of one log. All rows stay
 * in m_rows, sorted by name, and m_visibleRows lists the positions that pass the filter; row
 * numbers from outside always go through it. setLogChannels fills the table with defaults and
 * locks editing, and applyOverlaySnapshot brings the stored values and unlocks it through
 * m_notesReady. User edits are stored first and then sent out as signals, while loading sends no
 * edit signals.
 */
#include "channelmodsmodel.h"

#include "propertysetter.h"

#include <algorithm>
#include <cmath>

namespace {

// Absorbs rounding noise: a scale of 1.0000000000005 is 5e-13 away from 1 and still counts as
// unmodified.
constexpr double kRestTolerance = 1e-12;
constexpr int kDefaultDecPlaces = 3;
constexpr int kMaximumDecPlaces = 12;

} // namespace

ChannelModsModel::ChannelModsModel(QObject *parent) : QAbstractListModel(parent) { }

bool ChannelModsModel::isModified(const ChannelModsRow &row)
{
    return std::abs(row.scale - 1.0) > kRestTolerance || std::abs(row.offset) > kRestTolerance;
}

// Not the exact opposite of isModified: a NaN scale with offset 0 makes both false. The resets
// test this one, so they still restore such a row.
bool ChannelModsModel::isAtRest(const ChannelModsRow &row)
{
    return std::abs(row.scale - 1.0) < kRestTolerance && std::abs(row.offset) < kRestTolerance;
}

int ChannelModsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_visibleRows.size());
}

// The model check refuses indexes that belong to a proxy or another model, whose row numbers would
// mean something else here.
bool ChannelModsModel::validIndex(const QModelIndex &index) const
{
    return index.isValid() && index.model() == this && index.row() >= 0 && index.column() >= 0
        && index.row() < m_visibleRows.size();
}

QVariant ChannelModsModel::data(const QModelIndex &index, int role) const
{
    if (!validIndex(index))
        return {};
    // Two steps from view to data: with the names Brake, Speed and Steering and the filter "st",
    // m_visibleRows is [2], so row 0 reads m_rows[2].
    const ChannelModsRow &row = m_rows[m_visibleRows[index.row()]];
    switch (role) {
    case ChannelIdRole:
        return row.channelId;
    case NameRole:
        return row.name;
    case UnitsRole:
        return row.units;
    case DecPlacesRole:
        return row.decPlaces;
    case ScaleRole:
        return row.scale;
    case OffsetRole:
        return row.offset;
    case ModifiedRole:
        return isModified(row);
    default:
        return {};
    }
}

bool ChannelModsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Until the snapshot has arrived the rows are a placeholder: an edit made on them would
    // overwrite what the worker holds for the log.
    if (!m_notesReady || !validIndex(index) || (role != ScaleRole && role != OffsetRole))
        return false;
    ChannelModsRow &row = m_rows[m_visibleRows[index.row()]];
    double &field = role == ScaleRole ? row.scale : row.offset;
    const double number = value.toDouble();
    // An exact comparison, so writing back the value already shown sends no edit.
    if (number == field)
        return false;
    field = number;
    emit dataChanged(index, index, {role, ModifiedRole});
    // Carries the full pair even when one half changed, so a receiver need not remember the other.
    // The cast restores the raw id from the int that holds its bits.
    emit channelOverlayEdited(m_logPath, KavoriId::Raw(row.channelId), row.scale, row.offset);
    return true;
}

Qt::ItemFlags ChannelModsModel::flags(const QModelIndex &index) const
{
    if (!validIndex(index))
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}

QHash<int, QByteArray> ChannelModsModel::roleNames() const
{
    return {{ChannelIdRole, "channelID"}, {NameRole, "name"},   {UnitsRole, "units"},
            {DecPlacesRole, "decPlaces"}, {ScaleRole, "scale"}, {OffsetRole, "offset"},
            {ModifiedRole, "modified"}};
}

void ChannelModsModel::setFilter(const QString &filter)
{
    if (!assignAndNotify(this, m_filter, filter, &ChannelModsModel::filterChanged))
        return;
    // Only m_visibleRows is rebuilt; m_rows keeps its edits, so hiding a channel loses nothing.
    beginResetModel();
    applyFilter();
    endResetModel();
}

void ChannelModsModel::setNotes(const QString &notes)
{
    if (!m_notesReady || notes == m_notes)
        return;
    m_notes = notes;
    emit notesChanged();
    // notesChanged refreshes the bindings, notesEdited reports a user edit. Loading emits only the
    // first, so stored notes do not come back as an edit.
    emit notesEdited(m_logPath, m_notes);
}

void ChannelModsModel::setLogPath(const QString &logPath)
{
    assignAndNotify(this, m_logPath, logPath, &ChannelModsModel::logPathChanged);
}

void ChannelModsModel::setLogChannels(const QString &logPath, const QList<KavoriId::Raw> &channelIds,
                                      const QVariantMap &channelProperties)
{
    beginResetModel();
    setLogPath(logPath);
    if (!m_overlayPath.isEmpty()) {
        m_overlayPath.clear();
        emit overlayPathChanged();
    }
    // From here until the next snapshot, setData, setNotes and both resets do nothing.
    if (m_notesReady) {
        m_notesReady = false;
        emit notesReadyChanged();
    }
    if (!m_notes.isEmpty()) {
        m_notes.clear();
        emit notesChanged();
    }
    // The empty overlay leaves each row at scale 1 and offset 0.
    rebuildRows(channelIds, channelProperties, {});
    applyFilter();
    endResetModel();
}

void ChannelModsModel::applyOverlaySnapshot(const QString &logPath, const QString &overlayPath,
                                            const QList<KavoriId::Raw> &channelIds,
                                            const QVariantMap &channelProperties, const QVariantMap &overlayChannels,
                                            const QString &notes)
{
    beginResetModel();
    setLogPath(logPath);
    assignAndNotify(this, m_overlayPath, overlayPath, &ChannelModsModel::overlayPathChanged);
    // Compared before the assignment below, but announced only after the reset has ended, so that
    // handlers find the new rows in place.
    const bool notesDiffer = notes != m_notes;
    m_notes = notes;
    rebuildRows(channelIds, channelProperties, overlayChannels);
    applyFilter();
    endResetModel();
    if (notesDiffer)
        emit notesChanged();
    // Comes last: whoever reacts to readiness can already read the notes and the stored scales. A
    // repeated snapshot finds the flag set and does not signal again.
    if (!m_notesReady) {
        m_notesReady = true;
        emit notesReadyChanged();
    }
}

// Must run inside a model reset and be followed by applyFilter, because m_visibleRows still holds
// positions in the old list.
void ChannelModsModel::rebuildRows(const QList<KavoriId::Raw> &channelIds, const QVariantMap &channelProperties,
                                   const QVariantMap &overlayChannels)
{
    m_rows.clear();
    m_rows.reserve(channelIds.size());
    for (KavoriId::Raw id : channelIds) {
        // Both maps are keyed by the id in decimal text, so id 305 is looked up as "305".
        const QString key = QString::number(id);
        const QVariantMap properties = channelProperties.value(key).toMap();
        const QVariantMap overlay = overlayChannels.value(key).toMap();
        ChannelModsRow row;
        row.channelId = int(id);
        row.name = properties.value(QStringLiteral("name")).toString();
        // A channel without a name gets its number, which keeps it sortable and reachable by the
        // filter.
        if (row.name.isEmpty())
            row.name = key;
        row.units = properties.value(QStringLiteral("units")).toString();
        // Asking contains() first separates a missing entry from a stored 0: missing gives 3, 0
        // stays 0, and 20 is clamped to 12.
        const int decPlaces = properties.contains(QStringLiteral("decPlaces"))
            ? properties.value(QStringLiteral("decPlaces")).toInt()
            : kDefaultDecPlaces;
        row.decPlaces = std::clamp(decPlaces, 0, kMaximumDecPlaces);
        // A missing key must keep the default of 1.0; converting an absent value would give 0
        // instead.
        if (overlay.contains(QStringLiteral("scale")))
            row.scale = overlay.value(QStringLiteral("scale")).toDouble();
        if (overlay.contains(QStringLiteral("offset")))
            row.offset = overlay.value(QStringLiteral("offset")).toDouble();
        m_rows.append(row);
    }
    // Case is ignored, and std::sort promises no order among names that compare equal.
    std::sort(m_rows.begin(), m_rows.end(), [](const ChannelModsRow &a, const ChannelModsRow &b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
}

void ChannelModsModel::applyFilter()
{
    m_visibleRows.clear();
    // Trimmed only for matching, while m_filter keeps the text as typed. A filter of blanks shows
    // all rows.
    const QString trimmed = m_filter.trimmed();
    for (int i = 0; i < m_rows.size(); ++i) {
        if (trimmed.isEmpty() || m_rows[i].name.contains(trimmed, Qt::CaseInsensitive))
            m_visibleRows.append(i);
    }
}

void ChannelModsModel::setScale(int row, double scale)
{
    if (row < 0 || row >= m_visibleRows.size())
        return;
    setData(index(row), scale, ScaleRole);
}

void ChannelModsModel::setOffset(int row, double offset)
{
    if (row < 0 || row >= m_visibleRows.size())
        return;
    setData(index(row), offset, OffsetRole);
}

void ChannelModsModel::resetRow(int row)
{
    if (!m_notesReady || row < 0 || row >= m_visibleRows.size())
        return;
    // Written directly rather than through setData, which would send two edits, the first with
    // only one half reset.
    ChannelModsRow &entry = m_rows[m_visibleRows[row]];
    if (isAtRest(entry))
        return;
    entry.scale = 1.0;
    entry.offset = 0.0;
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, {ScaleRole, OffsetRole, ModifiedRole});
    emit channelOverlayEdited(m_logPath, KavoriId::Raw(entry.channelId), 1.0, 0.0);
}

void ChannelModsModel::resetAll()
{
    if (!m_notesReady)
        return;
    // Walks all rows, so channels hidden by the filter are reset too. Each changed channel sends
    // its own edit, whereas views get one dataChanged for the whole visible range.
    for (ChannelModsRow &entry : m_rows) {
        if (isAtRest(entry))
            continue;
        entry.scale = 1.0;
        entry.offset = 0.0;
        emit channelOverlayEdited(m_logPath, KavoriId::Raw(entry.channelId), 1.0, 0.0);
    }
    if (!m_visibleRows.isEmpty())
        emit dataChanged(index(0), index(int(m_visibleRows.size()) - 1), {ScaleRole, OffsetRole, ModifiedRole});
}
