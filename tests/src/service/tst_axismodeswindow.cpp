// The lap views of the real window on the race session, in time and in distance mode, whether the
// program started in time mode or came back in distance mode from the last session: the
// histograms, the lap matrix, the scatter and the measurements read the log as an independently
// opened series store holds it, and every view shows one lap's time alike.
#include "applicationlog.h"
#include "channellistmodel.h"
#include "channelmanager.h"
#include "channelvaluelistmodel.h"
#include "configurationpresenter.h"
#include "firststart.h"
#include "histogramplot.h"
#include "kaquickview.h"
#include "lapmatrixmodel.h"
#include "lapmatrixpresenter.h"
#include "lineplot.h"
#include "logfile.h"
#include "logformatloaders.h"
#include "logmodel.h"
#include "logsdatapresenter.h"
#include "logssummarypresenter.h"
#include "logsynth.h"
#include "mathconfigworkersync.h"
#include "messagecatcher.h"
#include "messages_pellaris.pb.h"
#include "programobjects.h"
#include "programwindow.h"
#include "quickitemsearch.h"
#include "racemilestonegenerator.h"
#include "racesessionfiles.h"
#include "realprogramoptions.h"
#include "scatterplot.h"
#include "settingspresenter.h"
#include "signalcounter.h"
#include "singleplotlayout.h"
#include "splittimestablemodel.h"
#include "toastmanager.h"
#include "windowpixels.h"
#include "windowset.h"
#include "workersync.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQmlContext>
#include <QQmlIncubationController>
#include <QQmlEngine>
#include <QQuickItem>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

QTemporaryDir &home()
{
    static QTemporaryDir dir;
    return dir;
}

using ProgramWindow::kCeilingMs;
using ProgramWindow::waitFor;
// Loader.Ready
constexpr int kLoaderReady = 1;

const KavoriId kSpeed(KavoriId::Raw(0x0100078C));
const KavoriId kRpm(KavoriId::Raw(0x01000064));
const KavoriId kLateral(KavoriId::Raw(0x010000A1));
const KavoriId kLongitudinal(KavoriId::Raw(0x0100048A));
const KavoriId kGear(KavoriId::Raw(0x0100046A));
// A maths channel the test adds while the log is open: twice the vehicle speed.
const KavoriId kDoubleSpeed(KavoriId::Raw(0x1100C000));

enum class Start {
    Time,
    Distance
};

} // namespace

Q_DECLARE_METATYPE(Start)

class tst_AxisModesWindow : public QObject
{
    Q_OBJECT

public:
    static void initMain();

private slots:
    void initTestCase();
    void cleanupTestCase();
    void viewsReadTheLaps_data();
    void viewsReadTheLaps();
    void unitChangeReachesTheLapViews();
    void plotKeysAfterEveryClick_data();
    void plotKeysAfterEveryClick();
    void measurementsReadANewMathsChannel();
    void smallestWindowKeepsLabelsWhole_data();
    void smallestWindowKeepsLabelsWhole();
    void cursorReadsAfterEveryChange_data();
    void cursorReadsAfterEveryChange();
    void copyOfTheLogFillsTheLapMatrix();
    void toastShowsAboveADialog();
    void failedCompileNamesNoUnitPreference();
    void cleanRunPrintsNoQmlWarning();
    void closingEmptiesEveryView();
    void closedLogLooksAsBeforeTheFirst();
    void withoutALogNothingPlays();

private:
    // The program as it starts with the axis mode the last session left; a running one of the
    // same start is kept.
    void start(Start start);
    // A new program whatever ran before, for sequences that must begin at a start.
    void restart(Start start);
    void stop();
    // A click in the middle of the item, and one turn of the event loop.
    void click(QQuickItem *item);
    // The shown item of that name (any name when empty) for which `which` holds, once a frame shows one.
    QQuickItem *waitForItem(const QString &name, const std::function<bool(QQuickItem *)> &which = {});
    // The client configuration with one more maths expression of the vehicle speed, named
    // `name`, into kDoubleSpeed; the one before it in `before`.
    std::shared_ptr<api::PellarisClientConfig>
    withSpeedExpression(ConfigurationPresenter *config, const char *name, const char *expression,
                        ConfigurationPresenter::MessagePointer *before) const;
    // Opens a menu of the title bar by its title, then its entry of that name, with the mouse.
    bool chooseFromMenu(const QString &title, const QString &entry);
    // Opens the entry's popup and waits until it stands still; the popup, or null.
    QObject *openPopup(const QString &title, const QString &entry, const QString &popup);
    // Opens the log of that name in the logs browser, at the home folder, by a double click.
    bool openFromBrowser(const QString &fileName);
    // Whether the measurements read, for every section, what the log holds where the cursor stands.
    bool readsTheLog(QString *why) const;
    void setMode(XAxis::XAxisMode mode);
    bool settled();
    QImage grab(const QString &name);
    template<class T>
    QList<T *> shown() const
    {
        return WindowPixels::visibleItems<T>(m_window->contentItem());
    }
    LapMatrixPresenter *lapMatrix() const;
    QQuickItem *shownItem(const QString &name) const;
    // Ticks the first comparison box of the lap in the log explorer, with the mouse.
    bool tickComparison(int lap, bool ticked = true);
    // What the cursor should read for the lap of `section`: in time mode the log's value there;
    // in distance mode, where the speed integrated here may place the cursor a little apart from
    // the program's own distance, the range of the values within half a second of that place.
    std::pair<double, double> lapValueAtCursor(KavoriId id, int section, XAxis::XAxisMode mode) const;
    // The same for a lap of any open log (each a copy of the race session) and its offset.
    std::pair<double, double> valueAtCursor(KavoriId id, const RaceMilestoneInformation &lap, double offset,
                                            XAxis::XAxisMode mode) const;
    // The values of the channel's samples from the lap's start to its end, as the log file holds them.
    std::vector<double> lapSamples(KavoriId id, const RaceMilestoneInformation &lap) const;

    QString m_raceLog;
    std::unique_ptr<LogFile> m_logFile;
    std::unique_ptr<ProgramObjects> m_program;
    std::optional<Start> m_started;
    KaQuickView *m_window = nullptr;
    LogsDataPresenter *m_presenter = nullptr;
};

namespace {

// The milliseconds of a shown time, "[h:]m:ss.zzz"; -1 for another text.
qint64 milliseconds(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^(?:(\\d+):)?(\\d+):(\\d\\d)\\.(\\d\\d\\d)$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return -1;
    return ((match.captured(1).toLongLong() * 60 + match.captured(2).toLongLong()) * 60
            + match.captured(3).toLongLong())
        * 1000
        + match.captured(4).toLongLong();
}

// The pixels of a region that two pictures of one size draw differently, and their bounds.
struct PixelDifference
{
    qsizetype count = 0;
    QRect bounds;
};

PixelDifference differingPixels(const QImage &a, const QImage &b, const QRect &region)
{
    PixelDifference difference;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) {
                ++difference.count;
                difference.bounds |= QRect(x, y, 1, 1);
            }
    return difference;
}

} // namespace

void tst_AxisModesWindow::initMain()
{
    ProgramWindow::prepare(home());
}

