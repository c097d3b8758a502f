/*
 * Drives a LapMatrixPresenter through the PlotPresenter that owns it, with a harness in place of
 * the real data model. Race milestones supply the laps, sections choose which files are shown, and
 * the pane's settings choose the channels. Once these and a data source are present, the presenter
 * sends computeLapMatrixBars, and the test replies with lapMatrixBarsReady. The table is filled
 * from that reply only if its generation and requester match the request being waited for. The
 * tests therefore capture each request and answer it by hand, on time, late or under another
 * identity.
 */
#include "lapmatrixpresenter.h"
#include "plotpresenter.h"
#include "presenterharness.h"
#include "racemilestonefixture.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

namespace {

const QString kFileA = QStringLiteral("/logs/a.klo");
const QString kFileB = QStringLiteral("/logs/b.klo");

// One section of the pane: the file it shows and the name of the lap chosen there. That name
// becomes the suffix of the row labels when several sections are shown.
struct Section
{
    QString path;
    QString lapName;
};

// The log summaries and lap markers that put each file's lap into its section, in list order.
void showSections(PresenterHarness &h, const QList<Section> &sections)
{
    QList<LogFileSummary> summaries;
    LapIDToInt markers;
    for (int i = 0; i < sections.size(); ++i) {
        const Section &s = sections.at(i);
        // Sections of the same file share one summary and add a lap each, so a file shown twice
        // still counts as one log.
        auto log = std::find_if(summaries.begin(), summaries.end(),
                                [&](const LogFileSummary &summary) { return summary.pathAndFileName == s.path; });
        if (log == summaries.end()) {
            LogFileSummary summary;
            summary.fileIdentifier = {s.path, -1};
            summary.pathAndFileName = s.path;
            summary.fileName = s.path.section(u'/', -1);
            summaries.append(summary);
            // Appending can move the list's storage, so the iterator is taken again rather than
            // reused.
            log = summaries.end() - 1;
        }
        LapSummary lap;
        // The index 10 + i keeps ids distinct when a file appears twice, so both markers survive
        // in the map. It also differs from the lap indices the presenter requests, which begin at
        // 0.
        lap.id = {s.path, 10 + i};
        lap.name = s.lapName;
        lap.reference = i == 0;
        lap.overlayIndex = i;
        log->laps.append(lap);
        markers.insert(lap.id, i);
    }
    h.report([=](LogsDataModelDouble *m) { emit m->fileSummariesChanged(summaries, markers, {}); });
}

void giveMilestones(PresenterHarness &h, const QString &path, const QList<RaceMilestoneInformation> &milestones)
{
    // The pair {path, -1} names the file as a whole and must equal the fileIdentifier set in
    // showSections, so that milestones and summary refer to the same file.
    h.report([=](LogsDataModelDouble *m) { emit m->fileRaceMilestonesChanged({path, -1}, milestones); });
}

PlotChannelSettings channel(KavoriId::Raw id, int mode = 0)
{
    PlotChannelSettings settings;
    settings.channelID = id;
    settings.lapStatMode = mode;
    return settings;
}

Bars barOf(const QList<double> &values)
{
    // Uses the list index as x and the sample as y. An empty list still gives one bar, only
    // without points, and NaN samples are kept as points.
    LogBar bar;
    for (int i = 0; i < values.size(); ++i)
        bar.addPoint(QPointF(i, values.at(i)));
    return {bar};
}

// The arguments of one computeLapMatrixBars call. An answer has to echo the generation and the
// requester to be accepted.
struct Request
{
    QList<KavoriId> channels;
    QList<LapIdentifier> lapIds;
    int generation = 0;
    quintptr requester = 0;
};

QStringList labels(const QAbstractItemModel *model)
{
    QStringList list;
    for (int r = 0; r < model->rowCount(); ++r)
        list << model->index(r, 0).data().toString();
    return list;
}

QStringList column(const QAbstractItemModel *model, int c)
{
    QStringList list;
    for (int r = 0; r < model->rowCount(); ++r)
        list << model->index(r, c).data().toString();
    return list;
}

} // namespace

class TestLapMatrixPresenter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void rowsFromTheSections_data();
    void rowsFromTheSections();
    void statistics_data();
    void statistics();
    void answersThatDoNotCount();
    void aNewPresenterIgnoresAnEarlierGeneration();
    void clearingDiscardsTheRequestOnItsWay();
    void lapTimeFallback_data();
    void lapTimeFallback();
    void displayModeAndSource();

