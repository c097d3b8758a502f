/*
 * Shows the presenter's channel ids as list rows and stores none of them: ids, properties and
 * availability are fetched again on each call. The signal connections made in the constructor are
 * therefore what makes a view read again, by a reset when the ids change and by dataChanged when
 * only their details do.
 */
#include "channellistmodelold.h"

#include "logsdatapresenter.h"

ChannelListModelOLD::ChannelListModelOLD(QObject *parent, LogsDataPresenter *presenter)
    : QAbstractListModel(parent), m_presenter(presenter)
{
    // With no rows, index(0) would be invalid, so nothing is announced. An empty role list tells
    // views that any role may have changed.
    auto allRows = [this](const QList<int> &roles) {
        if (rowCount() > 0)
            emit dataChanged(index(0), index(rowCount() - 1), roles);
    };
    connect(presenter, &LogsDataPresenter::channelPropertiesChanged, this, [allRows] { allRows({}); });
    // The reset encloses no work because the rows live in the presenter; it only makes views drop
    // their indexes and query anew.
    connect(presenter, &LogsDataPresenter::allIdsChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
    connect(presenter, &LogsDataPresenter::channelsWithAvailableDataInSelectedLogChanged, this,
            [allRows] { allRows({PresentInLogRole}); });
}

int ChannelListModelOLD::rowCount(const QModelIndex &) const
{
    return m_presenter->allIds().size();
}

QVariant ChannelListModelOLD::data(const QModelIndex &index, int role) const
{
    const QList<KavoriId::Raw> ids = m_presenter->allIds();
    if (index.row() < 0 || index.row() >= ids.size())
        return {};
    const KavoriId::Raw id = ids.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return m_presenter->channelProperties().value(KavoriId(id)).name;
    case UnitsRole:
        return m_presenter->channelProperties().value(KavoriId(id)).units;
    case ChannelIdRole:
        // Wrapped as uint so that an id with its top bit set does not turn negative.
        return QVariant::fromValue<uint>(id);
    case PresentInLogRole:
        return m_presenter->channelsWithAvailableDataInSelectedLog().contains(id);
    case VariableNameRole:
        return m_presenter->channelProperties().value(KavoriId(id)).variableName;
    case EventRole:
        return KavoriId(id).isEvent();
    default:
        return {};
    }
}

QHash<int, QByteArray> ChannelListModelOLD::roleNames() const
{
    return {
        {NameRole, "name"},
        {UnitsRole, "units"},
        {ChannelIdRole, "channelID"},
        {PresentInLogRole, "presentInLog"},
        {VariableNameRole, "variableName"},
        {EventRole, "event"},
    };
}