void tst_AxisModesWindow::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs a display (the test script runs the tests under Xvfb)");
    ProgramWindow::setUpTestCase(PELLARIS_TEST_OUTPUT_DIR);

    const QString folder = FirstStart::dataFolder(home());
    m_raceLog = home().filePath("race.klo");
    QVERIFY(FirstStart::writeRaceSession(home(), RaceSessionFiles::spec(4), m_raceLog));
    // The same bytes under another name, for a second log.
    QVERIFY(QFile::copy(m_raceLog, home().filePath("copy.klo")));
    m_logFile = std::make_unique<LogFile>();
    QCOMPARE(m_logFile->open(m_raceLog), LogFileError(0));

    // One page: a line plot and a histogram above the lap matrix, the split times and the scatter.
    using namespace SinglePlotLayout;
    const auto channels = [](std::initializer_list<KavoriId> ids) {
        QJsonArray list;
        for (const KavoriId id : ids)
            list.append(QJsonObject{{"channelID", qint64(int32_t(id.raw()))}});
        return list;
    };
    QJsonObject scatter = leaf(1, channels({kLateral, kLongitudinal, kSpeed}));
    QJsonArray scatterChannels = scatter.value("channelSettings").toArray();
    QJsonObject colour = scatterChannels.at(2).toObject();
    colour.insert("colorPoints",
                  QJsonArray{QJsonObject{{"value", 60}, {"color", "#3399FF"}},
                             QJsonObject{{"value", 260}, {"color", "#FF3300"}}});
    scatterChannels.replace(2, colour);
    scatter.insert("channelSettings", scatterChannels);
    const QJsonObject root = split(0, split(1, leaf(0, channels({kSpeed, kRpm})), leaf(6, channels({kLateral}))),
                                   split(1, leaf(5, channels({kSpeed, kRpm, kGear})), split(1, leaf(3), scatter)));
    QVERIFY(QDir().mkpath(folder + "/pages"));
    QVERIFY(writeJson(folder + "/pages/Sample.klp", {{"name", "Sample"}, {"previewId", 0}, {"rootPresenter", root}}));
    QJsonArray panes;
    for (int i = 0; i < 5; ++i)
        panes.append(QJsonObject{{"pages", i == 1 ? QJsonArray{"Sample"} : QJsonArray{}}, {"selectedPageIndex", 0}});
    QVERIFY(writeJson(folder + "/layout.json",
                      {{"object", "LayoutPresenter"},
                       {"version", 4},
                       {"subwindows", panes},
                       {"layoutMode", 1},
                       {"selectedSubWindowIndex", 1}}));
}

void tst_AxisModesWindow::cleanupTestCase()
{
    stop();
}

void tst_AxisModesWindow::stop()
{
    if (m_program)
        m_program->shutdown();
    m_program.reset();
    m_window = nullptr;
    m_presenter = nullptr;
    m_started.reset();
}

void tst_AxisModesWindow::start(Start start)
{
    if (m_started == start)
        return;
    stop();
    {
        QSettings store;
        store.setValue(QStringLiteral("settings/xAxisMode"), start == Start::Distance ? 1 : 0);
        store.sync();
    }
    // The first start's size, the smallest the window takes.
    QVERIFY(FirstStart::startOnLog(m_program, home(), m_raceLog, QSize(1250, 720), m_window, m_presenter));
    m_started = start;
}

void tst_AxisModesWindow::restart(Start start)
{
    stop();
    this->start(start);
}

void tst_AxisModesWindow::click(QQuickItem *item)
{
    QTest::mouseClick(m_window, Qt::LeftButton, {}, ProgramWindow::sceneCentre(item).toPoint());
    QTest::qWait(0);
}

QQuickItem *tst_AxisModesWindow::waitForItem(const QString &name, const std::function<bool(QQuickItem *)> &which)
{
    QQuickItem *found = nullptr;
    waitFor(m_window, &QQuickWindow::frameSwapped, [&] {
        for (QQuickItem *item : shown<QQuickItem>())
            if ((name.isEmpty() || item->objectName() == name) && (!which || which(item))) {
                found = item;
                return true;
            }
        return false;
    });
    return found;
}

std::shared_ptr<api::PellarisClientConfig>
tst_AxisModesWindow::withSpeedExpression(ConfigurationPresenter *config, const char *name, const char *expression,
                                         ConfigurationPresenter::MessagePointer *before) const
{
    *before = config->clientConfiguration();
    auto client = std::make_shared<api::PellarisClientConfig>();
    if (*before)
        client->CopyFrom(**before);
    api::MathExpression *added = client->mutable_math()->add_groups()->add_expressions();
    added->set_name(name);
    added->set_outputchannelid(kDoubleSpeed.raw());
    added->set_expression(expression);
    added->set_errorchannelindex(1);
    api::MathVariable *input = added->add_inputs();
    input->set_name("speed");
    input->set_channelid(kSpeed.raw());
    return client;
}

bool tst_AxisModesWindow::chooseFromMenu(const QString &title, const QString &entry)
{
    QQuickItem *menu = waitForItem(QString(), [&](QQuickItem *item) {
        return item->parentItem() && item->parentItem()->objectName() == QLatin1String("menuBar")
            && item->property("text").toString() == title;
    });
    if (!menu)
        return false;
    click(menu);
    // A menu lays out the entries it makes as it opens in a later frame than the one that shows
    // them: the entry is clicked once its menu has opened and it stays where it was a frame ago.
    QRectF last;
    QQuickItem *item = waitForItem(entry, [&](QQuickItem *candidate) {
        const auto *owner = candidate->property("menu").value<QObject *>();
        const QRectF place = candidate->mapRectToScene(QRectF(0, 0, candidate->width(), candidate->height()));
        const bool settled = place == last;
        last = place;
        return candidate->isEnabled() && owner && owner->property("opened").toBool() && settled;
    });
    if (!item)
        return false;
    click(item);
    return true;
}

QObject *tst_AxisModesWindow::openPopup(const QString &title, const QString &entry, const QString &popup)
{
    if (!chooseFromMenu(title, entry))
        return nullptr;
    QObject *shown = nullptr;
    const bool opened = waitFor(m_window, &QQuickWindow::frameSwapped, [&] {
        shown = m_window->rootObject()->findChild<QObject *>(popup);
        return shown && shown->property("visible").toBool() && shown->property("opacity").toReal() == 1.0;
    });
    return opened ? shown : nullptr;
}

bool tst_AxisModesWindow::openFromBrowser(const QString &fileName)
{
    auto *summary = qobject_cast<LogsSummaryPresenter *>(m_program->logsSummaryPresenter());
    const int before = summary ? int(summary->logList().rowCount()) : 0;
    m_presenter->set_rootUrl(QUrl::fromLocalFile(home().path()));
    QQuickItem *row = waitForItem(QString(), [&](QQuickItem *item) {
        const QObject *model = item->property("highlighted").isValid() ? item->property("model").value<QObject *>()
                                                                       : nullptr;
        return model && model->property("fileName").toString() == fileName;
    });
    if (!row)
        return false;
    const QPoint centre = row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint();
    QTest::mouseDClick(m_window, Qt::LeftButton, {}, centre);
    return waitFor(m_presenter, &LogsDataPresenter::logOpenChanged, [&] {
        return summary && summary->logList().rowCount() == before + 1 && !m_presenter->loadingOrClosing();
    });
}

bool tst_AxisModesWindow::readsTheLog(QString *why) const
{
    auto *summary = qobject_cast<LogsSummaryPresenter *>(m_program->logsSummaryPresenter());
    const QMap<int, LapIdentifier> sections = m_presenter->sectionLapIds();
    const XAxis::XAxisMode mode = m_presenter->xAxisMode();
    QStringList report;
    // Without a section nothing is read at all.
    bool all = true;
    // Every channel the measurements list, plotted or not.
    for (const KavoriId::Raw raw : m_presenter->channelsWithAvailableDataInAtLeastOneLog()) {
        const KavoriId id(raw);
        if (!m_logFile->series().series(id))
            continue;
        const QVariantList shown = m_presenter->cursorChannelValuesBySection(id);
        if (sections.isEmpty() && !shown.isEmpty()) {
            all = false;
            report.append(
                QStringLiteral("%1 reads without a section").arg(m_presenter->channelProperties().value(id).name));
        }
        for (auto section = sections.cbegin(); section != sections.cend(); ++section) {
            double offset = 0;
            for (const auto &log : summary->logList().rows())
                for (const auto &lap : log->lapList().rows())
                    if (lap && lap->id() == section.value())
                        offset = lap->offsetX();
            const std::optional<RaceMilestoneInformation> lap = nthLapStartMilestone(
                m_presenter->raceMilestonesForFile(section.value().first), section.value().second);
            const std::pair<double, double> range = lap ? valueAtCursor(id, *lap, offset, mode)
                                                        : std::pair<double, double>{qQNaN(), qQNaN()};
            const double value = shown.value(section.key(), qQNaN()).toDouble();
            const bool within = value >= range.first - 1e-6 && value <= range.second + 1e-6;
            all = all && within;
            if (!within)
                report.append(QStringLiteral("%1 of section %2 lap %3: %4 for %5..%6")
                                  .arg(m_presenter->channelProperties().value(id).name)
                                  .arg(section.key())
                                  .arg(section.value().second)
                                  .arg(value)
                                  .arg(range.first)
                                  .arg(range.second));
        }
    }
    if (why)
        *why = QStringLiteral("at %1 in %2 mode: %3")
                   .arg(m_presenter->cursorPosition())
                   .arg(mode == XAxis::Time ? "time" : "distance")
                   .arg(report.join(", "));
    return all;
}

