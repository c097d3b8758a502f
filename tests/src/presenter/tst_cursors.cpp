/*
 * Drives a presenter's cursor functions against a model double and checks what it sends, announces
 * and formats. Requests go out through m_h->presenter and are read back with m_h->sent(); answers
 * come in through m_h->report(), mostly built by cursorAt() and measure(). Time passes when a case
 * advances m_h->clock, so throttle and flush delays are exact to the millisecond. Each case and
 * data row gets a fresh harness, so no presenter state carries over. The last cases bind a
 * CursorChannelValueModel to the presenter and follow its text, value and validity.
 */
#include "channelmanager.h"
#include "cursorchannelvaluemodel.h"
#include "presenterharness.h"
#include "src/service/support/channelsfixture.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace std::chrono_literals;

namespace {

constexpr double kNaN = AnalysisTypes::kNaN;
constexpr KavoriId::Raw kSpeed = 7;
constexpr KavoriId::Raw kGear = 9;
const LapIdentifier kRefLap{QStringLiteral("/logs/a.klo"), 1};
const LapIdentifier kOverlayLap{QStringLiteral("/logs/b.klo"), 2};
// Gets no marker in measureLaps(), so its value there belongs to no lap type. deltaAndSections()
// marks it as 2 later to obtain a third section.
const LapIdentifier kUnmarkedLap{QStringLiteral("/logs/c.klo"), 0};

// Derives every time from x by a different rule, so that a read-out taken from the wrong field
// shows up: x = 5 gives a lap time of 0.5, an offset time of 1005 and a log time of 1. The sector
// label is the same for all cursors.
CursorInformation cursorAt(double x, const QString &lap = QStringLiteral("Lap 1"), bool swapped = false,
                           const ChannelIDToLogYValue &differences = {})
{
    CursorInformation cursor;
    cursor.position = x;
    cursor.lapElapsedTime = x / 10;
    cursor.lapLabel = lap;
    cursor.sectorLabel = QStringLiteral("Sector 2");
    cursor.offsetTime = x + 1000;
    cursor.logTime = x - 4;
    cursor.differences = differences;
    cursor.positionsSwapped = swapped;
    return cursor;
}

// Takes one argument out of each recorded call. For setNewCursorPosition argument 0 is the
// cursor's index and argument 1, the default here, its position.
QList<double> values(const QList<QVariantList> &calls, int index = 1)
{
    QList<double> out;
    for (const QVariantList &call : calls)
        out.append(call.at(index).toDouble());
    return out;
}

// Lists of doubles that may hold NaN, compared so that NaN equals NaN.
bool sameDoubles(const QList<double> &a, const QList<double> &b)
{
    // The sizes must be compared first: std::equal gets no end for b and would read past a shorter
    // list.
    return a.size() == b.size() && std::equal(a.cbegin(), a.cend(), b.cbegin(), [](double x, double y) {
               return x == y || (std::isnan(x) && std::isnan(y));
           });
}

} // namespace

class TestCursors : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test calls init() and cleanup() around every test function and every data row, so a row
    // can't see the cursor, the timers or the recorded calls of the row before.
    void init() { m_h = std::make_unique<PresenterHarness>(); }
    void cleanup() { m_h.reset(); }

    void throttle_data();
    void throttle();
    void flushWithNothingPending();
    void moveCursor_data();
    void moveCursor();
    void edgeStepPansAndDefers();
    void releasedStepOutlastsOlderReports();
    void report_data();
    void report();
    void formattedValue_data();
    void formattedValue();
    void deltaAndSections();
    void dualCursorMode();
    void shortListsAndModeGuards();
    void dataPointMoves();

    void valueModel_data();
    void valueModel();
    void valueModelNaNAndReplacement();

