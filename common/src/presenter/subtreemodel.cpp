/*
 * Shows the part of a tree model below one root index by translating indexes on each call instead
 * of copying the tree. Lookups go through sourceParent to the source and come back through
 * proxyOf. Source signals that frame a change come in pairs: the first begins the matching change
 * here and notes it in m_pending, the second ends only what was noted. The root is a persistent
 * index, so the source moves it along with its folder and invalidates it when the folder goes.
 */
#include "subtreemodel.h"

#include "propertysetter.h"

SubtreeModel::SubtreeModel(QObject *parent) : QAbstractProxyModel(parent) { }

void SubtreeModel::setSourceModel(QAbstractItemModel *sourceModel)
{
    if (sourceModel == this->sourceModel())
        return;
    beginResetModel();
    if (this->sourceModel())
        disconnect(this->sourceModel(), nullptr, this, nullptr);
    // The old source must be disconnected before this call, as sourceModel() names the new one
    // afterwards, which connectSource needs. The root is kept: while it belongs to another model,
    // hasRoot() is false and this model is empty.
    QAbstractProxyModel::setSourceModel(sourceModel);
    m_pending = Pending::None;
    connectSource();
    endResetModel();
}

bool SubtreeModel::set_rootIndex(const QModelIndex &rootIndex)
{
    if (rootIndex == m_root)
        return false;
    beginResetModel();
    m_root = rootIndex;
    endResetModel();
    emit rootIndexChanged(m_root);
    return true;
}

QModelIndex SubtreeModel::mapToSource(const QModelIndex &proxyIndex) const
{
    if (!proxyIndex.isValid() || !sourceModel())
        return {};
    Q_ASSERT(proxyIndex.model() == this);
    // No lookup is needed: proxyOf stored the source's own row, column and pointer, and only the
    // model differs.
    return createSourceIndex(proxyIndex.row(), proxyIndex.column(), proxyIndex.internalPointer());
}

QModelIndex SubtreeModel::mapFromSource(const QModelIndex &sourceIndex) const
{
    // The root itself has no counterpart here, since below() is strict: with root /a, /a/b maps
    // while /a and /c give an invalid index.
    if (!sourceIndex.isValid() || sourceIndex.model() != sourceModel() || !below(sourceIndex))
        return {};
    return proxyOf(sourceIndex);
}

QModelIndex SubtreeModel::index(int row, int column, const QModelIndex &parent) const
{
    // hasIndex asks rowCount and columnCount, which are 0 without a root, so a null source is not
    // reached below.
    if (!hasIndex(row, column, parent))
        return {};
    return proxyOf(sourceModel()->index(row, column, sourceParent(parent)));
}

QModelIndex SubtreeModel::parent(const QModelIndex &child) const
{
    // A source parent equal to the root becomes the invalid index, which is what makes the root's
    // children top rows.
    const QModelIndex above = mapToSource(child).parent();
    if (!above.isValid() || above == m_root)
        return {};
    return proxyOf(above);
}

int SubtreeModel::rowCount(const QModelIndex &parent) const
{
    if (!hasRoot() || parent.column() > 0)
        return 0;
    return sourceModel()->rowCount(sourceParent(parent));
}

int SubtreeModel::columnCount(const QModelIndex &parent) const
{
    return hasRoot() ? sourceModel()->columnCount(sourceParent(parent)) : 0;
}

bool SubtreeModel::hasChildren(const QModelIndex &parent) const
{
    return hasRoot() && sourceModel()->hasChildren(sourceParent(parent));
}

bool SubtreeModel::canFetchMore(const QModelIndex &parent) const
{
    return hasRoot() && sourceModel()->canFetchMore(sourceParent(parent));
}

void SubtreeModel::fetchMore(const QModelIndex &parent)
{
    if (hasRoot())
        sourceModel()->fetchMore(sourceParent(parent));
}

bool SubtreeModel::hasRoot() const
{
    // A valid index has a model, so true also means the source is not null; callers rely on that
    // before using it.
    return m_root.isValid() && m_root.model() == sourceModel();
}

QModelIndex SubtreeModel::sourceParent(const QModelIndex &proxyParent) const
{
    return proxyParent.isValid() ? mapToSource(proxyParent) : QModelIndex(m_root);
}

bool SubtreeModel::below(const QModelIndex &sourceIndex) const
{
    if (!hasRoot())
        return false;
    for (QModelIndex above = sourceIndex.parent(); above.isValid(); above = above.parent())
        if (above == m_root)
            return true;
    return false;
}

bool SubtreeModel::watched(const QModelIndex &sourceParent) const
{
    return hasRoot() && (sourceParent == m_root || below(sourceParent));
}

QModelIndex SubtreeModel::proxyOf(const QModelIndex &sourceIndex) const
{
    return sourceIndex.isValid() ? createIndex(sourceIndex.row(), sourceIndex.column(), sourceIndex.internalPointer())
                                 : QModelIndex();
}

