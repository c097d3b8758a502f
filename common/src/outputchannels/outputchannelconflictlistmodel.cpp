#include "outputchannelconflictlistmodel.h"

OutputChannelConflictListModel::OutputChannelConflictListModel(QObject *parent) : QAbstractListModel(parent) { }

OutputChannelConflictListModel::~OutputChannelConflictListModel() = default;

int OutputChannelConflictListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_conflicts.size());
}

QVariant OutputChannelConflictListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_conflicts.size())
        return {};
    const OutputChannelConflict &conflict = m_conflicts.at(index.row());
    switch (role) {
    case ChannelIdRole:
        return QVariant::fromValue<uint>(conflict.channelId);
    case ChannelNameRole:
        return conflict.channelName;
    case WriterCountRole:
        return QVariant::fromValue<qlonglong>(conflict.writers.size());
    case WritersRole: {
        QStringList writers;
        for (const OutputChannelWriter &writer : conflict.writers)
            writers.append(writer.location);
        return writers;
    }
    case SummaryRole: {
        QStringList lines;
        for (const OutputChannelWriter &writer : conflict.writers)
            lines.append(QStringLiteral("\u2022 ") + writer.location);
        return lines.join(u'\n');
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> OutputChannelConflictListModel::roleNames() const
{
    return {
        {ChannelIdRole, QByteArrayLiteral("channelId")},     {ChannelNameRole, QByteArrayLiteral("channelName")},
        {WriterCountRole, QByteArrayLiteral("writerCount")}, {WritersRole, QByteArrayLiteral("writers")},
        {SummaryRole, QByteArrayLiteral("summary")},
    };
}

void OutputChannelConflictListModel::setConflicts(const QList<OutputChannelConflict> &conflicts)
{
    beginResetModel();
    m_conflicts = conflicts;
    endResetModel();
}