void tst_AxisModesWindow::setMode(XAxis::XAxisMode mode)
{
    m_program->settings()->set_xAxisMode(mode);
    QVERIFY(
        waitFor(m_presenter, &LogsDataPresenter::xAxisModeChanged, [&] { return m_presenter->xAxisMode() == mode; }));
}

LapMatrixPresenter *tst_AxisModesWindow::lapMatrix() const
{
    for (QQuickItem *item : shown<QQuickItem>())
        if (item->objectName() == QLatin1String("lapMatrixView"))
            return item->property("lapMatrixPresenter").value<LapMatrixPresenter *>();
    return nullptr;
}

QQuickItem *tst_AxisModesWindow::shownItem(const QString &name) const
{
    for (QQuickItem *item : shown<QQuickItem>())
        if (item->objectName() == name)
            return item;
    return nullptr;
}

bool tst_AxisModesWindow::tickComparison(int lap, bool ticked)
{
    QList<QQuickItem *> boxes;
    for (QQuickItem *item : shown<QQuickItem>())
        if (item->objectName() == QLatin1String("lapComparison1"))
            boxes.append(item);
    // One a lap, out lap first.
    if (boxes.size() != 6)
        return false;
    QQuickItem *box = boxes.at(lap);
    const QPointF centre = box->mapToScene(QPointF(box->width() / 2, box->height() / 2));
    QTest::mouseClick(m_window, Qt::LeftButton, {}, centre.toPoint());
    return waitFor(m_presenter, &LogsDataPresenter::sectionCountChanged, [&] {
        return ticked ? m_presenter->sectionCount() == 2 && m_presenter->sectionLapIds().value(1).second == lap
                      : m_presenter->sectionCount() == 1;
    });
}

std::pair<double, double> tst_AxisModesWindow::lapValueAtCursor(KavoriId id, int section, XAxis::XAxisMode mode) const
{
    const std::optional<RaceMilestoneInformation> lap = nthLapStartMilestone(
        m_presenter->raceMilestonesForFile(m_raceLog), m_presenter->sectionLapIds().value(section).second);
    if (!lap)
        return {qQNaN(), qQNaN()};
    return valueAtCursor(id, *lap, 0, mode);
}

std::pair<double, double> tst_AxisModesWindow::valueAtCursor(KavoriId id, const RaceMilestoneInformation &lap,
                                                             double offset, XAxis::XAxisMode mode) const
{
    const ChannelSeries *series = m_logFile->series().series(id);
    if (!series)
        return {qQNaN(), qQNaN()};
    // The cursor in microseconds or metres from the lap's start; an offset in seconds or metres.
    const double x = m_presenter->cursorPosition() - offset * (mode == XAxis::Time ? 1e6 : 1);
    const bool interpolate = m_presenter->channelProperties().value(id).interpolate;
    if (mode == XAxis::Time) {
        const double value = ProgramWindow::valueAt(*series, lap.startTime + x, interpolate);
        return {value, value};
    }
    const double *times = series->times->constData();
    const qsizetype n = series->sampleCount();
    // The distance from the lap's start, the vehicle speed (km/h) integrated sample to sample.
    const ChannelSeries *speed = m_logFile->series().series(kSpeed);
    double distance = 0, time = lap.startTime;
    for (qsizetype i =
             std::upper_bound(speed->times->cbegin(), speed->times->cend(), lap.startTime) - speed->times->cbegin();
         i < speed->sampleCount() && distance < x; ++i) {
        distance += speed->values.at(i - 1) / 3.6 * (speed->times->at(i) - speed->times->at(i - 1)) / 1e6;
        time = speed->times->at(i);
    }
    // The samples within half a second, and the one either side of them that a channel joined
    // point to point reads between.
    const qsizetype first = std::max<qsizetype>(std::lower_bound(times, times + n, time - 0.5e6) - times - 1, 0);
    const qsizetype last = std::min<qsizetype>(std::upper_bound(times, times + n, time + 0.5e6) - times, n - 1);
    double low = qInf(), high = -qInf();
    for (qsizetype i = first; i <= last; ++i) {
        low = std::min(low, series->values.at(i));
        high = std::max(high, series->values.at(i));
    }
    return {low, high};
}

std::vector<double> tst_AxisModesWindow::lapSamples(KavoriId id, const RaceMilestoneInformation &lap) const
{
    std::vector<double> values;
    const ChannelSeries *series = m_logFile->series().series(id);
    if (!series)
        return values;
    for (qsizetype i = 0; i < series->sampleCount(); ++i) {
        const double time = series->times->at(i);
        if (time >= lap.startTime && time <= lap.endTime)
            values.push_back(series->values.at(i));
    }
    return values;
}

QImage tst_AxisModesWindow::grab(const QString &name)
{
    const QImage picture = m_window->grabWindow();
    picture.save(QStringLiteral(PELLARIS_TEST_OUTPUT_DIR "/axismodes-%1.png").arg(name));
    return picture;
}

void tst_AxisModesWindow::viewsReadTheLaps_data()
{
    QTest::addColumn<Start>("start");
    QTest::addColumn<XAxis::XAxisMode>("mode");
    QTest::newRow("time start, time") << Start::Time << XAxis::Time;
    QTest::newRow("time start, distance") << Start::Time << XAxis::Distance;
    QTest::newRow("distance start, distance") << Start::Distance << XAxis::Distance;
    QTest::newRow("distance start, time") << Start::Distance << XAxis::Time;
}

