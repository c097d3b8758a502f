/*
 * Puts two file collections, library and device, behind one object, mirroring their lists as
 * properties and passing file operations on to them. Either collection may be null, and the calls
 * then do nothing or return empty results. Fonts take an extra step: those of both sides are
 * copied into one shared cache folder before the new list is announced. A second group of methods
 * bypasses the collections and works directly on paths built from StartupTables or given by the
 * caller.
 */
#include "filespresenter.h"

#include "filecollection.h"
#include "propertysetter.h"
#include "startuptables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace {

QString fileUrl(const QString &path)
{
    return QUrl::fromLocalFile(path).toString();
}

// A font name from a list is a plain file name: anything else could climb out of the cache.
bool isPlainFileName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

} // namespace

// Copies the current state first and connects afterwards, so the properties are filled without
// waiting for a change.
FilesPresenter::FilesPresenter(FileCollection *library, FileCollection *device) : m_library(library), m_device(device)
{
    if (m_device)
        assignAndNotify(this, m_deviceLapTimingPath, m_device->lapTimingPath(),
                        &FilesPresenter::deviceLapTimingPathChanged);
    // Without a valid cache the presenter still works; cacheFonts then returns at once and the
    // font lists are still published.
    if (m_fontCache.isValid())
        assignAndNotify(this, m_fontCachePath, fileUrl(m_fontCache.path()), &FilesPresenter::fontCachePathChanged);
    else
        qInfo() << "FilesPresenter: no font cache folder:" << m_fontCache.errorString();

    if (m_device) {
        assignAndNotify(this, m_deviceImages, m_device->images(), &FilesPresenter::deviceImagesChanged);
        assignAndNotify(this, m_deviceMedia, m_device->media(), &FilesPresenter::deviceMediaChanged);
        // Goes through the handler rather than a plain assignment, so that fonts present at start
        // reach the cache as well.
        handleDeviceFontsChanged(m_device->fonts());
        assignAndNotify(this, m_deviceLapTimings, m_device->laptiming(), &FilesPresenter::deviceLapTimingsChanged);
    }
    if (m_library) {
        assignAndNotify(this, m_libraryImages, m_library->images(), &FilesPresenter::libraryImagesChanged);
        assignAndNotify(this, m_libraryMedia, m_library->media(), &FilesPresenter::libraryMediaChanged);
        handleLibraryFontsChanged(m_library->fonts());
        assignAndNotify(this, m_libraryLapTimings, m_library->laptiming(), &FilesPresenter::libraryLapTimingsChanged);
    }

    if (m_device) {
        assignAndNotify(this, m_deviceAssetsPath, fileUrl(m_device->rootPath()),
                        &FilesPresenter::deviceAssetsPathChanged);
        assignAndNotify(this, m_deviceMediaPath, fileUrl(m_device->mediaPath()),
                        &FilesPresenter::deviceMediaPathChanged);
    }
    // Device assets count as unavailable until refreshDeviceAssets is called, even though their
    // lists are already filled; the library is available from the start.
    assignAndNotify(this, m_deviceAssetsAvailable, false, &FilesPresenter::deviceAssetsAvailableChanged);
    if (m_library) {
        assignAndNotify(this, m_libraryAssetsPath, fileUrl(m_library->rootPath()),
                        &FilesPresenter::libraryAssetsPathChanged);
        assignAndNotify(this, m_libraryMediaPath, fileUrl(m_library->mediaPath()),
                        &FilesPresenter::libraryMediaPathChanged);
    }
    assignAndNotify(this, m_libraryAssetsAvailable, true, &FilesPresenter::libraryAssetsAvailableChanged);

    if (m_device) {
        connect(m_device, &FileCollection::imagesChanged, this, [this](const QStringList &v) {
            assignAndNotify(this, m_deviceImages, v, &FilesPresenter::deviceImagesChanged);
        });
        connect(m_device, &FileCollection::mediaChanged, this, [this](const QStringList &v) {
            assignAndNotify(this, m_deviceMedia, v, &FilesPresenter::deviceMediaChanged);
        });
        connect(m_device, &FileCollection::fontsChanged, this, &FilesPresenter::handleDeviceFontsChanged);
        connect(m_device, &FileCollection::laptimingChanged, this, [this](const QStringList &v) {
            assignAndNotify(this, m_deviceLapTimings, v, &FilesPresenter::deviceLapTimingsChanged);
        });
    }
    if (m_library) {
        connect(m_library, &FileCollection::imagesChanged, this, [this](const QStringList &v) {
            assignAndNotify(this, m_libraryImages, v, &FilesPresenter::libraryImagesChanged);
        });
        connect(m_library, &FileCollection::mediaChanged, this, [this](const QStringList &v) {
            assignAndNotify(this, m_libraryMedia, v, &FilesPresenter::libraryMediaChanged);
        });
        connect(m_library, &FileCollection::fontsChanged, this, &FilesPresenter::handleLibraryFontsChanged);
        connect(m_library, &FileCollection::laptimingChanged, this, [this](const QStringList &v) {
            assignAndNotify(this, m_libraryLapTimings, v, &FilesPresenter::libraryLapTimingsChanged);
        });
    }
}

