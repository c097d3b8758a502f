// The program as a tuner first meets it, on a generated sample log: the long-lived objects the
// entry makes (with the real open logs model on the worker and the single-instance server), the
// primary window with a line plot, and second starts of the real binary asking it for its logs.
// Every step waits on the program's own signals; what the window shows is read from its pixels
// and set against the log's series as the log file holds them. Pictures go to test-output/.
#include "channelmanager.h"
#include "channelvaluelistmodel.h"
#include "firststart.h"
#include "histogramsettings.h"
#include "kaquickview.h"
#include "lapmatrixpresenter.h"
#include "layoutpresenter.h"
#include "lineplot.h"
#include "lineplotlines.h"
#include "localcommandserver.h"
#include "logfile.h"
#include "logformatloaders.h"
#include "logmodel.h"
#include "logsdatamodel.h"
#include "logsdatapresenter.h"
#include "logssummarypresenter.h"
#include "logsynth.h"
#include "programobjects.h"
#include "programwindow.h"
#include "racesessionfiles.h"
#include "realprogramoptions.h"
#include "settingspresenter.h"
#include "signalcounter.h"
#include "singleplotlayout.h"
#include "splittimestablemodel.h"
#include "trackmap.h"
#include "windowpixels.h"
#include "windowset.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QAbstractItemModelTester>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtEndian>
#include <QSet>
#include <QProcess>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>
#include <numeric>

namespace {

// Set up before the application object: the program's folders and the readers.
QTemporaryDir &home()
{
    static QTemporaryDir dir;
    return dir;
}

using ProgramWindow::kCeilingMs;
using ProgramWindow::kIdleTurnMs;
using ProgramWindow::valueAt;
using ProgramWindow::waitFor;
using ProgramWindow::waitPast;
using WindowPixels::named;

// The CPU time of every thread of this process so far.
double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

using WindowPixels::boundsOf;
using WindowPixels::pixelsNear;
using WindowPixels::visibleItems;

} // namespace

class tst_MainRoad : public QObject
{
    Q_OBJECT

public:
    static void initMain();

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void openedLogIsListedAndPlotted();
    void logsDrawerShowsTheOpenLogAndItsFolder();
    void keyboardPanAndZoom();
    void cursorReadsTheLog();
    void lapViewsShowTheLaps();
    void displayStreamFollowsFastCursorMoves();
    void histogramPageHoldsItsChannels();
    void idleWindowDrawsNothing();
    void menuPopups_data();
    void menuPopups();
    void settingsNameTheChannels();
    void closingEmptiesTheViews();
    void refusedNewPageIsListedAtOnce();

private:
    QString listLogs();
    QImage grab(const QString &name);
    // The colours of the plotted channels that the picture shows inside the plot area, each one's
    // bounds; empty bounds for a colour not drawn.
    QList<QRect> drawnChannels(const QImage &picture);
    // The line plot's data area in the picture's pixels, and what it shows there.
    QRect plotArea(const QImage &picture) const;
    QImage plotPixels(const QImage &picture) const { return picture.copy(plotArea(picture)); }
    // The window's popups that stand open.
    QList<QObject *> openPopups() const;
    // The visible texts below `root` that read `text`.
    static QList<QQuickItem *> reading(QQuickItem *root, const QString &text);
    // Until the reference lines hold a frame built after `rebuilds` and the window has drawn it.
    bool linesRebuiltAfter(int rebuilds);
    // The log time (without any lap's offset) at which the values of a datagram of the display
    // stream were measured, NaN when they are nowhere in the log.
    double measuredLogTime(const QByteArray &datagram) const;
    // What keeps the window drawing: its running animations and repeating timers, each named by
    // its type and the nearest named item it sits in.
    QStringList animating() const;

    LogSynth::Spec m_spec;
    QString m_log;
    const int m_raceLaps = 20;
    QString m_raceLog;
    double m_raceSeconds = 0;
    std::unique_ptr<LogFile> m_logFile;
    std::unique_ptr<LocalCommandServer> m_server;
    std::unique_ptr<ProgramObjects> m_program;
    KaQuickView *m_window = nullptr;
    LogsDataPresenter *m_presenter = nullptr;
    LinePlot *m_plot = nullptr;
    LinePlotLines *m_lines = nullptr;
    // The display the program streams the values at the cursor to.
    QUdpSocket m_display;
    QList<QNetworkDatagram> m_streamed;
};

void tst_MainRoad::initMain()
{
    // Under a display the plots are drawn by the graphics pipeline as in the program; without one
    // the test skips.
    ProgramWindow::prepare(home());
}

