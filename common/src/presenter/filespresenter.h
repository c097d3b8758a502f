/*
 * Declares the QObject that gives QML read-only properties for two FileCollection objects, with
 * slots that add, remove, read and cross-copy their files. A getter returns a stored member, and
 * the matching NOTIFY signal tells QML bindings to read it again, so state flows out through
 * properties and requests come in through slots. The static functions take paths or names instead
 * of using a presenter's state, so they can be called before one exists.
 */
#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

// A forward declaration is enough here because the class is used only through pointers; a source
// file that calls into a collection needs its full definition.
class FileCollection;

// Mirrors a display device's asset files and a local library of the same kinds for QML, copies
// files between them and from the local file system, and keeps every listed font of either side
// in one cache folder that QML loads fonts from. The two collections must outlive the presenter.
class FilesPresenter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList deviceImages READ deviceImages NOTIFY deviceImagesChanged)
    Q_PROPERTY(QStringList deviceMedia READ deviceMedia NOTIFY deviceMediaChanged)
    Q_PROPERTY(QStringList deviceFonts READ deviceFonts NOTIFY deviceFontsChanged)
    Q_PROPERTY(QStringList deviceLapTimings READ deviceLapTimings NOTIFY deviceLapTimingsChanged)
    Q_PROPERTY(QStringList libraryImages READ libraryImages NOTIFY libraryImagesChanged)
    Q_PROPERTY(QStringList libraryMedia READ libraryMedia NOTIFY libraryMediaChanged)
    Q_PROPERTY(QStringList libraryFonts READ libraryFonts NOTIFY libraryFontsChanged)
    Q_PROPERTY(QStringList libraryLapTimings READ libraryLapTimings NOTIFY libraryLapTimingsChanged)
    Q_PROPERTY(QString deviceLapTimingPath READ deviceLapTimingPath NOTIFY deviceLapTimingPathChanged)
    Q_PROPERTY(QString fontCachePath READ fontCachePath NOTIFY fontCachePathChanged)
    Q_PROPERTY(QString deviceAssetsPath READ deviceAssetsPath NOTIFY deviceAssetsPathChanged)
    Q_PROPERTY(QString deviceMediaPath READ deviceMediaPath NOTIFY deviceMediaPathChanged)
    Q_PROPERTY(bool deviceAssetsAvailable READ deviceAssetsAvailable NOTIFY deviceAssetsAvailableChanged)
    Q_PROPERTY(QString libraryAssetsPath READ libraryAssetsPath NOTIFY libraryAssetsPathChanged)
    Q_PROPERTY(QString libraryMediaPath READ libraryMediaPath NOTIFY libraryMediaPathChanged)
    Q_PROPERTY(bool libraryAssetsAvailable READ libraryAssetsAvailable NOTIFY libraryAssetsAvailableChanged)

public:
    // Both parameters have the same type, so the compiler accepts them in the wrong order: the
    // library comes first, the device second. No QObject parent is taken, so whoever creates the
    // presenter also decides when it is destroyed.
    FilesPresenter(FileCollection *library, FileCollection *device);

    // The getters return stored copies and do no file access, so bindings may evaluate them often.
    // Qt's implicit sharing keeps returning a list by value cheap.
    QStringList deviceImages() const { return m_deviceImages; }
    QStringList deviceMedia() const { return m_deviceMedia; }
    QStringList deviceFonts() const { return m_deviceFonts; }
    QStringList deviceLapTimings() const { return m_deviceLapTimings; }
    QStringList libraryImages() const { return m_libraryImages; }
    QStringList libraryMedia() const { return m_libraryMedia; }
    QStringList libraryFonts() const { return m_libraryFonts; }
    QStringList libraryLapTimings() const { return m_libraryLapTimings; }
    QString deviceLapTimingPath() const { return m_deviceLapTimingPath; }
    QString fontCachePath() const { return m_fontCachePath; }
    QString deviceAssetsPath() const { return m_deviceAssetsPath; }
    QString deviceMediaPath() const { return m_deviceMediaPath; }
    bool deviceAssetsAvailable() const { return m_deviceAssetsAvailable; }
    QString libraryAssetsPath() const { return m_libraryAssetsPath; }
    QString libraryMediaPath() const { return m_libraryMediaPath; }
    bool libraryAssetsAvailable() const { return m_libraryAssetsAvailable; }

    // Neither this function nor its library counterpart is a slot or invokable, so they are
    // reached from C++ only. The bool result is the caller's sole report of success.
    bool saveDeviceFile(const QString &relativePath, const QByteArray &content);
    bool saveLibraryFile(const QString &relativePath, const QByteArray &content);
    void refreshDeviceAssets();

    // Paths relative to the process's working folder, for the device's own file tree.
    static QString deviceAssetsFolder();
    static QString libraryFolder();
    static QString configFilePath();
    static QString configAssetsFolder();
    // A static function has no presenter at hand: it cannot assign the list members or emit their
    // change signals itself. Code that needs the properties to follow a removal must get them
    // updated by another route.
    static bool removeDeviceAsset(const QString &name);
    static bool removeLibraryAsset(const QString &name);
    static bool removeFileAt(const QString &path);
    static QByteArray readFileAt(const QString &path);
    static bool saveFileAt(const QString &path, const QByteArray &content);
    static QStringList listFiles(const QString &folderPath);
    // Returns nothing, unlike the bool-returning file helpers above, so a caller that must know
    // whether the files arrived has to check the target folder itself.
    static void copyFolder(const QString &sourceFolder, const QString &targetFolder);

