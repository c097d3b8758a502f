// The window's file roads as a user takes them on a fresh machine: each file dialog opened from its
// menu entry or button, shown in the window with its folder and filters, a file chosen, a name typed
// with Return, a dialog cancelled; and the logs drawer's folder tree expanded and collapsed by mouse,
// a shown folder deleted, a root folder that is not there. The real program objects and Main.qml;
// any "is not installed" or "Failed to load" warning fails the test. Pictures go to test-output/.
#include "applicationfonts.h"
#include "kaquickview.h"
#include "logformatloaders.h"
#include "logsdatapresenter.h"
#include "logsynth.h"
#include "programobjects.h"
#include "qmltypes.h"
#include "realprogramoptions.h"
#include "settingspresenter.h"
#include "toastmanager.h"
#include "windowpixels.h"
#include "windowset.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QQuickItem>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

QTemporaryDir &home()
{
    static QTemporaryDir dir;
    return dir;
}

constexpr int kCeilingMs = 30000;
constexpr int kTurnMs = 100;

// Runs the event loop, a turn at most at a time, until `done` holds or the ceiling passes.
template<class Done>
bool waitFor(QQuickWindow *window, Done done)
{
    const QDeadlineTimer ceiling(kCeilingMs);
    QSignalSpy frames(window, &QQuickWindow::frameSwapped);
    while (!done() && !ceiling.hasExpired())
        frames.wait(kTurnMs);
    return done();
}

using WindowPixels::visibleItems;

QList<QQuickItem *> visibleWhere(QQuickItem *root, const std::function<bool(QQuickItem *)> &wanted)
{
    QList<QQuickItem *> items = visibleItems<QQuickItem>(root);
    items.removeIf([&](QQuickItem *item) { return !wanted(item); });
    return items;
}

QQuickItem *named(QQuickItem *root, const QString &name)
{
    const QList<QQuickItem *> items = visibleWhere(root, [&](QQuickItem *item) { return item->objectName() == name; });
    return items.isEmpty() ? nullptr : items.first();
}

QQuickItem *reading(QQuickItem *root, const QString &text)
{
    const QList<QQuickItem *> items
        = visibleWhere(root, [&](QQuickItem *item) { return item->property("text").toString() == text; });
    return items.isEmpty() ? nullptr : items.first();
}

// What a user does with a file dialog.
enum class Answer { Choose, TypeAndReturn, Cancel };

} // namespace

Q_DECLARE_METATYPE(Answer)

class tst_FileDialogsWindow : public QObject
{
    Q_OBJECT

public:
    static void initMain();

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void fileDialogs_data();
    void fileDialogs();
    void browserFolders();

private:
    void click(QQuickItem *item);
    void click(const std::function<QQuickItem *()> &find);
    // Opens the popup of `entry` of the File menu by mouse, or the dialog itself for a dialog entry.
    void chooseFileMenuEntry(const QString &entry);
    QQuickItem *shownDialog() const;
    QImage grab(const QString &name);

    std::unique_ptr<ProgramObjects> m_program;
    KaQuickView *m_window = nullptr;
    LogsDataPresenter *m_presenter = nullptr;
    QString m_logs;
};