private:
    void measure(const QList<CursorInformation> &cursors, const ChannelIDToLapIDToMultipleCursorsLogYValues &all = {})
    {
        // Both lists are captured by copy, so the lambda doesn't depend on the caller's
        // temporaries, such as the braced lists most cases pass.
        m_h->report([=](LogsDataModelDouble *m) { emit m->cursorMeasurementsUpdate(cursors, all); });
    }
    // Speed (2 places) measured in the reference, overlay and an unmarked lap; the gear is an
    // enumerated channel.
    void measureLaps(double refSpeed, double gear)
    {
        ChannelProperties speed;
        speed.name = QStringLiteral("Speed");
        speed.units = QStringLiteral("km/h");
        speed.decPlaces = 2;
        m_h->report([=](LogsDataModelDouble *m) {
            // Only the speed gets properties. Channels without them, such as 3 in
            // deltaAndSections(), show which decimals apply by default.
            emit m->channelPropertiesChanged({{KavoriId(kSpeed), speed}});
            emit m->enumChannelsChanged({KavoriId(kGear)});
            emit m->enumIntToTextChanged({{KavoriId(kGear), {{2, QStringLiteral("Second")}}}});
            // The markers decide which lap a lap type stands for: 0 is the reference and 1 the
            // first overlay. The cases look values up by lap type, so without this signal the
            // measurements below could not be assigned.
            emit m->fileSummariesChanged({}, {{kRefLap, 0}, {kOverlayLap, 1}}, {});
        });
        // The difference between the cursors travels with the second entry, not the first. The
        // overlay lap is listed with no values on purpose, which is a different case from a lap
        // that is not there at all.
        measure({cursorAt(5), cursorAt(9, QString(), false, {{KavoriId(kSpeed), -3.5}})},
                {{KavoriId(kSpeed), {{kRefLap, {refSpeed, 1}}, {kOverlayLap, {}}, {kUnmarkedLap, {4}}}},
                 {KavoriId(kGear), {{kRefLap, {gear}}}}});
    }
    ManualTimer *flushTimer() const { return m_h->timers.at(4); }

    std::unique_ptr<PresenterHarness> m_h;
};

void TestCursors::initTestCase()
{
    // Points QStandardPaths at test locations, which keeps the user's own settings and data out of
    // the run.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("PellarisTests"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_cursors"));
    // The signals and recorded calls carry custom types inside QVariant, so the types are
    // registered before the first harness is built.
    registerPresenterTestTypes();
    LogsDataPresenter::registerTypes();
}

void TestCursors::throttle_data()
{
    QTest::addColumn<QString>("then");
    QTest::addColumn<QList<double>>("sent");
    QTest::addColumn<QList<double>>("announced");
    // The move to 1 is sent at once. The move to 2 comes 10 ms later and is held until the timer
    // fires, 80 ms after that move. The flush announces the position once more, hence the second 2
    // in the last list.
    QTest::newRow("second waits for the flush timer") << "timer" << QList<double>{1, 2} << QList<double>{1, 2, 2};
    // The explicit flush comes before the step's own deferred announcement and replaces it, so 2
    // is announced once.
    QTest::newRow("second sent by a flush") << "flush" << QList<double>{1, 2} << QList<double>{1, 2};
    // The model gets 1 and 3 but not 2, which is overwritten while it waits. Listeners still see
    // 2, because announcements are not held back with the sends.
    QTest::newRow("a move 50 ms after the first send replaces it")
        << "move" << QList<double>{1, 3} << QList<double>{1, 2, 3, 3};
}

void TestCursors::throttle()
{
    QFETCH(QString, then);
    QFETCH(QList<double>, sent);
    QFETCH(QList<double>, announced);
    m_h->openWindow(0, 100);
    QSignalSpy position(m_h->presenter.get(), &LogsDataPresenter::cursorPositionChanged);
    m_h->presenter->moveCursorByDataXDelta(1);
    QCOMPARE(values(m_h->sent("setNewCursorPosition")), QList<double>{1});
    m_h->clock.advance(10ms);
    m_h->presenter->moveCursorByDataXDelta(1);
    QCOMPARE(values(m_h->sent("setNewCursorPosition")), QList<double>{1});
    if (then == QLatin1String("timer")) {
        // The delay counts from the latest move, not from the first send: 79 ms after the second
        // move nothing has gone out yet, although 89 ms have passed since the first.
        m_h->clock.advance(79ms);
        QCOMPARE(values(m_h->sent("setNewCursorPosition")), QList<double>{1});
        m_h->clock.advance(1ms);
    } else if (then == QLatin1String("flush")) {
        m_h->presenter->flushPendingCursor();
    } else {
        // 10 + 40 ms after the first send the interval is over, so this step is sent directly
        // without waiting for the timer.
        m_h->clock.advance(40ms);
        m_h->presenter->moveCursorByDataXDelta(1);
        // The extra parentheses are needed because the macro would split its arguments at the
        // comma inside the braces.
        QCOMPARE(values(m_h->sent("setNewCursorPosition")), (QList<double>{1, 3}));
    }
    // Runs well past the flush delay, so that a surplus send or announcement would have happened
    // before the lists are compared.
    m_h->clock.advance(200ms);
    QCOMPARE(values(m_h->sent("setNewCursorPosition")), sent);
    for (const QVariantList &call : m_h->sent("setNewCursorPosition"))
        QCOMPARE(call.at(0).toInt(), 0);
    QList<double> seen;
    for (const QList<QVariant> &signal : position)
        seen.append(signal.at(0).toDouble());
    QCOMPARE(seen, announced);
}