private:
    // Gives an empty Request with generation 0 if nothing was sent. The positions read here follow
    // the argument order of the call, so a change to its signature must be repeated here.
    Request lastRequest()
    {
        const QList<QVariantList> calls = m_harness->sent("computeLapMatrixBars");
        if (calls.isEmpty())
            return {};
        const QVariantList &v = calls.last();
        return {v.at(0).value<QList<KavoriId>>(), v.at(1).value<QList<LapIdentifier>>(), v.at(2).toInt(),
                v.at(3).value<quintptr>()};
    }
    // Counts from the start of the current test case, since init builds a new harness each time.
    int requestCount() { return int(m_harness->sent("computeLapMatrixBars").size()); }
    // Answers a request with one list of bars per lap and channel, built by `values`.
    void answer(const Request &request, const std::function<QList<double>(int lap, int channel)> &values,
                std::optional<int> generation = {}, std::optional<quintptr> requester = {})
    {
        // Indexed as bars[lap][channel], in the order of the request's lapIds and channels. The
        // table test relies on that order to place the values.
        QList<QList<Bars>> bars;
        for (int i = 0; i < request.lapIds.size(); ++i) {
            QList<Bars> lap;
            for (int j = 0; j < request.channels.size(); ++j)
                lap.append(barOf(values(i, j)));
            bars.append(lap);
        }
        // Without overrides the answer carries the request's own identity. Passing a generation or
        // requester imitates an answer meant for someone else.
        const int g = generation.value_or(request.generation);
        const quintptr r = requester.value_or(request.requester);
        m_harness->report([=](LogsDataModelDouble *m) {
            emit m->lapMatrixBarsReady(request.channels, request.lapIds, bars, g, r);
        });
    }
    void connectPane(const PlotChannelSettingsList &channels = {channel(7), channel(8)})
    {
        // The channels are set before the source is attached. Without a source no request goes
        // out, so the two steps together lead to one request and not two.
        m_pane->setChannelSettings(channels);
        presenter()->setDataSource(m_harness->presenter.get());
    }
    // Looked up through the pane on each call, because a test may replace the pane and a stored
    // pointer would then dangle.
    LapMatrixPresenter *presenter() const { return m_pane->lapMatrixPresenter(); }
    QAbstractItemModel *table() const { return presenter()->tableModel(); }

    // Declaration order matters: members are destroyed in reverse, so the tester goes before the
    // pane that owns the table, and the pane before the harness whose presenter it uses.
    std::unique_ptr<PresenterHarness> m_harness;
    std::unique_ptr<PlotPresenter> m_pane;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

// Runs once, ahead of the first init, so the types are registered before any harness exists.
void TestLapMatrixPresenter::initTestCase()
{
    registerPresenterTestTypes();
    LogsDataPresenter::registerTypes();
}

void TestLapMatrixPresenter::init()
{
    m_harness = std::make_unique<PresenterHarness>();
    m_pane = std::make_unique<PlotPresenter>();
    m_tester = std::make_unique<QAbstractItemModelTester>(table());
    // Only channel 7 gets a name. Channel 8 stays unknown on purpose, so that its header falls
    // back to the number, as in "8 [Median]".
    ChannelProperties oil;
    oil.name = QStringLiteral("Oil");
    m_harness->report([=](LogsDataModelDouble *m) { emit m->channelPropertiesChanged({{KavoriId(7), oil}}); });
}

void TestLapMatrixPresenter::cleanup()
{
    m_tester.reset();
    m_pane.reset();
    m_harness.reset();
}

