// The program as a tuner first meets it, on a generated sample log: the long-lived objects the
// entry makes (with the real open logs model on the worker and the single-instance server), the
// primary window with a line plot, and second starts of the real binary asking it for its logs.
// Every step waits on the program's own signals; what the window shows is read from its pixels
// and set against the log's series as the log file holds them. Pictures go to test-output/.
#include "applicationfonts.h"
#include "channelmanager.h"
#include "channelvaluelistmodel.h"
#include "kaquickview.h"
#include "lineplot.h"
#include "lineplotlines.h"
#include "localcommandserver.h"
#include "logfile.h"
#include "logformatloaders.h"
#include "logsdatamodel.h"
#include "logsdatapresenter.h"
#include "logssummarypresenter.h"
#include "logmodel.h"
#include "logsynth.h"
#include "programobjects.h"
#include "qmltypes.h"
#include "racesession.h"
#include "realprogramoptions.h"
#include "singleplotlayout.h"
#include "splittimestablemodel.h"
#include "trackmap.h"
#include "windowpixels.h"
#include "windowset.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QAbstractItemModelTester>
#include <QSet>
#include <QProcess>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

// Set up before the application object: the program's folders and the readers.
QTemporaryDir &home()
{
    static QTemporaryDir dir;
    return dir;
}

// A ceiling for each wait on a signal, never a pause: a step that hangs fails instead of blocking.
constexpr int kCeilingMs = 30000;

// Runs the event loop on `signal` of `sender` until `done` holds; false when the signal stops.
template<class Sender, class Signal, class Done>
bool waitFor(const Sender *sender, Signal signal, Done done)
{
    // A signal that keeps coming (a window drawing frame after frame) must not hold it for ever.
    const QDeadlineTimer ceiling(kCeilingMs);
    QSignalSpy spy(sender, signal);
    while (!done()) {
        if (ceiling.hasExpired() || !spy.wait(int(std::max<qint64>(ceiling.remainingTime(), 1))))
            return done();
    }
    return true;
}

using WindowPixels::boundsOf;
using WindowPixels::pixelsNear;
using WindowPixels::visibleItems;

// What a cursor at `time` reads from the series store: the line between the samples either side
// for a channel joined point to point, else the last sample at or before it (the first one before
// the log's start).
double valueAt(const ChannelSeries &series, double time, bool interpolate)
{
    const double *times = series.times->constData();
    const qsizetype n = series.sampleCount();
    const qsizetype after = std::upper_bound(times, times + n, time) - times;
    if (after == 0)
        return series.values.first();
    const qsizetype at = after - 1;
    if (!interpolate || after == n || times[after] == times[at])
        return series.values.at(at);
    const double share = (time - times[at]) / (times[after] - times[at]);
    return series.values.at(at) + (series.values.at(after) - series.values.at(at)) * share;
}

} // namespace

class tst_MainRoad : public QObject
{
    Q_OBJECT

public:
    static void initMain();

private slots:
    void initTestCase();
    void cleanupTestCase();
    void openedLogIsListedAndPlotted();
    void keyboardPanAndZoom();
    void cursorReadsTheLog();
    void lapViewsShowTheLaps();
    void closingEmptiesTheViews();

private:
    QString listLogs();
    QImage grab(const QString &name);
    // The colours of the plotted channels that the picture shows inside the plot area, each one's
    // bounds; empty bounds for a colour not drawn.
    QList<QRect> drawnChannels(const QImage &picture);
    // The line plot's data area in the picture's pixels, and what it shows there.
    QRect plotArea(const QImage &picture) const;
    QImage plotPixels(const QImage &picture) const { return picture.copy(plotArea(picture)); }
    // Until the reference lines hold a frame built after `rebuilds` and the window has drawn it.
    bool linesRebuiltAfter(int rebuilds);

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
};

