// Opening logs on the real program objects, by each road a user takes (the start-up file, a
// second start's command, the file dialog's call, a drop onto the window): an open log is listed
// by the command road the moment the user is told it opened; bad input gives its toast and leaves
// the logs already open as they were. Pictures of a failed open's toast and of the progress bar
// go to test-output/logopening/.
#include "signalcounter.h"
#include "threadsync.h"
#include "applicationfonts.h"
#include "kaquickview.h"
#include "layoutpresenter.h"
#include "localcommandserver.h"
#include "logbar.h"
#include "logsdatamodel.h"
#include "logsdatapresenter.h"
#include "logsynth.h"
#include "programobjects.h"
#include "qmltypes.h"
#include "testlogreaders.h"
#include "toastmanager.h"
#include "windowset.h"

#include <QMimeData>
#include <QQuickItem>
#include <QQuickView>
#include <QSemaphore>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

struct Toast
{
    QString message;
    int type;
};

QString outputDir()
{
    const QString dir = QStringLiteral(PELLARIS_TEST_OUTPUT_DIR) + QStringLiteral("/logopening");
    QDir().mkpath(dir);
    return dir;
}

// Every point of every bar, so two looks at a plot's data compare whole.
QList<QPointF> pointsOf(const Bars &bars)
{
    QList<QPointF> points;
    for (const LogBar &bar : bars)
        points += bar.points();
    return points;
}

} // namespace

Q_DECLARE_METATYPE(Toast)

class tst_LogOpening : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void listedAsSoonAsOpen();
    void badInputLeavesOpenLogs_data();
    void badInputLeavesOpenLogs();
    void droppedFilesOpen();
    void cutLogOpensInPart_data();
    void cutLogOpensInPart();
    void pictures();

private:
    QString writeLog(const QString &name, double seconds);
    QString listLogs() { return m_server.handleCommand(QStringLiteral("LIST_LOGS")); }
    // Waits for the open that `start` begins to end; toasts are those it raised.
    void openAndWait(const std::function<void()> &start, QList<Toast> *toasts);
    // What the plots hold of the open logs: the plotted channels' bars of the selected section.
    QList<QList<QPointF>> plotted() const;
    KaQuickView *window() const { return m_program->windows()->window(0); }

    QTemporaryDir m_home;
    QString m_first;
    QString m_second;
    QList<KavoriId> m_plottedIds;
    std::unique_ptr<ProgramObjects> m_program;
    LocalCommandServer m_server;
};

QString tst_LogOpening::writeLog(const QString &name, double seconds)
{
    LogSynth::Spec spec;
    spec.durationSeconds = seconds;
    spec.channelCount = 6;
    const LogSynth::Generator generator(spec);
    if (m_plottedIds.isEmpty())
        m_plottedIds = {generator.channels().at(0).id, generator.channels().at(1).id};
    QFile file(m_home.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(LogSynth::framedLz4(generator)) <= 0)
        return QString();
    return QFileInfo(file).absoluteFilePath();
}