void TestLapMatrixPresenter::rowsFromTheSections_data()
{
    QTest::addColumn<QList<Section>>("sections");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QStringList>("deltas");

    // The laps last 50, 91, 90, 92 and 70 s. The out and in laps get no delta and cannot be best,
    // though both are shorter than 90. The others are measured against 90: +1.000, Best, +2.000.
    const QStringList fiveDeltas{"-", "+1.000", "Best", "+2.000", "-"};
    QTest::newRow("one section") << QList<Section>{{kFileA, "Lap 12"}}
                                 << QStringList{"Out", "Lap 1", "Lap 2", "Lap 3", "In"} << fiveDeltas;
    QTest::newRow("two sections")
        << QList<Section>{{kFileA, "Lap 12"}, {kFileB, "Lap 4"}}
        << QStringList{"Out (Lap 12)", "Lap 1 (Lap 12)", "Lap 2 (Lap 12)", "Lap 3 (Lap 12)", "In (Lap 12)",
                       "Out (Lap 4)", "Lap 1 (Lap 4)", "In (Lap 4)"}
        << QStringList{"-", "+1.000", "Best", "+2.000", "-", "-", "+4.000", "-"};
    QTest::newRow("a file shown twice, once, with its last section's name")
        << QList<Section>{{kFileA, "Lap 12"}, {kFileA, "Lap 13"}}
        << QStringList{"Out (Lap 13)", "Lap 1 (Lap 13)", "Lap 2 (Lap 13)", "Lap 3 (Lap 13)", "In (Lap 13)"}
        << fiveDeltas;
    // The best lap is sought across all sections: Lap 1 of the first file takes 94 s and shows
    // +4.000 against the 90 s of the second file.
    QTest::newRow("an unnamed section has no suffix")
        << QList<Section>{{kFileB, ""}, {kFileA, "Lap 12"}}
        << QStringList{"Out", "Lap 1", "In", "Out (Lap 12)", "Lap 1 (Lap 12)", "Lap 2 (Lap 12)", "Lap 3 (Lap 12)",
                       "In (Lap 12)"}
        << QStringList{"-", "+4.000", "-", "-", "+1.000", "Best", "+2.000", "-"};
}

