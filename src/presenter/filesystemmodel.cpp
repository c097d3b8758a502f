#include "filesystemmodel.h"

#include "propertysetter.h"

#include <QAbstractFileIconProvider>
#include <QDateTime>
#include <QFileInfo>

namespace {

constexpr int kDateModifiedColumn = 3;

// The browsers draw their own icons. The base model's provider reads the start of every file it
// lists to find its icon and its kind, on the GUI thread; here the kind is the name's suffix.
class NoFileIcons : public QAbstractFileIconProvider
{
public:
    QIcon icon(IconType) const override { return {}; }
    QIcon icon(const QFileInfo &) const override { return {}; }
    QString type(const QFileInfo &info) const override
    {
        return info.isDir() ? FileSystemModel::tr("Folder") : info.suffix().toUpper();
    }
};

} // namespace

FileSystemModel::FileSystemModel(QObject *parent) : QFileSystemModel(parent)
{
    // One for the program's life: the base model's gatherer thread may still ask it while the
    // model is destroyed.
    static NoFileIcons noIcons;
    setIconProvider(&noIcons);
}

int FileSystemModel::columnCount(const QModelIndex &parent) const
{
    return m_visisbleColumns == -1 ? QFileSystemModel::columnCount(parent) : m_visisbleColumns;
}

QVariant FileSystemModel::data(const QModelIndex &index, int role) const
{
    if (role < FirstRole)
        return QFileSystemModel::data(index, role);
    if (!index.isValid())
        return {};
    switch (role) {
    case IsFolder:
        return isDir(index);
    case DateModified:
        return fileInfo(index).fileTime(QFileDevice::FileModificationTime);
    default:
        return {};
    }
}

QHash<int, QByteArray> FileSystemModel::roleNames() const
{
    QHash<int, QByteArray> names = QFileSystemModel::roleNames();
    names.insert(IsFolder, "isFolder");
    names.insert(DateModified, "dateModified");
    return names;
}

bool FileSystemModel::set_visisbleColumns(int visisbleColumns)
{
    return assignAndNotify(this, m_visisbleColumns, visisbleColumns, &FileSystemModel::visisbleColumnsChanged);
}

bool FileSystemModel::isDirAtIndex(const QModelIndex &index) const
{
    return isDir(index);
}

FileSystemModelFilter::FileSystemModelFilter(QObject *parent) : QSortFilterProxyModel(parent)
{
    // Rows are re-sorted only when asked, not on every change of the folder.
    setDynamicSortFilter(false);
}

void FileSystemModelFilter::setSourceModel(QAbstractItemModel *sourceModel)
{
    if (auto *old = qobject_cast<QFileSystemModel *>(this->sourceModel()))
        disconnect(old, &QFileSystemModel::rootPathChanged, this, nullptr);
    QSortFilterProxyModel::setSourceModel(sourceModel);
    if (auto *files = qobject_cast<QFileSystemModel *>(sourceModel))
        connect(files, &QFileSystemModel::rootPathChanged, this, [this] { invalidateFilter(); });
}

namespace {

// Whether `folder` holds `path` somewhere below it; both absolute and clean.
bool holds(const QString &folder, const QString &path)
{
    if (folder == QLatin1String("/"))
        return path.size() > 1 && path.startsWith(QLatin1Char('/'));
    return path.size() > folder.size() && path.startsWith(folder) && path.at(folder.size()) == QLatin1Char('/');
}

} // namespace

bool FileSystemModelFilter::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
    const QString root = files ? files->rootPath() : QString();
    // Without a root folder of its own the model shows the whole disk.
    if (!root.startsWith(QLatin1Char('/')))
        return true;
    const QString path = files->filePath(files->index(sourceRow, 0, sourceParent));
    return path == root || holds(path, root) || holds(root, path);
}

bool FileSystemModelFilter::filterAcceptsColumn(int sourceColumn, const QModelIndex &sourceParent) const
{
    Q_UNUSED(sourceColumn);
    Q_UNUSED(sourceParent);
    return true;
}

bool FileSystemModelFilter::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
    if (sortColumn() != kDateModifiedColumn || !files)
        return QSortFilterProxyModel::lessThan(left, right);
    return files->fileInfo(left).fileTime(QFileDevice::FileModificationTime)
        < files->fileInfo(right).fileTime(QFileDevice::FileModificationTime);
}