void tst_AxisModesWindow::viewsReadTheLaps()
{
    QFETCH(Start, start);
    QFETCH(XAxis::XAxisMode, mode);
    this->start(start);
    QVERIFY(m_program);
    setMode(mode);

    LapMatrixPresenter *matrix = lapMatrix();
    QVERIFY(matrix);
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped,
                    [&] { return !matrix->isLoading() && matrix->tableModel()->rowCount() > 0; }));
    const QList<HistogramPlot *> histograms = shown<HistogramPlot>();
    QCOMPARE(histograms.size(), 1);
    HistogramPlot *histogram = histograms.first();
    const auto histogramCount = [&] {
        const auto &results = histogram->results();
        return results.isEmpty() || results.first().sections.isEmpty()
            ? -1
            : results.first().sections.first().result.sampleCount;
    };
    // The reference lap, all of it in view: every sample of the lap.
    const LapIdentifier reference = m_presenter->sectionLapIds().value(0);
    const QList<RaceMilestoneInformation> milestones = m_presenter->raceMilestonesForFile(m_raceLog);
    const std::optional<RaceMilestoneInformation> lap = nthLapStartMilestone(milestones, reference.second);
    QVERIFY(lap);
    // In time mode only those in the window, which a change of mode may leave a sample short of the
    // lap's end.
    RaceMilestoneInformation inView = *lap;
    if (mode == XAxis::Time) {
        inView.startTime = std::max(lap->startTime, lap->startTime + m_presenter->navigationLeftX());
        inView.endTime = std::min(lap->endTime, lap->startTime + m_presenter->navigationRightX());
    }
    const int expected = int(lapSamples(kLateral, inView).size());
    QVERIFY(expected > 1000);
    QVERIFY2(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return histogramCount() == expected; }),
             qPrintable(QStringLiteral("%1 samples binned of the lap's %2").arg(histogramCount()).arg(expected)));

    // Every lap matrix cell is the statistic of the lap's samples, of a channel no other view
    // shows too.
    const QList<LapMatrixRow> &rows = matrix->tableModel()->rows();
    QCOMPARE(rows.size(), 6);
    for (const LapMatrixRow &row : rows) {
        const std::optional<RaceMilestoneInformation> rowLap = nthLapStartMilestone(milestones, row.lapNumber);
        QVERIFY(rowLap);
        const QList<KavoriId> columns{kSpeed, kRpm, kGear};
        QCOMPARE(row.cells.size(), columns.size());
        for (qsizetype c = 0; c < columns.size(); ++c) {
            std::vector<double> values = lapSamples(columns.at(c), *rowLap);
            std::sort(values.begin(), values.end());
            const LapChannelStats &cell = row.cells.at(c);
            const QString where = row.label + QStringLiteral(", column %1").arg(c);
            QVERIFY2(cell.population == int(values.size()),
                     qPrintable(where + QStringLiteral(": N %1 of %2").arg(cell.population).arg(values.size())));
            QVERIFY2(cell.min == values.front() && cell.max == values.back(), qPrintable(where));
        }
    }
    // One time for a lap everywhere, on a lap whose truncated time or truncated sectors read
    // otherwise: its exact time rounded to the millisecond.
    auto *summary = qobject_cast<LogsSummaryPresenter *>(m_program->logsSummaryPresenter());
    auto *splits = qobject_cast<SplitTimesTableModel *>(m_presenter->splitTimesTableModel());
    QVERIFY(summary && splits);
    QVERIFY(waitFor(splits, &SplitTimesTableModel::lapCountChanged, [&] { return splits->lapCount() == 4; }));
    QCOMPARE(summary->logList().rowCount(), 1);
    LogModel *log = summary->logList().rows().front().get();
    int checked = 0;
    for (const LapMatrixRow &row : rows) {
        const std::optional<RaceMilestoneInformation> rowLap = nthLapStartMilestone(milestones, row.lapNumber);
        const double exact = (rowLap->endTime - rowLap->startTime) / 1000;
        qint64 truncatedSectors = 0;
        for (const RaceMilestoneInformation &m : milestones)
            if (m.type == MilestoneType::sectorStart && m.groupType == SectorGroupType::sectors
                && m.startTime >= rowLap->startTime && m.startTime < rowLap->endTime)
                truncatedSectors += qint64(m.duration / 1000);
        const qint64 rounded = std::llround(exact);
        if (row.label != QStringLiteral("Lap %1").arg(row.lapNumber) || exact - std::floor(exact) < 0.5
            || truncatedSectors == rounded)
            continue;
        const int column = row.lapNumber; // the split times leave the out lap out
        const QString split =
            splits->data(splits->index(splits->totalsY(), column), SplitTimesTableModel::ValueRole).toString();
        const int matrixRow = int(&row - rows.constData());
        const QString matrixText = matrix->tableModel()->data(matrix->tableModel()->index(matrixRow, 1)).toString();
        QString listed;
        for (const auto &lapRow : log->lapList().rows())
            if (lapRow && lapRow->id().second == row.lapNumber)
                listed = lapRow->time();
        const QString texts = QStringLiteral("lap list %1, split times %2, lap matrix %3 for %4 ms")
                                  .arg(listed, split, matrixText)
                                  .arg(exact, 0, 'f', 3);
        QVERIFY2(milliseconds(listed) == rounded && milliseconds(split) == rounded
                     && milliseconds(matrixText) == rounded,
                 qPrintable(texts));
        ++checked;
    }
    QVERIFY2(checked > 0, "no lap of the session tells the roundings apart");

    // Lap 2 ticked as the first comparison: the measurements read both laps where the cursor
    // stands at once, before it moves.
    QVERIFY(tickComparison(2));
    // Named variables, not a structured binding: the lambda below captures them (clang 14).
    const std::pair<double, double> referenceLap = lapValueAtCursor(kSpeed, 0, mode);
    const std::pair<double, double> comparisonLap = lapValueAtCursor(kSpeed, 1, mode);
    const double refLow = referenceLap.first, refHigh = referenceLap.second;
    const double low = comparisonLap.first, high = comparisonLap.second;
    const auto within = [](const QVariant &value, double from, double to) {
        return value.toDouble() >= from - 1e-9 && value.toDouble() <= to + 1e-9;
    };
    QVERIFY2(waitFor(m_presenter, &LogsDataPresenter::cursorMeasurementsChanged,
                     [&] {
                         const QVariantList shown = m_presenter->cursorChannelValuesBySection(kSpeed);
                         return shown.size() == 2 && within(shown.at(0), refLow, refHigh)
                             && within(shown.at(1), low, high);
                     }),
             qPrintable(QStringLiteral("read %1 for %2..%3 and %4..%5")
                            .arg(QVariant(m_presenter->cursorChannelValuesBySection(kSpeed)).toStringList().join(", "))
                            .arg(refLow)
                            .arg(refHigh)
                            .arg(low)
                            .arg(high)));
    const QString picture = QString::fromLatin1(QTest::currentDataTag()).replace(", ", "-").replace(' ', '-');
    grab(picture);
    // Unticked again, for the next row.
    QVERIFY(tickComparison(2, false));
}

// Vehicle Speed switched to mph: the lap matrix's cells and the scatter's colour scale follow, as
// the plots and the measurements do.
void tst_AxisModesWindow::unitChangeReachesTheLapViews()
{
    start(Start::Time);
    QVERIFY(m_program);
    LapMatrixPresenter *matrix = lapMatrix();
    const QList<ScatterPlot *> scatters = shown<ScatterPlot>();
    QVERIFY(matrix && scatters.size() == 1);
    ScatterPlot *scatter = scatters.first();
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped,
                    [&] { return !matrix->isLoading() && matrix->tableModel()->rowCount() == 6; }));
    const QList<RaceMilestoneInformation> milestones = m_presenter->raceMilestonesForFile(m_raceLog);
    auto *preferences =
        m_window->engine()->rootContext()->contextProperty("channelPreferencesPresenter").value<QObject *>();
    QVERIFY(preferences);
    const auto setSpeedUnit = [&](const QString &unit) {
        QVERIFY(QMetaObject::invokeMethod(preferences, "overrideChannelUnit", Q_ARG(uint, kSpeed.raw()),
                                          Q_ARG(QString, unit)));
        // Handed to the worker now, not after the debounce.
        m_program->workerSync()->pushUnitPreferenceSnapshot();
    };
    setSpeedUnit(QStringLiteral("mph"));
    const std::optional<ConversionFactors> mph = m_program->channelManager()->displayUnitConversion(kSpeed.raw());
    QVERIFY(mph && mph->multiplier < 0.7 && mph->multiplier > 0.6);

    const auto lapMax = [&](const LapMatrixRow &row) {
        const std::vector<double> values = lapSamples(kSpeed, *nthLapStartMilestone(milestones, row.lapNumber));
        return mph->convert(*std::max_element(values.cbegin(), values.cend()));
    };
    const auto inMph = [&] {
        const QList<LapMatrixRow> &rows = matrix->tableModel()->rows();
        return !matrix->isLoading() && rows.size() == 6
            && std::all_of(rows.cbegin(), rows.cend(),
                           [&](const LapMatrixRow &row) { return qFuzzyCompare(row.cells.at(0).max, lapMax(row)); });
    };
    const bool converted = waitFor(m_window, &QQuickWindow::frameSwapped, inMph);
    const PlotColorPointList scale = scatter->displayColorPoints();
    setSpeedUnit(QStringLiteral("km/h"));
    QVERIFY2(converted,
             qPrintable(QStringLiteral("lap 1 reads %1 mph for %2")
                            .arg(matrix->tableModel()->rows().value(1).cells.value(0).max)
                            .arg(lapMax(matrix->tableModel()->rows().value(1)))));
    QCOMPARE(scale.size(), 2);
    QVERIFY(qFuzzyCompare(scale.at(0).value, mph->convert(60)) && qFuzzyCompare(scale.at(1).value, mph->convert(260)));
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] {
        return !scatter->displayColorPoints().isEmpty() && scatter->displayColorPoints().at(1).value == 260;
    }));
}