void TestCursors::flushWithNothingPending()
{
    m_h->presenter->moveCursor(4);
    // Lets the flush timer of the move run out, so nothing is left to send when the calls are
    // cleared.
    m_h->clock.advance(100ms);
    m_h->clearCalls();
    QSignalSpy position(m_h->presenter.get(), &LogsDataPresenter::cursorPositionChanged);
    m_h->presenter->flushPendingCursor();
    // A flush announces the current position even with nothing pending; only the send to the model
    // is left out.
    QCOMPARE(position.count(), 1);
    QCOMPARE(position.at(0).at(0).toDouble(), 4.0);
    QVERIFY(m_h->sent("setNewCursorPosition").isEmpty());
}

void TestCursors::moveCursor_data()
{
    QTest::addColumn<double>("to");
    QTest::addColumn<int>("announcements");
    QTest::addColumn<double>("position");
    // The last column is the position afterwards: a NaN goes to the model but doesn't replace the
    // 3 the cursor stands on.
    QTest::newRow("NaN asks for a fresh report") << kNaN << 0 << 3.0;
    // Moving to the same place is silent for listeners, yet the request still reaches the model.
    QTest::newRow("the same position") << 3.0 << 0 << 3.0;
    QTest::newRow("a new position") << 8.0 << 1 << 8.0;
}

void TestCursors::moveCursor()
{
    QFETCH(double, to);
    QFETCH(int, announcements);
    QFETCH(double, position);
    m_h->presenter->moveCursor(3);
    // Settles the first move, so that the calls and signals counted below come from the second
    // move alone.
    m_h->presenter->flushPendingCursor();
    m_h->clearCalls();
    QSignalSpy moved(m_h->presenter.get(), &LogsDataPresenter::cursorPositionChanged);
    QSignalSpy positions(m_h->presenter.get(), &LogsDataPresenter::cursorPositionsChanged);
    m_h->presenter->moveCursor(to);
    QCOMPARE(moved.count(), announcements);
    QCOMPARE(positions.count(), announcements);
    QCOMPARE(m_h->presenter->cursorPosition(), position);
    // With no report so far the list holds just the primary cursor, and it follows the local move
    // without waiting for the model.
    QCOMPARE(m_h->presenter->cursorPositions(), QList<LogXValue>{position});
    const QList<QVariantList> sent = m_h->sent("setNewCursorPosition");
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.at(0).at(0).toInt(), 0);
    QVERIFY(sameDoubles(values(sent), {to}));
}

void TestCursors::edgeStepPansAndDefers()
{
    m_h->openWindow(10, 20);
    m_h->presenter->moveCursor(19);
    m_h->presenter->flushPendingCursor();
    QSignalSpy moved(m_h->presenter.get(), &LogsDataPresenter::cursorPositionChanged);

    // Inside the window the step's signal waits for the event loop's next pass.
    m_h->presenter->moveCursorByDataXDelta(0.5);
    QCOMPARE(moved.count(), 0);
    // Advancing by 0 ms runs what is already due, which delivers the deferred signal without
    // bringing the 80 ms flush nearer.
    m_h->clock.advance(0ms);
    QCOMPARE(moved.count(), 1);

    // Past the right edge the window follows by the step, and the cursor waits for the flush.
    m_h->presenter->moveCursorByDataXDelta(2);
    QCOMPARE(m_h->presenter->navigationLeftX(), 12.0);
    QCOMPARE(m_h->presenter->navigationRightX(), 22.0);
    QCOMPARE(m_h->presenter->cursorPosition(), 21.5);
    m_h->clock.advance(79ms);
    // Position and window have already changed, but listeners are told only with the flush, 80 ms
    // after the step.
    QCOMPARE(moved.count(), 1);
    m_h->clock.advance(1ms);
    QCOMPARE(moved.count(), 2);
    QCOMPARE(moved.at(1).at(0).toDouble(), 21.5);
}

