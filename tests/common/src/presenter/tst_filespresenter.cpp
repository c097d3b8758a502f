/*
 * Exercises FilesPresenter over two FileCollections, a library and a device, that live side by
 * side in a temporary folder. Files are put in through a collection, the presenter or the disk,
 * and the presenter's lists, signals and file contents are then compared. Qt Test runs init before
 * each test, so each one starts with a new folder and new collections. Expected log lines are
 * announced with ignoreMessage before the call that writes them, and a test fails if such a line
 * never comes.
 */
#include "filecollection.h"
#include "filespresenter.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A failed open marks the running test as failed, but QVERIFY2 returns from this helper only, so
// the calling test continues. The macro needs a function returning void.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(content);
}

// The presenter hands out most of its folders as file URLs, while QDir and QFile want plain paths.
QString localPath(const QString &url)
{
    return QUrl(url).toLocalFile();
}

} // namespace

class TestFilesPresenter : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void constructionTakesOverBothSides();
    void fontsAreCachedOnce();
    void missingFontIsLoggedAndStillListed();
    void addLocalFileToDevice();
    void copiesBetweenSides();
    void readImageSize();
    void copyFolderKeepsExistingTargets();
    void namesLeavingTheFolderAreRefused();
    void absentCollections();

private:
    // Declared first and therefore destroyed last, so the folder outlives the two collections
    // rooted in it.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FileCollection> m_library;
    std::unique_ptr<FileCollection> m_device;
};

void TestFilesPresenter::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_library = std::make_unique<FileCollection>(m_dir->filePath(QStringLiteral("library")));
    m_device = std::make_unique<FileCollection>(m_dir->filePath(QStringLiteral("device")));
}

void TestFilesPresenter::constructionTakesOverBothSides()
{
    // Both files exist before the presenter does, so the lists checked below must be read during
    // construction and can't come from a later change signal.
    QVERIFY(m_device->saveFile(QStringLiteral("images/a.png"), "a"));
    QVERIFY(m_library->saveFile(QStringLiteral("laptiming/t.trk"), "t"));
    FilesPresenter presenter(m_library.get(), m_device.get());
    QVERIFY(presenter.libraryAssetsAvailable());
    // The library counts as available from the start, the device only after refreshDeviceAssets
    // has been called.
    QVERIFY(!presenter.deviceAssetsAvailable());
    QVERIFY(presenter.deviceAssetsPath().startsWith(QLatin1String("file:///")));
    QVERIFY(presenter.libraryAssetsPath().startsWith(QLatin1String("file:///")));
    QCOMPARE(localPath(presenter.deviceAssetsPath()), m_device->rootPath());
    QCOMPARE(localPath(presenter.libraryMediaPath()), m_library->mediaPath());
    // Compared without localPath: unlike the asset and media paths above, this one is a plain
    // path.
    QCOMPARE(presenter.deviceLapTimingPath(), m_device->lapTimingPath());
    QVERIFY(QDir(localPath(presenter.fontCachePath())).exists());
    QCOMPARE(presenter.deviceImages(), QStringList{QStringLiteral("a.png")});
    QCOMPARE(presenter.libraryLapTimings(), QStringList{QStringLiteral("t.trk")});
    // The file lists and the hash keys use paths relative to the collection's root, folder
    // included, whereas deviceImages and the other lists by kind hold bare file names.
    QCOMPARE(presenter.deviceFiles(), QStringList{QStringLiteral("images/a.png")});
    QCOMPARE(presenter.libraryHashes().keys(), QStringList{QStringLiteral("laptiming/t.trk")});

    QSignalSpy available(&presenter, &FilesPresenter::deviceAssetsAvailableChanged);
    presenter.refreshDeviceAssets();
    presenter.refreshDeviceAssets();
    // The second refresh finds the device already available, and the signal fires only when that
    // changes.
    QCOMPARE(available.count(), 1);
    QVERIFY(presenter.deviceAssetsAvailable());
}