void tst_MainRoad::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs a display (the test script runs the tests under Xvfb)");
    QVERIFY(QFile::exists(PELLARIS_BINARY));
    ProgramWindow::setUpTestCase(PELLARIS_TEST_OUTPUT_DIR);

    m_spec.durationSeconds = 600;
    m_spec.channelCount = 20;
    const LogSynth::Generator generator(m_spec);
    m_log = home().filePath("sample.klo");
    {
        QFile file(m_log);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(LogSynth::framedLz4(generator)) > 0);
    }
    // The race session with GPS for the lap views, its track file where the program finds its
    // tracks (read once, before the first log opens).
    {
        const LogSynth::Spec race = RaceSessionFiles::spec(m_raceLaps);
        m_raceSeconds = LogSynth::Generator(race).race()->durationSeconds();
        m_raceLog = home().filePath("race.klo");
        QVERIFY(FirstStart::writeRaceSession(home(), race, m_raceLog));
    }
    // The series store of the same file, opened as the program opens it: the values to read.
    m_logFile = std::make_unique<LogFile>();
    QCOMPARE(m_logFile->open(m_log), LogFileError(0));

    // One page filling the window: a line plot of the sample's first three channels above the
    // track map and the split times.
    const QString folder = FirstStart::dataFolder(home());
    const QList<LogSynth::Channel> &channels = generator.channels();
    QVERIFY(SinglePlotLayout::write(folder, {channels.at(0).id, channels.at(1).id, channels.at(2).id}, true));

    // Every log's model streams from the start: the display listens before the first log opens.
    QVERIFY(m_display.bind(QHostAddress::LocalHost, 0));
    connect(&m_display, &QUdpSocket::readyRead, this, [this] {
        while (m_display.hasPendingDatagrams())
            m_streamed.append(m_display.receiveDatagram());
    });
    qputenv("PELLARIS_STREAMING_TARGET", "127.0.0.1");
    qputenv("PELLARIS_STREAMING_PORT", QByteArray::number(m_display.localPort()));

    m_server = std::make_unique<LocalCommandServer>();
    QVERIFY(m_server->listen(LocalCommandServer::serverName()));
    m_program = std::make_unique<ProgramObjects>(realProgramOptions(folder, m_log));
    m_program->createWindows();
    m_program->connectServer(m_server.get());
    m_presenter = m_program->logsDataPresenter();
    m_window = m_program->windows()->window(0);
    QVERIFY(m_presenter && m_window);
    QVERIFY(ProgramWindow::showWindow(m_window, QSize(1400, 800)));
}

void tst_MainRoad::cleanupTestCase()
{
    if (m_program)
        m_program->shutdown();
    m_program.reset();
    m_server.reset();
}

void tst_MainRoad::cleanup()
{
    // A check that failed with a popup open must not leave it over the next function's window.
    if (m_window)
        for (QObject *popup : openPopups())
            QMetaObject::invokeMethod(popup, "close");
}

QString tst_MainRoad::listLogs()
{
    // A second start of the real program asks this one; the event loop must run to answer it.
    QProcess second;
    QSignalSpy finished(&second, &QProcess::finished);
    second.start(PELLARIS_BINARY, {"--list-logs"});
    if (!finished.wait(kCeilingMs) || second.exitCode() != 0)
        return QStringLiteral("(no answer)");
    return QString::fromUtf8(second.readAllStandardOutput());
}

QImage tst_MainRoad::grab(const QString &name)
{
    const QImage picture = m_window->grabWindow();
    picture.save(QStringLiteral(PELLARIS_TEST_OUTPUT_DIR "/mainroad-%1.png").arg(name));
    return picture;
}

QRect tst_MainRoad::plotArea(const QImage &picture) const
{
    const QRectF area = m_plot->mapRectToScene(QRectF(m_plot->plotDrawArea()));
    const qreal scale = picture.devicePixelRatio();
    return QRectF(area.topLeft() * scale, area.size() * scale).toAlignedRect();
}

QList<QRect> tst_MainRoad::drawnChannels(const QImage &picture)
{
    const qreal scale = picture.devicePixelRatio();
    const QRect item = QRectF(m_plot->mapRectToScene(QRectF(0, 0, m_plot->width(), m_plot->height())).topLeft() * scale,
                              QSizeF(m_plot->width(), m_plot->height()) * scale)
                           .toAlignedRect();
    QList<QRect> bounds;
    const QList<QColor> colors = m_plot->configuredChannelColors();
    for (qsizetype i = 0; i < m_plot->channelSettings().size() && i < colors.size(); ++i)
        bounds.append(boundsOf(pixelsNear(picture, colors.at(i), item)));
    return bounds;
}

bool tst_MainRoad::linesRebuiltAfter(int rebuilds)
{
    return waitFor(m_window, &QQuickWindow::frameSwapped, [&] {
        return m_lines->rebuildCounter() > rebuilds && !m_lines->frame().lineVertices.empty();
    });
}

void tst_MainRoad::openedLogIsListedAndPlotted()
{
    QVERIFY(waitFor(m_presenter, &LogsDataPresenter::logOpenChanged, [&] { return m_presenter->logOpen(); }));
    QVERIFY(listLogs().contains(QStringLiteral("sample.klo")));

    const auto plots = [&] { return visibleItems<LinePlot>(m_window->contentItem()); };
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return plots().size() == 1; }));
    m_plot = plots().first();
    for (LinePlotLines *lines : visibleItems<LinePlotLines>(m_plot))
        if (lines->overlayID() == 0)
            m_lines = lines;
    QVERIFY(m_lines);
    QVERIFY(linesRebuiltAfter(-1));
    QCOMPARE(m_plot->channelSettings().size(), 3);

    const QImage picture = grab("opened");
    const QRect area = plotArea(picture);
    const QList<QRect> drawn = drawnChannels(picture);
    QCOMPARE(drawn.size(), 3);
    for (qsizetype i = 0; i < drawn.size(); ++i) {
        const QRect &bounds = drawn.at(i);
        // Across most of the plot's width, and nowhere outside its data area: a line at least
        // its width short of either edge, and no trace on the axes or in the margins.
        QVERIFY2(bounds.width() > area.width() * 0.8,
                 qPrintable(QStringLiteral("channel %1 spans %2 of %3 px").arg(i).arg(bounds.width()).arg(area.width())));
        QVERIFY2(area.adjusted(-2, -2, 2, 2).contains(bounds),
                 qPrintable(QStringLiteral("channel %1 drawn at (%2,%3 %4x%5), outside (%6,%7 %8x%9)")
                                .arg(i)
                                .arg(bounds.x()).arg(bounds.y()).arg(bounds.width()).arg(bounds.height())
                                .arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height())));
    }
}

