/*
 * Keeps lists of the files in four asset subfolders and reads, writes and deletes files beneath
 * their common root. The kinds table drives listing, clearing and notifying, so one loop serves
 * the four kinds. Reads, saves and single removals take a relative path and pass it through
 * pathInside first. A successful save and the removals end in refresh, which rereads the folders
 * and sets the lists. files and hashes work from the lists as the last refresh left them.
 */
#include "filecollection.h"

#include "propertysetter.h"
#include "savefilecommit.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

// Holds pointers to members instead of values, so one constant table serves every FileCollection
// object; the code binds them to an object with ->*.
struct FileCollection::Kind
{
    const char *folder;
    QStringList nameFilters;
    QStringList FileCollection::*list;
    QString FileCollection::*path;
    void (FileCollection::*changed)(const QStringList &);
};

// The order every operation visits the kinds in.
const FileCollection::Kind FileCollection::kinds[4] = {
    {"images",
     {QStringLiteral("*.png"), QStringLiteral("*.jpeg"), QStringLiteral("*.jpg")},
     &FileCollection::m_images,
     &FileCollection::m_imagesPath,
     &FileCollection::imagesChanged},
    {"media",
     {QStringLiteral("*.wav"), QStringLiteral("*.mp3"), QStringLiteral("*.mp4")},
     &FileCollection::m_media,
     &FileCollection::m_mediaPath,
     &FileCollection::mediaChanged},
    {"fonts",
     {QStringLiteral("*.ttf")},
     &FileCollection::m_fonts,
     &FileCollection::m_fontsPath,
     &FileCollection::fontsChanged},
    {"laptiming",
     {QStringLiteral("*.trk")},
     &FileCollection::m_laptiming,
     &FileCollection::m_lapTimingPath,
     &FileCollection::laptimingChanged},
};

// The root is made absolute and clean once, so a later change of working directory does not move
// it and liesInside can compare prefixes: assets/ under /data becomes /data/assets.
FileCollection::FileCollection(const QString &rootPath)
    : m_rootPath(QDir::cleanPath(QFileInfo(rootPath).absoluteFilePath()))
{
    QDir().mkpath(m_rootPath);
    for (const Kind &kind : kinds) {
        this->*kind.path = m_rootPath + QLatin1Char('/') + QLatin1String(kind.folder);
        QDir().mkpath(this->*kind.path);
    }
    // Comes after the loop because refresh reads the paths set there; QDir takes an empty path as
    // the working directory.
    refresh();
}

QStringList &FileCollection::listOf(const Kind &kind)
{
    return this->*kind.list;
}

const QStringList &FileCollection::listOf(const Kind &kind) const
{
    return this->*kind.list;
}

void FileCollection::setList(const Kind &kind, const QStringList &names)
{
    assignAndNotify(this, listOf(kind), names, kind.changed);
}

void FileCollection::refresh()
{
    for (const Kind &kind : kinds) {
        const QDir folder(this->*kind.path);
        if (!folder.exists())
            continue;
        QStringList names;
        // Looks one level deep, and name filters ignore case, so logo.PNG counts as an image while
        // images/icons/a.png is not listed.
        const QFileInfoList entries = folder.entryInfoList(kind.nameFilters, QDir::Files, QDir::Name);
        for (const QFileInfo &entry : entries) {
            // A link that points out of the folder could be neither read nor compared.
            if (entry.isSymLink() && !liesInside(m_rootPath, entry.absoluteFilePath()))
                continue;
            names.append(entry.fileName());
        }
        setList(kind, names);
    }
}

QStringList FileCollection::files() const
{
    QStringList paths;
    for (const Kind &kind : kinds) {
        for (const QString &name : listOf(kind))
            paths.append(QLatin1String(kind.folder) + QLatin1Char('/') + name);
    }
    return paths;
}

QHash<QString, QString> FileCollection::hashes() const
{
    QHash<QString, QString> digests;
    for (const QString &path : files()) {
        const QByteArray digest = QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha1);
        digests.insert(path, QString::fromLatin1(digest.toHex()));
    }
    return digests;
}