// A key's press sends its step and the release flushes at once: the worker's report of the
// position before the step may still arrive after that, and must not take the step back.
void TestCursors::releasedStepOutlastsOlderReports()
{
    m_h->openWindow(0, 100);
    m_h->presenter->moveCursor(3);
    m_h->clock.advance(100ms);
    m_h->presenter->moveCursorByDataXDelta(1);
    m_h->presenter->flushPendingCursor();
    // An older report. Were it taken over, the cursor would jump from 4 back to 3 after the key is
    // released, so reported positions are ignored for a while even though the flush has left
    // nothing pending.
    measure({cursorAt(3)});
    QCOMPARE(m_h->presenter->cursorPosition(), 4.0);
    QCOMPARE(m_h->presenter->cursorPositions(), QList<LogXValue>{4});
    // After 80 ms reports count again, and the next one replaces the list.
    m_h->clock.advance(80ms);
    measure({cursorAt(5)});
    QCOMPARE(m_h->presenter->cursorPositions(), QList<LogXValue>{5});
}

void TestCursors::report_data()
{
    QTest::addColumn<QList<CursorInformation>>("report");
    QTest::addColumn<bool>("moving");
    QTest::addColumn<QList<LogXValue>>("positions");
    QTest::addColumn<double>("position");
    QTest::addColumn<int>("positionSignals");
    QTest::addColumn<int>("positionsSignals");
    QTest::addColumn<QString>("lapName");
    QTest::addColumn<double>("delta");

    const ChannelIDToLogYValue newDelta{{KavoriId(kSpeed), 6.0}};
    // A plain report fills the position list but leaves cursorPosition() alone, which is why the
    // list reads 5 and 9 while the position is still 0.
    QTest::newRow("not moving") << QList<CursorInformation>{cursorAt(5), cursorAt(9, {}, false, newDelta)} << false
                                << QList<LogXValue>{5, 9} << 0.0 << 0 << 1 << "Lap 1" << 6.0;
    // A local move is still throttled: the report's positions are older than the cursor.
    QTest::newRow("moving") << QList<CursorInformation>{cursorAt(5), cursorAt(9, {}, false, newDelta)} << true
                            << QList<LogXValue>{3, 7} << 3.0 << 0 << 0 << "Lap 1" << 6.0;
    // The swapped flag makes the report move the primary cursor too, from 0 to 2. The list is
    // announced twice although its content is unchanged, and the difference falls to 0 because the
    // second entry carries none.
    QTest::newRow("repositioned, same first position")
        << QList<CursorInformation>{cursorAt(2, QStringLiteral("Lap 3"), true), cursorAt(7, {}, true)} << false
        << QList<LogXValue>{2, 7} << 2.0 << 1 << 2 << "Lap 3" << 0.0;
    // The difference comes from the second entry. Without one, the earlier -3.5 stays, although
    // the list shrinks to a single position.
    QTest::newRow("one entry keeps the delta")
        << QList<CursorInformation>{cursorAt(4)} << false << QList<LogXValue>{4} << 0.0 << 0 << 1 << "Lap 1" << -3.5;
    // An empty report leaves positions, lap name and difference as they were, but the list signal
    // is still emitted.
    QTest::newRow("empty keeps the read-outs")
        << QList<CursorInformation>{} << false << QList<LogXValue>{2, 7} << 0.0 << 0 << 1 << "Earlier" << -3.5;
}