QList<QQuickItem *> tst_MainRoad::reading(QQuickItem *root, const QString &text)
{
    QList<QQuickItem *> items = visibleItems<QQuickItem>(root);
    items.removeIf([&](const QQuickItem *item) { return item->property("text").toString() != text; });
    return items;
}

void tst_MainRoad::logsDrawerShowsTheOpenLogAndItsFolder()
{
    QVERIFY(m_lines);
    QQuickItem *content = m_window->contentItem();
    // The open log by its name, with its laps under it.
    const QList<QQuickItem *> explorers = named(content, QStringLiteral("logExplorer"));
    QCOMPARE(explorers.size(), 1);
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped,
                    [&] { return !reading(explorers.first(), QStringLiteral("sample.klo")).isEmpty(); }));

    // The first start makes the default folder of logs.
    const QList<QQuickItem *> browsers = named(content, QStringLiteral("logBrowser"));
    QCOMPARE(browsers.size(), 1);
    QQuickItem *browser = browsers.first();
    QVERIFY(QFileInfo(m_presenter->rootPath()).isDir());
    auto *tree = browser->property("treeView").value<QQuickItem *>();
    QVERIFY(tree);
    // A root folder that is not there lists nothing, not the whole disk from its top.
    m_presenter->set_rootUrl(QUrl::fromLocalFile(home().filePath("gone")));
    QVERIFY(!QFileInfo::exists(m_presenter->rootPath()));
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return tree->property("rows").toInt() == 0; }));

    // The folder the user chooses: its path above the tree, its logs in it.
    m_presenter->set_rootUrl(QUrl::fromLocalFile(home().path()));
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] {
        return !reading(browser, QStringLiteral("sample.klo")).isEmpty()
            && !reading(browser, QStringLiteral("race.klo")).isEmpty();
    }));
    const QList<QQuickItem *> shownRoot = named(content, QStringLiteral("logRootPath"));
    QCOMPARE(shownRoot.size(), 1);
    QCOMPARE(shownRoot.first()->property("text").toString(), home().path());
    grab("logs-drawer");
}

void tst_MainRoad::keyboardPanAndZoom()
{
    QVERIFY(m_lines);
    m_window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    const double left = m_presenter->navigationLeftX(), right = m_presenter->navigationRightX();
    QImage before = grab("before-zoom");

    // Up zooms in about the cursor: a narrower window. The whole log was in view, so this comes
    // first: a pan has room only once the view is narrower than the log.
    int rebuilds = m_lines->rebuildCounter();
    QTest::keyClick(m_window, Qt::Key_Up);
    QVERIFY(waitFor(m_presenter, &LogsDataPresenter::navigationWidthXChanged, [&] {
        return m_presenter->navigationRightX() - m_presenter->navigationLeftX() < (right - left) * 0.99;
    }));
    QVERIFY(linesRebuiltAfter(rebuilds));
    const double zoomedLeft = m_presenter->navigationLeftX(), zoomedRight = m_presenter->navigationRightX();
    QVERIFY(zoomedLeft >= left && zoomedRight <= right);
    // The rebuild may be of bars asked for earlier; the frame of the new window follows.
    QImage after;
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] {
        after = grab("zoomed");
        return plotPixels(after) != plotPixels(before);
    }));
    for (const QRect &bounds : drawnChannels(after))
        QVERIFY(bounds.isValid());

    // Shift+Right pans: the window moves right and keeps its width.
    before = after;
    rebuilds = m_lines->rebuildCounter();
    QTest::keyClick(m_window, Qt::Key_Right, Qt::ShiftModifier);
    QVERIFY(waitFor(m_presenter, &LogsDataPresenter::navigationLeftXChanged,
                    [&] { return m_presenter->navigationLeftX() > zoomedLeft; }));
    QVERIFY(linesRebuiltAfter(rebuilds));
    QCOMPARE(m_presenter->navigationRightX() - m_presenter->navigationLeftX(), zoomedRight - zoomedLeft);
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] {
        after = grab("panned");
        return plotPixels(after) != plotPixels(before);
    }));
    for (const QRect &bounds : drawnChannels(after))
        QVERIFY(bounds.isValid());
}