// Without a device the result is false, the same as for a failed save.
bool FilesPresenter::saveDeviceFile(const QString &relativePath, const QByteArray &content)
{
    return m_device && m_device->saveFile(relativePath, content);
}

bool FilesPresenter::saveLibraryFile(const QString &relativePath, const QByteArray &content)
{
    return m_library && m_library->saveFile(relativePath, content);
}

// Caches the device's fonts before raising the flag, so whoever reacts to it finds them in place.
// The flag is raised even without a device, and nothing here lowers it again.
void FilesPresenter::refreshDeviceAssets()
{
    if (m_device)
        handleDeviceFontsChanged(m_device->fonts());
    assignAndNotify(this, m_deviceAssetsAvailable, true, &FilesPresenter::deviceAssetsAvailableChanged);
}

void FilesPresenter::clearLibraryFiles()
{
    if (m_library)
        m_library->clearFiles();
}

void FilesPresenter::clearDeviceFiles()
{
    if (m_device)
        m_device->clearFiles();
}

// Reads the whole local file into memory and stores it under its bare name in the given folder:
// /home/me/logo.png with "images" becomes images/logo.png. A file that cannot be opened is passed
// over without a message.
void FilesPresenter::addLocalFile(FileCollection *target, const QUrl &filePath, const QString &folderName)
{
    if (!target)
        return;
    QFile file(filePath.toLocalFile());
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray content = file.readAll();
    // readAll returns whatever it got before an error, so only this check keeps a truncated file
    // out of the collection.
    if (file.error() != QFileDevice::NoError) {
        qInfo().noquote() << "Unable to load file: " + file.errorString() << file.fileName();
        return;
    }
    target->saveFile(folderName + QLatin1Char('/') + QFileInfo(file.fileName()).fileName(), content);
}

void FilesPresenter::addFileToLibrary(const QUrl &filePath, const QString &libFolderName)
{
    addLocalFile(m_library, filePath, libFolderName);
}

void FilesPresenter::addFileToDevice(const QUrl &filePath, const QString &devFolderName)
{
    addLocalFile(m_device, filePath, devFolderName);
}

void FilesPresenter::removeFileFromLibrary(const QString &filePathWithinLib)
{
    if (m_library)
        m_library->removeFile(filePathWithinLib);
}

void FilesPresenter::removeFileFromDevice(const QString &filePathWithinDev)
{
    if (m_device)
        m_device->removeFile(filePathWithinDev);
}

// The file keeps its relative path on the other side. Nothing happens unless both collections
// exist.
void FilesPresenter::copyBetween(FileCollection *from, FileCollection *to, const QString &relativePath)
{
    if (!from || !to)
        return;
    bool ok = false;
    const QByteArray content = from->readFile(relativePath, &ok);
    // A failed read must not turn into an empty file on the other side.
    if (ok)
        to->saveFile(relativePath, content);
}

void FilesPresenter::addFileToDeviceFromLibrary(const QString &filePathWithinLib)
{
    copyBetween(m_library, m_device, filePathWithinLib);
}

void FilesPresenter::addFileToLibraryFromDevice(const QString &filePathWithinDev)
{
    copyBetween(m_device, m_library, filePathWithinDev);
}

// An empty result can mean an empty file, a missing library or a failed read; copyBetween uses the
// ok flag where that difference matters.
QByteArray FilesPresenter::readLibraryFile(const QString &filePathWithinLib)
{
    return m_library ? m_library->readFile(filePathWithinLib) : QByteArray();
}

QByteArray FilesPresenter::readDeviceFile(const QString &filePathWithinDev)
{
    return m_device ? m_device->readFile(filePathWithinDev) : QByteArray();
}

// Copies fonts not yet cached from the owner's fonts folder. The cache is shared, so when device
// and library have a font of the same name, the first one copied stays. A failed font is logged
// and the rest go on.
void FilesPresenter::cacheFonts(const FileCollection *owner, const QStringList &fonts, const char *failureMessage)
{
    if (!owner || !m_fontCache.isValid())
        return;
    const QString cache = m_fontCache.path();
    // Only .ttf names count as cached. The list is read once, before the loop, and does not
    // include files copied during it.
    const QStringList cached = QDir(cache).entryList({QStringLiteral("*.ttf")}, QDir::Files);
    for (const QString &name : fonts) {
        if (cached.contains(name))
            continue;
        // A name that is not a plain file name yields an empty source, which skips the copy and is
        // reported like a failed one.
        const QString source = isPlainFileName(name) ? owner->absolutePathOf(QStringLiteral("fonts/") + name)
                                                     : QString();
        if (source.isEmpty() || !QFile::copy(source, cache + QLatin1Char('/') + name))
            qInfo().noquote() << QLatin1String(failureMessage) + name;
    }
}