void tst_MainRoad::initMain()
{
    // Under a display the plots are drawn by the graphics pipeline as in the program; without one
    // the test skips.
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QSG_RHI_BACKEND", "opengl");
    qputenv("HOME", home().path().toUtf8());
    qputenv("XDG_DATA_HOME", home().filePath("data").toUtf8());
    qputenv("XDG_CONFIG_HOME", home().filePath("config").toUtf8());
    qputenv("XDG_CACHE_HOME", home().filePath("cache").toUtf8());
    qputenv("XDG_RUNTIME_DIR", home().filePath("run").toUtf8());
    QDir(home().path()).mkpath("run");
    QFile::setPermissions(home().filePath("run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                      | QFileDevice::ExeOwner);
    QCoreApplication::setOrganizationName(QStringLiteral("Kavori"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("kavori.com"));
    QCoreApplication::setApplicationName(QStringLiteral("Pellaris"));
    installLogReaders();
}

void tst_MainRoad::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs a display (the test script runs the tests under Xvfb)");
    QVERIFY(QFile::exists(PELLARIS_BINARY));
    QDir().mkpath(PELLARIS_TEST_OUTPUT_DIR);
    installApplicationFonts();
    registerQmlTypes();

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
        LogSynth::Spec race;
        race.shape = LogSynth::Shape::Race;
        race.laps = m_raceLaps;
        race.durationSeconds = 1e9; // as long as its laps
        const LogSynth::Generator session(race);
        m_raceSeconds = session.race()->durationSeconds();
        m_raceLog = home().filePath("race.klo");
        QVERIFY(QDir().mkpath(home().filePath("data/Kavori/Pellaris/tracks")));
        QFile file(m_raceLog), track(home().filePath("data/Kavori/Pellaris/tracks/race.geojson"));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(LogSynth::framedLz4(session)) > 0);
        QVERIFY(track.open(QIODevice::WriteOnly) && track.write(session.race()->trackGeoJson()) > 0);
    }
    // The series store of the same file, opened as the program opens it: the values to read.
    m_logFile = std::make_unique<LogFile>();
    QCOMPARE(m_logFile->open(m_log), LogFileError(0));

    // One page filling the window: a line plot of the sample's first three channels above the
    // track map and the split times.
    const QString folder = home().filePath("data/Kavori/Pellaris");
    const QList<LogSynth::Channel> &channels = generator.channels();
    QVERIFY(SinglePlotLayout::write(folder, {channels.at(0).id, channels.at(1).id, channels.at(2).id}, true));

    m_server = std::make_unique<LocalCommandServer>();
    QVERIFY(m_server->listen(LocalCommandServer::serverName()));
    m_program = std::make_unique<ProgramObjects>(realProgramOptions(folder, m_log));
    m_program->createWindows();
    m_program->connectServer(m_server.get());
    m_presenter = m_program->logsDataPresenter();
    m_window = m_program->windows()->window(0);
    QVERIFY(m_presenter && m_window);
    m_window->resize(1400, 800);
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void tst_MainRoad::cleanupTestCase()
{
    if (m_program)
        m_program->shutdown();
    m_program.reset();
    m_server.reset();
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
    QImage after = grab("zoomed");
    QVERIFY(plotPixels(after) != plotPixels(before));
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
    after = grab("panned");
    QVERIFY(plotPixels(after) != plotPixels(before));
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
    // The split times: the timed laps, each with its three sectors' times, its total their sum,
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
        QCOMPARE(SplitTimesTableModel::sumTimes(splits->sectorTimes().at(lap)), total);
    }

    // The track map draws the circuit and the car's path on it.
    const auto maps = [&] { return visibleItems<TrackMap>(m_window->contentItem()); };
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped,
                    [&] { return maps().size() == 1 && !maps().first()->cartesianCarPathReference().isEmpty(); }));
    TrackMap *map = maps().first();
    // A frame after the path came.
    QSignalSpy swapped(m_window, &QQuickWindow::frameSwapped);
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
    // The plot keeps its channels but draws none of them. The measurements keep only the
    // program's own channels, which are there with or without a log, and show no value.
    const auto logChannelListed = [&] {
        for (int row = 0; row < values->rowCount(); ++row) {
            const QModelIndex index = values->index(row, 0);
            const KavoriId id(KavoriId::Raw(index.data(ChannelValueListModel::ChannelIdRole).toUInt()));
            if (m_logFile->series().series(id))
                return true;
        }
        return false;
    };
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped,
                    [&] { return m_lines->frame().lineVertices.empty() && !logChannelListed(); }));
    // The lap list, the split times and the track map hold nothing.
    auto *summary = qobject_cast<LogsSummaryPresenter *>(m_program->logsSummaryPresenter());
    auto *splits = qobject_cast<SplitTimesTableModel *>(m_presenter->splitTimesTableModel());
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] {
        const auto maps = visibleItems<TrackMap>(m_window->contentItem());
        return summary->logList().rowCount() == 0 && splits->lapCount() == 0 && splits->sectorTimes().isEmpty()
            && std::all_of(maps.cbegin(), maps.cend(),
                           [](TrackMap *map) { return map->cartesianCarPathReference().isEmpty(); });
    }));
    for (int row = 0; row < values->rowCount(); ++row) {
        const QModelIndex index = values->index(row, 0);
        for (const QString &text : index.data(ChannelValueListModel::FormattedValuesRole).toStringList())
            QVERIFY2(text.isEmpty(), qPrintable(index.data(ChannelValueListModel::NameRole).toString() + ": " + text));
    }
    for (const QRect &bounds : drawnChannels(grab("closed")))
        QVERIFY2(!bounds.isValid(), qPrintable(QStringLiteral("a channel's colour at (%1,%2 %3x%4)")
                                                   .arg(bounds.x()).arg(bounds.y())
                                                   .arg(bounds.width()).arg(bounds.height())));
}

QTEST_MAIN(tst_MainRoad)
#include "tst_mainroad.moc"