void tst_MainRoad::cursorReadsTheLog()
{
    QVERIFY(m_lines);
    auto *values = m_presenter->channelValueListModel();
    QVERIFY(values);
    QAbstractItemModelTester tester(values, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Placed a third into the view, between two samples of most channels.
    const double placed = (m_presenter->navigationLeftX() * 2 + m_presenter->navigationRightX()) / 3;
    m_presenter->moveCursor(placed);
    // Measured: the worker's report is of the cursor where it now stands.
    const auto measuredAt = [&](double position) {
        return m_presenter->cursorPosition() == position && m_presenter->cursorPositionSessionTime() == position;
    };
    QVERIFY(waitFor(m_presenter, &LogsDataPresenter::cursorMeasurementsChanged, [&] { return measuredAt(placed); }));
    const double time = m_presenter->cursorPosition();
    grab("cursor");

    QSet<KavoriId> read;
    for (int row = 0; row < values->rowCount(); ++row) {
        const QModelIndex index = values->index(row, 0);
        const KavoriId id(KavoriId::Raw(index.data(ChannelValueListModel::ChannelIdRole).toUInt()));
        // Every channel listed has a name, the program's own computed ones too.
        const QString name = index.data(ChannelValueListModel::NameRole).toString();
        QVERIFY2(!name.isEmpty() && !name.startsWith(QString::number(id.raw())), qPrintable(name));
        const ChannelSeries *series = m_logFile->series().series(id);
        if (!series)
            continue;
        const ChannelProperties properties = m_presenter->channelProperties().value(id);
        const double expected = valueAt(*series, time, properties.interpolate);
        const QVariantList shown = index.data(ChannelValueListModel::ValuesRole).toList();
        QVERIFY2(!shown.isEmpty(), qPrintable(index.data(ChannelValueListModel::NameRole).toString()));
        QCOMPARE(shown.first().toDouble(), expected);
        QCOMPARE(m_presenter->cursorChannelValueForRef(int(id.raw())), expected);
        // The text the measurements pane shows, with the channel's decimals.
        QCOMPARE(index.data(ChannelValueListModel::FormattedValuesRole).toStringList().value(0),
                 ChannelValueListModel::formatNumber(expected, m_presenter->decPlacesForDisplay(id.raw(), 0)));
        read.insert(id);
    }
    // Every channel of the log is read out.
    QCOMPARE(read.size(), m_logFile->channelIds().size());
}

void tst_MainRoad::lapViewsShowTheLaps()
{
    QVERIFY(m_lines);
    // The race session in place of the first log.
    m_presenter->closeFile();
    QVERIFY(waitFor(m_presenter, &LogsDataPresenter::logOpenChanged, [&] { return !m_presenter->logOpen(); }));
    const QString race = m_raceLog;
    m_logFile = std::make_unique<LogFile>();
    QCOMPARE(m_logFile->open(race), LogFileError(0));
    m_presenter->openFile(race);

    const int sections = m_raceLaps + 2;
    // The split times: the timed laps, each with its three sectors' times, its total their exact sum,
    // and about as long as a lap of the session.
    auto *splits = qobject_cast<SplitTimesTableModel *>(m_presenter->splitTimesTableModel());
    QVERIFY(splits);
    QAbstractItemModelTester tester(splits, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(waitFor(splits, &SplitTimesTableModel::lapCountChanged,
                    [&] { return splits->lapCount() == m_raceLaps; }));
    QCOMPARE(splits->sectorCount(), 3);
    // The lap list: the log's out lap, its timed laps and its in lap.
    auto *summary = qobject_cast<LogsSummaryPresenter *>(m_program->logsSummaryPresenter());
    QVERIFY(summary);
    const auto listedLaps = [&] {
        for (const auto &log : summary->logList().rows())
            if (log && log->pathAndFilename() == race)
                return log->lapList().rowCount();
        return 0;
    };
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return listedLaps() == sections; }));

    QCOMPARE(splits->sectorTimes().size(), qsizetype(m_raceLaps));
    const double lapSeconds = m_raceSeconds / sections;
    for (int lap = 0; lap < m_raceLaps; ++lap) {
        QCOMPARE(splits->sectorTimes().at(lap).size(), qsizetype(3));
        const QTime total = splits->lapTotals().value(lap);
        QVERIFY2(total.isValid(), qPrintable(QStringLiteral("lap %1 has no time").arg(lap)));
        const double seconds = total.msecsSinceStartOfDay() / 1000.0;
        QVERIFY2(seconds > lapSeconds * 0.5 && seconds < lapSeconds * 2,
                 qPrintable(QStringLiteral("lap %1 took %2 s, a lap about %3 s").arg(lap).arg(seconds).arg(lapSeconds)));
        const QList<double> &sectors = splits->sectorDurations().at(lap);
        QCOMPARE(SplitTimesTableModel::durationTime(std::accumulate(sectors.cbegin(), sectors.cend(), 0.0)), total);
    }
    // The laps differ as a real session's do: away from the pit stop, the quickest and the slowest
    // (a mistake, traffic) are more than a second apart, and hardly two laps take the same time.
    QSet<int> hundredths;
    double quickest = 1e9, slowest = 0;
    const int pitLap = m_raceLaps / 2 + 1; // the stop, on the timed lap after the one into the pit lane
    for (int lap = 0; lap < m_raceLaps; ++lap) {
        if (lap + 1 == pitLap - 1 || lap + 1 == pitLap)
            continue;
        const double seconds = splits->lapTotals().value(lap).msecsSinceStartOfDay() / 1000.0;
        quickest = std::min(quickest, seconds);
        slowest = std::max(slowest, seconds);
        hundredths.insert(int(std::lround(seconds * 100)));
    }
    QVERIFY2(slowest - quickest > 1, qPrintable(QStringLiteral("laps from %1 to %2 s").arg(quickest).arg(slowest)));
    QVERIFY2(hundredths.size() >= m_raceLaps - 4, qPrintable(QString::number(hundredths.size())));

    // The track map draws the circuit and the car's path on it.
    const auto maps = [&] { return visibleItems<TrackMap>(m_window->contentItem()); };
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped,
                    [&] { return maps().size() == 1 && !maps().first()->cartesianCarPathReference().isEmpty(); }));
    TrackMap *map = maps().first();
    // A frame after the path came.
    SignalCounter swapped(m_window, &QQuickWindow::frameSwapped);
    map->update();
    QVERIFY(swapped.wait(kCeilingMs));
    const QImage picture = grab("race");
    const QRect area = QRectF(map->mapRectToScene(QRectF(0, 0, map->width(), map->height())).topLeft()
                                  * picture.devicePixelRatio(),
                              QSizeF(map->width(), map->height()) * picture.devicePixelRatio())
                           .toAlignedRect()
                           .adjusted(4, 4, -4, -4);
    const QColor background = picture.pixelColor(area.topLeft());
    const int drawn = int(area.width() * area.height()) - int(pixelsNear(picture, background, area).size());
    QVERIFY2(drawn > 2000, qPrintable(QStringLiteral("%1 pixels drawn on the track map").arg(drawn)));

    // The measurements read each channel's name apart from its value: a long name ("Wheel Speed
    // Front Left") elides short of the value, the value stays whole at the right.
    int elided = 0;
    const QList<QQuickItem *> names = named(m_window->contentItem(), QStringLiteral("measurementName"));
    QVERIFY(!names.isEmpty());
    for (QQuickItem *name : names) {
        const QList<QQuickItem *> values = named(name->parentItem(), QStringLiteral("measurementValue"));
        QCOMPARE(values.size(), 1);
        QQuickItem *value = values.first();
        const QString text = name->property("text").toString();
        const double nameEnd = name->x() + std::min(name->property("contentWidth").toDouble(), name->width());
        // The value's text stands at the right of its column.
        const double valueX = value->mapToItem(name->parentItem(), QPointF(0, 0)).x();
        const double textStart = valueX + value->width() - value->property("contentWidth").toDouble();
        QVERIFY2(textStart - nameEnd >= 3,
                 qPrintable(QStringLiteral("%1 ends at %2, its value \"%3\" starts at %4")
                                .arg(text)
                                .arg(nameEnd)
                                .arg(value->property("text").toString())
                                .arg(textStart)));
        QVERIFY2(value->width() >= value->implicitWidth() && valueX + value->width() <= name->parentItem()->width(),
                 qPrintable(text));
        elided += name->property("truncated").toBool() ? 1 : 0;
    }
    QVERIFY2(elided > 0, "no name long enough to elide: the check reads nothing");
}

