/*
 * Runs a DataLoggerPresenter over a live DataLogger whose clock the test moves by hand, and checks
 * windows, cursor, overlay and file loading through the presenter's public calls. Each test builds
 * its own Rig, so no state passes from one test to another. Samples go in through the logger and
 * results are read back from the presenter, while a spy on the updated signal tells why it fired.
 * Tests that need a file write a small log into a temporary folder first and load it through a
 * URL.
 */
#include "dataloggerpresenter.h"

#include "datalogger.h"
#include "log22writer.h"

#include "manualtime.h"

#include <QFile>
#include <QMetaEnum>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <cmath>
#include <limits>

using namespace std::chrono_literals;

namespace {

const KavoriId a(0x1000), b(0x2000);
using Index = PlotDataSource::DataIndex;

// Each pair is a frame: its time in ms, then the samples taken at that time. If the file can't be
// opened the result is an empty string instead of the path, so a test notices the failure only
// when its load returns false.
QString writeLog2(const QString &path, const std::vector<std::pair<uint32_t, std::vector<log22::Sample>>> &frames)
{
    log22::Writer writer;
    for (auto frame : frames)
        writer.addFrame(frame.first, frame.second);
    const std::vector<uint8_t> bytes = writer.save();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
    return path;
}

// Reduces each recorded emission to its first argument, the update reason, as an int in order of
// emission. Callers can then look at the last reason or search the list without caring how many
// updates came before.
QList<int> reasons(const QSignalSpy &spy)
{
    QList<int> out;
    for (const auto &args : spy)
        out << args.at(0).toInt();
    return out;
}

// A live logger on a hand-moved clock with a presenter over it.
struct Rig
{
    // The order of these three members matters: the logger is built with the clock and the
    // presenter with the logger's address. Destruction runs backwards, so the presenter goes first
    // and the clock last.
    ManualClock clock;
    DataLogger logger{nullptr, nullptr, clock};
    DataLoggerPresenter presenter{&logger, nullptr};

    // Samples every 10 ms from start to end of channel a holding its time.
    void record(TimestampMs start, TimestampMs end)
    {
        // The end is included: record(0, 2000) appends 201 samples, and record(30010, 30010)
        // exactly one. The times are passed in explicitly; the manual clock does not move here.
        for (TimestampMs t = start; t <= end; t += 10)
            logger.appendSamples(t, {{a, QVariant(double(t))}});
        // Runs the events that are pending, so that work queued by the new samples is done before
        // a test compares anything.
        QCoreApplication::processEvents();
    }
    // Records 0 … 2000, then pauses with the manual window given.
    void pausedOn(TimestampMs start, TimestampMs end)
    {
        // The samples go in before the pause, because a paused presenter goes together with a
        // logger that has stopped recording. They also set the logged range, 0 to 2000, to which
        // zoom and pan are clamped.
        record(0, 2000);
        presenter.set_paused(true);
        presenter.setWindow(start, end);
    }
};

} // namespace

class DataLoggerPresenterTest : public QObject
{
    Q_OBJECT

private slots:
    void freshPresenter()
    {
        Rig rig;
        QCOMPARE(rig.presenter.timePerDivisionMs(), 1000.0);
        // The default window of 10000 ms and the spacing of 1000 ms give ten divisions.
        QCOMPARE(rig.presenter.defaultRealTimeWindowMs(), 10000.0);
        QVERIFY(rig.presenter.followNewData());
        QVERIFY(rig.presenter.recordNewData());
        QVERIFY(!rig.presenter.paused());
        QCOMPARE(rig.presenter.cursorTimeMs(), 0.0);
        QCOMPARE(rig.presenter.firstAvailableIndex(), 0);
        QVERIFY(!rig.presenter.colorOverride(PlotDataSource::INDEX_REALTIME_FIXED_WINDOW));
        // colorOverride gives something that may be empty: the live index has no override, while
        // the reference index has one, whose first part is the color.
        QCOMPARE(rig.presenter.colorOverride(PlotDataSource::INDEX_REFERENCE)->first, QColor(140, 140, 140, 220));
        const QMetaEnum keys = QMetaEnum::fromType<PlotDataSource::DataIndex>();
        // The names are looked up through the meta-object, so this covers what string-based users
        // of the enum see: FIRST is an alias of number 0, and LAST has the fixed value 14.
        QCOMPARE(keys.keyToValue("INDEX_ADDITIONAL_REFERENCE_FIRST"), keys.keyToValue("INDEX_ADDITIONAL_REFERENCE_0"));
        QCOMPARE(keys.keyToValue("INDEX_ADDITIONAL_REFERENCE_LAST"), 14);
    }