void TestFilesPresenter::fontsAreCachedOnce()
{
    // The same name with different content on each side, so the cached bytes tell which copy was
    // taken.
    QVERIFY(m_device->saveFile(QStringLiteral("fonts/shared.ttf"), "device font"));
    QVERIFY(m_library->saveFile(QStringLiteral("fonts/shared.ttf"), "library font"));
    FilesPresenter presenter(m_library.get(), m_device.get());
    const QString cache = localPath(presenter.fontCachePath());
    QCOMPARE(QDir(cache).entryList(QDir::Files), QStringList{QStringLiteral("shared.ttf")});
    // The device's copy came first; the library's is not copied over it.
    QFile cached(cache + QStringLiteral("/shared.ttf"));
    QVERIFY(cached.open(QIODevice::ReadOnly));
    QCOMPARE(cached.readAll(), QByteArray("device font"));

    QSignalSpy fonts(&presenter, &FilesPresenter::libraryFontsChanged);
    // Saving a font through the presenter is enough to update the list, emit the signal once and
    // copy the file into the cache.
    QVERIFY(presenter.saveLibraryFile(QStringLiteral("fonts/more.ttf"), "more"));
    QCOMPARE(fonts.count(), 1);
    QCOMPARE(presenter.libraryFonts(), (QStringList{QStringLiteral("more.ttf"), QStringLiteral("shared.ttf")}));
    QVERIFY(QFile::exists(cache + QStringLiteral("/more.ttf")));
    // Cached fonts stay when their file goes.
    presenter.removeFileFromLibrary(QStringLiteral("fonts/more.ttf"));
    QVERIFY(QFile::exists(cache + QStringLiteral("/more.ttf")));
}

void TestFilesPresenter::missingFontIsLoggedAndStillListed()
{
    FilesPresenter presenter(m_library.get(), m_device.get());
    QTest::ignoreMessage(QtInfoMsg, "Failed to add device font to cache dir: gone.ttf");
    // Calls the handler directly with a name that has no file behind it. The copy to the cache
    // fails and is logged, yet the name still enters the list.
    presenter.handleDeviceFontsChanged({QStringLiteral("gone.ttf")});
    QCOMPARE(presenter.deviceFonts(), QStringList{QStringLiteral("gone.ttf")});

    // A name from outside that would climb out of the fonts folder or the cache is refused.
    QTest::ignoreMessage(QtInfoMsg, "Failed to add library font to cache dir: ../x.ttf");
    presenter.handleLibraryFontsChanged({QStringLiteral("../x.ttf")});
}

void TestFilesPresenter::addLocalFileToDevice()
{
    const QString local = m_dir->filePath(QStringLiteral("pics"));
    QDir().mkpath(local);
    writeFile(local + QStringLiteral("/logo.png"), "logo");
    FilesPresenter presenter(m_library.get(), m_device.get());
    QSignalSpy images(&presenter, &FilesPresenter::deviceImagesChanged);
    // The second argument is the target folder; the file name is taken from the URL, which gives
    // images/logo.png.
    presenter.addFileToDevice(QUrl::fromLocalFile(local + QStringLiteral("/logo.png")), QStringLiteral("images"));
    QCOMPARE(images.count(), 1);
    QCOMPARE(presenter.deviceImages(), QStringList{QStringLiteral("logo.png")});
    QCOMPARE(presenter.readDeviceFile(QStringLiteral("images/logo.png")), QByteArray("logo"));

    // A local file that cannot be opened does nothing.
    presenter.addFileToLibrary(QUrl::fromLocalFile(local + QStringLiteral("/none.png")), QStringLiteral("images"));
    QVERIFY(presenter.libraryImages().isEmpty());
}

void TestFilesPresenter::copiesBetweenSides()
{
    FilesPresenter presenter(m_library.get(), m_device.get());
    QVERIFY(presenter.saveLibraryFile(QStringLiteral("media/beep.wav"), "beep"));
    presenter.addFileToDeviceFromLibrary(QStringLiteral("media/beep.wav"));
    QCOMPARE(presenter.deviceMedia(), QStringList{QStringLiteral("beep.wav")});
    // Equal maps mean that the copy has the same relative path and the same hash as its source.
    QCOMPARE(presenter.deviceHashes(), presenter.libraryHashes());

    // A failed read writes nothing on the other side.
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^Unable to load file: ")));
    presenter.addFileToDeviceFromLibrary(QStringLiteral("media/none.wav"));
    QCOMPARE(presenter.deviceMedia(), QStringList{QStringLiteral("beep.wav")});

    presenter.removeFileFromDevice(QStringLiteral("media/beep.wav"));
    QVERIFY(presenter.deviceMedia().isEmpty());
    presenter.addFileToLibraryFromDevice(QStringLiteral("images/x.png"));
    // The library still holds media/beep.wav here, because copying to the device left the source
    // in place, so there is something to clear.
    presenter.clearLibraryFiles();
    QVERIFY(presenter.libraryFiles().isEmpty());
}