QList<QObject *> tst_MainRoad::openPopups() const
{
    QList<QObject *> open;
    for (QObject *object : m_window->rootObject()->findChildren<QObject *>())
        if (object->inherits("QQuickPopup") && object->property("visible").toBool())
            open.append(object);
    return open;
}

QStringList tst_MainRoad::animating() const
{
    QStringList found;
    for (QObject *object : m_window->rootObject()->findChildren<QObject *>()) {
        const bool running = object->property("running").toBool();
        const bool animation = object->inherits("QQuickAbstractAnimation");
        if (!running || !(animation || (object->inherits("QQmlTimer") && object->property("repeat").toBool())))
            continue;
        QObject *owner = object->parent();
        while (owner && owner->objectName().isEmpty())
            owner = owner->parent();
        const QQuickItem *item = qobject_cast<QQuickItem *>(object->parent());
        found.append(QStringLiteral("%1 in %2%3")
                         .arg(QString::fromLatin1(object->metaObject()->className()),
                              owner ? owner->objectName() : QStringLiteral("(no name)"),
                              item && !item->isVisible() ? QStringLiteral(" (hidden)") : QString()));
    }
    return found;
}

// The shipped histogram page bins each of its channels over a range that holds the race session's
// samples: a channel piled up in the end bins of a range not its own shows the tuner nothing.
double tst_MainRoad::measuredLogTime(const QByteArray &datagram) const
{
    struct Entry
    {
        const ChannelSeries *series;
        bool interpolate;
        double value;
    };
    QList<Entry> entries;
    for (qsizetype at = 1; at + 12 <= datagram.size(); at += 12) {
        const KavoriId id(qFromLittleEndian<quint32>(datagram.constData() + at));
        const ChannelSeries *series = m_logFile->series().series(id);
        if (!series)
            continue;
        const quint64 bits = qFromLittleEndian<quint64>(datagram.constData() + at + 4);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        entries.append({series, m_presenter->channelProperties().value(id).interpolate, value});
    }
    const auto near = [](double a, double b) {
        return std::abs(a - b) <= 1e-9 * std::max({1.0, std::abs(a), std::abs(b)});
    };
    const auto allAt = [&](double time) {
        return std::all_of(entries.cbegin(), entries.cend(),
                           [&](const Entry &e) { return near(e.value, valueAt(*e.series, time, e.interpolate)); });
    };
    // Where an interpolated channel passes its value, between two of its samples; the other
    // channels say which of those places it is.
    for (const Entry &entry : std::as_const(entries)) {
        if (!entry.interpolate)
            continue;
        const double *times = entry.series->times->constData();
        const double *values = entry.series->values.constData();
        for (qsizetype i = 0; i + 1 < entry.series->sampleCount(); ++i) {
            const double low = std::min(values[i], values[i + 1]), high = std::max(values[i], values[i + 1]);
            if (!(low < high) || entry.value < low || entry.value > high)
                continue;
            const double time = times[i]
                + (entry.value - values[i]) / (values[i + 1] - values[i]) * (times[i + 1] - times[i]);
            if (allAt(time))
                return time;
        }
    }
    return AnalysisTypes::kNaN;
}