void tst_LogOpening::initTestCase()
{
    QVERIFY(m_home.isValid());
    qputenv("HOME", m_home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", m_home.filePath("config").toUtf8());
    qputenv("XDG_DATA_HOME", m_home.filePath("data").toUtf8());
    qputenv("XDG_CACHE_HOME", m_home.filePath("cache").toUtf8());
    QSettings().clear();
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    installTestLogReaders();
    registerQmlTypes();
    installApplicationFonts();
    qRegisterMetaType<Toast>();

    m_first = writeLog(QStringLiteral("first.klo"), 120);
    m_second = writeLog(QStringLiteral("second.klo"), 60);
    QVERIFY(!m_first.isEmpty() && !m_second.isEmpty());

    ProgramOptions options;
    options.dataFolder = m_home.filePath("data/app");
    QDir().mkpath(options.dataFolder);
    options.channelsDatabase = m_home.filePath("no-channels.db");
    options.releaseServiceUrl = QStringLiteral("http://127.0.0.1:9");
    options.makeLogsDataModel = [](LogChannelRegistry *registry, PellarisMathsEvaluator *evaluator) -> QObject * {
        return new LogsDataModel(nullptr, registry, evaluator);
    };
    // The command line's log, which the primary window opens.
    options.startupFile = m_first;
    m_program = std::make_unique<ProgramObjects>(std::move(options));
    m_program->connectServer(&m_server);
}

void tst_LogOpening::cleanupTestCase()
{
    if (m_program)
        m_program->shutdown();
    m_program.reset();
}

void tst_LogOpening::openAndWait(const std::function<void()> &start, QList<Toast> *toasts)
{
    QObject context;
    connect(&ToastManager::instance(), &ToastManager::toastRequested, &context,
            [toasts](const QString &message, int type) {
                toasts->append({message, type});
            });
    LogsDataPresenter *logs = m_program->logsDataPresenter();
    QSignalSpy loading(logs, &LogsDataPresenter::loadingOrClosingChanged);
    start();
    // The open ends when the presenter hears the model's loading go false; what the model sent
    // before it has arrived by then.
    const auto ended = [&loading] { return !loading.isEmpty() && !loading.constLast().constFirst().toBool(); };
    QTRY_VERIFY_WITH_TIMEOUT(ended(), 30000);
    syncWith(m_program->workerThread());
    QCoreApplication::processEvents();
}

QList<QList<QPointF>> tst_LogOpening::plotted() const
{
    QList<QList<QPointF>> result;
    const LogsDataPresenter *logs = m_program->logsDataPresenter();
    for (const KavoriId id : m_plottedIds)
        result.append(pointsOf(*logs->barsForSectionAndChannel(id, logs->selectedSection())));
    return result;
}

void tst_LogOpening::listedAsSoonAsOpen()
{
    LogsDataPresenter *logs = m_program->logsDataPresenter();
    // What a second start's --list-logs would print at the moment the window tells the user.
    QObject context;
    QStringList listedWhenAnnounced;
    connect(&ToastManager::instance(), &ToastManager::toastRequested, &context,
            [this, &listedWhenAnnounced](const QString &message, int type) {
                if (type == ToastManager::Success && message.startsWith(QLatin1String("Opened: ")))
                    listedWhenAnnounced.append(listLogs());
            });
    QString listedWhenOpen;
    connect(logs, &LogsDataPresenter::logOpenChanged, &context, [this, &listedWhenOpen](bool open) {
        if (open)
            listedWhenOpen = listLogs();
    });

    QCOMPARE(listLogs(), QStringLiteral("(no logs loaded)\nEND\n"));
    QList<Toast> opened;
    openAndWait([this] { m_program->createWindows(); }, &opened);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.at(0).message, QStringLiteral("Opened: first.klo"));
    QCOMPARE(listedWhenOpen, m_first + QStringLiteral("\nEND\n"));
    QCOMPARE(listedWhenAnnounced, QStringList{m_first + QStringLiteral("\nEND\n")});

    // A second start's --open: the reply leaves first, the log is listed once it opened.
    QCOMPARE(m_server.handleCommand(QStringLiteral("OPEN\t") + m_second), QStringLiteral("OK\nEND\n"));
    QList<Toast> second;
    openAndWait([] {}, &second);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(second.size(), 1);
    QCOMPARE(second.at(0).message, QStringLiteral("Opened: second.klo"));
    QCOMPARE(listedWhenAnnounced.size(), 2);
    QCOMPARE(listedWhenAnnounced.at(1), m_first + "\n" + m_second + QStringLiteral("\nEND\n"));

    // The plots the later tests compare: two channels of the first log, drawn in the window.
    auto *layout = qobject_cast<LayoutPresenter *>(m_program->windows()->layoutPresenter(0));
    QVERIFY(layout);
    emit layout->normalFidelityPlottedChannelIdsChanged(m_plottedIds);
    QTRY_VERIFY_WITH_TIMEOUT(!plotted().at(0).isEmpty() && !plotted().at(1).isEmpty(), 30000);
}

void tst_LogOpening::badInputLeavesOpenLogs_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes"); // how the file is made: "none", "folder", or its content
    QTest::addColumn<QString>("reason");

    QFile first(m_first);
    QVERIFY(first.open(QIODevice::ReadOnly));
    const QByteArray log = first.readAll();
    QByteArray random(64 * 1024, Qt::Uninitialized);
    QRandomGenerator generator(46);
    for (char &c : random)
        c = char(generator.bounded(256));
    random[0] = 0x13; // no container starts with it
    const qsizetype cut = log.size() / 20;

    QTest::newRow("missing file") << "gone.klo" << QByteArray("none") << "file not found.";
    QTest::newRow("folder") << "folder.klo" << QByteArray("folder") << "it is a folder, not a log file.";
    QTest::newRow("zero bytes") << "empty.klo" << QByteArray() << "the file is empty.";
    QTest::newRow("random bytes") << "random.klo" << random << "not a supported or valid log file.";
    QTest::newRow("truncated") << "truncated.klo" << log.left(cut)
                               << QStringLiteral("the file ends early, at byte %1.").arg(cut);
}