void tst_AxisModesWindow::plotKeysAfterEveryClick_data()
{
    // Each step clicks the item of that name ("linePlot" the line plot, "fileMenu" the menu bar's
    // File) or, for "Escape", presses that key.
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("edit layout, on and off") << QStringList{"layoutEditingButton", "layoutEditingButton"};
    QTest::newRow("laps, off and on") << QStringList{"lapsButton", "lapsButton"};
    QTest::newRow("file menu, opened and closed") << QStringList{"fileMenu", "fileMenu"};
    QTest::newRow("a click on the line plot") << QStringList{"linePlot"};
    QTest::newRow("the lap matrix's mode, then a click on the line plot")
        << QStringList{"modeCombo", "Escape", "linePlot"};
    QTest::newRow("edit layout on, its pane type, then off")
        << QStringList{"layoutEditingButton", "plotTypeChooser", "Escape", "layoutEditingButton"};
    QTest::newRow("the settings popup, closed with Escape") << QStringList{"fileMenu", "settingsItem", "Escape"};
}

// The arrow keys zoom the plots after a click on a title-bar button, on a menu, or on a plot, and
// after a popup closes.
void tst_AxisModesWindow::plotKeysAfterEveryClick()
{
    QFETCH(QStringList, steps);
    start(Start::Time);
    QVERIFY(m_program);
    m_window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    for (const QString &step : std::as_const(steps)) {
        if (step == QLatin1String("Escape")) {
            QTest::keyClick(m_window, Qt::Key_Escape);
            QTest::qWait(0);
            continue;
        }
        QQuickItem *target = nullptr;
        const auto found = [&] {
            for (QQuickItem *candidate : shown<QQuickItem>())
                if (candidate->objectName() == step || (step == "linePlot" && qobject_cast<LinePlot *>(candidate))
                    || (step == "fileMenu" && candidate->parentItem()
                        && candidate->parentItem()->objectName() == QLatin1String("menuBar")
                        && candidate->property("text").toString() == QLatin1String("File")))
                    target = candidate;
            return target != nullptr;
        };
        QVERIFY2(waitFor(m_window, &QQuickWindow::frameSwapped, found), qPrintable(step));
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centre.toPoint());
        QTest::qWait(0);
    }
    const double width = m_presenter->navigationRightX() - m_presenter->navigationLeftX();
    QTest::keyClick(m_window, Qt::Key_Up);
    const bool zoomed = waitFor(m_presenter, &LogsDataPresenter::navigationWidthXChanged, [&] {
        return m_presenter->navigationRightX() - m_presenter->navigationLeftX() < width * 0.99;
    });
    QQuickItem *focused = m_window->activeFocusItem();
    QVERIFY2(zoomed,
             qPrintable(QStringLiteral("the keys went to %1 (%2)")
                            .arg(focused ? QString::fromLatin1(focused->metaObject()->className()) : "nothing",
                                 focused ? focused->objectName() : QString())));
    QTest::keyClick(m_window, Qt::Key_Down);
}

// A maths channel added while the log is open reads its value at the cursor in the measurements,
// though no pane plots it.
void tst_AxisModesWindow::measurementsReadANewMathsChannel()
{
    start(Start::Time);
    QVERIFY(m_program);
    auto *config = qobject_cast<ConfigurationPresenter *>(
        m_window->engine()->rootContext()->contextProperty("config").value<QObject *>());
    QVERIFY(config);
    ConfigurationPresenter::MessagePointer before;
    config->setBinaryClientConfiguration(withSpeedExpression(config, "Double speed", "speed * 2", &before));
    // Handed to the worker now, not after the debounce.
    m_program->mathConfigSync()->pushToWorker();

    // The channel's row, brought into the measurements' view.
    QQuickItem *list = shownItem(QStringLiteral("measurements"));
    QVERIFY(list);
    int row = -1;
    QVERIFY(waitFor(m_presenter, &LogsDataPresenter::channelsWithAvailableDataInAtLeastOneLogChanged, [&] {
        row = int(m_presenter->channelsWithAvailableDataInAtLeastOneLog().indexOf(kDoubleSpeed.raw()));
        return row >= 0;
    }));
    QVERIFY(QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, row), Q_ARG(int, 4 /* Contain */)));
    QVERIFY(!m_presenter->normalFidelityIds().contains(kDoubleSpeed));
    const auto rowText = [&] {
        for (QQuickItem *item : shown<QQuickItem>())
            if (item->objectName() == QLatin1String("measurementRow")
                && item->property("channelID").toUInt() == kDoubleSpeed.raw()) {
                const QStringList texts = item->property("texts").toStringList();
                return texts.value(0);
            }
        return QString();
    };
    const auto readsDouble = [&] {
        const double value = m_presenter->cursorChannelValueForRef(int(kDoubleSpeed.raw()));
        const double speed = m_presenter->cursorChannelValueForRef(int(kSpeed.raw()));
        return std::abs(value - 2 * speed) <= 0.01 * std::abs(2 * speed) && speed > 0 && !rowText().isEmpty();
    };
    const bool read = waitFor(m_window, &QQuickWindow::frameSwapped, readsDouble);
    grab(QStringLiteral("maths-measured"));
    const double shownValue = m_presenter->cursorChannelValueForRef(int(kDoubleSpeed.raw()));
    config->setBinaryClientConfiguration(before);
    m_program->mathConfigSync()->pushToWorker();
    QVERIFY2(read,
             qPrintable(QStringLiteral("reads %1 (\"%2\") for twice %3")
                            .arg(shownValue)
                            .arg(rowText())
                            .arg(m_presenter->cursorChannelValueForRef(int(kSpeed.raw())))));
}

// At the window's smallest size with the panes as crowded as a first start's: a line plot lower
// than 150 pixels gives the strip of its x axis to the data, a higher one keeps it, and the split
// times beside it, 320 wide, show whole columns only, never a time cut to "00:".
void tst_AxisModesWindow::smallestWindowKeepsLabelsWhole_data()
{
    QTest::addColumn<int>("plotHeight");
    QTest::addColumn<bool>("xAxis");
    QTest::newRow("plot 120 high, as at a first start") << 120 << false;
    QTest::newRow("plot 160 high") << 160 << true;
}

void tst_AxisModesWindow::smallestWindowKeepsLabelsWhole()
{
    QFETCH(int, plotHeight);
    QFETCH(bool, xAxis);
    start(Start::Time);
    QVERIFY(m_program);
    QCOMPARE(m_window->size(), QSize(1250, 720));
    QQuickItem *panes = shownItem(QStringLiteral("pagePanes"));
    QVERIFY(panes);
    QObject *root = panes->property("plot").value<QObject *>();
    QObject *bottom = root ? root->property("secondChild").value<QObject *>() : nullptr;
    QObject *right = bottom ? bottom->property("secondChild").value<QObject *>() : nullptr;
    QVERIFY(root && bottom && right);
    const double rootRatio = root->property("splitRatio").toDouble();
    const double rightRatio = right->property("splitRatio").toDouble();
    QQuickItem *splits = shownItem(QStringLiteral("splitTimeView"));
    QVERIFY(splits);
    // The pane's own edge takes about 5 pixels of the split's share; the split times 320 wide.
    root->setProperty("splitRatio", (plotHeight + 5) / panes->height());
    right->setProperty("splitRatio", 320 / (splits->width() / rightRatio));
    QList<LinePlot *> plots;
    QQuickItem *lapTimes = nullptr;
    const auto laidOut = [&] {
        plots = shown<LinePlot>();
        lapTimes = shownItem(QStringLiteral("lapTimes"));
        return plots.size() == 1 && std::abs(plots.first()->height() - plotHeight) < 8
            && plots.first()->responsiveShowXAxis() == xAxis && lapTimes && std::abs(splits->width() - 320) < 2;
    };
    const bool laid = waitFor(m_window, &QQuickWindow::frameSwapped, laidOut);
    QTest::qWait(0);
    grab(QStringLiteral("smallest-%1").arg(plotHeight));
    const double height = plots.isEmpty() ? 0 : plots.first()->height();
    const bool shownXAxis = !plots.isEmpty() && plots.first()->responsiveShowXAxis();
    // Drawn as laid out: the data area reaches the plot's bottom edge only without the strip.
    const int strip = plots.isEmpty() ? -1 : int(height) - plots.first()->plotDrawArea().bottom();
    const double lapTimesWidth = lapTimes ? lapTimes->width() : -1;
    const bool lapsScroll = shownItem(QStringLiteral("lapScrollBar")) != nullptr;
    root->setProperty("splitRatio", rootRatio);
    right->setProperty("splitRatio", rightRatio);
    QVERIFY2(laid, qPrintable(QStringLiteral("line plot %1 high, x axis %2, split times %3 wide")
                                  .arg(height)
                                  .arg(shownXAxis)
                                  .arg(splits->width())));
    QVERIFY2(xAxis ? strip > 20 : strip < 20, qPrintable(QStringLiteral("%1 pixels under the data").arg(strip)));
    // Whole columns of 90 pixels; without room for one, the room there is, through which the laps
    // scroll.
    const bool whole = lapTimesWidth >= 90 && std::fmod(lapTimesWidth, 90) == 0;
    QVERIFY2(whole || (lapTimesWidth > 0 && lapTimesWidth < 90 && lapsScroll),
             qPrintable(QStringLiteral("lap times %1 wide").arg(lapTimesWidth)));
}