void TestLapMatrixPresenter::rowsFromTheSections()
{
    QFETCH(QList<Section>, sections);
    QFETCH(QStringList, labels);
    QFETCH(QStringList, deltas);

    giveMilestones(*m_harness, kFileA, lapsOfSectors({{50}, {91}, {90}, {92}, {70}}));
    giveMilestones(*m_harness, kFileB, lapsOfSectors({{50}, {94}, {70}}));
    connectPane();
    QCOMPARE(requestCount(), 0); // no laps yet
    showSections(*m_harness, sections);

    const Request request = lastRequest();
    QCOMPARE(request.channels, (QList<KavoriId>{KavoriId(7), KavoriId(8)}));
    // One lap is requested per table row, out and in laps included.
    QCOMPARE(request.lapIds.size(), labels.size());
    // The presenter's address serves as its identity, which lets several presenters listen to the
    // same answer signal.
    QCOMPARE(request.requester, reinterpret_cast<quintptr>(presenter()));
    QCOMPARE(request.lapIds.first().second, 0);
    QVERIFY(presenter()->isLoading());
    QCOMPARE(table()->rowCount(), 0); // the old table stays until the answer

    answer(request, [](int, int) { return QList<double>{1, 2}; });
    QVERIFY(!presenter()->isLoading());
    // The global qualifier is needed because the fetched list named labels hides the helper.
    QCOMPARE(::labels(table()), labels);
    QCOMPARE(column(table(), 2), deltas);
    QCOMPARE(table()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Oil [Median]"));
    QCOMPARE(table()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("8 [Median]"));
}

void TestLapMatrixPresenter::statistics_data()
{
    QTest::addColumn<QList<double>>("samples");
    QTest::addColumn<QList<double>>("expected"); // min, max, mean, median, q1, q3, stddev
    QTest::addColumn<int>("population");
    // Quartiles are actual samples, not interpolated: sorted 1, 2, 3, 4 gives 2 and 4. The
    // deviation divides by n and not n - 1: the squares sum to 5, and 5 / 4 = 1.25 under the root.
    QTest::newRow("even") << QList<double>{4, 2, 1, 3} << QList<double>{1, 4, 2.5, 2.5, 2, 4, std::sqrt(1.25)} << 4;
    QTest::newRow("odd") << QList<double>{3, 1, 2} << QList<double>{1, 3, 2, 2, 1, 3, std::sqrt(2.0 / 3)} << 3;
    // Skipped samples do not count towards the population either. One sample of 5 remains, so each
    // position statistic is 5 and the deviation is 0.
    QTest::newRow("NaN samples are skipped")
        << QList<double>{qQNaN(), 5, qQNaN()} << QList<double>{5, 5, 5, 5, 5, 5, 0} << 1;
    const double n = qQNaN();
    QTest::newRow("no window") << QList<double>{} << QList<double>{n, n, n, n, n, n, n} << 0;
}

void TestLapMatrixPresenter::statistics()
{
    QFETCH(QList<double>, samples);
    QFETCH(QList<double>, expected);
    QFETCH(int, population);

    giveMilestones(*m_harness, kFileA, lapsOfSectors({{50}, {90}, {70}}));
    showSections(*m_harness, {{kFileA, "Lap 1"}});
    connectPane({channel(7, 1)});
    const Request request = lastRequest();
    // The first lap's bars split over two bars, to take points from every bar.
    QList<QList<Bars>> bars(request.lapIds.size(), QList<Bars>{Bars()});
    // Lap index 1 follows the out lap. For the even case its bars hold {4} and {2, 1, 3}, so
    // reading only one bar would give a wrong result. The signal is emitted directly because
    // answer() builds one bar per cell.
    bars[1][0] = barOf(samples.mid(0, 1)) + barOf(samples.mid(1));
    m_harness->report([=](LogsDataModelDouble *m) {
        emit m->lapMatrixBarsReady(request.channels, request.lapIds, bars, request.generation, request.requester);
    });

    const QModelIndex cell = table()->index(1, 3);
    const QList<int> roles{LapMatrixModel::MinRole,    LapMatrixModel::MaxRole, LapMatrixModel::MeanRole,
                           LapMatrixModel::MedianRole, LapMatrixModel::Q1Role,  LapMatrixModel::Q3Role,
                           LapMatrixModel::StdDevRole};
    for (int k = 0; k < roles.size(); ++k) {
        const QVariant value = cell.data(roles.at(k));
        // NaN in the expected list stands for a role that must be invalid, not for a NaN value.
        if (std::isnan(expected.at(k)))
            QVERIFY2(!value.isValid(), qPrintable(QString::number(k)));
        else
            QCOMPARE(value.toDouble(), expected.at(k));
    }
    QCOMPARE(cell.data(LapMatrixModel::PopulationRole).toInt(), population);
    // The column shows the mean, as its settings say.
    QCOMPARE(cell.data(LapMatrixModel::ValueRole).isValid(), population > 0);
    // The out lap received no bars, yet its cell exists: the population is 0 rather than invalid.
    QCOMPARE(table()->index(0, 3).data(LapMatrixModel::PopulationRole).toInt(), 0);
}

void TestLapMatrixPresenter::answersThatDoNotCount()
{
    giveMilestones(*m_harness, kFileA, lapsOfSectors({{50}, {90}, {70}}));
    showSections(*m_harness, {{kFileA, "Lap 1"}});
    connectPane();
    const Request first = lastRequest();
    // Changing the channels while the first answer is outstanding sends a new request with a
    // higher generation, which makes the first one stale.
    m_pane->setChannelSettings({channel(7)});
    const Request second = lastRequest();
    QVERIFY(second.generation > first.generation);

    // The spies start after both requests, so they count only what the answers cause.
    QSignalSpy loading(presenter(), &LapMatrixPresenter::isLoadingChanged);
    QSignalSpy reset(table(), &QAbstractItemModel::modelReset);
    answer(first, [](int, int) { return QList<double>{1}; }); // stale
    answer(second, [](int, int) { return QList<double>{1}; }, {}, quintptr(1)); // another presenter's
    QCOMPARE(loading.size(), 0);
    QCOMPARE(reset.size(), 0);
    QVERIFY(presenter()->isLoading());

    // Each lap's sample is its own index, so row 2 must show 2.0; laps placed in the wrong rows
    // would be noticed.
    answer(second, [](int lap, int) { return QList<double>{double(lap)}; });
    QCOMPARE(loading.size(), 1);
    QVERIFY(!presenter()->isLoading());
    QCOMPARE(table()->columnCount(), 4);
    QCOMPARE(table()->index(2, 3).data(LapMatrixModel::ValueRole).toDouble(), 2.0);
}

void TestLapMatrixPresenter::aNewPresenterIgnoresAnEarlierGeneration()
{
    giveMilestones(*m_harness, kFileA, lapsOfSectors({{50}, {90}, {70}}));
    showSections(*m_harness, {{kFileA, "Lap 1"}});
    connectPane();
    const Request old = lastRequest();

    // The pane is rebuilt, as a workspace reload does; its successor may sit at the freed address.
    m_tester.reset();
    m_pane = std::make_unique<PlotPresenter>();
    m_tester = std::make_unique<QAbstractItemModelTester>(table());
    connectPane();
    const Request current = lastRequest();
    // Generations must differ between presenters too. If each one counted from the same start, the
    // old and new requests could carry equal numbers.
    QVERIFY(current.generation != old.generation);

    Request late = old;
    // Gives the old answer the new presenter's address, as if the memory had been reused. The
    // requester check then passes, and the generation alone can reject the answer.
    late.requester = current.requester;
    answer(late, [](int, int) { return QList<double>{1}; });
    QVERIFY(presenter()->isLoading());
    QCOMPARE(table()->rowCount(), 0);
    answer(current, [](int, int) { return QList<double>{1}; });
    QCOMPARE(table()->rowCount(), 3);
}

void TestLapMatrixPresenter::clearingDiscardsTheRequestOnItsWay()
{
    giveMilestones(*m_harness, kFileA, lapsOfSectors({{50}, {90}, {70}}));
    showSections(*m_harness, {{kFileA, "Lap 1"}});
    connectPane();
    const Request first = lastRequest();
    answer(first, [](int, int) { return QList<double>{1}; });
    QCOMPARE(table()->rowCount(), 3);

    m_pane->setChannelSettings({channel(7)});
    const Request pending = lastRequest();
    QVERIFY(presenter()->isLoading());
    // Having no channels ends the loading at once and empties the table without another request,
    // so the count stays at 2. Only the three information columns remain.
    m_pane->setChannelSettings({});
    QCOMPARE(requestCount(), 2);
    QVERIFY(!presenter()->isLoading());
    QCOMPARE(table()->rowCount(), 0);
    QCOMPARE(table()->columnCount(), 3);

    // The pending answer still carries a genuine generation and requester. It must be ignored all
    // the same, or the cleared table would fill again.
    answer(pending, [](int, int) { return QList<double>{1}; });
    QCOMPARE(table()->rowCount(), 0);
    QVERIFY(!presenter()->isLoading());
}

void TestLapMatrixPresenter::lapTimeFallback_data()
{
    QTest::addColumn<XAxis::XAxisMode>("mode");
    QTest::addColumn<QStringList>("times");
    QTest::addColumn<QStringList>("deltas");
    // Tied laps are both Best. The last lap has no end, so its time comes from the duration: 95 s,
    // or +5.000 against 90.
    QTest::newRow("time") << XAxis::Time << QStringList{"0:50.000", "1:30.000", "1:30.000", "1:35.000"}
                          << QStringList{"-", "Best", "Best", "+5.000"};
    // On a distance axis the duration does not stand in for the missing end, so both time and
    // delta stay "-".
    QTest::newRow("distance") << XAxis::Distance << QStringList{"0:50.000", "1:30.000", "1:30.000", "-"}
                              << QStringList{"-", "Best", "Best", "-"};
}

void TestLapMatrixPresenter::lapTimeFallback()
{
    QFETCH(XAxis::XAxisMode, mode);
    QFETCH(QStringList, times);
    QFETCH(QStringList, deltas);

    m_harness->openWindow(0, 100, mode);
    // Two tied best laps, and a lap whose end is missing but whose duration is known.
    QList<RaceMilestoneInformation> milestones = lapsOfSectors({{50}, {90}, {90}, {1}}).mid(0, 6);
    // The first six milestones are kept, and this one takes the place of the fourth lap. It starts
    // where the others end: 50 + 90 + 90 = 230 s, in units of a millionth of a second. The NaN end
    // forces the fallback.
    RaceMilestoneInformation noEnd = lapStartMilestone(3, MilestoneLapType::normal, 230e6, qQNaN());
    noEnd.duration = 95e6;
    milestones << noEnd;
    giveMilestones(*m_harness, kFileA, milestones);
    showSections(*m_harness, {{kFileA, "Lap 1"}});
    connectPane();
    answer(lastRequest(), [](int, int) { return QList<double>{1}; });
    QCOMPARE(column(table(), 1), times);
    QCOMPARE(column(table(), 2), deltas);
}

void TestLapMatrixPresenter::displayModeAndSource()
{
    QSignalSpy mode(presenter(), &LapMatrixPresenter::displayModeChanged);
    // The setter returns true only when the value changes, and the signal follows the same rule,
    // so the repeated call adds no second signal.
    QVERIFY(presenter()->set_displayMode(3));
    QVERIFY(!presenter()->set_displayMode(3));
    QCOMPARE(mode.size(), 1);

    giveMilestones(*m_harness, kFileA, lapsOfSectors({{50}, {90}, {70}}));
    showSections(*m_harness, {{kFileA, "Lap 1"}});
    connectPane();
    QCOMPARE(requestCount(), 1);
    // Setting the source that is already in use must not send the request again.
    presenter()->setDataSource(m_harness->presenter.get());
    QCOMPARE(requestCount(), 1);
    // Without a source the last request stays the last.
    presenter()->setDataSource(nullptr);
    m_pane->setChannelSettings({channel(9)});
    QCOMPARE(requestCount(), 1);
}

QTEST_MAIN(TestLapMatrixPresenter)
#include "tst_lapmatrixpresenter.moc"