QByteArray FileCollection::readFile(const QString &relativePath, bool *ok) const
{
    if (ok)
        *ok = false;
    const QString path = absolutePathOf(relativePath);
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qInfo().noquote() << "Unable to load file: " + file.errorString() << relativePath;
        return {};
    }
    const QByteArray content = file.readAll();
    // readAll returns what it got even when reading breaks off, so the file's error state has to
    // tell whether the read succeeded.
    if (ok)
        *ok = file.error() == QFileDevice::NoError;
    return content;
}

bool FileCollection::saveFile(const QString &relativePath, const QByteArray &content)
{
    const QString path = absolutePathOf(relativePath);
    if (path.isEmpty())
        return false;
    if (!writeWholeFile(path, content, relativePath))
        return false;
    refresh();
    return true;
}

bool FileCollection::writeWholeFile(const QString &path, const QByteArray &content, const QString &shownName)
{
    QSaveFile file(path);
    // The order matters: commit runs only after a full write. Otherwise the QSaveFile goes out of
    // scope uncommitted, which discards the temporary file and leaves the old one.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !commitSaveFile(file)) {
        qInfo().noquote() << "Unable to save file: " + file.errorString() << shownName;
        return false;
    }
    return true;
}

void FileCollection::removeFile(const QString &relativePath)
{
    const QString path = absolutePathOf(relativePath);
    if (!path.isEmpty())
        QFile::remove(path);
    refresh();
}

void FileCollection::clearFiles()
{
    for (const Kind &kind : kinds) {
        for (const QString &name : listOf(kind))
            QFile::remove(this->*kind.path + QLatin1Char('/') + name);
    }
    // Waits until the loops are done, since refresh replaces the lists they walk.
    refresh();
}

QString FileCollection::absolutePathOf(const QString &relativePath) const
{
    return pathInside(m_rootPath, relativePath);
}

QString FileCollection::pathInside(const QString &folderPath, const QString &relativePath)
{
    const QString folder = QDir::cleanPath(QFileInfo(folderPath).absoluteFilePath());
    // Cleaning resolves ".." before the check: under /data/assets, images/../fonts/a.ttf becomes
    // /data/assets/fonts/a.ttf and passes, while ../x becomes /data/x and is refused.
    const QString path = QDir::cleanPath(folder + QLatin1Char('/') + relativePath);
    if (relativePath.isEmpty() || QDir::isAbsolutePath(relativePath) || !liesInside(folder, path)) {
        qWarning().noquote() << "FileCollection: refused a path that leaves" << folder + QLatin1Char(':')
                             << relativePath;
        return {};
    }
    return path;
}

bool FileCollection::liesInside(const QString &folderPath, const QString &absolutePath)
{
    // The added slash keeps /data/assets2/x out of /data/assets, and also refuses the folder
    // itself.
    if (!QDir::cleanPath(absolutePath).startsWith(folderPath + QLatin1Char('/')))
        return false;
    // Links are followed as the file system would: the nearest existing part must resolve inside.
    // A dangling link is refused, as its target cannot be checked.
    const QFileInfo info(absolutePath);
    if (info.isSymLink() && !info.exists())
        return false;
    // A file about to be created has no canonical path yet, so its parent folder is resolved in
    // its place.
    const QString resolved = info.exists() ? info.canonicalFilePath()
                                           : QFileInfo(info.absolutePath()).canonicalFilePath();
    // The folder may itself be reached through a link, so both sides are compared in resolved
    // form.
    const QString canonicalFolder = QFileInfo(folderPath).canonicalFilePath();
    if (resolved.isEmpty() || canonicalFolder.isEmpty())
        return true;
    // Equality covers a new file directly in the folder, whose parent is the folder itself.
    return resolved == canonicalFolder || resolved.startsWith(canonicalFolder + QLatin1Char('/'));
}