void tst_FileDialogsWindow::initMain()
{
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QSG_RHI_BACKEND", "opengl");
    qputenv("HOME", home().path().toUtf8());
    qputenv("XDG_DATA_HOME", home().filePath("data").toUtf8());
    qputenv("XDG_CONFIG_HOME", home().filePath("config").toUtf8());
    qputenv("XDG_CACHE_HOME", home().filePath("cache").toUtf8());
    qputenv("XDG_RUNTIME_DIR", home().filePath("run").toUtf8());
    QDir(home().path()).mkpath("run");
    // Started from the home folder, as from a desktop: a dialog with no folder of its own starts there.
    QDir::setCurrent(home().path());
    QFile::setPermissions(home().filePath("run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                      | QFileDevice::ExeOwner);
    QCoreApplication::setOrganizationName(QStringLiteral("Kavori"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("kavori.com"));
    QCoreApplication::setApplicationName(QStringLiteral("Pellaris"));
    installLogReaders();
}

void tst_FileDialogsWindow::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs a display (the test script runs the tests under Xvfb)");
    QDir().mkpath(PELLARIS_TEST_OUTPUT_DIR);
    installApplicationFonts();
    registerQmlTypes();

    LogSynth::Spec spec;
    spec.durationSeconds = 60;
    spec.channelCount = 4;
    m_logs = home().filePath("logs");
    QVERIFY(QDir().mkpath(m_logs));
    {
        QFile file(m_logs + "/sample.klo");
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(LogSynth::framedLz4(LogSynth::Generator(spec))) > 0);
    }
    const QString folder = home().filePath("data/Kavori/Pellaris");
    QVERIFY(QDir().mkpath(folder));
    const QString database = QFileInfo(QStringLiteral(PELLARIS_BINARY)).absolutePath() + QStringLiteral("/channels.db");
    QVERIFY(QFile::copy(database, folder + "/channels.db"));

    m_program = std::make_unique<ProgramObjects>(realProgramOptions(folder));
    m_program->settings()->set_logsPath(QUrl::fromLocalFile(m_logs));
    m_program->createWindows();
    m_presenter = m_program->logsDataPresenter();
    m_window = m_program->windows()->window(0);
    QVERIFY(m_presenter && m_window);
    m_window->resize(1400, 860);
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void tst_FileDialogsWindow::init()
{
    // A QML module missing at run time, the dialogs' own imports included, fails the function.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("is not installed|Failed to load")));
}

void tst_FileDialogsWindow::cleanupTestCase()
{
    if (m_program)
        m_program->shutdown();
    m_program.reset();
}

void tst_FileDialogsWindow::click(QQuickItem *item)
{
    QVERIFY(item);
    click([item] { return item; });
}

void tst_FileDialogsWindow::click(const std::function<QQuickItem *()> &find)
{
    // Where the item stands once it has stopped moving: a popup opening or a view being laid out
    // would take the click elsewhere. A view may make its rows afresh meanwhile: the item is
    // found again at each frame.
    const auto centre = [&] {
        QQuickItem *item = find();
        return item ? item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint() : QPoint(-1, -1);
    };
    QPoint at = centre();
    QVERIFY(waitFor(m_window, [&] {
        QSignalSpy frame(m_window, &QQuickWindow::frameSwapped);
        m_window->update();
        frame.wait(kTurnMs);
        const QPoint now = centre();
        return std::exchange(at, now) == now && now != QPoint(-1, -1);
    }));
    QTest::mouseClick(m_window, Qt::LeftButton, {}, at);
}

void tst_FileDialogsWindow::chooseFileMenuEntry(const QString &entry)
{
    QQuickItem *content = m_window->contentItem();
    QQuickItem *menuBar = named(content, QStringLiteral("menuBar"));
    QVERIFY(menuBar);
    click(reading(menuBar, tr("File")));
    QVERIFY(waitFor(m_window, [&] { return named(content, entry) != nullptr; }));
    QQuickItem *item = named(content, entry);
    QVERIFY2(item->isEnabled(), qPrintable(entry));
    click(item);
}

// The QML dialog standing open in the window: its file list.
QQuickItem *tst_FileDialogsWindow::shownDialog() const
{
    return named(m_window->contentItem(), QStringLiteral("fileDialogListView"));
}

QImage tst_FileDialogsWindow::grab(const QString &name)
{
    QSignalSpy drawn(m_window, &QQuickWindow::frameSwapped);
    m_window->contentItem()->update();
    drawn.wait(kCeilingMs);
    const QImage picture = m_window->grabWindow();
    picture.save(QStringLiteral(PELLARIS_TEST_OUTPUT_DIR "/filedialogs-%1.png").arg(name));
    return picture;
}

void tst_FileDialogsWindow::fileDialogs_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("fails");

    // In this order: the log is open for the export, the pack is written before it is read.
    QTest::newRow("open log") << "openLogItem" << QStringList() << "openLogDialog" << "Kavori Logs (*.klo *.klf *.cvl)"
                              << Answer::Choose << "sample.klo" << "" << false;
    QTest::newRow("export setup pack") << "exportSetupPackItem" << QStringList() << "exportSetupPackDialog"
                                       << "Kavori maths/tables/channels (*.kamtc)" << Answer::TypeAndReturn
                                       << "pack" << "pack.kamtc" << false;
    QTest::newRow("import setup pack") << "importSetupPackItem" << QStringList() << "importSetupPackDialog"
                                       << "Kavori maths/tables/channels (*.kamtc)" << Answer::Choose
                                       << "pack.kamtc" << "" << false;
    QTest::newRow("import track file cancelled") << "importTrackFileItem" << QStringList() << "importTrackDialog"
                                                 << "GeoJSON Track Files (*.geojson)" << Answer::Cancel << ""
                                                 << "" << false;
    const QStringList exportButtons{"exportAll", "exportButton"};
    QTest::newRow("export log") << "exportLogItem" << exportButtons << "exportSaveDialog" << "CSV files (*.csv)"
                                << Answer::TypeAndReturn << "run" << "run.csv" << false;
    // A folder that is not there: the toast says why.
    QTest::newRow("export log failed") << "exportLogItem" << exportButtons << "exportSaveDialog"
                                       << "CSV files (*.csv)" << Answer::TypeAndReturn << "gone/run" << "" << true;
}

void tst_FileDialogsWindow::fileDialogs()
{
    QFETCH(QString, entry);
    QFETCH(QStringList, buttons);
    QFETCH(QString, dialog);
    QFETCH(QString, filter);
    QFETCH(Answer, answer);
    QFETCH(QString, name);
    QFETCH(QString, written);
    QFETCH(bool, fails);
    QQuickItem *content = m_window->contentItem();
    QSignalSpy toasts(&ToastManager::instance(), &ToastManager::toastRequested);

    chooseFileMenuEntry(entry);
    if (QTest::currentTestFailed())
        return;
    // A popup still moving into place would take the click elsewhere.
    const auto settled = [&] {
        for (QObject *popup : m_window->rootObject()->findChildren<QObject *>())
            if (popup->inherits("QQuickPopup") && popup->property("visible").toBool() && !popup->property("opened").toBool())
                return false;
        return true;
    };
    for (const QString &button : buttons) {
        QVERIFY(waitFor(m_window, [&] { return named(content, button) != nullptr && settled(); }));
        QQuickItem *opener = named(content, button);
        QVERIFY(waitFor(m_window, [&] { return opener->isEnabled(); }));
        click(opener);
    }
    QObject *fileDialog = m_window->rootObject()->findChild<QObject *>(dialog);
    if (!fileDialog) // inside a popup's loader, which is not a child of the document
        for (QQuickItem *item : visibleItems<QQuickItem>(content))
            if ((fileDialog = item->findChild<QObject *>(dialog)))
                break;
    QVERIFY(fileDialog);
    QVERIFY(waitFor(m_window, [&] { return fileDialog->property("visible").toBool() && shownDialog(); }));
    QCOMPARE(fileDialog->property("parentWindow").value<QWindow *>(), m_window);
    QCOMPARE(fileDialog->property("nameFilters").toStringList().value(0), filter);
    const QUrl folder = fileDialog->property("currentFolder").toUrl();
    if (dialog == QLatin1String("openLogDialog"))
        QCOMPARE(folder, QUrl::fromLocalFile(m_logs));
    QVERIFY(folder.isLocalFile() && QFileInfo(folder.toLocalFile()).isDir());
    QVERIFY(waitFor(m_window, settled));
    QQuickItem *list = shownDialog();
    grab(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));

    const auto footerButton = [&](const QString &text) {
        QQuickItem *top = list;
        while (top->parentItem() && top->parentItem() != content && !top->inherits("QQuickOverlay"))
            top = top->parentItem();
        return reading(top, text);
    };
    switch (answer) {
    case Answer::Choose: {
        QVERIFY(QFileInfo::exists(folder.toLocalFile() + '/' + name));
        QVERIFY(waitFor(m_window, [&] { return reading(list, name) != nullptr; }));
        click(reading(list, name));
        QVERIFY(waitFor(m_window, [&] { return fileDialog->property("selectedFile").toUrl().fileName() == name; }));
        click(footerButton(tr("Open")));
        break;
    }
    case Answer::TypeAndReturn: {
        QQuickItem *field = named(list->parentItem()->parentItem(), QStringLiteral("fileNameTextField"));
        if (!field)
            field = named(content, QStringLiteral("fileNameTextField"));
        QVERIFY(field);
        click(field);
        QTest::keyClick(m_window, Qt::Key_A, Qt::ControlModifier);
        for (const QChar c : name)
            QTest::keyClick(m_window, c.toLatin1());
        QTest::keyClick(m_window, Qt::Key_Return);
        break;
    }
    case Answer::Cancel:
        click(footerButton(tr("Cancel")));
        break;
    }
    QVERIFY(waitFor(m_window, [&] { return !fileDialog->property("visible").toBool() && !shownDialog(); }));

    if (!written.isEmpty()) {
        const QString path = folder.toLocalFile() + '/' + written;
        QVERIFY2(waitFor(m_window, [&] { return QFileInfo(path).size() > 0; }),
                 qPrintable(path + " from " + fileDialog->property("selectedFile").toString() + "; "
                            + QDir(folder.toLocalFile()).entryList(QDir::Files).join(", ")));
    }
    if (entry == QLatin1String("openLogItem")) {
        QVERIFY(waitFor(m_window, [&] { return m_presenter->logOpen(); }));
    }
    if (answer == Answer::Cancel)
        QCOMPARE(QDir(home().filePath("data/Kavori/Pellaris/tracks")).entryList(QDir::Files), QStringList());
    const auto errors = [&] {
        QStringList texts;
        for (const QList<QVariant> &toast : toasts)
            if (toast.value(1).toInt() == ToastManager::Error)
                texts.append(toast.value(0).toString());
        return texts;
    };
    if (fails) {
        // The reason follows the message's own words.
        QVERIFY(waitFor(m_window, [&] { return !errors().isEmpty(); }));
        QVERIFY2(errors().first().section(QLatin1String(": "), 1).size() > 3, qPrintable(errors().first()));
        QVERIFY(!QFileInfo::exists(folder.toLocalFile() + "/gone"));
    } else {
        QCOMPARE(errors(), QStringList());
    }
}