// Cursor moves by key, one press at a time and then in a burst, with a second lap compared: each
// lap's model measures the move at its own lap and streams that through a socket of its own, so
// the two streams interleave. What one socket sends never goes back to a move older than one it
// has sent, and its last datagram carries where the cursor came to rest.
void tst_MainRoad::displayStreamFollowsFastCursorMoves()
{
    QVERIFY(m_presenter->logOpen());
    auto *summary = qobject_cast<LogsSummaryPresenter *>(m_program->logsSummaryPresenter());
    QVERIFY(summary);
    LogModel::LapList *laps = nullptr;
    for (const auto &log : summary->logList().rows())
        if (log && log->pathAndFilename() == m_raceLog)
            laps = &log->lapList();
    QVERIFY(laps && laps->rowCount() > 4);
    // The fourth timed lap compared with the reference lap, as the lap list's marker sets it.
    laps->setRowRoleData(4, 1, QStringLiteral("overlayIndex"));
    QVERIFY(waitFor(m_presenter, &LogsDataPresenter::selectedLapMarkersChanged,
                    [&] { return m_presenter->selectedLapMarkers().size() == 2; }));

    m_window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    const auto measuredAt = [&](double position) {
        return m_presenter->cursorPosition() == position && m_presenter->cursorPositionSessionTime() == position;
    };
    QList<double> positions{(m_presenter->navigationLeftX() + m_presenter->navigationRightX()) / 2};
    m_presenter->moveCursor(positions.first());
    QVERIFY(waitFor(m_presenter, &LogsDataPresenter::cursorMeasurementsChanged,
                    [&] { return measuredAt(positions.first()); }));
    // Every model streams its measurement before the report of it leaves the worker: once the
    // report is here, so are the datagrams, and those waiting now are of this move or older.
    QSet<quint16> heard;
    const auto drain = [&] {
        while (m_display.hasPendingDatagrams()) {
            m_streamed.append(m_display.receiveDatagram());
            heard.insert(quint16(m_streamed.last().senderPort()));
        }
    };
    // The compared lap's model may stream once from where its own cursor starts, before it has
    // the window's; on its socket that datagram comes before any of this move, so once both
    // sockets are heard nothing older than this move is still on its way.
    QVERIFY(QTest::qWaitFor(
        [&] {
            drain();
            return heard.size() == 2;
        },
        20000));
    m_streamed.clear();

    // Each press moves the cursor at once, by a pixel's worth.
    const auto press = [&](Qt::Key key) {
        QTest::keyClick(m_window, key);
        positions.append(m_presenter->cursorPosition());
        return positions.last() != positions.at(positions.size() - 2);
    };
    for (int i = 0; i < 5; ++i) {
        QVERIFY(press(Qt::Key_Right));
        QVERIFY(waitFor(m_presenter, &LogsDataPresenter::cursorMeasurementsChanged,
                        [&] { return measuredAt(positions.last()); }));
    }
    for (Qt::Key key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Left, Qt::Key_Left})
        QVERIFY(press(key));
    const double last = positions.last();
    QVERIFY(waitFor(m_presenter, &LogsDataPresenter::cursorMeasurementsChanged, [&] { return measuredAt(last); }));
    drain();

    QMap<quint16, QList<double>> logTimes;
    for (const QNetworkDatagram &datagram : std::as_const(m_streamed))
        logTimes[quint16(datagram.senderPort())].append(measuredLogTime(datagram.data()));
    QCOMPARE(logTimes.size(), 2);
    for (auto port = logTimes.cbegin(); port != logTimes.cend(); ++port) {
        const QList<double> &times = port.value();
        QStringList seen;
        for (double time : times)
            seen.append(QString::number(time, 'f', 0));
        const QByteArray trace = QStringLiteral("port %1 sent the log times %2 for %3 moves")
                                     .arg(port.key())
                                     .arg(seen.join(QLatin1Char(' ')))
                                     .arg(positions.size())
                                     .toUtf8();
        // The model's lap offset is the one that puts its first datagram on a move; each later
        // datagram must then be of that move or of a later one.
        QList<qsizetype> moves;
        double offset = AnalysisTypes::kNaN;
        for (qsizetype first = 0; first < positions.size() && moves.size() < times.size(); ++first) {
            offset = positions.at(first) - times.first();
            moves.clear();
            for (qsizetype move = first; move < positions.size() && moves.size() < times.size();) {
                if (std::abs(times.at(moves.size()) + offset - positions.at(move)) < 1)
                    moves.append(move);
                else
                    ++move;
            }
        }
        QVERIFY2(moves.size() == times.size(), trace.constData());
        QVERIFY2(std::abs(times.last() + offset - last) < 1, trace.constData());
    }

    laps->setRowRoleData(4, 0, QStringLiteral("overlayIndex"));
    QVERIFY(waitFor(m_presenter, &LogsDataPresenter::selectedLapMarkersChanged,
                    [&] { return m_presenter->selectedLapMarkers().size() == 1; }));
}

void tst_MainRoad::histogramPageHoldsItsChannels()
{
    QVERIFY(m_logFile);
    QFile file(QFileInfo(QStringLiteral(PELLARIS_BINARY)).absolutePath() + QStringLiteral("/pages/Histogram.klp"));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    QList<QJsonObject> panes{QJsonDocument::fromJson(file.readAll()).object().value("rootPresenter").toObject()};
    int checked = 0;
    while (!panes.isEmpty()) {
        const QJsonObject pane = panes.takeFirst();
        for (const char *child : {"child1", "child2"})
            if (pane.contains(QLatin1String(child)))
                panes.append(pane.value(QLatin1String(child)).toObject());
        if (pane.value("plotType").toInt() != 6)
            continue;
        HistogramSettings settings;
        settings.fromJson(pane.value("histogram").toObject());
        for (const QJsonValue &entry : pane.value("channelSettings").toArray()) {
            const KavoriId id(KavoriId::Raw(entry.toObject().value("channelID").toInteger()));
            const ChannelSeries *series = m_logFile->series().series(id);
            QVERIFY2(series, qPrintable(QStringLiteral("channel %1 is not in the race session").arg(id.raw())));
            qsizetype inside = 0;
            double low = 0, high = 0;
            for (double value : series->values) {
                inside += std::abs(value) < settings.binMax() ? 1 : 0;
                low = std::min(low, value);
                high = std::max(high, value);
            }
            QVERIFY2(inside >= series->sampleCount() * 0.99,
                     qPrintable(QStringLiteral("%1 of %2 samples of channel %3 inside ±%4")
                                    .arg(inside).arg(series->sampleCount()).arg(id.raw()).arg(settings.binMax())));
            // And spread over more than a few of its bins.
            QVERIFY2(high - low > 4 * settings.binWidth(), qPrintable(QString::number(id.raw())));
            ++checked;
        }
    }
    QVERIFY(checked > 0);
}

