#pragma once

#include <QAbstractProxyModel>
#include <QList>
#include <QPersistentModelIndex>

// One folder of a tree model as a tree of its own: the rows under `rootIndex` are this model's top
// rows, and nothing above or beside that folder is listed. The QML tree view of this Qt cannot
// start below its model's top, so a file browser rooted at a folder deep in the disk would show
// every folder from the top of the disk down, each one step further indented.
//
// A row here stands for the same row of the source, so an index carries the source index's row,
// column and pointer; changes of the source inside the subtree are passed on as they come, changes
// elsewhere are not seen, and a change that takes the root away empties the model.
class SubtreeModel : public QAbstractProxyModel
{
    Q_OBJECT
    Q_PROPERTY(QModelIndex rootIndex READ rootIndex WRITE set_rootIndex NOTIFY rootIndexChanged)

public:
    explicit SubtreeModel(QObject *parent = nullptr);

    QModelIndex rootIndex() const { return m_root; }

    void setSourceModel(QAbstractItemModel *sourceModel) override;
    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

public slots:
    // An index of the source model. Until the source is that index's model, or once the index is
    // gone, the model is empty; the root and the source may be given in either order.
    bool set_rootIndex(const QModelIndex &rootIndex);

signals:
    void rootIndexChanged(const QModelIndex &rootIndex);

private:
    bool hasRoot() const;
    // The source index a parent here stands for: the root for this model's top.
    QModelIndex sourceParent(const QModelIndex &proxyParent) const;
    // Whether a source index lies strictly below the root.
    bool below(const QModelIndex &sourceIndex) const;
    // Whether changes under this source parent are this model's: the root or a folder below it.
    bool watched(const QModelIndex &sourceParent) const;
    QModelIndex proxyOf(const QModelIndex &sourceIndex) const;

    void connectSource();
    void beginRowsChange(const QModelIndex &sourceParent, int first, int last, bool inserting);
    void endRowsChange(bool inserting);
    void beginReset();
    void endReset();
    void takeLayoutBefore();
    void giveLayoutAfter();

    QPersistentModelIndex m_root;
    // What this model has begun for the source's change under way.
    enum class Pending {
        None,
        Rows,
        Layout,
        Reset
    };
    Pending m_pending = Pending::None;
    bool m_rootLost = false;
    QList<QPersistentModelIndex> m_layoutProxy;
    QList<QPersistentModelIndex> m_layoutSource;
};
