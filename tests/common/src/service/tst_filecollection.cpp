/*
 * Exercises FileCollection on real folders: creating them, listing by kind, saving, reading,
 * hashing, removing, and refusing paths that lead outside the root. Tests place files either
 * through the collection or directly with writeFile(). Files placed directly are listed by a
 * collection constructed afterwards or by a later refresh(). Signal spies check that a change
 * signal comes only when a list really changes. All tests share m_dir, which init() replaces
 * before each run.
 */
#include "filecollection.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A failed QVERIFY2 returns from this helper only; the failure is recorded but the calling test
// runs on. The file is flushed and closed when it goes out of scope, so the content is on disk
// once the call returns.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(content);
}

} // namespace

class TestFileCollection : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void newCollectionCreatesItsFolders();
    void listsOnlyMatchingFiles();
    void saveFileUpdatesItsKind();
    void hashesAreSha1OfContent();
    void missingFilesReadEmpty();
    void clearFilesKeepsUnlistedFiles();
    void pathsOutsideTheRootAreRefused_data();
    void pathsOutsideTheRootAreRefused();
    void linksLeavingTheRootAreNotListed();

private:
    // Assigning a new folder destroys the previous object, which deletes the old folder with its
    // content.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Qt Test calls this before each test function and each data row, so no run sees files left by
// another. If the check fails, the test itself is not run.
void TestFileCollection::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestFileCollection::newCollectionCreatesItsFolders()
{
    // Neither "assets" nor "device" exists yet, so the constructor has to create the parent
    // folders as well.
    const QString root = m_dir->filePath(QStringLiteral("assets/device"));
    FileCollection collection(root);
    for (const char *folder : {"images", "media", "fonts", "laptiming"})
        QVERIFY(QDir(root + QLatin1Char('/') + QLatin1String(folder)).exists());
    QCOMPARE(collection.rootPath(), QDir(root).absolutePath());
    QCOMPARE(collection.fontsPath(), collection.rootPath() + QStringLiteral("/fonts"));
    QVERIFY(collection.files().isEmpty());

    // Nothing changed on disk since construction, so refresh() must not emit the signal.
    QSignalSpy images(&collection, &FileCollection::imagesChanged);
    collection.refresh();
    QCOMPARE(images.count(), 0);
}

void TestFileCollection::listsOnlyMatchingFiles()
{
    const QString root = m_dir->path();
    // A folder named like an image must not be listed; mkpath() also creates "images" for the
    // files below.
    QDir().mkpath(root + QStringLiteral("/images/extra.png"));
    writeFile(root + QStringLiteral("/images/photo.gif"), "gif");
    writeFile(root + QStringLiteral("/images/b.jpg"), "b");
    writeFile(root + QStringLiteral("/images/a.png"), "a");
    writeFile(root + QStringLiteral("/readme.txt"), "text");
    QDir().mkpath(root + QStringLiteral("/laptiming"));
    writeFile(root + QStringLiteral("/laptiming/b.trk"), "track");
    FileCollection collection(root);
    // The expected order is by name, although b.jpg was written first. images() gives bare names,
    // files() gives paths relative to the root.
    QCOMPARE(collection.images(), (QStringList{QStringLiteral("a.png"), QStringLiteral("b.jpg")}));
    QCOMPARE(collection.files(),
             (QStringList{QStringLiteral("images/a.png"), QStringLiteral("images/b.jpg"),
                          QStringLiteral("laptiming/b.trk")}));
}

void TestFileCollection::saveFileUpdatesItsKind()
{
    FileCollection collection(m_dir->path());
    QSignalSpy fonts(&collection, &FileCollection::fontsChanged);
    QVERIFY(collection.saveFile(QStringLiteral("fonts/new.ttf"), "font bytes"));
    QCOMPARE(fonts.count(), 1);
    // The signal carries the new list: at(0).at(0) is the first argument of the first emission.
    QCOMPARE(fonts.at(0).at(0).toStringList(), QStringList{QStringLiteral("new.ttf")});
    // Overwriting replaces the content but leaves the list of names unchanged, so the count stays
    // at 1.
    QVERIFY(collection.saveFile(QStringLiteral("fonts/new.ttf"), "other bytes"));
    QCOMPARE(fonts.count(), 1);
    QCOMPARE(collection.readFile(QStringLiteral("fonts/new.ttf")), QByteArray("other bytes"));

    // Folders in the path are not created.
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^Unable to save file: ")));
    QVERIFY(!collection.saveFile(QStringLiteral("fonts/sub/new.ttf"), "x"));

    collection.removeFile(QStringLiteral("fonts/new.ttf"));
    QCOMPARE(fonts.count(), 2);
    QVERIFY(collection.fonts().isEmpty());
}