    void followingWindowMovesWithNewData()
    {
        Rig rig;
        QSignalSpy updated(&rig.presenter, &PlotDataSource::updated);
        rig.record(20000, 30000);
        QCOMPARE(rig.presenter.windowEndTimeMs(), 30000.0);
        // The start is the newest sample minus the default length: 30000 − 10000 = 20000. Here
        // that is also the time of the first sample.
        QCOMPARE(rig.presenter.windowStartTimeMs(), 20000.0);
        QCOMPARE(rig.presenter.loggedStartTimeMs(), 20000.0);
        QCOMPARE(rig.presenter.loggedTotalTimeMs(), 10000.0);
        QVERIFY(reasons(updated).contains(PlotDataSource::NewData));
        // A new default length is taken at the next batch, not at once.
        rig.presenter.set_defaultRealTimeWindowMs(2000);
        QCOMPARE(rig.presenter.windowStartTimeMs(), 20000.0);
        rig.record(30010, 30010);
        // The new batch ends at 30010, so the length of 2000 gives 28010. The division spacing
        // stays at 1000 although the following window has become five times shorter.
        QCOMPARE(rig.presenter.windowStartTimeMs(), 28010.0);
        QCOMPARE(rig.presenter.timePerDivisionMs(), 1000.0);
        PlotSeriesData out;
        rig.presenter.fillSeries(PlotDataSource::INDEX_REALTIME_FIXED_WINDOW, a.raw(), out);
        QCOMPARE(out.second.at(0), 0.0f); // newest first, relative to the window end
        // fillSeries writes time and value side by side into the second list: offset 0 at position
        // 0, then the value 30010 of that same sample at position 1. The first list stays empty.
        QCOMPARE(out.second.at(1), 30010.0f);
        QVERIFY(out.first.empty());
    }

    void timePerDivision_data()
    {
        QTest::addColumn<TimestampMs>("span");
        QTest::addColumn<double>("spacing");
        // 799 and 800 lie on either side of a step: 799 ms at a spacing of 10 makes almost 80
        // divisions, 800 ms at 100 makes 8. The TimestampMs casts are needed because Qt Test wants
        // each value to have exactly the type of its column.
        QTest::newRow("799") << TimestampMs(799) << 10.0;
        QTest::newRow("800") << TimestampMs(800) << 100.0;
        QTest::newRow("3999") << TimestampMs(3999) << 200.0;
        QTest::newRow("6999") << TimestampMs(6999) << 500.0;
        QTest::newRow("15000") << TimestampMs(15000) << 2000.0;
    }
    void timePerDivision()
    {
        QFETCH(TimestampMs, span);
        QFETCH(double, spacing);
        Rig rig;
        // Nothing has been recorded, so the spacing follows from the manual window alone. The
        // pause comes first, since a window set while live data is followed does not become the
        // visible one.
        rig.presenter.set_paused(true);
        rig.presenter.setWindow(0, span);
        QCOMPARE(rig.presenter.timePerDivisionMs(), spacing);
    }