void tst_FileDialogsWindow::cleanup()
{
    // The popup an entry opened and a dialog left open, closed for the next row, also after a
    // failed check. Closing one may destroy others.
    QList<QPointer<QObject>> open;
    for (QObject *object : m_window->rootObject()->findChildren<QObject *>())
        if ((object->objectName().endsWith(QLatin1String("Popup")) && object->property("opened").toBool())
            || (object->inherits("QQuickAbstractDialog") && object->property("visible").toBool()))
            open.append(object);
    for (const QPointer<QObject> &object : open)
        if (object)
            QMetaObject::invokeMethod(object, "close");
    QVERIFY(waitFor(m_window, [&] { return !shownDialog(); }));
}

// The drawer's tree on a folder of logs and sub-folders, by mouse: a folder opens and closes, one
// click marks one row, a double click opens the log, a folder deleted while shown leaves, a root
// that is not there says so.
void tst_FileDialogsWindow::browserFolders()
{
    const QString root = home().filePath("tree");
    for (const char *folder : {"tree/laps", "tree/laps/stint 2", "tree/empty"})
        QVERIFY(QDir(home().path()).mkpath(folder));
    QVERIFY(QFile::copy(m_logs + "/sample.klo", root + "/a.klo"));
    for (const char *file : {"tree/laps/b.klo", "tree/laps/stint 2/c.klo", "tree/notes.txt"}) {
        QFile f(home().filePath(file));
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("x") == 1);
    }

    QQuickItem *content = m_window->contentItem();
    QQuickItem *browser = named(content, QStringLiteral("logBrowser"));
    QVERIFY(browser);
    // The row a text stands in.
    const auto rowOf = [&](const QString &text) -> QQuickItem * {
        const QList<QQuickItem *> rows = visibleWhere(browser, [&](QQuickItem *item) {
            const QObject *model = item->property("highlighted").isValid() ? item->property("model").value<QObject *>() : nullptr;
            return model && model->property("fileName").toString() == text;
        });
        return rows.isEmpty() ? nullptr : rows.first();
    };
    const auto highlighted = [&] {
        return visibleWhere(browser, [](QQuickItem *item) { return item->property("highlighted").toBool(); }).size();
    };
    // The rows shown one under another in this order, as they stand once a folder's listing has
    // been sorted: a click aimed before the sort would land on another row.
    const auto shownInOrder = [&](const QStringList &texts) {
        qreal above = -1;
        for (const QString &text : texts) {
            QQuickItem *row = rowOf(text);
            if (!row || row->mapToScene(QPointF(0, 0)).y() <= above)
                return false;
            above = row->mapToScene(QPointF(0, 0)).y();
        }
        return true;
    };
    const QStringList top{"a.klo", "empty", "laps"};
    const QStringList opened{"a.klo", "empty", "laps", "b.klo", "stint 2"};

    m_presenter->set_rootUrl(QUrl::fromLocalFile(root));
    QVERIFY(waitFor(m_window, [&] { return shownInOrder(top); }));
    QVERIFY(!reading(browser, "notes.txt"));
    QVERIFY(!named(content, QStringLiteral("logRootMissing")));

    // Open a folder and a folder in it, and close the inner one again: their logs and sub-folder
    // come and go, and the one row clicked is marked.
    click([&] { return rowOf("laps"); });
    QVERIFY(waitFor(m_window, [&] { return shownInOrder(opened); }));
    QVERIFY(waitFor(m_window, [&] { return highlighted() == 1; }));
    QVERIFY(rowOf("laps")->property("highlighted").toBool());
    for (const bool opening : {true, false, true}) {
        click([&] { return rowOf("stint 2"); });
        QVERIFY2(waitFor(m_window, [&] { return shownInOrder(opened) && (reading(browser, "c.klo") != nullptr) == opening; }),
                 opening ? "opening" : "closing");
        // Rows made afresh replace the old ones within a frame or two.
        QVERIFY(waitFor(m_window, [&] { return highlighted() == 1; }));
        QVERIFY(rowOf("stint 2")->property("highlighted").toBool());
    }
    click([&] { return rowOf("a.klo"); });
    QVERIFY(waitFor(m_window, [&] { return rowOf("a.klo")->property("highlighted").toBool() && highlighted() == 1; }));
    // A double click opens the log the row shows.
    QQuickItem *log = rowOf("a.klo");
    QTest::mouseDClick(m_window, Qt::LeftButton, {}, log->mapToScene(QPointF(log->width() / 2, log->height() / 2)).toPoint());
    QQuickItem *explorer = named(content, QStringLiteral("logExplorer"));
    QVERIFY(explorer);
    QVERIFY(waitFor(m_window, [&] { return reading(explorer, "a.klo") != nullptr; }));
    grab("browser-expanded");

    // A shown folder deleted under the tree.
    QVERIFY(QDir(root + "/laps").removeRecursively());
    QVERIFY(waitFor(m_window, [&] { return !reading(browser, "laps") && !reading(browser, "b.klo"); }));
    QVERIFY(reading(browser, "a.klo"));
    click([&] { return rowOf("empty"); });
    QVERIFY(waitFor(m_window, [&] { return rowOf("empty")->property("highlighted").toBool(); }));

    // A root that is not there: the drawer says so and lists nothing.
    m_presenter->set_rootUrl(QUrl::fromLocalFile(home().filePath("gone")));
    QVERIFY(waitFor(m_window, [&] { return named(content, QStringLiteral("logRootMissing")) != nullptr; }));
    QVERIFY(waitFor(m_window, [&] { return !reading(browser, "a.klo"); }));
    grab("browser-missing-root");
}

QTEST_MAIN(tst_FileDialogsWindow)
#include "tst_filedialogswindow.moc"