// With the race session open and every view filled, a window nobody touches draws no frames and
// its threads sleep: nothing animates that is not shown moving, and no view redraws unasked.
void tst_MainRoad::idleWindowDrawsNothing()
{
    QVERIFY(m_presenter->logOpen());
    // The lap matrix has its laps (its spinner turned while it waited for them).
    const QList<QQuickItem *> matrices = named(m_window->contentItem(), QStringLiteral("lapMatrixView"));
    QCOMPARE(matrices.size(), 1);
    auto *matrix = matrices.first()->property("lapMatrixPresenter").value<LapMatrixPresenter *>();
    QVERIFY(matrix);
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] {
        return !matrix->isLoading() && matrix->tableModel()->rowCount() == m_raceLaps + 2;
    }));
    // The open's last work drawn: its toasts gone (each runs its time bar down in every frame, and
    // one taking the place of another moves), then three turns in a row without a frame.
    const auto *toasts = m_window->rootObject()->findChild<QObject *>(QStringLiteral("toastStack"));
    QVERIFY(toasts);
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return toasts->property("count").toInt() == 0; }));
    {
        const QDeadlineTimer ceiling(kCeilingMs);
        SignalCounter swapped(m_window, &QQuickWindow::frameSwapped);
        for (int quiet = 0; quiet < 3 && !ceiling.hasExpired();)
            quiet = waitPast(swapped, swapped.count(), kIdleTurnMs) ? 0 : quiet + 1;
    }
    // Twenty turns at most one frame each; an animating window draws one in every turn.
    const int turns = 20;
    SignalCounter swapped(m_window, &QQuickWindow::frameSwapped);
    QElapsedTimer span;
    span.start();
    const double cpuBefore = processCpuSeconds();
    for (int turn = 0; turn < turns; ++turn)
        waitPast(swapped, swapped.count(), kIdleTurnMs);
    const double cpu = processCpuSeconds() - cpuBefore;
    const double seconds = span.nsecsElapsed() / 1e9;
    QVERIFY2(swapped.count() <= 1,
             qPrintable(QStringLiteral("%1 frames in %2 idle turns; animating: %3")
                            .arg(swapped.count())
                            .arg(turns)
                            .arg(animating().isEmpty() ? QStringLiteral("nothing (an item asks for its own frames)")
                                                       : animating().join(QStringLiteral(", ")))));
    // The threads sleep: well under one core busy (a thread that polls, a view redrawn unasked).
    QVERIFY2(cpu < 0.25 * seconds,
             qPrintable(QStringLiteral("%1 s of CPU in %2 s idle").arg(cpu, 0, 'f', 2).arg(seconds, 0, 'f', 2)));
}

void tst_MainRoad::menuPopups_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("popup");
    QTest::newRow("settings") << "settingsItem" << "settingsPopup";
    QTest::newRow("unit preferences") << "unitPreferencesItem" << "unitPreferencesPopup";
    QTest::newRow("maths") << "mathsItem" << "mathsPopup";
    QTest::newRow("tables") << "tablesItem" << "tablesPopup";
    QTest::newRow("session constants") << "sessionConstantsItem" << "sessionConstantsPopup";
    QTest::newRow("user channels") << "userChannelsItem" << "userChannelsPopup";
    QTest::newRow("export log") << "exportLogItem" << "exportPopup";
    QTest::newRow("log download") << "logDownloadItem" << "logDownloadPopup";
    QTest::newRow("keyboard shortcuts") << "keyboardShortcutsItem" << "shortcutsPopup";
    QTest::newRow("release notes") << "releaseNotesItem" << "releaseNotesPopup";
    QTest::newRow("pages") << "pagesItem" << "pageExplorer";
    QTest::newRow("manage workspaces") << "manageWorkspacesItem" << "workspacesPopup";
}

// Each menu entry that opens a popup, with the race session open: the popup stands open, and its
// picture is there to look at (mainroad-popup-<name>.png).
void tst_MainRoad::menuPopups()
{
    QFETCH(QString, entry);
    QFETCH(QString, popup);
    QVERIFY(m_lines);
    QVERIFY(m_presenter->logOpen());
    QObject *item = m_window->rootObject()->findChild<QObject *>(entry);
    QVERIFY(item);
    if (!item->property("enabled").toBool())
        QSKIP("the entry is off in this build");
    QVERIFY(QMetaObject::invokeMethod(item, "triggered"));
    QObject *opened = m_window->rootObject()->findChild<QObject *>(popup);
    QVERIFY(opened);
    // Its view is built after it opens, by a loader that may hold another one.
    const auto loaded = [](const QObject *loader) {
        const QVariant status = loader ? loader->property("status") : QVariant();
        return !status.isValid() || status.toInt() == 1;
    };
    const auto ready = [&] {
        const QObject *content = opened->property("contentItem").value<QObject *>();
        const QObject *view = content ? content->property("item").value<QObject *>() : nullptr;
        return opened->property("opened").toBool() && loaded(content) && loaded(view);
    };
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, ready));
    SignalCounter drawn(m_window, &QQuickWindow::frameSwapped);
    m_window->contentItem()->update();
    QVERIFY(drawn.wait(kCeilingMs));
    grab(QStringLiteral("popup-") + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
    auto *background = opened->property("background").value<QQuickItem *>();
    const QRectF frame = background ? background->mapRectToScene(QRectF(0, 0, background->width(), background->height()))
                                    : QRectF();
    // Closed before the checks, so that a failing one leaves the next row a window without it.
    QVERIFY(QMetaObject::invokeMethod(opened, "close"));
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return openPopups().isEmpty(); }));
    // Its frame, and the close button on it, stand inside the window.
    const QRectF window(QPointF(0, 0), m_window->size());
    QVERIFY(background);
    QVERIFY2(window.contains(frame), qPrintable(QStringLiteral("frame at (%1,%2 %3x%4) in a %5x%6 window")
                                                    .arg(frame.x()).arg(frame.y()).arg(frame.width())
                                                    .arg(frame.height()).arg(window.width()).arg(window.height())));
}