void tst_LogOpening::badInputLeavesOpenLogs()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    const QString path = m_home.filePath(name);
    if (bytes == "folder") {
        QVERIFY(QDir().mkpath(path));
    } else if (bytes != "none") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }
    LogsDataPresenter *logs = m_program->logsDataPresenter();
    const QString listed = listLogs();
    QVERIFY(listed.contains(m_first));
    const QList<QList<QPointF>> before = plotted();
    QVERIFY(!before.at(0).isEmpty());
    const QString reference = logs->referenceFileName();
    const LogXValue left = logs->leftXBoundary(), right = logs->rightXBoundary();

    // As the file dialog and the log explorer call it.
    QList<Toast> toasts;
    openAndWait([logs, path] { logs->openFile(path); }, &toasts);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts.at(0).type, int(ToastManager::Error));
    QCOMPARE(toasts.at(0).message, QStringLiteral("Cannot open \"%1\": %2").arg(name, reason));

    QVERIFY(logs->logOpen());
    QCOMPARE(listLogs(), listed);
    QCOMPARE(logs->referenceFileName(), reference);
    QCOMPARE(logs->leftXBoundary(), left);
    QCOMPARE(logs->rightXBoundary(), right);
    QCOMPARE(plotted(), before);
}

void tst_LogOpening::droppedFilesOpen()
{
    QQuickView *view = window();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    LogsDataPresenter *logs = m_program->logsDataPresenter();
    logs->closeFile();
    QTRY_COMPARE_WITH_TIMEOUT(listLogs(), QStringLiteral("(no logs loaded)\nEND\n"), 30000);
    const QString missing = m_home.filePath("dropped-and-gone.klo");
    const auto drop = [view](const QList<QUrl> &urls) {
        QMimeData mime;
        mime.setUrls(urls);
        const QPoint at(view->width() / 2, view->height() / 2);
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &enter);
        QDropEvent dropped(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &dropped);
        return dropped.isAccepted();
    };
    QObject context;
    QList<Toast> toasts;
    connect(&ToastManager::instance(), &ToastManager::toastRequested, &context,
            [&toasts](const QString &message, int type) {
                toasts.append({message, type});
            });
    QVERIFY(drop({QUrl::fromLocalFile(m_second), QUrl::fromLocalFile(missing)}));
    // Each dropped file opens as if chosen in the file dialog, in the order dropped.
    QTRY_COMPARE_WITH_TIMEOUT(toasts.size(), 2, 30000);
    QCOMPARE(toasts.at(0).message, QStringLiteral("Opened: second.klo"));
    QCOMPARE(toasts.at(1).message, QStringLiteral("Cannot open \"dropped-and-gone.klo\": file not found."));
    QTRY_VERIFY_WITH_TIMEOUT(!m_program->logsDataPresenter()->loadingOrClosing(), 30000);
    QCOMPARE(listLogs(), m_second + QStringLiteral("\nEND\n"));
}

void tst_LogOpening::cutLogOpensInPart_data()
{
    QTest::addColumn<bool>("damaged");
    QTest::newRow("cut") << false;
    QTest::newRow("damaged in the middle") << true;
}

// A log cut, or damaged, after its first records opens with them, and the user is told it is not
// whole and where it stops.
void tst_LogOpening::cutLogOpensInPart()
{
    QFETCH(bool, damaged);
    // Long enough for several compressed blocks, so those before the cut decode.
    QFile whole(writeLog(QStringLiteral("long.klo"), 600));
    QVERIFY(whole.open(QIODevice::ReadOnly));
    QByteArray cut = whole.readAll();
    if (damaged) {
        for (qsizetype i = cut.size() * 6 / 10; i < cut.size() * 6 / 10 + 16; ++i)
            cut[i] = char(cut[i] ^ 0x5a);
    } else {
        cut = cut.left(cut.size() * 6 / 10);
    }
    whole.remove();
    // A path of its own: one already open is not opened again.
    const QString path = m_home.filePath(damaged ? QStringLiteral("damaged.klo") : QStringLiteral("part.klo"));
    QFile part(path);
    QVERIFY(part.open(QIODevice::WriteOnly) && part.write(cut) == cut.size());
    part.close();
    LogsDataPresenter *logs = m_program->logsDataPresenter();
    QList<Toast> toasts;
    openAndWait([logs, path] { logs->openFile(path); }, &toasts);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(toasts.size(), 2);
    QCOMPARE(toasts.at(0).type, int(ToastManager::Warning));
    if (damaged)
        QVERIFY2(toasts.at(0).message.startsWith(QStringLiteral("Opened \"damaged.klo\" only up to ")),
                 qPrintable(toasts.at(0).message));
    else
        QCOMPARE(toasts.at(0).message,
                 QStringLiteral("Opened \"part.klo\" only in part: the file ends early, at byte %1.").arg(cut.size()));
    QCOMPARE(toasts.at(1).message, QStringLiteral("Opened: ") + QFileInfo(path).fileName());
    QVERIFY(listLogs().contains(path));
}