void TestFilesPresenter::readImageSize()
{
    FilesPresenter presenter(m_library.get(), m_device.get());
    // Width and height differ, so swapping them would be noticed.
    QImage image(7, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    // A misleading extension: the format comes from the content.
    QVERIFY(image.save(m_device->imagesPath() + QStringLiteral("/photo.jpg"), "PNG"));
    QVERIFY(m_device->saveFile(QStringLiteral("images/fake.png"), "not an image"));
    // The name is relative to the images folder, without the images/ prefix that saveFile takes. A
    // file that is missing or can't be decoded gives an invalid QSize.
    QCOMPARE(presenter.readImageSize(QStringLiteral("photo.jpg")), QSize(7, 3));
    QVERIFY(!presenter.readImageSize(QStringLiteral("fake.png")).isValid());
    QVERIFY(!presenter.readImageSize(QStringLiteral("none.png")).isValid());
}

void TestFilesPresenter::copyFolderKeepsExistingTargets()
{
    const QString source = m_dir->filePath(QStringLiteral("source"));
    const QString target = m_dir->filePath(QStringLiteral("target"));
    QDir().mkpath(source);
    QDir().mkpath(target);
    writeFile(source + QStringLiteral("/a.txt"), "new a");
    writeFile(source + QStringLiteral("/b.txt"), "b");
    writeFile(target + QStringLiteral("/a.txt"), "old a");
    // An existing target isn't overwritten: a.txt is reported and keeps its old content, and
    // copying goes on with b.txt.
    QTest::ignoreMessage(QtInfoMsg, "Copy failed a.txt");
    FilesPresenter::copyFolder(source, target);
    QCOMPARE(FilesPresenter::listFiles(target), (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
    QCOMPARE(FilesPresenter::readFileAt(target + QStringLiteral("/a.txt")), QByteArray("old a"));

    // The message names only the last part of the source path, so it can be matched as a fixed
    // text.
    QTest::ignoreMessage(QtInfoMsg, "Source directory does not exist none");
    FilesPresenter::copyFolder(m_dir->filePath(QStringLiteral("none")), target);
    QVERIFY(FilesPresenter::listFiles(m_dir->filePath(QStringLiteral("none"))).isEmpty());
}

void TestFilesPresenter::namesLeavingTheFolderAreRefused()
{
    const QRegularExpression refused(QStringLiteral("^FileCollection: refused a path"));
    // Each ignoreMessage accounts for one message, so it is repeated before every call that is
    // refused.
    QTest::ignoreMessage(QtWarningMsg, refused);
    QVERIFY(!FilesPresenter::removeDeviceAsset(QStringLiteral("../../etc/passwd")));
    QTest::ignoreMessage(QtWarningMsg, refused);
    QVERIFY(!FilesPresenter::removeLibraryAsset(QStringLiteral("/etc/passwd")));

    FilesPresenter presenter(m_library.get(), m_device.get());
    writeFile(m_dir->filePath(QStringLiteral("outside.txt")), "keep");
    const QString pics = m_dir->filePath(QStringLiteral("outside.txt"));
    QTest::ignoreMessage(QtWarningMsg, refused);
    // The folder part is what leads out of the device here, while the file name itself is
    // harmless.
    presenter.addFileToDevice(QUrl::fromLocalFile(pics), QStringLiteral("../.."));
    QTest::ignoreMessage(QtWarningMsg, refused);
    // From the device's images folder this path leads to outside.txt, which exists. Since that
    // file is no image, the size would be invalid in either case, and it is the expected warning
    // that shows the refusal.
    QVERIFY(!presenter.readImageSize(QStringLiteral("../../outside.txt")).isValid());
}

void TestFilesPresenter::absentCollections()
{
    // Both collections may be null: lists and reads come back empty, saving returns false, and
    // copying or clearing does nothing. The library still reports itself as available.
    FilesPresenter presenter(nullptr, nullptr);
    QVERIFY(presenter.deviceFiles().isEmpty());
    QVERIFY(presenter.readLibraryFile(QStringLiteral("images/a.png")).isEmpty());
    QVERIFY(!presenter.saveDeviceFile(QStringLiteral("images/a.png"), "a"));
    presenter.addFileToDeviceFromLibrary(QStringLiteral("images/a.png"));
    presenter.clearDeviceFiles();
    QVERIFY(!presenter.readImageSize(QStringLiteral("a.png")).isValid());
    QVERIFY(presenter.libraryAssetsAvailable());
}

// With Qt Gui in use this main creates a GUI application, so a platform plugin must load; on a
// machine without a display, the offscreen platform serves.
QTEST_MAIN(TestFilesPresenter)
#include "tst_filespresenter.moc"