void TestCursors::report()
{
    QFETCH(QList<CursorInformation>, report);
    QFETCH(bool, moving);
    QFETCH(QList<LogXValue>, positions);
    QFETCH(double, position);
    QFETCH(int, positionSignals);
    QFETCH(int, positionsSignals);
    QFETCH(QString, lapName);
    QFETCH(double, delta);

    // Dual mode is needed before the report: outside it cursorDeltaValue() could not be told from
    // a plain 0, as deltaAndSections() shows for the formatted text.
    m_h->presenter->toggleDualCursorMode();
    measure({cursorAt(2, QStringLiteral("Earlier")), cursorAt(7, {}, false, {{KavoriId(kSpeed), -3.5}})});
    QCOMPARE(m_h->presenter->cursorPositions(), (QList<LogXValue>{2, 7}));
    // Puts a local move just before the report under test. The clock isn't advanced after it, so
    // the move still counts as under way.
    if (moving) {
        m_h->presenter->moveCursor(3);
        measure({cursorAt(3), cursorAt(7, {}, false, {{KavoriId(kSpeed), -3.5}})});
        QCOMPARE(m_h->presenter->cursorPositions(), (QList<LogXValue>{3, 7}));
    }
    // The spies start after the preparation, so the counts belong to the one report that follows.
    QSignalSpy moved(m_h->presenter.get(), &LogsDataPresenter::cursorPositionChanged);
    QSignalSpy listed(m_h->presenter.get(), &LogsDataPresenter::cursorPositionsChanged);
    QSignalSpy measured(m_h->presenter.get(), &LogsDataPresenter::cursorMeasurementsChanged);
    QSignalSpy lapTime(m_h->presenter.get(), &LogsDataPresenter::cursorPositionLapTimeChanged);
    const ChannelIDToLapIDToMultipleCursorsLogYValues all{{KavoriId(kSpeed), {{kRefLap, {1, 2}}}}};
    measure(report, all);

    QCOMPARE(measured.count(), 1);
    QCOMPARE(m_h->presenter->cursorPositions(), positions);
    QCOMPARE(m_h->presenter->cursorPosition(), position);
    QCOMPARE(moved.count(), positionSignals);
    QCOMPARE(listed.count(), positionsSignals);
    QCOMPARE(m_h->presenter->cursorPositionLapName(), lapName);
    QCOMPARE(m_h->presenter->cursorPositionSectorName(), QStringLiteral("Sector 2"));
    // 0.2 is the lap time of the first report (x = 2, divided by 10). The signal is expected only
    // when the new time differs, so the repositioned row, again at 2, gives none.
    QCOMPARE(lapTime.count(), !report.isEmpty() && report.first().lapElapsedTime != 0.2 ? 1 : 0);
    if (!report.isEmpty()) {
        QCOMPARE(m_h->presenter->cursorPositionLapTime(), report.first().lapElapsedTime);
        QCOMPARE(m_h->presenter->cursorPositionSessionTime(), report.first().offsetTime);
    }
    QCOMPARE(m_h->presenter->cursorDeltaValue(KavoriId(kSpeed)), delta);
    // Unlike the read-outs, these two mirror the last report as it is, even when it is empty.
    QCOMPARE(m_h->presenter->referenceCursorsInformation(), report);
    QCOMPARE(m_h->presenter->allCursorMeasurements(), all);
}

void TestCursors::formattedValue_data()
{
    QTest::addColumn<KavoriId::Raw>("channel");
    QTest::addColumn<int>("lapType");
    QTest::addColumn<double>("speed");
    QTest::addColumn<double>("gear");
    QTest::addColumn<QString>("text");
    const int ref = LogsDataPresenter::ReferenceLap;
    // Two kinds of nothing are kept apart: a channel missing from the report gives an empty text,
    // a measured channel without a value for the lap type gives "N/A".
    QTest::newRow("no measurement") << KavoriId::Raw(11) << ref << 12.3456 << 2.0 << "";
    QTest::newRow("no lap of that type") << kSpeed << int(LogsDataPresenter::OverlayLap2) << 12.3456 << 2.0 << "N/A";
    QTest::newRow("overlay lap without values")
        << kSpeed << int(LogsDataPresenter::OverlayLap1) << 12.3456 << 2.0 << "N/A";
    QTest::newRow("own decimals") << kSpeed << ref << 12.3456 << 2.0 << "12.35";
    QTest::newRow("NaN") << kSpeed << ref << kNaN << 2.0 << "nan";
    // The value is cut to an integer, not rounded: 2.7 finds the text for 2, where rounding would
    // look for 3 and find none.
    QTest::newRow("enumerated") << kGear << ref << 0.0 << 2.7 << "Second";
    QTest::newRow("enumerated without text") << kGear << ref << 0.0 << 5.0 << "";
    QTest::newRow("enumerated NaN") << kGear << ref << 0.0 << kNaN << "";
    // 1e12 doesn't fit an int, and converting it would be undefined in C++. Like NaN it must end
    // in an empty text.
    QTest::newRow("enumerated beyond int") << kGear << ref << 0.0 << 1e12 << "";
}