void tst_AxisModesWindow::cursorReadsAfterEveryChange_data()
{
    // The change, made after a start, a click on the line plot and, when the start's mode is not
    // the one wanted, F9.
    QTest::addColumn<Start>("start");
    QTest::addColumn<XAxis::XAxisMode>("mode");
    QTest::addColumn<QString>("change");
    const struct
    {
        const char *name;
        Start start;
        XAxis::XAxisMode mode;
    } starts[] = {{"time start, distance", Start::Time, XAxis::Distance},
                  {"distance start, time", Start::Distance, XAxis::Time},
                  {"fresh distance start", Start::Distance, XAxis::Distance},
                  {"fresh time start", Start::Time, XAxis::Time}};
    for (const char *change : {"mode", "comparison", "reference", "offset", "open", "close"})
        for (const auto &start : starts) {
            if (start.start == Start(start.mode) && QByteArray(change) == "mode")
                continue;
            QTest::addRow("%s, %s", start.name, change) << start.start << start.mode << QString::fromLatin1(change);
        }
}

// Whatever came before it, a change that moves what the cursor reads sends the values read at
// the cursor's new place, before the cursor moves again.
void tst_AxisModesWindow::cursorReadsAfterEveryChange()
{
    QFETCH(Start, start);
    QFETCH(XAxis::XAxisMode, mode);
    QFETCH(QString, change);
    restart(start);
    QVERIFY(m_program);
    m_window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    QQuickItem *plot = waitForItem(QString(), [](QQuickItem *item) { return qobject_cast<LinePlot *>(item); });
    QVERIFY(plot);
    click(plot);
    if (m_presenter->xAxisMode() != mode) {
        QTest::keyClick(m_window, Qt::Key_F9);
        QVERIFY(waitFor(m_presenter, &LogsDataPresenter::xAxisModeChanged,
                        [&] { return m_presenter->xAxisMode() == mode; }));
    }

    const auto lapControl = [&](const QString &name, int lap) {
        QList<QQuickItem *> controls;
        for (QQuickItem *item : shown<QQuickItem>())
            if (item->objectName() == name)
                controls.append(item);
        return controls.value(lap);
    };
    if (change == QLatin1String("comparison") || change == QLatin1String("offset")) {
        QVERIFY(tickComparison(3));
    } else if (change == QLatin1String("reference")) {
        QQuickItem *reference = lapControl(QStringLiteral("lapReference"), 2);
        QVERIFY(reference);
        click(reference);
        QVERIFY(waitFor(m_presenter, &LogsDataPresenter::sectionCountChanged,
                        [&] { return m_presenter->sectionLapIds().value(0).second == 2; }));
    } else if (change == QLatin1String("open") || change == QLatin1String("close")) {
        QVERIFY(openFromBrowser(QStringLiteral("copy.klo")));
    }
    if (change == QLatin1String("offset")) {
        QQuickItem *toggle = lapControl(QStringLiteral("lapOffsetToggle"), 3);
        QVERIFY(toggle);
        click(toggle);
        QQuickItem *nudge = waitForItem(QStringLiteral("lapNudgeUp"));
        QVERIFY(nudge);
        auto *summary = qobject_cast<LogsSummaryPresenter *>(m_program->logsSummaryPresenter());
        const auto offset = [&] {
            for (const auto &lap : summary->logList().rows().front()->lapList().rows())
                if (lap && lap->id().second == 3)
                    return lap->offsetX();
            return 0.0;
        };
        click(nudge);
        QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return offset() != 0; }));
    } else if (change == QLatin1String("close")) {
        // The first log, the reference's, closed by its button in the log explorer.
        QQuickItem *close = lapControl(QStringLiteral("logClose"), 0);
        QVERIFY(close);
        click(close);
        auto *summary = qobject_cast<LogsSummaryPresenter *>(m_program->logsSummaryPresenter());
        QVERIFY(waitFor(m_presenter, &LogsDataPresenter::loadingOrClosingChanged,
                        [&] { return summary->logList().rowCount() == 1 && !m_presenter->loadingOrClosing(); }));
    }
    QString why;
    const bool read = waitFor(m_presenter, &LogsDataPresenter::cursorMeasurementsChanged,
                              [&] { return readsTheLog(&why); });
    grab(QString::fromLatin1(QTest::currentDataTag()).replace(", ", "-").replace(' ', '-'));
    QVERIFY2(read, qPrintable(why));
}

// A second copy of the open log, the same bytes under another name, takes the reference and fills
// the lap matrix with its laps as the first did.
void tst_AxisModesWindow::copyOfTheLogFillsTheLapMatrix()
{
    restart(Start::Time);
    QVERIFY(m_program);
    LapMatrixPresenter *matrix = lapMatrix();
    QVERIFY(matrix);
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped,
                    [&] { return !matrix->isLoading() && matrix->tableModel()->rowCount() == 6; }));
    QVERIFY(openFromBrowser(QStringLiteral("copy.klo")));
    const QString copy = QFileInfo(home().filePath("copy.klo")).absoluteFilePath();
    const auto rowsOf = [&](const QString &file) {
        int rows = 0, filled = 0;
        for (const LapMatrixRow &row : matrix->tableModel()->rows())
            if (row.filePath == file) {
                ++rows;
                filled += !row.cells.isEmpty() && row.cells.at(0).population > 0;
            }
        return std::pair{rows, filled};
    };
    const bool filled = waitFor(m_window, &QQuickWindow::frameSwapped, [&] {
        return !matrix->isLoading() && rowsOf(copy) == std::pair{6, 6};
    });
    grab(QStringLiteral("copy-lap-matrix"));
    QVERIFY2(filled,
             qPrintable(QStringLiteral("%1 rows of the copy (%2 filled), %3 of the log; sections %4")
                            .arg(rowsOf(copy).first)
                            .arg(rowsOf(copy).second)
                            .arg(rowsOf(m_raceLog).first)
                            .arg(m_presenter->sectionCount())));
    stop();
}