void tst_LogOpening::pictures()
{
    QQuickView *view = window();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    LogsDataPresenter *logs = m_program->logsDataPresenter();
    QQuickItem *bar = view->rootObject()->findChild<QQuickItem *>(QStringLiteral("loadingProgress"));
    QVERIFY(bar);

    // A failed open's toast, alone: the earlier ones are cleared first.
    QQuickItem *stack = view->rootObject()->findChild<QQuickItem *>(QStringLiteral("toastStack"));
    QVERIFY(stack);
    auto *shown = stack->property("model").value<QObject *>();
    QVERIFY(shown);
    QVERIFY(QMetaObject::invokeMethod(shown, "clear"));
    SignalCounter frames(view, &QQuickWindow::frameSwapped);
    QList<Toast> toasts;
    openAndWait([logs, this] { logs->openFile(m_home.filePath("truncated.klo")); }, &toasts);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(shown->property("count").toInt(), 1);
    // Until its card has slid in and faded up: the slide starts as the list lays out, before the
    // next frame.
    frames.clear();
    QTRY_VERIFY_WITH_TIMEOUT(frames.size() >= 2, 10000);
    const auto settled = [stack] {
        const auto *content = stack->property("contentItem").value<QQuickItem *>();
        for (const QQuickItem *card : content ? content->childItems() : QList<QQuickItem *>())
            // The card slides in by a transform of its own: in place once it stands where the stack does.
            if (card->property("uid").isValid() && card->isVisible() && card->opacity() == 1.0
                && card->mapToScene(QPointF()).x() == stack->mapToScene(QPointF()).x())
                return true;
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(settled(), 10000);
    const QImage failed = view->grabWindow();
    QVERIFY(failed.save(outputDir() + QStringLiteral("/failed-open-toast.png")));

    // The progress bar part way through an open: the worker is held once the log's file has
    // been read, while the presenter already shows what it reported.
    logs->closeFile();
    QTRY_VERIFY_WITH_TIMEOUT(!logs->logOpen() && !logs->loadingOrClosing(), 30000);
    QVERIFY(QMetaObject::invokeMethod(shown, "clear"));
    auto *model = qobject_cast<LogsDataModel *>(m_program->logsDataModel());
    QVERIFY(model);
    QSemaphore held, resume;
    const QMetaObject::Connection hold = connect(
        model, &LogsDataModel::loadingProgressChanged, model,
        [&held, &resume](float progress) {
            if (progress >= 0.5f && progress < 1.0f) {
                held.release();
                resume.tryAcquire(1, 60000);
            }
        },
        Qt::DirectConnection);
    // The worker goes on however this test ends.
    auto letGo = qScopeGuard([&] {
        disconnect(hold);
        resume.release();
    });
    logs->openFile(m_first);
    QVERIFY(held.tryAcquire(1, 60000));
    QTRY_VERIFY_WITH_TIMEOUT(bar->property("value").toDouble() >= 0.5, 30000);
    QVERIFY(bar->property("indeterminate").toBool() == false);
    QCOMPARE(bar->property("text").toString(),
             QStringLiteral("Opening log… %1%").arg(qRound(bar->property("value").toDouble() * 100)));
    const QImage progress = view->grabWindow();
    letGo.dismiss();
    disconnect(hold);
    resume.release();
    QVERIFY(progress.save(outputDir() + QStringLiteral("/progress-bar.png")));
    QTRY_VERIFY_WITH_TIMEOUT(logs->logOpen() && !logs->loadingOrClosing(), 30000);
    // The bar empties once the open completes.
    QTRY_COMPARE_WITH_TIMEOUT(bar->property("value").toDouble(), 0.0, 30000);
}

QTEST_MAIN(tst_LogOpening)
#include "tst_logopening.moc"