void TestCursors::formattedValue()
{
    QFETCH(KavoriId::Raw, channel);
    QFETCH(int, lapType);
    QFETCH(double, speed);
    QFETCH(double, gear);
    QFETCH(QString, text);
    measureLaps(speed, gear);
    QCOMPARE(m_h->presenter->formattedCursorChannelValue(channel, LogsDataPresenter::LapType(lapType)), text);
}

void TestCursors::deltaAndSections()
{
    measureLaps(12.3456, 2);
    // Outside dual mode the difference is 0, in the channel's decimals.
    QCOMPARE(m_h->presenter->formattedCursorDeltaValue(kSpeed), QStringLiteral("0.00"));
    // Channel 3 has no properties, which shows the default of three decimals.
    QCOMPARE(m_h->presenter->formattedCursorDeltaValue(3), QStringLiteral("0.000"));
    m_h->presenter->toggleDualCursorMode();
    QCOMPARE(m_h->presenter->formattedCursorDeltaValue(kSpeed), QStringLiteral("-3.50"));

    // Forced units convert the reference value through the channel manager.
    QTemporaryDir folder;
    QVERIFY(ChannelsFixture::write(folder.filePath(QStringLiteral("channels.db")), false));
    ChannelManager manager(QStringLiteral("display_"));
    // Both paths must be set before the load, which reads the channels from the database just
    // written to the temporary folder.
    manager.setChannelsDatabaseFilePath(folder.filePath(QStringLiteral("channels.db")));
    manager.setPreferencesDatabaseFilePath(folder.filePath(QStringLiteral("channels-prefs.db")));
    manager.loadFixedChannelsFromDatabaseFile();
    m_h->presenter->channelManager = &manager;
    const KavoriId::Raw temp = ChannelsFixture::cylinderTemp1;
    // Marks the third lap as well, which gives the section list below its third entry.
    m_h->report([](LogsDataModelDouble *m) {
        emit m->fileSummariesChanged({}, {{kRefLap, 0}, {kOverlayLap, 1}, {kUnmarkedLap, 2}}, {});
    });
    measure({cursorAt(5)}, {{KavoriId(temp), {{kRefLap, {100}}}}});
    const int places = manager.decPlacesForDisplay(temp, ChannelsFixture::fahrenheit);
    QCOMPARE(
        m_h->presenter->formattedCursorChannelValue(temp, LogsDataPresenter::ReferenceLap, ChannelsFixture::fahrenheit),
        QString::number(212.0, 'f', places));
    // The manager is a local and dies with this function, while the harness lives on until
    // cleanup(). The pointer must be cleared before that.
    m_h->presenter->channelManager = nullptr;

    // Sections 0 to 2 with only the reference lap measured.
    const QVariantList bySection = m_h->presenter->cursorChannelValuesBySection(KavoriId(temp));
    QCOMPARE(bySection.size(), 3);
    QCOMPARE(bySection.at(0).toDouble(), 100.0);
    // A marked lap without a measurement still takes up its section and reads NaN, so an index
    // into the list keeps matching the section.
    QVERIFY(std::isnan(bySection.at(1).toDouble()) && std::isnan(bySection.at(2).toDouble()));
    QCOMPARE(m_h->presenter->cursorChannelValueForRef(int(temp)), 100.0);
    // The last report holds only the temperature. It replaces the earlier measurements, so the
    // speed has no reference value any more.
    QVERIFY(std::isnan(m_h->presenter->cursorChannelValueForRef(int(kSpeed))));
}

void TestCursors::dualCursorMode()
{
    measure({cursorAt(5), cursorAt(9)});
    m_h->clearCalls();
    QSignalSpy mode(m_h->presenter.get(), &LogsDataPresenter::dualCursorModeChanged);
    m_h->presenter->toggleDualCursorMode();
    // Turning the mode on drops the reported second position of 9 and puts the second cursor on
    // the first. Only index 1 is sent, as the primary hasn't moved.
    QCOMPARE(m_h->presenter->cursorPositions(), (QList<LogXValue>{5, 5}));
    QCOMPARE(m_h->sent("setNewCursorPosition"), (QList<QVariantList>{{1, 5.0}}));
    m_h->presenter->moveSecondaryCursorToPrimary();
    m_h->presenter->swapPrimaryAndSecondaryCursors();
    // One send from the toggle and one from moveSecondaryCursorToPrimary(). The swap uses a call
    // of its own and adds none.
    QCOMPARE(m_h->sent("setNewCursorPosition").size(), 2);
    QCOMPARE(m_h->sent("swapCursorWithPrimary"), QList<QVariantList>{{1}});

    m_h->clearCalls();
    m_h->presenter->toggleDualCursorMode();
    m_h->presenter->moveSecondaryCursorToPrimary();
    m_h->presenter->swapPrimaryAndSecondaryCursors();
    // Leaving dual mode sends nothing, and outside it the move and the swap are ignored.
    QVERIFY(m_h->model()->calls().isEmpty());
    QCOMPARE(mode.count(), 2);
    QCOMPARE(mode.at(0).at(0).toBool(), true);
    QCOMPARE(mode.at(1).at(0).toBool(), false);
}