public slots:
    // Being slots, these can be called from QML as well as connected to signals. The ones that
    // change files return void, so QML gets no direct result from the call.
    void clearLibraryFiles();
    void clearDeviceFiles();
    // Takes a QUrl, the type in which QML file dialogs hand over a selection, while the removing
    // and cross-copying slots take a plain path within the collection.
    void addFileToLibrary(const QUrl &filePath, const QString &libFolderName);
    void addFileToDevice(const QUrl &filePath, const QString &devFolderName);
    void removeFileFromLibrary(const QString &filePathWithinLib);
    void removeFileFromDevice(const QString &filePathWithinDev);
    void addFileToDeviceFromLibrary(const QString &filePathWithinLib);
    void addFileToLibraryFromDevice(const QString &filePathWithinDev);
    QByteArray readLibraryFile(const QString &filePathWithinLib);
    QByteArray readDeviceFile(const QString &filePathWithinDev);
    // Takes the whole font list as its argument, the same parameter type that deviceFontsChanged
    // carries, not a single added or removed name.
    void handleDeviceFontsChanged(const QStringList &fonts);
    void handleLibraryFontsChanged(const QStringList &fonts);
    QStringList deviceFiles();
    QStringList libraryFiles();
    // A QHash has no defined iteration order, so compare two results by key lookup and not by
    // walking them side by side.
    QHash<QString, QString> deviceHashes();
    QHash<QString, QString> libraryHashes();
    QSize readImageSize(const QString &fileName);

signals:
    // Each property signal carries the new value, which lets a C++ receiver use it without calling
    // the getter. The parameter type has to stay in step with the property's type.
    void deviceImagesChanged(const QStringList &deviceImages);
    void deviceMediaChanged(const QStringList &deviceMedia);
    void deviceFontsChanged(const QStringList &deviceFonts);
    void deviceLapTimingsChanged(const QStringList &deviceLapTimings);
    void libraryImagesChanged(const QStringList &libraryImages);
    void libraryMediaChanged(const QStringList &libraryMedia);
    void libraryFontsChanged(const QStringList &libraryFonts);
    void libraryLapTimingsChanged(const QStringList &libraryLapTimings);
    void deviceLapTimingPathChanged(const QString &deviceLapTimingPath);
    void fontCachePathChanged(const QString &fontCachePath);
    void deviceAssetsPathChanged(const QString &deviceAssetsPath);
    void deviceMediaPathChanged(const QString &deviceMediaPath);
    void deviceAssetsAvailableChanged(bool deviceAssetsAvailable);
    void libraryAssetsPathChanged(const QString &libraryAssetsPath);
    void libraryMediaPathChanged(const QString &libraryMediaPath);
    void libraryAssetsAvailableChanged(bool libraryAssetsAvailable);

private:
    // Stores a different value and emits its signal; an equal value changes nothing.

    void addLocalFile(FileCollection *target, const QUrl &filePath, const QString &folderName);
    // Static and given both ends explicitly, so one routine can serve either direction; the same
    // relative path names the file on both sides.
    static void copyBetween(FileCollection *from, FileCollection *to, const QString &relativePath);
    // The owner is const, so fonts can be read from the collection here but the collection cannot
    // be altered through this pointer.
    void cacheFonts(const FileCollection *owner, const QStringList &fonts, const char *failureMessage);

    // These members back the properties above. QML reads a property again only after its NOTIFY
    // signal, so assigning one without emitting leaves bindings showing the old value.
    QStringList m_deviceImages;
    QStringList m_deviceMedia;
    QStringList m_deviceFonts;
    QStringList m_deviceLapTimings;
    QStringList m_libraryImages;
    QStringList m_libraryMedia;
    QStringList m_libraryFonts;
    QStringList m_libraryLapTimings;
    QString m_deviceLapTimingPath;
    QString m_fontCachePath;
    QString m_deviceAssetsPath;
    QString m_deviceMediaPath;
    // False until a value is stored, so QML starts out seeing the assets as unavailable.
    bool m_deviceAssetsAvailable = false;
    QString m_libraryAssetsPath;
    QString m_libraryMediaPath;
    bool m_libraryAssetsAvailable = false;
    // Plain pointers that are not reset when a collection is destroyed, so a null check cannot
    // detect one that has already gone.
    FileCollection *m_library = nullptr;
    FileCollection *m_device = nullptr;
    // QTemporaryDir creates its folder on construction and by default deletes it with its contents
    // on destruction, so a font path taken from the cache must not be used after the presenter is
    // gone. Declared last, it is also destroyed before the other members.
    QTemporaryDir m_fontCache;
};