// A toast raised while a dialog is open is drawn over the dialog, where the user sees it.
void tst_AxisModesWindow::toastShowsAboveADialog()
{
    restart(Start::Time);
    QVERIFY(m_program);
    QObject *popup = openPopup(QStringLiteral("File"), QStringLiteral("unitPreferencesItem"),
                               QStringLiteral("unitPreferencesPopup"));
    QVERIFY(popup);
    QQuickItem *stack = m_window->rootObject()->findChild<QQuickItem *>(QStringLiteral("toastStack"));
    if (!stack)
        stack = findItem(m_window->contentItem(),
                         [](QQuickItem *item) { return item->objectName() == QLatin1String("toastStack"); });
    QVERIFY(stack);
    const auto settled = [&](int count) {
        return waitFor(m_window, &QQuickWindow::frameSwapped,
                       [&] { return stack->property("count").toInt() == count && (stack->height() > 0) == (count > 0); });
    };
    // Toasts of the start go first.
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return stack->property("count").toInt() == 0; }));
    const QImage before = m_window->grabWindow();
    ToastManager::instance().show(QStringLiteral("Could not save group2.mathexprg: Permission denied."),
                                  ToastManager::Error, 60000);
    QVERIFY(settled(1));
    // The card slides and fades in: drawn over the dialog once most of its place shows it.
    auto *cards = stack->property("contentItem").value<QQuickItem *>();
    QVERIFY(cards);
    QRect region;
    int changed = 0;
    const bool drawn = waitFor(m_window, &QQuickWindow::frameSwapped, [&] {
        QQuickItem *card = nullptr;
        for (QQuickItem *item : cards->childItems())
            if (item->isVisible() && item->width() > 0)
                card = item;
        if (!card)
            return false;
        const QImage after = m_window->grabWindow();
        region =
            card->mapRectToScene(QRectF(0, 0, card->width(), card->height())).toAlignedRect().intersected(after.rect());
        changed = int(differingPixels(before, after, region).count);
        return changed > region.width() * region.height() / 2;
    });
    grab(QStringLiteral("toast-over-dialog"));
    QVERIFY2(
        drawn,
        qPrintable(
            QStringLiteral("%1 of %2 pixels of the toast drawn").arg(changed).arg(region.width() * region.height())));
    // Its close button takes the click, and the dialog under it stays open.
    QQuickItem *close = findItem(cards, [](QQuickItem *item) {
        return item->objectName() == QLatin1String("toastClose") && item->isVisible();
    });
    QVERIFY(close);
    // Clicked where it comes to rest: the card slides in.
    QRectF last;
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] {
        const QRectF now = close->mapRectToScene(QRectF(0, 0, close->width(), close->height()));
        const bool still = now == last && cards->opacity() == 1.0;
        last = now;
        m_window->update();
        return still;
    }));
    click(close);
    QVERIFY(settled(0));
    QVERIFY(popup->property("visible").toBool());
    QTest::keyClick(m_window, Qt::Key_Escape);
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return !popup->property("visible").toBool(); }));
}

// An expression that does not compile leaves no channel of its compile message among the unit
// preferences: they list only channels that carry numbers.
void tst_AxisModesWindow::failedCompileNamesNoUnitPreference()
{
    start(Start::Time);
    QVERIFY(m_program);
    auto *config = qobject_cast<ConfigurationPresenter *>(
        m_window->engine()->rootContext()->contextProperty("config").value<QObject *>());
    QVERIFY(config);
    ConfigurationPresenter::MessagePointer before;
    config->setBinaryClientConfiguration(withSpeedExpression(config, "Broken", "speed * (", &before));
    m_program->mathConfigSync()->pushToWorker();
    const bool failed = waitFor(m_presenter, &LogsDataPresenter::mathCompileMessagesChanged, [&] {
        const QVariantMap messages = m_presenter->mathCompileMessages();
        return !messages.isEmpty() && messages.first().toString() != QLatin1String("Compile OK");
    });
    QObject *popup = failed ? openPopup(QStringLiteral("File"), QStringLiteral("unitPreferencesItem"),
                                        QStringLiteral("unitPreferencesPopup"))
                            : nullptr;
    auto *preferences =
        m_window->engine()->rootContext()->contextProperty("channelPreferencesPresenter").value<QObject *>();
    auto *rows = preferences ? preferences->property("channels").value<QAbstractItemModel *>() : nullptr;
    QStringList strings;
    for (int row = 0; rows && row < rows->rowCount(); ++row) {
        const QModelIndex index = rows->index(row, 0);
        if (index.data(ChannelRole::IsString).toBool()
            || index.data(ChannelRole::Name).toString().startsWith(QLatin1String("Math Compile Error")))
            strings.append(index.data(ChannelRole::Name).toString());
    }
    if (popup)
        QTest::keyClick(m_window, Qt::Key_Escape);
    config->setBinaryClientConfiguration(before);
    m_program->mathConfigSync()->pushToWorker();
    QVERIFY(failed && popup && rows && rows->rowCount() > 10);
    QVERIFY2(strings.isEmpty(), qPrintable(strings.join(", ")));
}

// The sample session through its main views, from the start to the end of the program: not one
// warning of the QML engine, nor of the start-up's own checks. What a start without a saved style
// and an edit of the client configuration say goes to the application log as information.
void tst_AxisModesWindow::cleanRunPrintsNoQmlWarning()
{
    stop();
    const QString dataFolder = home().filePath("data/Kavori/Pellaris");
    QVERIFY(!QFile::exists(dataFolder + "/style"));
    QStringList messages;
    QStringList afterEdit;
    {
        MessageCatcher catcher;
        // Over the catcher, which it passes every message on to.
        ApplicationLog::open(dataFolder);
        start(Start::Time);
        QVERIFY(m_program);
        auto *config = qobject_cast<ConfigurationPresenter *>(
            m_window->engine()->rootContext()->contextProperty("config").value<QObject *>());
        QVERIFY(config);
        const ConfigurationPresenter::MessagePointer before = config->clientConfiguration();
        const qsizetype edited = catcher.messages().size();
        config->modify(ConfigurationCommand::Append, QStringLiteral("math.groups"),
                       QVariantMap{{QStringLiteral("name"), QStringLiteral("Engine")}}, ConfigurationPresenter::Client);
        afterEdit = catcher.messages().mid(edited);
        config->setBinaryClientConfiguration(before);
        for (const auto &[entry, popup] :
             {std::pair{"unitPreferencesItem", "unitPreferencesPopup"}, std::pair{"mathsItem", "mathsPopup"},
              std::pair{"tablesItem", "tablesPopup"}, std::pair{"settingsItem", "settingsPopup"}}) {
            QObject *shown = openPopup(QStringLiteral("File"), QString::fromLatin1(entry), QString::fromLatin1(popup));
            QVERIFY2(shown, entry);
            // Closed once its content is made, rows and all: what a user reads.
            QVERIFY2(waitFor(m_window, &QQuickWindow::frameSwapped,
                             [&] {
                                 const auto *content = shown->property("contentItem").value<QQuickItem *>();
                                 return content && content->property("status").toInt() == kLoaderReady
                                     && m_window->engine()->incubationController()->incubatingObjectCount() == 0;
                             }),
                     entry);
            QTest::keyClick(m_window, Qt::Key_Escape);
            QVERIFY(
                waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return !shown->property("visible").toBool(); }));
        }
        // The axis mode both ways, by its key.
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        for (const XAxis::XAxisMode mode : {XAxis::Distance, XAxis::Time}) {
            QTest::keyClick(m_window, Qt::Key_F9);
            QVERIFY(waitFor(m_presenter, &LogsDataPresenter::xAxisModeChanged,
                            [&] { return m_presenter->xAxisMode() == mode; }));
        }
        stop();
        messages = catcher.messages();
    }
    const QStringList warned = messages.filter(QRegularExpression(
        QStringLiteral("^(warning|critical): .*(\\.qml:|QQml|[Bb]inding loop|Didn't load style file|Invalid path)")));
    QVERIFY2(warned.isEmpty(), qPrintable(warned.join(QLatin1Char('\n'))));
    QVERIFY2(messages.contains(QStringLiteral("info: Didn't load style file")), "no word of the style not loaded");
    const QStringList paths =
        afterEdit.filter(QRegularExpression(QStringLiteral("^info: Invalid path \"(userEnums|enumAssociations)\"$")));
    QCOMPARE(paths, (QStringList{QStringLiteral("info: Invalid path \"userEnums\""),
                                 QStringLiteral("info: Invalid path \"enumAssociations\"")}));
    QFile log(dataFolder + "/app.log");
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(log.readAll());
    for (const QString &line : {QStringLiteral(": Didn't load style file\n"),
                                QStringLiteral(": Invalid path \"userEnums\"\n"),
                                QStringLiteral(": Invalid path \"enumAssociations\"\n")})
        QVERIFY2(written.contains(line), qPrintable(line));
    // Nothing still being made when the engines go at the end: the unit preferences and the
    // tables, shown whole, leave no object half made.
    const QStringList unfinished = messages.filter(
        QStringLiteral("in the process of being created at engine destruction"));
    QVERIFY2(unfinished.isEmpty(), qPrintable(unfinished.join(QLatin1Char('\n'))));
}