void TestCursors::shortListsAndModeGuards()
{
    // Before any report the list is empty: both cursors start where the primary is.
    QVERIFY(m_h->presenter->cursorPositions().isEmpty());
    // With no report there is no neighbouring sample to go to, and no width of a pixel is known
    // yet, so all three moves must do nothing.
    m_h->presenter->moveCursorToNextDataPoint();
    m_h->presenter->moveCursorToPreviousDataPoint();
    m_h->presenter->moveCursorPixelLeft();
    QVERIFY(m_h->sent("setNewCursorPosition").isEmpty());
    m_h->presenter->toggleDualCursorMode();
    QCOMPARE(m_h->presenter->cursorPositions(), (QList<LogXValue>{0, 0}));
    QCOMPARE(m_h->sent("setNewCursorPosition"), (QList<QVariantList>{{1, 0.0}}));

    PresenterHarness fresh;
    fresh.report([](LogsDataModelDouble *m) {
        emit m->coordinateSystemChanged(0, 100, 0, 50, {}, 1.0, QStringLiteral("x"), XAxis::Time, 0);
    });
    fresh.presenter->moveCursor(6);
    // One entry only: the toggle and the move below must cope with a list that has no second
    // position yet.
    QVERIFY(fresh.presenter->cursorPositions().size() == 1);
    fresh.presenter->toggleDualCursorMode();
    fresh.clearCalls();
    fresh.presenter->moveSecondaryCursorToPrimary();
    QCOMPARE(fresh.sent("setNewCursorPosition"), (QList<QVariantList>{{1, 6.0}}));
    QVERIFY(std::isnan(fresh.presenter->cursorChannelValueForRef(int(kSpeed))));
}

void TestCursors::dataPointMoves()
{
    m_h->openWindow(0, 100);
    CursorInformation last = cursorAt(40);
    // The neighbours come from the primary's entry in the last report. NaN in nextSampleX says
    // that no sample follows.
    last.previousSampleX = 38;
    last.nextSampleX = kNaN;
    measure({last, cursorAt(50)});
    QSignalSpy moved(m_h->presenter.get(), &LogsDataPresenter::cursorPositionChanged);
    m_h->presenter->moveCursorToPreviousDataPoint();
    QCOMPARE(m_h->presenter->cursorPosition(), 38.0);
    // No sample follows: the cursor goes to NaN and the model is asked for a fresh report.
    m_h->presenter->moveCursorToNextDataPoint();
    // Differs from moveCursor(NaN), which keeps the old position: here the NaN is stored and
    // announced.
    QVERIFY(std::isnan(m_h->presenter->cursorPosition()));
    QCOMPARE(moved.count(), 2);
    QVERIFY(std::isnan(moved.at(1).at(0).toDouble()));
    // Both jumps are sent although the clock stands still between them, so they are not throttled
    // as the steps by a distance are.
    QVERIFY(sameDoubles(values(m_h->sent("setNewCursorPosition")), {38, kNaN}));

    // A normal move brings the cursor back from NaN, so the steps below have a number to add to.
    m_h->presenter->moveCursor(30);
    m_h->presenter->reportXValuePerPixel(0.5);
    m_h->presenter->moveCursorPixelRight();
    QCOMPARE(m_h->presenter->cursorPosition(), 30.5);
    // The argument is a fraction of the visible width: 0.1 of the window 0 to 100 is 10, which
    // leads from 30.5 to 40.5.
    m_h->presenter->moveCursorRelativePanOnExtremeties(0.1);
    QCOMPARE(m_h->presenter->cursorPosition(), 40.5);
}