// The settings' channel pickers show the stored channels by name, the names the log gives them.
void tst_MainRoad::settingsNameTheChannels()
{
    QVERIFY(m_presenter->logOpen());
    QObject *popup = m_window->rootObject()->findChild<QObject *>(QStringLiteral("settingsPopup"));
    QVERIFY(popup);
    QVERIFY(QMetaObject::invokeMethod(popup, "open"));
    const QList<std::pair<const char *, KavoriId::Raw>> pickers = {
        {"navigatorChannel", m_program->settings()->navigatorChannelId()},
        {"circuitSpeedChannel", m_program->settings()->circuitSpeedChannelId()},
        {"dragSpeedChannel", m_program->settings()->dragSpeedChannelId()},
        {"dragEventTriggerChannel", m_program->settings()->dragEventTriggerChannelId()},
    };
    QStringList shown, expected;
    const auto read = [&] {
        shown.clear();
        expected.clear();
        for (const auto &[name, id] : pickers) {
            const QList<QQuickItem *> found = named(m_window->contentItem(), QString::fromLatin1(name));
            shown.append(found.isEmpty() ? QString() : found.first()->property("displayText").toString());
            expected.append(m_presenter->channelProperties().value(KavoriId(id)).name);
        }
        return shown == expected;
    };
    const bool allNamed = waitFor(m_window, &QQuickWindow::frameSwapped, read);
    QVERIFY(QMetaObject::invokeMethod(popup, "close"));
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return openPopups().isEmpty(); }));
    QVERIFY2(allNamed, qPrintable(shown.join(", ") + " shown for " + expected.join(", ")));
    for (const QString &name : std::as_const(expected))
        QVERIFY(!name.isEmpty());
}

void tst_MainRoad::closingEmptiesTheViews()
{
    QVERIFY(m_lines);
    auto *values = m_presenter->channelValueListModel();
    QAbstractItemModelTester tester(values, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(values->rowCount() > 0);
    m_presenter->closeFile();
    QVERIFY(waitFor(m_presenter, &LogsDataPresenter::logOpenChanged, [&] { return !m_presenter->logOpen(); }));
    QCOMPARE(listLogs(), QStringLiteral("\n(no logs loaded)\n"));
    // The plot keeps its channels but draws none of them. The measurements list nothing, not even
    // the program's own channels (the variance ones), which are there with or without a log but
    // have no value without one.
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped,
                    [&] { return m_lines->frame().lineVertices.empty() && values->rowCount() == 0; }));
    // The lap list, the split times and the track map hold nothing.
    auto *summary = qobject_cast<LogsSummaryPresenter *>(m_program->logsSummaryPresenter());
    auto *splits = qobject_cast<SplitTimesTableModel *>(m_presenter->splitTimesTableModel());
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] {
        const auto maps = visibleItems<TrackMap>(m_window->contentItem());
        return summary->logList().rowCount() == 0 && splits->lapCount() == 0 && splits->sectorTimes().isEmpty()
            && std::all_of(maps.cbegin(), maps.cend(),
                           [](TrackMap *map) { return map->cartesianCarPathReference().isEmpty(); });
    }));
    for (const QRect &bounds : drawnChannels(grab("closed")))
        QVERIFY2(!bounds.isValid(), qPrintable(QStringLiteral("a channel's colour at (%1,%2 %3x%4)")
                                                   .arg(bounds.x()).arg(bounds.y())
                                                   .arg(bounds.width()).arg(bounds.height())));
}

// A new page the disk refuses is the window's all the same: the Pages dialog, left open on the
// refusal, lists it at once (mainroad-pages-refused-new-page.png).
void tst_MainRoad::refusedNewPageIsListedAtOnce()
{
    auto *layout = qobject_cast<LayoutPresenter *>(m_program->windows()->layoutPresenter(0));
    QVERIFY(layout);
    const QString folder = layout->pageFilesFolder();
    QTemporaryDir gone;
    layout->changeRootFolder(QUrl::fromLocalFile(gone.filePath(QStringLiteral("missing"))));
    QObject *item = m_window->rootObject()->findChild<QObject *>(QStringLiteral("pagesItem"));
    QObject *explorer = m_window->rootObject()->findChild<QObject *>(QStringLiteral("pageExplorer"));
    QVERIFY(item && explorer);
    QVERIFY(QMetaObject::invokeMethod(item, "triggered"));
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return explorer->property("opened").toBool(); }));
    QVERIFY(!explorer->property("names").toStringList().contains(QStringLiteral("New Page")));
    QVERIFY(QMetaObject::invokeMethod(explorer, "createPage"));
    const QStringList names = explorer->property("names").toStringList();
    SignalCounter drawn(m_window, &QQuickWindow::frameSwapped);
    m_window->contentItem()->update();
    QVERIFY(drawn.wait(kCeilingMs));
    grab(QStringLiteral("pages-refused-new-page"));
    QVERIFY(QMetaObject::invokeMethod(explorer, "close"));
    layout->changeRootFolder(QUrl::fromLocalFile(folder));
    QVERIFY2(names.contains(QStringLiteral("New Page")), qPrintable(names.join(", ")));
}

QTEST_MAIN(tst_MainRoad)
#include "tst_mainroad.moc"