// File › Close Log: no view keeps showing the closed log.
void tst_AxisModesWindow::closingEmptiesEveryView()
{
    start(Start::Time);
    QVERIFY(m_program);
    const QList<ScatterPlot *> scatters = shown<ScatterPlot>();
    const QList<HistogramPlot *> histograms = shown<HistogramPlot>();
    QVERIFY(scatters.size() == 1 && histograms.size() == 1);
    const auto scatterPoints = [&] {
        const ScatterFrameData &frame = scatters.first()->frameData();
        return scatters.first()->markers().size()
            + qsizetype(frame.lineVertices.size() + frame.softPointVertices.size());
    };
    const auto binned = [&] {
        int samples = 0;
        for (const HistogramPlot::ChannelHistogram &channel : histograms.first()->results())
            for (const HistogramPlot::SectionHistogram &section : channel.sections)
                samples += section.result.sampleCount;
        return samples;
    };
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] {
        return scatterPoints() > 0 && binned() > 0
            && !std::isnan(m_presenter->cursorChannelValueForRef(int(kSpeed.raw())));
    }));
    QObject *close = m_window->rootObject()->findChild<QObject *>(QStringLiteral("closeLogItem"));
    QVERIFY(close);
    QVERIFY(QMetaObject::invokeMethod(close, "triggered"));
    QVERIFY(waitFor(m_presenter, &LogsDataPresenter::logOpenChanged, [&] { return !m_presenter->logOpen(); }));
    LapMatrixPresenter *matrix = lapMatrix();
    QVERIFY(matrix);
    // The gauges read the reference lap's value at the cursor.
    const bool emptied = waitFor(m_window, &QQuickWindow::frameSwapped, [&] {
        return scatterPoints() == 0 && binned() == 0 && matrix->tableModel()->rowCount() == 0
            && std::isnan(m_presenter->cursorChannelValueForRef(int(kSpeed.raw())));
    });
    // Two frames drawn after the views emptied, for the picture.
    for (int frame = 0; frame < 2; ++frame) {
        SignalCounter swapped(m_window, &QQuickWindow::frameSwapped);
        m_window->update();
        swapped.wait(kCeilingMs);
    }
    grab(QStringLiteral("closed"));
    QVERIFY2(emptied,
             qPrintable(QStringLiteral("%1 scatter vertices, %2 samples binned, %3 laps in the lap matrix")
                            .arg(scatterPoints())
                            .arg(binned())
                            .arg(matrix->tableModel()->rowCount())));
    // The next function starts the program again, on the log.
    stop();
}

// File › Close Log of the only log: the line plot looks as it did before any log was opened, with
// no cursor line and the same axes, and the measurements list nothing, not even the variance
// channels that stay available without a log.
void tst_AxisModesWindow::closedLogLooksAsBeforeTheFirst()
{
    stop();
    m_window = ProgramWindow::startProgram(m_program, realProgramOptions(home().filePath("data/Kavori/Pellaris")));
    m_presenter = m_program->logsDataPresenter();
    QVERIFY(m_presenter && m_window);
    QVERIFY(ProgramWindow::showWindow(m_window, QSize(1250, 720)));
    LinePlot *plot = nullptr;
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] {
        const QList<LinePlot *> plots = shown<LinePlot>();
        plot = plots.size() == 1 ? plots.first() : nullptr;
        return plot != nullptr;
    }));
    // The plot as drawn once the window has fallen quiet.
    const auto plotPicture = [&](const QString &name) {
        SignalCounter swapped(m_window, &QQuickWindow::frameSwapped);
        for (int quiet = 0, turns = 0; quiet < 3 && turns < 100; ++turns)
            quiet = ProgramWindow::waitPast(swapped, swapped.count(), ProgramWindow::kIdleTurnMs) ? 0 : quiet + 1;
        const QImage window = grab(name);
        const qreal scale = window.devicePixelRatio();
        const QRectF bounds = ProgramWindow::sceneRect(plot);
        return window.copy(QRectF(bounds.topLeft() * scale, bounds.size() * scale).toAlignedRect());
    };
    const QImage before = plotPicture(QStringLiteral("before-first-log"));
    QAbstractItemModel *values = m_presenter->channelValueListModel();
    QCOMPARE(values->rowCount(), 0);

    m_presenter->openFile(m_raceLog);
    QVERIFY(ProgramWindow::waitForLogOpen(m_presenter));
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] {
        return !m_presenter->cursorPositions().isEmpty() && values->rowCount() > 0
            && !std::isnan(m_presenter->cursorChannelValueForRef(int(kSpeed.raw())));
    }));
    QVERIFY(plotPicture(QStringLiteral("first-log-open")) != before);

    QVERIFY(chooseFromMenu(QStringLiteral("File"), QStringLiteral("closeLogItem")));
    QVERIFY(waitFor(m_presenter, &LogsDataPresenter::logOpenChanged, [&] { return !m_presenter->logOpen(); }));
    QCOMPARE(m_presenter->referenceFileID().first, QString());
    QVERIFY(!m_presenter->channelsWithAvailableDataInAtLeastOneLog().isEmpty());
    QCOMPARE(values->rowCount(), 0);
    QQuickItem *measurements = shownItem(QStringLiteral("measurements"));
    QVERIFY(measurements);
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped,
                    [&] { return measurements->property("count").toInt() == 0; }));
    const QImage after = plotPicture(QStringLiteral("after-last-log"));
    QCOMPARE(after.size(), before.size());
    const PixelDifference difference = differingPixels(before, after, after.rect());
    const QRect &where = difference.bounds;
    QVERIFY2(difference.count == 0, qPrintable(QStringLiteral("%1 pixels differ, within (%2,%3 %4x%5)")
                                                   .arg(difference.count)
                                                   .arg(where.x())
                                                   .arg(where.y())
                                                   .arg(where.width())
                                                   .arg(where.height())));
    stop();
}

// With no log open, Play, the Tools entries and the circuit or drag button are disabled, and the
// cursor does not run across the empty plots.
void tst_AxisModesWindow::withoutALogNothingPlays()
{
    // The previous function closed the program; this start's log is closed by the menu.
    start(Start::Time);
    QVERIFY(m_program);
    QVERIFY(chooseFromMenu(QStringLiteral("File"), QStringLiteral("closeLogItem")));
    QVERIFY(waitFor(m_presenter, &LogsDataPresenter::logOpenChanged, [&] { return !m_presenter->logOpen(); }));
    for (const char *name : {"playButton", "circuitOrDragButton"}) {
        QQuickItem *button = waitForItem(QString::fromLatin1(name));
        QVERIFY2(button, name);
        QVERIFY2(!button->isEnabled(), name);
        const double cursor = m_presenter->cursorPosition();
        click(button);
        QVERIFY2(!m_presenter->playingLog(), name);
        QCOMPARE(m_presenter->cursorPosition(), cursor);
    }
    QQuickItem *tools = waitForItem(QString(), [](QQuickItem *item) {
        return item->parentItem() && item->parentItem()->objectName() == QLatin1String("menuBar")
            && item->property("text").toString() == QLatin1String("Tools");
    });
    QVERIFY(tools);
    click(tools);
    for (const char *name : {"dragMarkersAtCursorItem", "dragMarkersFromTriggerItem", "clearDragMarkersItem"}) {
        QQuickItem *entry = waitForItem(QString::fromLatin1(name));
        QVERIFY2(entry && !entry->isEnabled(), name);
    }
    grab(QStringLiteral("no-log-tools"));
    QTest::keyClick(m_window, Qt::Key_Escape);
    stop();
}

QTEST_MAIN(tst_AxisModesWindow)
#include "tst_axismodeswindow.moc"