void SubtreeModel::connectSource()
{
    QAbstractItemModel *source = sourceModel();
    if (!source)
        return;
    connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex &parent, int first, int last) { beginRowsChange(parent, first, last, true); });
    connect(source, &QAbstractItemModel::rowsInserted, this, [this] { endRowsChange(true); });
    connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &parent, int first, int last) { beginRowsChange(parent, first, last, false); });
    connect(source, &QAbstractItemModel::rowsRemoved, this, [this] { endRowsChange(false); });
    // Moves and column changes are rare in a tree of folders: the model is read again.
    const auto resetIfWatched = [this](const QModelIndex &parent) {
        if (watched(parent))
            beginReset();
    };
    // A move has two parents and may carry the root along, so it is not filtered by folder.
    connect(source, &QAbstractItemModel::rowsAboutToBeMoved, this, [this] {
        if (hasRoot())
            beginReset();
    });
    connect(source, &QAbstractItemModel::rowsMoved, this, &SubtreeModel::endReset);
    connect(source, &QAbstractItemModel::columnsAboutToBeInserted, this, resetIfWatched);
    // Connected without a filter: endReset does nothing unless beginReset was noted.
    connect(source, &QAbstractItemModel::columnsInserted, this, &SubtreeModel::endReset);
    connect(source, &QAbstractItemModel::columnsAboutToBeRemoved, this, resetIfWatched);
    connect(source, &QAbstractItemModel::columnsRemoved, this, &SubtreeModel::endReset);
    connect(source, &QAbstractItemModel::columnsAboutToBeMoved, this, resetIfWatched);
    connect(source, &QAbstractItemModel::columnsMoved, this, &SubtreeModel::endReset);
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, &SubtreeModel::beginReset);
    connect(source, &QAbstractItemModel::modelReset, this, &SubtreeModel::endReset);
    connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this, &SubtreeModel::takeLayoutBefore);
    connect(source, &QAbstractItemModel::layoutChanged, this, &SubtreeModel::giveLayoutAfter);
    connect(source, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) {
                if (watched(topLeft.parent()))
                    emit dataChanged(proxyOf(topLeft), proxyOf(bottomRight), roles);
            });
    connect(source, &QAbstractItemModel::headerDataChanged, this, &QAbstractItemModel::headerDataChanged);
}

void SubtreeModel::beginRowsChange(const QModelIndex &sourceParent, int first, int last, bool inserting)
{
    if (!inserting && hasRoot()) {
        // The root itself or a folder above it going away: nothing is left to show.
        for (QModelIndex at = m_root; at.isValid(); at = at.parent()) {
            // Checked before the removal, while the root still has its row: with the root at row
            // 3, removing rows 2 to 4 of its parent matches at once.
            if (at.parent() == sourceParent && at.row() >= first && at.row() <= last) {
                beginReset();
                return;
            }
        }
    }
    if (!watched(sourceParent))
        return;
    // Row numbers need no shift, as rows map one to one; only the parent differs, the root
    // becoming the invalid index.
    const QModelIndex parent = sourceParent == m_root ? QModelIndex() : proxyOf(sourceParent);
    if (inserting)
        beginInsertRows(parent, first, last);
    else
        beginRemoveRows(parent, first, last);
    m_pending = Pending::Rows;
}

void SubtreeModel::endRowsChange(bool inserting)
{
    if (m_pending == Pending::Reset) {
        endReset();
        return;
    }
    // Nothing was begun for a change outside the subtree, and ending one then would unbalance this
    // model's signals.
    if (m_pending != Pending::Rows)
        return;
    m_pending = Pending::None;
    if (inserting)
        endInsertRows();
    else
        endRemoveRows();
}

void SubtreeModel::beginReset()
{
    if (m_pending == Pending::Reset)
        return;
    m_pending = Pending::Reset;
    // Taken before the source changes, so endReset can tell a root that was lost from one never
    // set.
    m_rootLost = hasRoot();
    beginResetModel();
}

void SubtreeModel::endReset()
{
    if (m_pending != Pending::Reset)
        return;
    m_pending = Pending::None;
    // The source keeps the root's persistent index; one it took away is no longer valid.
    const bool lost = m_rootLost && !m_root.isValid();
    m_rootLost = false;
    endResetModel();
    if (lost)
        emit rootIndexChanged(m_root);
}

void SubtreeModel::takeLayoutBefore()
{
    if (!hasRoot())
        return;
    emit layoutAboutToBeChanged();
    // Listed after the signal, so persistent indexes that views take in response are included.
    const QModelIndexList shown = persistentIndexList();
    m_layoutProxy.clear();
    m_layoutSource.clear();
    for (const QModelIndex &index : shown) {
        m_layoutProxy.append(index);
        // The source updates its persistent indexes during the change, so this one later tells
        // where the row went.
        m_layoutSource.append(mapToSource(index));
    }
    m_pending = Pending::Layout;
}

void SubtreeModel::giveLayoutAfter()
{
    if (m_pending != Pending::Layout)
        return;
    m_pending = Pending::None;
    // Has to come before layoutChanged, when views use their indexes again. A row no longer under
    // the root maps to an invalid index.
    for (qsizetype i = 0; i < m_layoutProxy.size(); ++i)
        changePersistentIndex(m_layoutProxy.at(i), mapFromSource(m_layoutSource.at(i)));
    m_layoutProxy.clear();
    m_layoutSource.clear();
    emit layoutChanged();
}
