// The real program started on a generated log, driven by second starts as a user would: listing,
// opening a relative path from another folder, the reference log and closing. The "screenshot"
// function writes the main window as it looks once the log is listed (scripts/screenshot.sh).
#include "logsynth.h"
#include "windowpixels.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class tst_Startup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void commandsFromSecondStarts();
    void screenshot();

private:
    QProcessEnvironment environment() const;
    void startFirst(const QStringList &args);
    // A second start's reply, once the first instance answers at all.
    QString ask(const QStringList &args, const QString &workingFolder = QString());
    bool listed(const QString &logName);
    QString writeLog(const QString &path, double seconds) const;
    // A layout whose first page pane shows a page of two stacked panes: a line plot of the
    // sample's first two channels above, and beside each other below a line plot of its third
    // channel and a lap matrix.
    bool writePage(const QList<LogSynth::Channel> &channels) const;

    QTemporaryDir m_home;
    QProcess m_first;
};

void tst_Startup::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs a display (the test script runs the tests under Xvfb)");
    QVERIFY(QFile::exists(PELLARIS_BINARY));
    QDir(m_home.path()).mkpath("run");
    QFile::setPermissions(m_home.filePath("run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void tst_Startup::cleanup()
{
    if (m_first.state() != QProcess::NotRunning) {
        m_first.terminate();
        QVERIFY(m_first.waitForFinished(20000));
        QCOMPARE(m_first.exitCode(), 0);
    }
}

QProcessEnvironment tst_Startup::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", m_home.path());
    env.insert("XDG_RUNTIME_DIR", m_home.filePath("run"));
    env.insert("XDG_DATA_HOME", m_home.filePath("data"));
    env.insert("XDG_CONFIG_HOME", m_home.filePath("config"));
    env.insert("XDG_CACHE_HOME", m_home.filePath("cache"));
    env.insert("QT_QPA_PLATFORM", "xcb");
    // Nothing listens there: the release notes' request fails at once, off the network.
    env.insert("PELLARIS_RELEASE_SERVICE_URL", "http://127.0.0.1:9");
    return env;
}

QString tst_Startup::writeLog(const QString &path, double seconds) const
{
    LogSynth::Spec spec;
    spec.durationSeconds = seconds;
    spec.channelCount = 20;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(LogSynth::framedLz4(LogSynth::Generator(spec))) <= 0)
        return QString();
    return path;
}

namespace {

QJsonObject leaf(int plotType, const QList<KavoriId> &ids)
{
    QJsonArray channels;
    for (const KavoriId id : ids)
        channels.append(QJsonObject{{"channelID", qint64(int32_t(id.raw()))}});
    return {{"object", "PlotPresenter"}, {"hasChildren", false}, {"plotType", plotType}, {"channelSettings", channels}};
}

QJsonObject split(int direction, const QJsonObject &first, const QJsonObject &second)
{
    return {{"object", "PlotPresenter"}, {"hasChildren", true}, {"splitType", direction},
            {"splitRatio", 0.5},         {"child1", first},     {"child2", second}};
}

bool writeJson(const QString &path, const QJsonObject &json)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(json).toJson()) > 0;
}

using WindowPixels::boundsOf;
using WindowPixels::pixelsNear;

} // namespace

bool tst_Startup::writePage(const QList<LogSynth::Channel> &channels) const
{
    const int linePlot = 0, lapMatrix = 5, stacked = 0, sideBySide = 1;
    const QString folder = m_home.filePath("data/Kavori/Pellaris");
    if (!QDir().mkpath(folder + "/pages"))
        return false;
    const QJsonObject root = split(stacked, leaf(linePlot, {channels.at(0).id, channels.at(1).id}),
                                   split(sideBySide, leaf(linePlot, {channels.at(2).id}), leaf(lapMatrix, {})));
    const QJsonObject page{{"name", "Sample"}, {"previewId", 0}, {"rootPresenter", root}};
    QJsonArray subwindows;
    for (int i = 0; i < 5; ++i)
        subwindows.append(QJsonObject{{"pages", i == 1 ? QJsonArray{"Sample"} : QJsonArray{}}, {"selectedPageIndex", 0}});
    const QJsonObject layout{{"object", "LayoutPresenter"}, {"version", 4}, {"subwindows", subwindows},
                             {"layoutMode", 1},           {"selectedSubWindowIndex", 1}};
    return writeJson(folder + "/pages/Sample.klp", page) && writeJson(folder + "/layout.json", layout);
}

void tst_Startup::startFirst(const QStringList &args)
{
    // The log the first instance writes once it listens; an earlier run's must not count.
    QFile::remove(m_home.filePath("data/Kavori/Pellaris/app.log"));
    m_first.setProcessEnvironment(environment());
    m_first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_first.start(PELLARIS_BINARY, args);
    QVERIFY(m_first.waitForStarted());
    // A second start made while the first is still starting may become a first instance itself.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_home.filePath("data/Kavori/Pellaris/app.log")), 20000);
}

QString tst_Startup::ask(const QStringList &args, const QString &workingFolder)
{
    QProcess second;
    second.setProcessEnvironment(environment());
    if (!workingFolder.isEmpty())
        second.setWorkingDirectory(workingFolder);
    second.start(PELLARIS_BINARY, args);
    if (!second.waitForFinished(20000)) {
        // It found no instance and became one itself.
        second.kill();
        second.waitForFinished();
        return QStringLiteral("(no answer)");
    }
    if (second.exitCode() != 0)
        return QStringLiteral("(no answer)");
    return QString::fromUtf8(second.readAllStandardOutput());
}

