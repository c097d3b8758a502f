#pragma once

#include <QFileSystemModel>
#include <QSortFilterProxyModel>

// A folder of files for the QML file browsers: the base model with a folder flag and the
// modification time as roles, and a limit on the columns a view shows.
class FileSystemModel : public QFileSystemModel
{
    Q_OBJECT
    // Spelled as the views bind it.
    Q_PROPERTY(int visisbleColumns READ visisbleColumns WRITE set_visisbleColumns NOTIFY visisbleColumnsChanged)

public:
    enum Roles {
        FilePath = QFileSystemModel::FilePathRole,
        FirstRole = Qt::UserRole + 4,
        IsFolder = FirstRole,
        DateModified,
    };
    Q_ENUM(Roles)

    explicit FileSystemModel(QObject *parent = nullptr);

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    int visisbleColumns() const { return m_visisbleColumns; }
    // -1 shows the base model's columns.
    bool set_visisbleColumns(int visisbleColumns);

    Q_INVOKABLE bool isDirAtIndex(const QModelIndex &index) const;

signals:
    void visisbleColumnsChanged(int visisbleColumns);

private:
    int m_visisbleColumns = -1;
};

// Sorts the date column by the modification times themselves rather than by their text, and
// keeps only the folders on the way to the file system model's root folder and what lies inside
// it: the browsers show that folder, and nothing else of the disk is listed or watched for them.
class FileSystemModelFilter : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit FileSystemModelFilter(QObject *parent = nullptr);

    void setSourceModel(QAbstractItemModel *sourceModel) override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool filterAcceptsColumn(int sourceColumn, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
};