    void zoomAndPan_data()
    {
        QTest::addColumn<TimestampMs>("start");
        QTest::addColumn<TimestampMs>("end");
        QTest::addColumn<double>("cursor");
        QTest::addColumn<QString>("action");
        QTest::addColumn<double>("factor");
        QTest::addColumn<TimestampMs>("newStart");
        QTest::addColumn<TimestampMs>("newEnd");
        // One zoom step takes 1% off the width: 10 ms of 1000, split evenly as 5 at each end
        // because the cursor is in the middle.
        QTest::newRow("zoom about the middle")
            << TimestampMs(0) << TimestampMs(1000) << 500.0 << "zoom" << 1.0 << TimestampMs(5) << TimestampMs(995);
        // a = 0.1 − 0.25: −1 … 988, then clamped to the logged start.
        QTest::newRow("zoom near the start")
            << TimestampMs(0) << TimestampMs(1000) << 100.0 << "zoom" << 1.0 << TimestampMs(0) << TimestampMs(988);
        // A negative factor widens: ten steps on 1000 ms add 100 ms, 50 at each end, giving 450 to
        // 1550.
        QTest::newRow("zoom out") << TimestampMs(500) << TimestampMs(1500) << 1000.0 << "zoom" << -10.0
                                  << TimestampMs(450) << TimestampMs(1550);
        // 1% of a 10 ms window is 0.1 ms, less than the whole millisecond that a timestamp can
        // hold, and the window stays as it is.
        QTest::newRow("too narrow to zoom")
            << TimestampMs(100) << TimestampMs(110) << 0.0 << "zoom" << 1.0 << TimestampMs(100) << TimestampMs(110);
        // One pan step is 0.5% of the width, so factor 2 moves 1000 ms by 10. The end would reach
        // 2010 and is cut to 2000, while the start still moves to 1010: clamping narrows the
        // window instead of holding it back.
        QTest::newRow("pan, clamped to the logged end")
            << TimestampMs(1000) << TimestampMs(2000) << 0.0 << "pan" << 2.0 << TimestampMs(1010) << TimestampMs(2000);
        QTest::newRow("pan back") << TimestampMs(1000) << TimestampMs(2000) << 0.0 << "pan" << -2.0 << TimestampMs(990)
                                  << TimestampMs(1990);
    }
    void zoomAndPan()
    {
        QFETCH(TimestampMs, start);
        QFETCH(TimestampMs, end);
        QFETCH(double, cursor);
        QFETCH(QString, action);
        QFETCH(double, factor);
        QFETCH(TimestampMs, newStart);
        QFETCH(TimestampMs, newEnd);
        Rig rig;
        rig.pausedOn(start, end);
        // A cursor of 0 in the table means that the row leaves the cursor alone.
        if (cursor != 0)
            rig.presenter.setCursorFromTimeValue(PlotDataSource::INDEX_REALTIME_FIXED_WINDOW, cursor);
        // The spy starts after the window and cursor are set, so the last reason it holds comes
        // from the zoom or pan.
        QSignalSpy updated(&rig.presenter, &PlotDataSource::updated);
        if (action == QLatin1String("zoom"))
            rig.presenter.zoom(factor);
        else
            rig.presenter.pan(factor);
        QCOMPARE(rig.presenter.manualWindowStartMs(), newStart);
        QCOMPARE(rig.presenter.manualWindowEndMs(), newEnd);
        QCOMPARE(rig.presenter.windowStartTimeMs(), double(newStart));
        QCOMPARE(reasons(updated).last(), int(PlotDataSource::ViewChanged));
    }