bool tst_Startup::listed(const QString &logName)
{
    return ask({"--list-logs"}).contains(logName);
}

void tst_Startup::commandsFromSecondStarts()
{
    const QString sample = writeLog(m_home.filePath("sample.klo"), 30);
    QVERIFY(!sample.isEmpty());
    QDir(m_home.path()).mkpath("elsewhere");
    QVERIFY(!writeLog(m_home.filePath("elsewhere/second.klo"), 10).isEmpty());
    startFirst({sample});
    QTRY_VERIFY_WITH_TIMEOUT(ask({"--list-logs"}) != QStringLiteral("(no answer)"), 20000);
#ifdef PELLARIS_HAVE_LOGS_DATA_MODEL
    QTRY_VERIFY_WITH_TIMEOUT(listed("sample.klo"), 20000);
    // Relative to the second start's own folder, not the first instance's.
    QCOMPARE(ask({"--open", "second.klo"}, m_home.filePath("elsewhere")), QStringLiteral("\nOK\n"));
    QTRY_VERIFY_WITH_TIMEOUT(listed("second.klo"), 20000);
    QVERIFY(listed("sample.klo"));
    QVERIFY(ask({"--list-log"}).contains(".klo"));
    QCOMPARE(ask({"--close-logs"}), QStringLiteral("\nOK\n"));
    QTRY_COMPARE_WITH_TIMEOUT(ask({"--list-logs"}), QStringLiteral("\n(no logs loaded)\n"), 20000);
#else
    // Without the open logs model nothing opens: the instance answers as if nothing were open.
    QCOMPARE(ask({"--list-logs"}), QStringLiteral("\n(no logs loaded)\n"));
    QCOMPARE(ask({"--close-logs"}), QStringLiteral("\nOK\n"));
    QSKIP("the open logs model is not in this build: nothing opens, so nothing is listed");
#endif
}

void tst_Startup::screenshot()
{
    LogSynth::Spec spec;
    spec.durationSeconds = 600;
    spec.channelCount = 20;
    const QString sample = writeLog(m_home.filePath("sample.klo"), spec.durationSeconds);
    QVERIFY(!sample.isEmpty());
    QVERIFY(writePage(LogSynth::Generator(spec).channels()));
    startFirst({sample});
    QTRY_VERIFY_WITH_TIMEOUT(ask({"--list-logs"}) != QStringLiteral("(no answer)"), 20000);
#ifdef PELLARIS_HAVE_LOGS_DATA_MODEL
    QTRY_VERIFY_WITH_TIMEOUT(listed("sample.klo"), 20000);
#endif
    const QString out = QStringLiteral(PELLARIS_SCREENSHOT_DIR) + QStringLiteral("/main-window.png");
    QDir().mkpath(QStringLiteral(PELLARIS_SCREENSHOT_DIR));
    const auto grabScreen = [&out] {
        QFile::remove(out);
        QProcess grab;
        grab.start(PELLARIS_GRAB, {out});
        return grab.waitForFinished(20000) && grab.exitCode() == 0 ? QImage(out) : QImage();
    };
    QImage image = grabScreen();
    QVERIFY(!image.isNull());
    // The window is drawn: not one flat colour.
    const QColor corner = image.pixelColor(image.width() / 2, 10);
    bool varied = false;
    for (int x = 0; x < image.width() && !varied; x += 7)
        varied = image.pixelColor(x, 12) != corner;
    QVERIFY(varied);
#ifdef PELLARIS_HAVE_LOGS_DATA_MODEL
    // Each plot draws its channels in the first colours of the on-plot palette: the upper pane's
    // second channel marks that pane, the lower left plot's one channel is drawn below it and in
    // the left part of the page only, the lap matrix taking the right.
    // Under CTest's virtual display the plots do not come up in time; the script's display does.
    if (qEnvironmentVariableIsEmpty("PELLARIS_CHECK_PLOTS"))
        QSKIP("the plotted colours are checked by scripts/screenshot.sh");
    const QColor first(0x00, 0xff, 0xcc), second(0xff, 0x33, 0x66);
    QList<QPoint> lower;
    QRect upper;
    const auto plotsDrawn = [&] {
        image = grabScreen();
        upper = boundsOf(pixelsNear(image, second));
        lower.clear();
        for (const QPoint &p : pixelsNear(image, first))
            if (upper.isValid() && p.y() > upper.bottom() + 10)
                lower.append(p);
        return upper.width() > 300 && lower.size() > 50;
    };
    // A few looks while the first frames come; each look is a grab of its own.
    bool drawn = plotsDrawn();
    for (int look = 0; look < 30 && !drawn; ++look) {
        QTest::qWait(200);
        drawn = plotsDrawn();
    }
    QVERIFY(drawn);
    QVERIFY2(boundsOf(lower).right() < upper.left() + upper.width() * 0.6,
             qPrintable(QStringLiteral("lower plot reaches x %1 of %2..%3")
                            .arg(boundsOf(lower).right()).arg(upper.left()).arg(upper.right())));
#endif
}

QTEST_GUILESS_MAIN(tst_Startup)
#include "tst_startup.moc"