// Caching comes before the signal, so a slot on deviceFontsChanged can already load the files from
// the cache.
void FilesPresenter::handleDeviceFontsChanged(const QStringList &fonts)
{
    cacheFonts(m_device, fonts, "Failed to add device font to cache dir: ");
    assignAndNotify(this, m_deviceFonts, fonts, &FilesPresenter::deviceFontsChanged);
}

void FilesPresenter::handleLibraryFontsChanged(const QStringList &fonts)
{
    cacheFonts(m_library, fonts, "Failed to add library font to cache dir: ");
    assignAndNotify(this, m_libraryFonts, fonts, &FilesPresenter::libraryFontsChanged);
}

QStringList FilesPresenter::deviceFiles()
{
    return m_device ? m_device->files() : QStringList();
}

QStringList FilesPresenter::libraryFiles()
{
    return m_library ? m_library->files() : QStringList();
}

QHash<QString, QString> FilesPresenter::deviceHashes()
{
    return m_device ? m_device->hashes() : QHash<QString, QString>();
}

QHash<QString, QString> FilesPresenter::libraryHashes()
{
    return m_library ? m_library->hashes() : QHash<QString, QString>();
}

// Gives an invalid QSize without a device, for a name pathInside does not resolve, or when the
// image cannot be read.
QSize FilesPresenter::readImageSize(const QString &fileName)
{
    if (!m_device)
        return {};
    const QString path = FileCollection::pathInside(m_device->imagesPath(), fileName);
    if (path.isEmpty())
        return {};
    QImageReader reader(path);
    // The content decides the format, so a PNG saved with a .jpg ending is still measured.
    reader.setDecideFormatFromContent(true);
    // Asks the reader for the size without decoding the image into memory here.
    return reader.size();
}

// Relative to the process's working directory, so the result depends on where the program runs.
// The trailing slash lets callers append a name.
QString FilesPresenter::deviceAssetsFolder()
{
    return QStringLiteral("./") + StartupTables::deviceAssetsDir + QLatin1Char('/');
}

QString FilesPresenter::libraryFolder()
{
    return StartupTables::deviceLibraryDir + QLatin1Char('/');
}

QString FilesPresenter::configFilePath()
{
    return StartupTables::deviceConfigDir + QLatin1Char('/') + StartupTables::deviceConfigFileName;
}

// Unlike the two asset folders above, this has no trailing slash; callers must add one before a
// file name.
QString FilesPresenter::configAssetsFolder()
{
    return StartupTables::deviceConfigDir + QLatin1Char('/') + StartupTables::deviceAssetsDir;
}

// Deletes directly on disk, without going through m_device. A name that pathInside turns into an
// empty path returns false and nothing is removed.
bool FilesPresenter::removeDeviceAsset(const QString &name)
{
    const QString path = FileCollection::pathInside(deviceAssetsFolder(), name);
    return !path.isEmpty() && removeFileAt(path);
}

bool FilesPresenter::removeLibraryAsset(const QString &name)
{
    const QString path = FileCollection::pathInside(libraryFolder(), name);
    return !path.isEmpty() && removeFileAt(path);
}

// Takes the path as it stands, which is why the two callers above resolve the name first. A file
// that does not exist counts as a failure and is logged.
bool FilesPresenter::removeFileAt(const QString &path)
{
    QFile file(path);
    if (!file.remove()) {
        qInfo().noquote() << "Unable to delete file: " + file.errorString() << path;
        return false;
    }
    return true;
}

// An unreadable file and an empty one both give an empty array; only the log tells them apart.
QByteArray FilesPresenter::readFileAt(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qInfo().noquote() << "Unable to open file " + file.errorString() << path;
        return {};
    }
    return file.readAll();
}

bool FilesPresenter::saveFileAt(const QString &path, const QByteArray &content)
{
    return FileCollection::writeWholeFile(path, content, path);
}

// Bare names sorted by name, without subfolders or hidden files. A folder that does not exist
// gives an empty list.
QStringList FilesPresenter::listFiles(const QString &folderPath)
{
    return QDir(folderPath).entryList(QDir::Files, QDir::Name);
}

// Copies only the files directly in the folder, not its subfolders. There is no result to check:
// failures are logged one by one and the remaining files are still tried.
void FilesPresenter::copyFolder(const QString &sourceFolder, const QString &targetFolder)
{
    const QDir source(sourceFolder);
    if (!source.exists()) {
        qInfo().noquote() << "Source directory does not exist" << source.dirName();
        return;
    }
    // mkdir creates a single level, so the target's parent must exist. If it fails, the loop still
    // runs and reports each file.
    if (!QDir(targetFolder).exists() && !QDir().mkdir(targetFolder))
        qInfo().noquote() << "Mk dir failed " + targetFolder;
    for (const QString &name : source.entryList(QDir::Files, QDir::Name)) {
        // QFile::copy never overwrites: a file already in the target stays and is reported.
        if (!QFile::copy(sourceFolder + QLatin1Char('/') + name, targetFolder + QLatin1Char('/') + name))
            qInfo().noquote() << "Copy failed " + name;
    }
}