    void cursorPausesAndFreezesTheWindow()
    {
        Rig rig;
        rig.record(0, 20000);
        QSignalSpy updated(&rig.presenter, &PlotDataSource::updated);
        QSignalSpy historic(&rig.logger, &DataLogger::historicValuesChanged);
        // Setting a cursor while data is followed pauses the presenter and stops the logger. The
        // window visible at that moment, 10000 to 20000, becomes the manual window, so the picture
        // stays still under the cursor.
        rig.presenter.setCursorFromTimeValue(PlotDataSource::INDEX_REALTIME_FIXED_WINDOW, 15000.5);
        QVERIFY(rig.presenter.paused());
        QVERIFY(!rig.presenter.followNewData());
        QVERIFY(!rig.logger.recordNewData());
        QCOMPARE(rig.presenter.manualWindowStartMs(), TimestampMs(10000));
        QCOMPARE(rig.presenter.manualWindowEndMs(), TimestampMs(20000));
        QCOMPARE(reasons(updated).last(), int(PlotDataSource::CursorMoved));
        QCOMPARE(historic.count(), 1);
        // The cursor at 15000.5 is announced as the whole millisecond 15000. A sample exists at
        // that time and holds its own time, hence the value 15000 in the next checks.
        QCOMPARE(historic.at(0).at(0).value<TimestampMs>(), TimestampMs(15000));
        QCOMPARE(rig.presenter.getCursorValue(PlotDataSource::INDEX_REALTIME_FIXED_WINDOW, a.raw()), 15000.0);
        QCOMPARE(rig.presenter.loggedValue(a.raw()), 15000.0);
        // The cursor cannot be moved before the manual start.
        rig.presenter.setCursorFromTimeValue(PlotDataSource::INDEX_REALTIME_FIXED_WINDOW, 10000);
        rig.presenter.panCursor(-1);
        QCOMPARE(rig.presenter.cursorTimeMs(), 10000.0);
        // Resuming records and follows again.
        rig.presenter.set_paused(false);
        QVERIFY(rig.logger.recordNewData());
        QVERIFY(rig.presenter.followNewData());
    }

    void pinnedEndSurvivesSetWindow()
    {
        Rig rig;
        rig.record(0, 5000);
        rig.presenter.pinWindowEndToNow();
        QCOMPARE(rig.presenter.windowEndTimeMs(), 5000.0);
        // Time passes without a new sample, which separates the pinned end from the current time:
        // the pin stays at 5000 while now becomes 5700.
        rig.clock.advance(700ms);
        rig.presenter.setWindow(1000, 2000);
        QCOMPARE(rig.presenter.windowEndTimeMs(), 5000.0);
        // The start isn't pinned, so it follows the clock: 5700 − 10000 = −4300. The 1000 to 2000
        // passed to setWindow shows up in neither bound, as the presenter isn't paused.
        QCOMPARE(rig.presenter.windowStartTimeMs(), -4300.0); // nowMs(−10000), the clock moved on
        rig.presenter.unpinWindow();
        QCOMPARE(rig.presenter.windowEndTimeMs(), 5700.0);
    }

    void overlay()
    {
        QTemporaryDir dir;
        Rig rig;
        rig.record(3000, 5000);
        QSignalSpy updated(&rig.presenter, &PlotDataSource::updated);
        // With no overlay loaded the call still emits exactly one update, with the reason
        // ReferenceChanged.
        rig.presenter.adjustOverlayOffset(0);
        QCOMPARE(reasons(updated), QList<int>{PlotDataSource::ReferenceChanged});
        QVERIFY(!rig.presenter.loadOverlayFromFile(QUrl::fromLocalFile(dir.filePath(QStringLiteral("none")))));
        const QString path = writeLog2(dir.filePath(QStringLiteral("ref.log2")),
                                       {{0, {{a.raw(), 1.0}}}, {100, {{a.raw(), 2.0}}}, {200, {{a.raw(), 3.0}}}});
        QVERIFY(rig.presenter.loadOverlayFromFile(QUrl::fromLocalFile(path)));
        QVERIFY(rig.presenter.overlayLoaded());
        // Loading shifts the overlay so that its first frame, at 0, falls on the first live sample
        // at 3000. A query at 3100 therefore reads the file's frame at 100, which holds 2.0.
        QCOMPARE(rig.presenter.overlayOffsetMs(), 3000.0);
        QCOMPARE(rig.presenter.firstAvailableIndex(), 0);
        QVERIFY(rig.presenter.availability()[PlotDataSource::INDEX_REFERENCE]);
        QCOMPARE(rig.presenter.getValueAtTime(PlotDataSource::INDEX_REFERENCE, a.raw(), 3100), 2.0);
        QVERIFY(rig.logger.recordNewData()); // the overlay leaves the live logger alone
        rig.presenter.set_paused(true);
        rig.presenter.set_paused(false); // resuming drops the overlay
        QVERIFY(!rig.presenter.overlayLoaded());
        QCOMPARE(rig.presenter.overlayOffsetMs(), 0.0);
        // Without an overlay, a query on the reference index answers with zeros instead of
        // failing, for a single value as well as for a range.
        QCOMPARE(rig.presenter.getValueAtTime(PlotDataSource::INDEX_REFERENCE, a.raw(), 3100), 0.0);
        QCOMPARE(rig.presenter.valueRange(PlotDataSource::INDEX_REFERENCE, a.raw()), (std::pair<double, double>(0, 0)));
    }