void TestFileCollection::hashesAreSha1OfContent()
{
    FileCollection collection(m_dir->path());
    // An empty file still gets an entry, holding the well-known SHA-1 of empty input.
    QVERIFY(collection.saveFile(QStringLiteral("media/empty.wav"), QByteArray()));
    QVERIFY(collection.saveFile(QStringLiteral("images/a.png"), "abc"));
    const QHash<QString, QString> hashes = collection.hashes();
    QCOMPARE(hashes.size(), 2);
    QCOMPARE(hashes.value(QStringLiteral("media/empty.wav")),
             QStringLiteral("da39a3ee5e6b4b0d3255bfef95601890afd80709"));
    QCOMPARE(hashes.value(QStringLiteral("images/a.png")), QStringLiteral("a9993e364706816aba3e25717850c26c9cd0d89d"));
}

void TestFileCollection::missingFilesReadEmpty()
{
    FileCollection collection(m_dir->path());
    // Starts as true so that the failing read has to clear it. A missing file and an empty one
    // both return no bytes; only this flag tells them apart.
    bool ok = true;
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^Unable to load file: .*images/none.png")));
    QVERIFY(collection.readFile(QStringLiteral("images/none.png"), &ok).isEmpty());
    QVERIFY(!ok);
    QVERIFY(collection.saveFile(QStringLiteral("images/empty.png"), QByteArray()));
    QVERIFY(collection.readFile(QStringLiteral("images/empty.png"), &ok).isEmpty());
    QVERIFY(ok);
}

void TestFileCollection::clearFilesKeepsUnlistedFiles()
{
    const QString root = m_dir->path();
    FileCollection collection(root);
    QVERIFY(collection.saveFile(QStringLiteral("images/a.png"), "a"));
    QVERIFY(collection.saveFile(QStringLiteral("laptiming/t.trk"), "t"));
    // Written directly and not a listed kind: files() is empty after clearFiles() although this
    // file is still on disk.
    writeFile(root + QStringLiteral("/images/keep.bmp"), "bmp");
    QSignalSpy images(&collection, &FileCollection::imagesChanged);
    collection.clearFiles();
    QVERIFY(collection.files().isEmpty());
    QCOMPARE(images.count(), 1);
    QVERIFY(QFile::exists(root + QStringLiteral("/images/keep.bmp")));
}

void TestFileCollection::pathsOutsideTheRootAreRefused_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("parent") << QStringLiteral("../outside.png");
    // The first ".." leads back to the root and the second leaves it, so this reaches the same
    // file as the row above.
    QTest::newRow("parent inside a kind") << QStringLiteral("images/../../outside.png");
    QTest::newRow("absolute") << QStringLiteral("/tmp/outside.png");
    QTest::newRow("empty") << QString();
}

void TestFileCollection::pathsOutsideTheRootAreRefused()
{
    QFETCH(QString, path);
    // The root lies one level below the temporary folder, so "../outside.png" points to a real
    // file that the test owns.
    const QString root = m_dir->filePath(QStringLiteral("root"));
    FileCollection collection(root);
    writeFile(m_dir->filePath(QStringLiteral("outside.png")), "secret");
    const QRegularExpression refused(QStringLiteral("^FileCollection: refused a path"));
    // One ignoreMessage() call covers one message, so it is repeated before each of the three
    // operations.
    QTest::ignoreMessage(QtWarningMsg, refused);
    QVERIFY(collection.readFile(path).isEmpty());
    QTest::ignoreMessage(QtWarningMsg, refused);
    QVERIFY(!collection.saveFile(path, "overwritten"));
    QTest::ignoreMessage(QtWarningMsg, refused);
    collection.removeFile(path);
    // "secret" has 6 bytes and "overwritten" 11, and a removed file would report 0, so size 6
    // rules out both a write and a removal.
    QCOMPARE(QFile(m_dir->filePath(QStringLiteral("outside.png"))).size(), qint64(6));
}

void TestFileCollection::linksLeavingTheRootAreNotListed()
{
    const QString root = m_dir->filePath(QStringLiteral("root"));
    FileCollection collection(root);
    writeFile(m_dir->filePath(QStringLiteral("outside.png")), "secret");
    // This link sits inside the root but its target does not. The alias below points to a file
    // within the root and is accepted.
    QVERIFY(QFile::link(m_dir->filePath(QStringLiteral("outside.png")), root + QStringLiteral("/images/link.png")));
    QVERIFY(collection.saveFile(QStringLiteral("images/inside.png"), "inside"));
    QVERIFY(QFile::link(root + QStringLiteral("/images/inside.png"), root + QStringLiteral("/images/alias.png")));
    // The links were made without the collection, so it has to read the folder again.
    collection.refresh();
    QCOMPARE(collection.images(), (QStringList{QStringLiteral("alias.png"), QStringLiteral("inside.png")}));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^FileCollection: refused a path")));
    // The path itself contains no "..", so the refusal depends on where the link leads.
    QVERIFY(collection.readFile(QStringLiteral("images/link.png")).isEmpty());
    QCOMPARE(collection.readFile(QStringLiteral("images/alias.png")), QByteArray("inside"));
}

QTEST_GUILESS_MAIN(TestFileCollection)
#include "tst_filecollection.moc"
