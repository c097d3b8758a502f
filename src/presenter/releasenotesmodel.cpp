/*
 * Serves a flat list of release notes to Qt views, one row per note and one role per field, and
 * swaps the whole list at once.
 */
#include "releasenotesmodel.h"

ReleaseNotesModel::ReleaseNotesModel(QObject *parent) : QAbstractListModel(parent) { }

int ReleaseNotesModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a row, and rows have no children here.
    return parent.isValid() ? 0 : int(m_notes.size());
}

QVariant ReleaseNotesModel::data(const QModelIndex &index, int role) const
{
    // With three notes, rows 0 to 2 pass and row 3 is refused, since at() requires an index within
    // the list.
    if (!index.isValid() || index.row() < 0 || index.row() >= m_notes.size())
        return {};
    const ReleaseNote &note = m_notes.at(index.row());
    switch (role) {
    case VersionRole:
        return note.version;
    case ChannelRole:
        return note.channel;
    case PublishedAtRole:
        return note.publishedAt;
    case ReleaseNotesRole:
        return note.releaseNotes;
    case KnownIssuesRole:
        return note.knownIssues;
    default:
        return {};
    }
}

QHash<int, QByteArray> ReleaseNotesModel::roleNames() const
{
    return {
        {VersionRole, "version"},           {ChannelRole, "channel"},         {PublishedAtRole, "publishedAt"},
        {ReleaseNotesRole, "releaseNotes"}, {KnownIssuesRole, "knownIssues"},
    };
}

void ReleaseNotesModel::setNotes(const QList<ReleaseNote> &notes)
{
    // The assignment must stay between these calls, so views drop their old indexes.
    beginResetModel();
    m_notes = notes;
    endResetModel();
}