    void loadingALogPausesOnIt()
    {
        QTemporaryDir dir;
        Rig rig;
        rig.record(0, 100);
        const QString path = writeLog2(dir.filePath(QStringLiteral("run.log2")),
                                       {{0, {{a.raw(), 1.0}}}, {500, {{a.raw(), 2.0}}}, {900, {{a.raw(), 3.0}}}});
        QSignalSpy updated(&rig.presenter, &PlotDataSource::updated);
        QVERIFY(rig.presenter.loadFromFile(QUrl::fromLocalFile(path)));
        QVERIFY(rig.presenter.paused());
        QVERIFY(!rig.logger.recordNewData());
        QCOMPARE(rig.presenter.lastOpenedLogName(), path);
        // After the load the window spans the whole file, 0 to 900, in place of the live samples
        // that ended at 100.
        QCOMPARE(rig.presenter.windowStartTimeMs(), 0.0);
        QCOMPARE(rig.presenter.windowEndTimeMs(), 900.0);
        QVERIFY(reasons(updated).contains(PlotDataSource::DataReset));
        QVERIFY(rig.presenter.saveVisibleWindowToFile(QUrl::fromLocalFile(dir.filePath(QStringLiteral("w.log2")))));
        QVERIFY(!rig.presenter.loadFromFile(QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing")))));
    }

    // Channels in different frames: element k of both lists is one sample where both have a value.
    void fillWindowPairsSamples()
    {
        QTemporaryDir dir;
        Rig rig;
        const QString path = writeLog2(dir.filePath(QStringLiteral("xy.log2")),
                                       {{0, {{a.raw(), 1.0}, {b.raw(), 10.0}}},
                                        {10, {{a.raw(), 2.0}}},
                                        {20, {{b.raw(), 30.0}}},
                                        {30, {{a.raw(), 4.0}, {b.raw(), 40.0}}},
                                        {40, {{a.raw(), 5.0}, {b.raw(), 50.0}}},
                                        {50, {{a.raw(), 6.0}, {b.raw(), 60.0}}}});
        QVERIFY(rig.presenter.loadFromFile(QUrl::fromLocalFile(path)));
        PlotSeriesData out;
        rig.presenter.fillWindow(PlotDataSource::INDEX_REALTIME_FIXED_WINDOW, a.raw(), b.raw(), out);
        // The frames at 10 and 20 hold only one of the two channels and are left out, so the lists
        // stay in step. The frame at 50 is missing because it lies on the window's end, which
        // doesn't count as inside.
        QCOMPARE(out.first, (std::vector<float>{1, 4, 5}));
        QCOMPARE(out.second, (std::vector<float>{10, 40, 50}));
        // An index without data leaves the buffers as they are instead of clearing them. A caller
        // that reuses a buffer therefore still finds its earlier content there.
        PlotSeriesData untouched{{7}, {8}};
        rig.presenter.fillWindow(PlotDataSource::INDEX_REFERENCE, a.raw(), b.raw(), untouched);
        rig.presenter.fillSeries(PlotDataSource::INDEX_REFERENCE, a.raw(), untouched);
        QCOMPARE(untouched.first, std::vector<float>{7});
        QCOMPARE(untouched.second, std::vector<float>{8});
    }

    // Every slot takes NaN and extremes without undefined behaviour (the sanitizer build runs this).
    void extremeNumbersEverywhere_data()
    {
        QTest::addColumn<double>("value");
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("1e300") << 1e300;
        QTest::newRow("-1e300") << -1e300;
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
    }
    void extremeNumbersEverywhere()
    {
        QFETCH(double, value);
        QTemporaryDir dir;
        Rig rig;
        rig.record(0, 200);
        auto &p = rig.presenter;
        const QString path = writeLog2(dir.filePath(QStringLiteral("o.log2")), {{0, {{a.raw(), 1.0}}}});
        QVERIFY(p.loadOverlayFromFile(QUrl::fromLocalFile(path)));
        PlotSeriesData out;
        // The second round starts from the state the extreme values left behind. It also runs
        // without the overlay, because resuming at the end of the first round drops it.
        for (int round = 0; round < 2; ++round) {
            p.set_defaultRealTimeWindowMs(value);
            p.adjustOverlayOffset(value);
            // Records a single sample per round, at 210 and then 230, so time keeps rising past
            // the first 200 ms. This relies on the presenter having been resumed at the end of the
            // round before.
            rig.record(210 + round * 20, 210 + round * 20);
            p.pinWindowStartToNow();
            p.pinWindowEndToNow();
            p.unpinWindow();
            for (int i = 0; i < 3; ++i) {
                const auto index = Index(i);
                p.fillSeries(index, a.raw(), out);
                p.fillWindow(index, a.raw(), a.raw(), out);
                p.valueRange(index, a.raw());
                p.getValueAtTime(index, a.raw(), DataLoggerPresenter::toTimestamp(value));
                p.getValueAtValue(index, a.raw(), a.raw(), value);
                p.getCursorValue(index, a.raw());
            }
            p.setCursorFromTimeValue(PlotDataSource::INDEX_REALTIME_FIXED_WINDOW, value);
            p.setCursorFromValue(PlotDataSource::INDEX_REALTIME_FIXED_WINDOW, a.raw(), value);
            p.offsetCursorLogPosition(PlotDataSource::INDEX_REALTIME_FIXED_WINDOW, a.raw(), 1);
            p.zoom(value);
            p.pan(value);
            p.panCursor(value);
            p.loggedValue(a.raw());
            // With 1e300 the window starts at the largest timestamp and ends at the smallest; with
            // −1e300 it is the widest possible, and its length no longer fits a TimestampMs. NaN
            // makes both bounds 0. Zoom and pan are then repeated on such a window.
            p.setWindow(DataLoggerPresenter::toTimestamp(value), DataLoggerPresenter::toTimestamp(-value));
            p.zoom(value);
            p.pan(value);
            p.panCursor(value);
            p.set_paused(false);
        }
        p.saveVisibleWindowToFile(QUrl::fromLocalFile(dir.filePath(QStringLiteral("w.log2"))));
        // toTimestamp gives 0 for NaN, stops at the limits of the type for values beyond them, and
        // otherwise cuts towards zero, so −2.9 becomes −2 and not −3.
        QCOMPARE(DataLoggerPresenter::toTimestamp(std::numeric_limits<double>::quiet_NaN()), TimestampMs(0));
        QCOMPARE(DataLoggerPresenter::toTimestamp(1e300), std::numeric_limits<TimestampMs>::max());
        QCOMPARE(DataLoggerPresenter::toTimestamp(-1e300), std::numeric_limits<TimestampMs>::min());
        QCOMPARE(DataLoggerPresenter::toTimestamp(-2.9), TimestampMs(-2));
    }
};

// The guiless main supplies a QCoreApplication, which processEvents in Rig needs; no window is
// ever shown.
QTEST_GUILESS_MAIN(DataLoggerPresenterTest)
#include "tst_dataloggerpresenter.moc"