void TestCursors::valueModel_data()
{
    QTest::addColumn<bool>("bound");
    QTest::addColumn<KavoriId::Raw>("channel");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("units");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("no presenter") << false << kSpeed << ""
                                  << "" << false << QVariant();
    // Channel 0 counts as no channel chosen, so even the units stay empty.
    QTest::newRow("channel 0") << true << KavoriId::Raw(0) << ""
                               << "" << false << QVariant();
    // Units come from the channel's properties and don't need a measurement. Channel 5 has
    // properties but no value in any report.
    QTest::newRow("no measurement, units kept") << true << KavoriId::Raw(5) << ""
                                                << "bar" << false << QVariant();
    // The text is rounded to the channel's decimals, while the value keeps its full precision.
    QTest::newRow("measured") << true << kSpeed << "12.35"
                              << "km/h" << true << QVariant(12.3456);
}

void TestCursors::valueModel()
{
    QFETCH(bool, bound);
    QFETCH(KavoriId::Raw, channel);
    QFETCH(QString, display);
    QFETCH(QString, units);
    QFETCH(bool, valid);
    QFETCH(QVariant, value);
    ChannelProperties pressure;
    pressure.units = QStringLiteral("bar");
    measureLaps(12.3456, 2);
    m_h->report([=](LogsDataModelDouble *m) {
        ChannelProperties speed;
        speed.units = QStringLiteral("km/h");
        speed.decPlaces = 2;
        emit m->channelPropertiesChanged({{KavoriId(kSpeed), speed}, {KavoriId(5), pressure}});
    });

    CursorChannelValueModel model;
    QSignalSpy displayed(&model, &CursorChannelValueModel::displayValueChanged);
    model.set_logsDataPresenter(bound ? m_h->presenter.get() : nullptr);
    model.set_channelId(channel);
    QCOMPARE(model.displayValue(), display);
    QCOMPARE(model.units(), units);
    QCOMPARE(model.valid(), valid);
    QCOMPARE(model.value(), value);
    QVERIFY(!model.stale() && !model.timedOut());
    // Binding the presenter while no channel is set changes no text, so the measured row gives one
    // signal, from set_channelId().
    QCOMPARE(displayed.count(), display.isEmpty() ? 0 : 1);
    // The setter returns false when the value is already set.
    QVERIFY(!model.set_channelId(channel));
}

void TestCursors::valueModelNaNAndReplacement()
{
    measureLaps(kNaN, 2);
    CursorChannelValueModel model;
    QSignalSpy value(&model, &CursorChannelValueModel::valueChanged);
    QObject notAPresenter;
    // Any QObject can be assigned, but one that isn't a LogsDataPresenter acts like none: no text
    // and no signal.
    model.set_logsDataPresenter(&notAPresenter);
    model.set_channelId(kSpeed);
    QCOMPARE(model.displayValue(), QString());
    QCOMPARE(value.count(), 0);

    model.set_logsDataPresenter(m_h->presenter.get());
    QCOMPARE(model.displayValue(), QStringLiteral("nan"));
    // NaN is a measured value and stays valid, unlike the missing one further down.
    QVERIFY(model.valid());
    QVERIFY(std::isnan(model.value().toDouble()));
    // A NaN never equals itself: every recompute announces the value again.
    QCOMPARE(value.count(), 1);
    // A local move alone, with no new report, makes the model recompute.
    m_h->presenter->moveCursor(6);
    QCOMPARE(value.count(), 2);

    // The reference marker goes: "N/A", no value.
    m_h->report([](LogsDataModelDouble *m) { emit m->fileSummariesChanged({}, {{kOverlayLap, 1}}, {}); });
    measure({cursorAt(5)}, {{KavoriId(kSpeed), {{kOverlayLap, {3}}}}});
    QCOMPARE(model.displayValue(), QStringLiteral("N/A"));
    QVERIFY(!model.valid());
    QVERIFY(!model.value().isValid());

    PresenterHarness other;
    model.set_logsDataPresenter(other.presenter.get());
    // Count and text length are added up so that one comparison catches either changing. The old
    // presenter must no longer reach the model after the replacement, whether by a move or by a
    // report.
    const int before = value.count() + model.displayValue().size();
    m_h->presenter->moveCursor(12);
    measureLaps(1, 2);
    QCOMPARE(value.count() + model.displayValue().size(), before);
    QCOMPARE(model.displayValue(), QString());
}

QTEST_MAIN(TestCursors)
#include "tst_cursors.moc"
