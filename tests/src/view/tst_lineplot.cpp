// The line plot's coordinating item over a presenter filled by hand: when a layout runs and what
// it publishes, the channel ranges, colours and decimals, the cursor's milestone refresh, milestone
// clicks and the data source's comings and goings.
#include "lineplot.h"
#include "logsdatamodeldouble.h"
#include "plotfonts.h"
#include "plotunitsfixture.h"
#include "presenterfixture.h"

#include <QSignalSpy>
#include <QtTest>

#include <cmath>

namespace {

using Range = LinePlotDrawing::ChannelStatistics;
// NaN differs from itself, so an expected range that holds it has to go through sameRange(); a
// plain comparison would fail.
constexpr double kNaN = LinePlotDrawing::kNaN;

// Channels of the fixture, by what the presenter holds of them.
constexpr KavoriId::Raw previewed = 0x100; // previews 2..8 (lap bars 1..9 are not consulted)
constexpr KavoriId::Raw lapsOnly = 0x101; // no previews; lap bars 3..6 in section 0, -1 in section 1
constexpr KavoriId::Raw databaseOnly = 0x102; // no data; database range 0..200
constexpr KavoriId::Raw flatDatabase = 0x103; // no data; database range 0..0
constexpr KavoriId::Raw unknown = 0x104; // nothing at all
constexpr KavoriId::Raw allFive = 0x105, allMinusTwo = 0x106, allZero = 0x107;
constexpr KavoriId::Raw withInfinity = 0x108; // previews 1, +inf, 3, -inf
constexpr KavoriId::Raw temperature = PlotUnits::temperature; // previews 2..8, °C

const LapIdentifier lapA{QStringLiteral("/logs/a.klo"), 1};
const LapIdentifier lapB{QStringLiteral("/logs/b.klo"), 2};

// Fields not set here keep the defaults of PlotChannelSettings, so a row that names only a channel
// is a plain fit without override.
PlotChannelSettings entry(KavoriId::Raw channel,
                          PlotChannelSettings::ScalingMode mode = PlotChannelSettings::ScaleToFit)
{
    PlotChannelSettings s;
    s.channelID = channel;
    s.scalingMode = mode;
    return s;
}

// The scaling mode stays ScaleToFit, so an override the plot refuses falls back to the fitted
// range and the two can be told apart: 10..5 on the previewed channel gives 2..8.
PlotChannelSettings overridden(KavoriId::Raw channel, double min, double max, int unitsId = 0)
{
    PlotChannelSettings s = entry(channel);
    s.minMaxOverride = true;
    s.minOverride = min;
    s.maxOverride = max;
    s.unitsId = unitsId;
    return s;
}

PlotChannelSettings inUnits(KavoriId::Raw channel, int unitsId)
{
    PlotChannelSettings s = entry(channel);
    s.unitsId = unitsId;
    return s;
}

// The colour is kept as a string and not parsed here, which lets a row pass text that names no
// colour.
PlotChannelSettings coloured(KavoriId::Raw channel, const QString &plotColor)
{
    PlotChannelSettings s = entry(channel);
    s.colorOverride = true;
    s.plotColor = plotColor;
    return s;
}

// Two NaN ends count as equal, and finite ends may differ by less than 1e-9 because converted
// values carry rounding, as in 2 × 1.8 + 32 = 35.6. An infinite end matches nothing, not even
// itself: inf - inf is NaN, which is not below the tolerance.
bool sameRange(const Range &a, const Range &b)
{
    auto same = [](double x, double y) { return (std::isnan(x) && std::isnan(y)) || std::abs(x - y) < 1e-9; };
    return same(a.min, b.min) && same(a.max, b.max);
}

// Used as the failure message of the range checks. The channel is written in hexadecimal, the way
// the constants above spell it.
QString text(const ChannelIDToStatistics &map)
{
    QStringList parts;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        parts << QStringLiteral("%1: %2..%3").arg(it.key().raw(), 0, 16).arg(it->min).arg(it->max);
    return parts.join(QStringLiteral(", "));
}

// Makes a sector from startX to endX, in the x units of the plot. A NaN endX stands for a sector
// without an end; endX then stays NaN while the end time and distance become 0. The index counts
// from 0 within the group that sectorNames() builds, which has three names.
RaceMilestoneInformation sector(int index, double startX, double endX)
{
    RaceMilestoneInformation m;
    m.type = MilestoneType::sectorStart;
    m.groupType = SectorGroupType::sectors;
    m.groupID = 0;
    m.groupIndex = index;
    m.lapIndex = 1;
    m.startX = startX;
    m.endX = endX;
    // Every number filled: a NaN member would make each element differ from its own copy.
    m.startTime = m.startDistance = startX;
    m.endTime = m.endDistance = std::isnan(endX) ? 0 : endX;
    m.duration = 0;
    return m;
}

// Group type and id are the same as in sector(), so the two describe one group. Change them
// together.
SectorGroup sectorNames()
{
    SectorGroup g;
    g.groupType = SectorGroupType::sectors;
    g.groupID = 0;
    for (const char *name : {"S1", "S2", "S3"}) {
        TrackSector s;
        s.name = QString::fromLatin1(name);
        g.sectors.append(s);
    }
    return g;
}

} // namespace

// Qt Test calls init() before and cleanup() after each test function, and again for each row of a
// _data table, so every row starts with a new presenter and a new plot. Only the channel manager
// and its folder are made once and shared by all rows. Tests that count signals create their spies
// at the point from which counting should start, often after attach(), so that the passes of the
// setup stay out of the count.
class TestLinePlot : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    // Presenters hold this as a raw pointer, so it has to outlive each fixture. It is declared
    // before the fixture and therefore destroyed after it.
    std::unique_ptr<ChannelManager> m_manager;
    std::unique_ptr<PresenterFixture> m_fixture;
    std::unique_ptr<LinePlot> m_plot;
    // Filled only while a plot set up as a document does it is compared with one set up in code.
    std::unique_ptr<LinePlot> m_other;

    // Valid only between init() and cleanup(); the fixture keeps the ownership.
    LogsDataPresenter *presenter() { return m_fixture->presenter.get(); }

    // Gives each channel constant above the data its comment promises. The expected numbers in the
    // tables below are derived from these bars, so a change here moves them too.
    void fill(PresenterFixture &f)
    {
        // The visible window is 0..100 and the cursor stands at 50. Tests that expect an unchanged
        // window compare with these ends.
        f.coordinates(0, 100, 50);
        // Both laps have to be shown: the fitted range -1..6 of lapsOnly takes its minimum from
        // lapB and its maximum from lapA.
        f.showLaps({lapA, lapB});
        f.previews({
            {KavoriId(previewed), {{lapA, sharedBars({{{0, 2}, {1, 8}}})}, {lapB, sharedBars({{{0, 4}}})}}},
            {KavoriId(temperature), {{lapA, sharedBars({{{0, 2}, {1, kNaN}, {2, 8}}})}}},
            {KavoriId(allFive), {{lapA, sharedBars({{{0, 5}}, {{1, 5}}})}}},
            {KavoriId(allMinusTwo), {{lapA, sharedBars({{{0, -2}}})}}},
            {KavoriId(allZero), {{lapA, sharedBars({{{0, 0}, {1, 0}}})}}},
            {KavoriId(withInfinity), {{lapA, sharedBars({{{0, 1}, {1, qInf()}, {2, 3}, {3, -qInf()}}})}}},
        });
        // The bars of the previewed channel reach beyond its previews on both sides, so a range
        // taken from the wrong source would show up as 1..9 where 2..8 is expected.
        f.lapBars(lapA,
                  {{KavoriId(previewed), sharedBars({{{0, 1}, {1, 9}}})},
                   {KavoriId(lapsOnly), sharedBars({{{0, 3}, {1, 6}}})}});
        f.lapBars(lapB, {{KavoriId(lapsOnly), sharedBars({{{0, -1}}})}});
        // One decimal place sets this channel apart from the others, for which the tests expect 3.
        ChannelProperties decimals = channelRecord(QStringLiteral("Previewed"), QStringLiteral("bar"));
        decimals.decPlaces = 1;
        f.properties({
            {KavoriId(previewed), decimals},
            {KavoriId(databaseOnly),
             channelRecord(QStringLiteral("Database"), QString(), QColor(0x12, 0x34, 0x56), 0, 200)},
            {KavoriId(flatDatabase), channelRecord(QStringLiteral("Flat"), QString(), QColor(), 0, 0)},
        });
    }

    // A plot of 400 × 300 over the filled presenter.
    void attach(const PlotChannelSettingsList &settings, const QList<QColor> &defaults = {Qt::red})
    {
        // The channel list is set last, when size, colours, axes and presenter are in place. With
        // an empty list the earlier setters run no pass that publishes statistics, so
        // channelRanges() can expect exactly one such signal from the whole call.
        m_plot->setSize(QSizeF(400, 300));
        m_plot->set_defaultChannelColors(defaults);
        m_plot->set_responsiveShowXAxis(true);
        m_plot->set_responsiveShowYAxis(true);
        m_plot->set_dataSource(presenter());
        m_plot->set_channelSettings(settings);
    }

private slots:
    void initTestCase()
    {
        // Has to come before the first layout: fontSizes() expects the plot's fonts to be of the
        // B612 family.
        loadApplicationFonts();
        registerPlotDrawingTypes();
        // Checked before the manager is made, because the manager is built from this folder.
        QVERIFY(m_folder.isValid());
        m_manager = PlotUnits::makeManager(m_folder);
        QVERIFY(m_manager);
    }

    void init()
    {
        // The presenter gets its channel manager before it is filled, and the plot is made last,
        // so it sees none of the signals that filling sets off.
        m_fixture = std::make_unique<PresenterFixture>();
        presenter()->channelManager = m_manager.get();
        fill(*m_fixture);
        m_plot = std::make_unique<LinePlot>();
    }

    void cleanup()
    {
        // The plot goes first, while the presenter it may still be connected to is alive.
        m_plot.reset();
        m_fixture.reset();
    }

    // As a document makes it: the properties all set before the plot completes, which then runs one
    // channel pass and one layout, giving what a plot made in code with the same properties has.
    void madeByADocumentLaysOutOnceComplete()
    {
        // classBegin() and componentComplete() are what the QML engine calls around the setting of
        // properties. They are called here through the interface that declares them, to put the
        // plot in the state of an item still under construction.
        auto *status = static_cast<QQmlParserStatus *>(m_plot.get());
        status->classBegin();
        QSignalSpy info(m_plot.get(), &LinePlot::plotDrawingInformationChanged);
        QSignalSpy colours(m_plot.get(), &LinePlot::configuredChannelColorsChanged);
        QSignalSpy area(m_plot.get(), &LinePlot::plotDrawAreaChanged);
        attach({entry(previewed), entry(databaseOnly)}, {Qt::red, Qt::blue});
        // Size, colours, axes, source and channels are all set by now, yet nothing may have been
        // published: each setter has to leave its work to componentComplete().
        QCOMPARE(info.count(), 0);
        QCOMPARE(colours.count(), 0);
        QCOMPARE(area.count(), 0);
        status->componentComplete();
        QCOMPARE(info.count(), 1);
        QCOMPARE(colours.count(), 1);
        QCOMPARE(area.count(), 1);

        // m_other was empty, so after the swap it owns the finished plot and m_plot is free for
        // the second one. Both stay alive and use the same presenter.
        std::swap(m_plot, m_other);
        m_plot = std::make_unique<LinePlot>();
        attach({entry(previewed), entry(databaseOnly)}, {Qt::red, Qt::blue});
        QCOMPARE(m_other->plotDrawArea(), m_plot->plotDrawArea());
        QCOMPARE(m_other->configuredChannelColors(), m_plot->configuredChannelColors());
        QCOMPARE(m_other->referenceChannel(), m_plot->referenceChannel());
        // Rules out that the two agree only because neither was laid out: without a ready layout
        // the draw area would be the whole 400 pixels.
        QVERIFY(m_plot->plotDrawArea().width() < 400);
        // cleanup() resets only m_plot and the fixture, so this plot is released here, while its
        // presenter still exists.
        m_other.reset();
    }

    void notReadyOnlySetsTheWholeItem_data()
    {
        QTest::addColumn<int>("source");
        QTest::newRow("no data source") << 0;
        QTest::newRow("not a presenter") << 1;
        QTest::newRow("presenter, no channels, no events") << 2;
    }
    void notReadyOnlySetsTheWholeItem()
    {
        QFETCH(int, source);
        QObject other;
        QSignalSpy area(m_plot.get(), &LinePlot::plotDrawAreaChanged);
        QSignalSpy info(m_plot.get(), &LinePlot::plotDrawingInformationChanged);
        QSignalSpy milestones(m_plot.get(), &LinePlot::milestoneUIElementsChanged);
        QSignalSpy lanes(m_plot.get(), &LinePlot::raceMilestoneDrawAreaChanged);
        // In the third case the presenter itself is fine, but there are neither channel settings
        // nor event ids, so the layout still does not count as ready.
        m_plot->set_dataSource(source == 0 ? nullptr : source == 1 ? &other : presenter());
        m_plot->setSize(QSizeF(400.7, 300.2));
        // The item's size is cut to whole pixels, not rounded: 400.7 gives 400, where rounding
        // would give 401.
        QCOMPARE(m_plot->plotDrawArea(), QRect(0, 0, 400, 300));
        QVERIFY(area.count() >= 1);
        QCOMPARE(info.count(), 0);
        QCOMPARE(milestones.count(), 0);
        QCOMPARE(lanes.count(), 0);
        // Keeps its initial value although the draw area is 400 wide; only a ready layout sets the
        // screen ends of the data area.
        QCOMPARE(m_plot->dataAreaScreenXMax(), 0);
        // The reported resolution is a ready layout's.
        QCOMPARE(presenter()->singlePixelXChangeApproximation(), 0.0);
    }

    void eventIdsAloneMakeItReady()
    {
        m_plot->setSize(QSizeF(400, 300));
        m_plot->set_dataSource(presenter());
        QSignalSpy info(m_plot.get(), &LinePlot::plotDrawingInformationChanged);
        m_plot->set_drawnEventIds({7});
        QCOMPARE(info.count(), 0); // read at the next layout
        // Any property that triggers a layout would do; this one makes the plot read the ids set
        // above.
        m_plot->set_showXAxis(true);
        QCOMPARE(info.count(), 1);
        QCOMPARE(m_plot->referenceChannel(), KavoriId::Raw(0));
        // Without a channel there is no entry 0 to give the y axis a range, so both ends are
        // published as NaN while the data area is still laid out.
        QVERIFY(std::isnan(m_plot->plotDrawingInformation().yMin));
        QVERIFY(std::isnan(m_plot->plotDrawingInformation().yMax));
        QCOMPARE(m_plot->plotDrawArea(), m_plot->plotDrawingInformation().dataArea);
        QVERIFY(m_plot->plotDrawArea().width() > 0);
    }

    void fontSizes_data()
    {
        QTest::addColumn<int>("requested");
        QTest::addColumn<int>("pixels");
        QTest::newRow("0 gives 12") << 0 << 12;
        QTest::newRow("-3 gives 12") << -3 << 12;
        QTest::newRow("1 stays") << 1 << 1;
        QTest::newRow("20 stays") << 20 << 20;
    }
    void fontSizes()
    {
        QFETCH(int, requested);
        QFETCH(int, pixels);
        // Set before attach(), so the first ready layout already uses the requested sizes. A size
        // of 0 or less is replaced by 12, and 1 is the smallest size that is kept.
        m_plot->set_axisLabelFontSizePx(requested);
        m_plot->set_legendFontSizePx(requested);
        attach({entry(previewed)});
        const LinePlotDrawing::PlotDrawingInformation info = m_plot->plotDrawingInformation();
        QCOMPARE(info.milestoneFont.pixelSize(), pixels);
        QCOMPARE(info.milestoneFont.family(), QStringLiteral("B612"));
        QCOMPARE(info.legendFont.pixelSize(), pixels);
        QCOMPARE(info.xAxis.font.pixelSize(), pixels);
    }

    void readyLayoutPublishesAndReports()
    {
        attach({entry(previewed)});
        QSignalSpy info(m_plot.get(), &LinePlot::plotDrawingInformationChanged);
        QSignalSpy area(m_plot.get(), &LinePlot::plotDrawAreaChanged);
        QSignalSpy xMin(m_plot.get(), &LinePlot::dataAreaScreenXMinChanged);
        QSignalSpy xMax(m_plot.get(), &LinePlot::dataAreaScreenXMaxChanged);
        // Wide enough for a data area of 300 pixels after the y axis and the 5-pixel right margin.
        const int left = m_plot->plotDrawArea().x();
        // x per pixel reached the presenter.
        QCOMPARE(presenter()->singlePixelXChangeApproximation(), 100.0 / m_plot->plotDrawArea().width());
        // The width is the y axis strip, then 300 pixels of data, then 5 of margin. The strip
        // keeps its width because height and range do not change, so the left edge can be
        // predicted from the layout before.
        m_plot->setWidth(left + 305);
        const LinePlotDrawing::PlotDrawingInformation drawn = m_plot->plotDrawingInformation();
        const QRect data = drawn.dataArea;
        QCOMPARE(data.x(), left);
        QCOMPARE(data.width(), 300);
        QCOMPARE(m_plot->dataAreaScreenXMin(), left);
        QCOMPARE(m_plot->dataAreaScreenXMax(), left + 300);
        // Neither end sends its own change signal here, although the right end has moved with the
        // new width. plotDrawAreaChanged, sent once, is what announces the new area; whoever
        // follows the ends has to listen to that.
        QCOMPARE(xMin.count(), 0);
        QCOMPARE(xMax.count(), 0);
        QCOMPARE(area.count(), 1);
        QCOMPARE(m_plot->plotDrawArea(), data);
        QCOMPARE(info.count(), 1);
        QCOMPARE(drawn.yMin, 2.0);
        QCOMPARE(drawn.yMax, 8.0);
        QCOMPARE(drawn.xMin, 0.0);
        QCOMPARE(drawn.xMax, 100.0);

        // Every ready pass publishes, changed or not.
        emit presenter()->navigationViewportChanged(0, 100, 100);
        // The same viewport gives the same geometry, so the drawing information is sent a second
        // time while the area's signal, sent only on change, stays at one.
        QCOMPARE(info.count(), 2);
        QCOMPARE(area.count(), 1);
    }

    void overrideOfEntryZeroReachesTheYAxis()
    {
        attach({overridden(previewed, 10, 5)});
        // The axis takes the override of entry 0 unchecked, so yMin may lie above yMax. Drawing
        // code that divides by the span cannot count on a positive one.
        QCOMPARE(m_plot->plotDrawingInformation().yMin, 10.0);
        QCOMPARE(m_plot->plotDrawingInformation().yMax, 5.0);
        // The channel itself refuses an override whose minimum is not below its maximum.
        QVERIFY(sameRange(m_plot->channelStatistics().value(KavoriId(previewed)), {2, 8}));
    }

    void channelRanges_data()
    {
        QTest::addColumn<PlotChannelSettingsList>("settings");
        QTest::addColumn<ChannelIDToStatistics>("expected");
        using PCS = PlotChannelSettings;
        QTest::newRow("fit: previews first")
            << PlotChannelSettingsList{entry(previewed)} << ChannelIDToStatistics{{KavoriId(previewed), {2, 8}}};
        // lapA has 3 and 6 and lapB has -1, so the result spans both laps.
        QTest::newRow("fit: shown laps without previews")
            << PlotChannelSettingsList{entry(lapsOnly)} << ChannelIDToStatistics{{KavoriId(lapsOnly), {-1, 6}}};
        QTest::newRow("fit: reference falls back to the database")
            << PlotChannelSettingsList{entry(databaseOnly)}
            << ChannelIDToStatistics{{KavoriId(databaseOnly), {0, 200}}};
        // The same channel got 0..200 in the row above as entry 0. Only the reference entry may
        // use the database range when fitting; at any later position it gets 0..1.
        QTest::newRow("fit: others fall back to 0..1")
            << PlotChannelSettingsList{entry(previewed), entry(databaseOnly)}
            << ChannelIDToStatistics{{KavoriId(previewed), {2, 8}}, {KavoriId(databaseOnly), {0, 1}}};
        QTest::newRow("fit: equal database ends give 0..1")
            << PlotChannelSettingsList{entry(flatDatabase)} << ChannelIDToStatistics{{KavoriId(flatDatabase), {0, 1}}};
        QTest::newRow("fit: nothing known gives 0..1")
            << PlotChannelSettingsList{entry(unknown)} << ChannelIDToStatistics{{KavoriId(unknown), {0, 1}}};
        // A range with equal ends is widened by the size of its value on both sides: 5 - 5 = 0 and
        // 5 + 5 = 10. The next row gives -2 - 2 = -4 and -2 + 2 = 0.
        QTest::newRow("fit: all 5 widens to 0..10")
            << PlotChannelSettingsList{entry(allFive)} << ChannelIDToStatistics{{KavoriId(allFive), {0, 10}}};
        QTest::newRow("fit: all -2 widens to -4..0")
            << PlotChannelSettingsList{entry(allMinusTwo)} << ChannelIDToStatistics{{KavoriId(allMinusTwo), {-4, 0}}};
        // Widening by the value itself would leave zero flat, so 1 is used instead. This differs
        // from the 0..1 of a channel without data, such as flatDatabase.
        QTest::newRow("fit: all 0 widens to -1..1")
            << PlotChannelSettingsList{entry(allZero)} << ChannelIDToStatistics{{KavoriId(allZero), {-1, 1}}};
        // Only 1 and 3 count. Taking in either infinity would leave no usable scale.
        QTest::newRow("fit: infinite values have no place on the axis")
            << PlotChannelSettingsList{entry(withInfinity)} << ChannelIDToStatistics{{KavoriId(withInfinity), {1, 3}}};
        // An override is read as being in the entry's own units already. Converting it from °C
        // would give 41..50 instead of 5..10.
        QTest::newRow("override used as it stands, even in other units")
            << PlotChannelSettingsList{overridden(temperature, 5, 10, PlotUnits::fahrenheit)}
            << ChannelIDToStatistics{{KavoriId(temperature), {5, 10}}};
        QTest::newRow("override 10..5 ignored") << PlotChannelSettingsList{overridden(previewed, 10, 5)}
                                                << ChannelIDToStatistics{{KavoriId(previewed), {2, 8}}};
        // Entry 0 is the reference axis itself, so there is no earlier range to copy.
        QTest::newRow("reference axis on entry 0: NaN")
            << PlotChannelSettingsList{entry(previewed, PCS::ScaleToReferenceAxis)}
            << ChannelIDToStatistics{{KavoriId(previewed), {kNaN, kNaN}}};
        // The second channel's own fit would be 2..8; it takes the range of entry 0 instead, so
        // both are drawn on one scale.
        QTest::newRow("reference axis copies entry 0")
            << PlotChannelSettingsList{entry(lapsOnly), entry(previewed, PCS::ScaleToReferenceAxis)}
            << ChannelIDToStatistics{{KavoriId(lapsOnly), {-1, 6}}, {KavoriId(previewed), {-1, 6}}};
        QTest::newRow("database mode") << PlotChannelSettingsList{entry(databaseOnly, PCS::ScaleFromDatabaseMinMax)}
                                       << ChannelIDToStatistics{{KavoriId(databaseOnly), {0, 200}}};
        // Here an empty range is published as it stands, unlike in fit mode, where the same
        // channel gets 0..1. Users of the statistics have to cope with a span of zero.
        QTest::newRow("database mode, unknown channel: 0..0, no fallback")
            << PlotChannelSettingsList{entry(unknown, PCS::ScaleFromDatabaseMinMax)}
            << ChannelIDToStatistics{{KavoriId(unknown), {0, 0}}};
        // The map has one range per channel, so two entries of the same channel share a key and
        // the later one, 1..3, replaces the fitted 2..8.
        QTest::newRow("a duplicate keeps its later range")
            << PlotChannelSettingsList{entry(previewed), overridden(previewed, 1, 3)}
            << ChannelIDToStatistics{{KavoriId(previewed), {1, 3}}};
        // 2 × 1.8 + 32 = 35.6 and 8 × 1.8 + 32 = 46.4. The NaN bar between them has no effect on
        // the range.
        QTest::newRow("converted to °F") << PlotChannelSettingsList{inUnits(temperature, PlotUnits::fahrenheit)}
                                         << ChannelIDToStatistics{{KavoriId(temperature), {35.6, 46.4}}};
        // Here 2 becomes -4 and 8 becomes -16, so the converted minimum is the larger number. The
        // ends have to be put in order after the conversion.
        QTest::newRow("negative factor: ends swapped")
            << PlotChannelSettingsList{inUnits(temperature, PlotUnits::negated)}
            << ChannelIDToStatistics{{KavoriId(temperature), {-16, -4}}};
    }
    void channelRanges()
    {
        QFETCH(PlotChannelSettingsList, settings);
        QFETCH(ChannelIDToStatistics, expected);
        QSignalSpy statistics(m_plot.get(), &LinePlot::channelStatisticsChanged);
        attach(settings);
        // One channel pass for the whole setup, whatever the number of entries.
        QCOMPARE(statistics.count(), 1);
        const ChannelIDToStatistics got = m_plot->channelStatistics();
        // Compared before the ranges, because value() on a missing key returns a default range and
        // would hide the absence, and because surplus channels would otherwise go unnoticed.
        QCOMPARE(got.keys(), expected.keys());
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QVERIFY2(sameRange(got.value(it.key()), *it), qPrintable(text(got)));
        QCOMPARE(m_plot->referenceChannel(), settings.first().channelID);
        // Colours and decimals have one item per entry, not per channel: the row with a duplicate
        // has two of each but a single range. They are matched to the settings by index.
        QCOMPARE(m_plot->configuredChannelColors().size(), settings.size());
        QCOMPARE(m_plot->configuredChannelDecimalPlaces().size(), settings.size());
    }

    // A pass after new bars of the window keeps the previews' range; new previews of a channel,
    // even with a list of the same length at the same place in the map, refit it.
    void rangeFollowsThePreviews()
    {
        attach({entry(previewed), entry(temperature)});
        QVERIFY(sameRange(m_plot->channelStatistics().value(KavoriId(previewed)), {2, 8}));
        // The bars now reach from -50 to 50, but the channel still has previews, and these win.
        m_fixture->lapBars(lapA, {{KavoriId(previewed), sharedBars({{{0, -50}, {1, 50}}})}});
        QVERIFY(sameRange(m_plot->channelStatistics().value(KavoriId(previewed)), {2, 8}));
        // A call replaces the whole set of previews, so the temperature channel is passed again
        // unchanged. The new minimum 3 and maximum 7 both come from lapA; lapB's 4 lies between
        // them.
        m_fixture->previews({
            {KavoriId(previewed), {{lapA, sharedBars({{{0, 3}, {1, 7}}})}, {lapB, sharedBars({{{0, 4}}})}}},
            {KavoriId(temperature), {{lapA, sharedBars({{{0, 2}, {1, kNaN}, {2, 8}}})}}},
        });
        QVERIFY2(sameRange(m_plot->channelStatistics().value(KavoriId(previewed)), {3, 7}),
                 qPrintable(text(m_plot->channelStatistics())));
        QVERIFY(sameRange(m_plot->channelStatistics().value(KavoriId(temperature)), {2, 8}));
        // Without previews the range comes from the shown laps' bars.
        m_fixture->previews({});
        QVERIFY2(sameRange(m_plot->channelStatistics().value(KavoriId(previewed)), {-50, 50}),
                 qPrintable(text(m_plot->channelStatistics())));
    }

    void colorsAndDecimals_data()
    {
        QTest::addColumn<QList<QColor>>("defaults");
        QTest::addColumn<PlotChannelSettingsList>("settings");
        QTest::addColumn<QList<QColor>>("colors");
        const QColor black(0, 0, 0, 255), database(0x12, 0x34, 0x56);
        // With an empty default list every entry becomes black, and neither the override nor the
        // database colour is looked at.
        QTest::newRow("no defaults: black, overrides and database too")
            << QList<QColor>{} << PlotChannelSettingsList{coloured(previewed, "#00ff00"), entry(databaseOnly)}
            << QList<QColor>{black, black};
        // The default is picked by position modulo the number of defaults: entry 3 takes 3 % 3 =
        // 0, red again, and entry 4 takes green. None of these channels has a database colour that
        // would take precedence.
        QTest::newRow("defaults cycle") << QList<QColor>{Qt::red, Qt::green, Qt::blue}
                                        << PlotChannelSettingsList{entry(previewed), entry(lapsOnly), entry(unknown),
                                                                   entry(allFive), entry(allZero)}
                                        << QList<QColor>{Qt::red, Qt::green, Qt::blue, Qt::red, Qt::green};
        QTest::newRow("database colour over the default")
            << QList<QColor>{Qt::red} << PlotChannelSettingsList{entry(databaseOnly)} << QList<QColor>{database};
        QTest::newRow("override over the database colour")
            << QList<QColor>{Qt::red} << PlotChannelSettingsList{coloured(databaseOnly, "#abcdef")}
            << QList<QColor>{QColor(0xab, 0xcd, 0xef)};
        // The order of precedence is a valid override, then the database colour, then the default.
        // Text that does not parse as a colour counts as no override.
        QTest::newRow("an override that is no colour keeps the database's")
            << QList<QColor>{Qt::red} << PlotChannelSettingsList{coloured(databaseOnly, "not a colour")}
            << QList<QColor>{database};
    }
    void colorsAndDecimals()
    {
        QFETCH(QList<QColor>, defaults);
        QFETCH(PlotChannelSettingsList, settings);
        QFETCH(QList<QColor>, colors);
        attach(settings, defaults);
        QCOMPARE(m_plot->configuredChannelColors(), colors);
        // The expected list is worked out from the entries: 1 for the channel whose record was
        // given one decimal place in fill(), 3 for the rest.
        QList<int> decimals;
        for (const PlotChannelSettings &s : settings)
            decimals.append(s.channelID == previewed ? 1 : 3);
        QCOMPARE(m_plot->configuredChannelDecimalPlaces(), decimals);
    }

    void emptiedListKeepsDecimalsAndStatistics()
    {
        attach({entry(previewed), entry(lapsOnly)});
        QSignalSpy reference(m_plot.get(), &LinePlot::referenceChannelChanged);
        QSignalSpy colors(m_plot.get(), &LinePlot::configuredChannelColorsChanged);
        QSignalSpy decimals(m_plot.get(), &LinePlot::configuredChannelDecimalPlacesChanged);
        QSignalSpy statistics(m_plot.get(), &LinePlot::channelStatisticsChanged);
        m_plot->set_channelSettings({});
        QCOMPARE(m_plot->referenceChannel(), KavoriId::Raw(0));
        QCOMPARE(reference.count(), 1);
        QVERIFY(m_plot->configuredChannelColors().isEmpty());
        QCOMPARE(colors.count(), 1);
        // These are still the values of the two removed entries. After emptying the list, decimals
        // and colours therefore differ in length, so the colours or the settings have to give the
        // count.
        QCOMPARE(m_plot->configuredChannelDecimalPlaces(), (QList<int>{1, 3}));
        QCOMPARE(decimals.count(), 0);
        QCOMPARE(statistics.count(), 0);
    }

    void cursorMoveRefreshesOnlyTheMilestones()
    {
        // The boxes cover 0..40 and 40..100, so moving the cursor from 50 to 20 changes which of
        // them is highlighted.
        m_fixture->milestones({sectorNames()}, {sector(0, 0, 40), sector(1, 40, 100)});
        m_plot->set_showRaceMilestones(true);
        attach({entry(previewed)});
        const QList<LinePlotDrawing::RaceMilestonUIElement> before = m_plot->milestoneUIElements();
        QCOMPARE(before.size(), 2);
        QVERIFY(!before.at(0).highlighted && before.at(1).highlighted); // cursor at 50

        QSignalSpy info(m_plot.get(), &LinePlot::plotDrawingInformationChanged);
        QSignalSpy elements(m_plot.get(), &LinePlot::milestoneUIElementsChanged);
        // What the cursor signal alone set off, before the report's other signals run.
        QList<int> seen;
        // Qt calls slots in the order in which they were connected. This one was connected after
        // the plot's own, so the counts already include what the plot did in answer to the cursor
        // signal. The later signals of the same report, which do run a layout, are left out.
        connect(presenter(), &LogsDataPresenter::cursorPositionChanged, this, [&] {
            seen = {int(info.count()), int(elements.count())};
        });
        m_fixture->coordinates(0, 100, 20);
        // The highlight moved without a layout: the elements were published once and the drawing
        // information not at all.
        QCOMPARE(seen, (QList<int>{0, 1}));
        const QList<LinePlotDrawing::RaceMilestonUIElement> after = m_plot->milestoneUIElements();
        QVERIFY(after.at(0).highlighted && !after.at(1).highlighted);
        // The stored drawing information is updated as well, although its change signal was not
        // sent, so both getters agree.
        QCOMPARE(m_plot->plotDrawingInformation().milestoneElements, after);

        info.clear();
        elements.clear();
        m_fixture->coordinates(0, 100, 25);
        // 25 lies in 0..40 just as 20 did. The list was {0, 1} before, so this also shows that the
        // cursor signal came again.
        QCOMPARE(seen, (QList<int>{0, 0})); // still in the first box: nothing changed
    }

    void milestoneSelect_data()
    {
        QTest::addColumn<QList<RaceMilestoneInformation>>("milestones");
        QTest::addColumn<int>("atX"); // data x; the click is at its pixel, in the lane
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("right");
        QTest::addColumn<int>("hits");
        QTest::newRow("one box") << QList<RaceMilestoneInformation>{sector(0, 10, 30), sector(1, 30, 60)} << 20 << 10.0
                                 << 30.0 << 1;
        // 30 lies in 10..50 and in 20..60. The window becomes 20..60, the box that comes later in
        // the list.
        QTest::newRow("both containing boxes, the later wins")
            << QList<RaceMilestoneInformation>{sector(0, 10, 50), sector(1, 20, 60)} << 30 << 20.0 << 60.0 << 2;
        QTest::newRow("open end: NaN passed, the presenter ends at the log's end")
            << QList<RaceMilestoneInformation>{sector(0, 10, 30), sector(1, 30, kNaN)} << 80 << 30.0 << 100.0 << 1;
        // 50 lies beyond 10..30, so the click selects nothing and the window keeps the 0..100 from
        // fill().
        QTest::newRow("outside every box")
            << QList<RaceMilestoneInformation>{sector(0, 10, 30)} << 50 << 0.0 << 100.0 << 0;
    }
    void milestoneSelect()
    {
        QFETCH(QList<RaceMilestoneInformation>, milestones);
        QFETCH(int, atX);
        QFETCH(double, left);
        QFETCH(double, right);
        QFETCH(int, hits);
        m_fixture->milestones({sectorNames()}, milestones);
        m_plot->set_showRaceMilestones(true);
        attach({entry(previewed)});
        const LinePlotDrawing::PlotDrawingInformation info = m_plot->plotDrawingInformation();
        // Turns data x into a pixel with the scale the layout published, so the test does not
        // depend on the width of the y axis.
        const int x = int(info.dataArea.x() + (atX - info.xMin) * info.pixelsPerX);
        // One pixel below the top edge of the lane, which puts the click inside the boxes
        // vertically.
        const int y = info.milestoneArea.y() + 1;
        // Makes sure the click really meets the intended number of boxes; otherwise the overlap
        // row could pass with only one box under the point.
        QCOMPARE(std::count_if(info.milestoneElements.cbegin(), info.milestoneElements.cend(),
                               [&](const auto &e) { return e.rect.contains(x, y); }),
                 hits);
        m_plot->raceMilestoneSelect(x, y);
        QCOMPARE(presenter()->navigationLeftX(), left);
        QCOMPARE(presenter()->navigationRightX(), right);
    }

    void milestoneBoxEdgesAreInside()
    {
        m_fixture->milestones({sectorNames()}, {sector(0, 10, 30)});
        m_plot->set_showRaceMilestones(true);
        attach({entry(previewed)});
        // value(0) gives a default element when there are no boxes; its rectangle is invalid, and
        // the next check stops the test there.
        const QRect box = m_plot->milestoneUIElements().value(0).rect;
        QVERIFY(box.isValid());
        // QRect::bottomRight() is the last pixel inside the rectangle, not the one after it, so
        // both corners have to select and the pixel one step to the right must not.
        for (const QPoint &p : {box.topLeft(), box.bottomRight(), box.bottomRight() + QPoint(1, 0)}) {
            // A hit in the round before has set the window to 10..30. Going back to 0..100
            // restores the state for which the points were taken and gives a miss a known left end
            // of 0.
            m_fixture->coordinates(0, 100, 50);
            m_plot->raceMilestoneSelect(p.x(), p.y());
            const bool inside = p != box.bottomRight() + QPoint(1, 0);
            QCOMPARE(presenter()->navigationLeftX(), inside ? 10.0 : 0.0);
        }
    }

    void nullDataSourceKeepsOutputs()
    {
        attach({entry(previewed)});
        const LinePlotDrawing::PlotDrawingInformation info = m_plot->plotDrawingInformation();
        const QList<QColor> colors = m_plot->configuredChannelColors();
        QSignalSpy any(m_plot.get(), &LinePlot::channelStatisticsChanged);
        // Taking the source away clears nothing: the last published area, colours and reference
        // channel stay, so the plot can go on showing them.
        m_plot->set_dataSource(nullptr);
        QCOMPARE(m_plot->plotDrawingInformation().dataArea, info.dataArea);
        QCOMPARE(m_plot->configuredChannelColors(), colors);
        QCOMPARE(m_plot->referenceChannel(), previewed);
        QCOMPARE(any.count(), 0);
        // The presenter's signals no longer reach the item.
        QSignalSpy layout(m_plot.get(), &LinePlot::plotDrawingInformationChanged);
        emit presenter()->navigationViewportChanged(0, 100, 100);
        emit presenter()->normalFidelityBarsChanged(-1);
        QCOMPARE(layout.count(), 0);
        QCOMPARE(any.count(), 0);
        m_plot->raceMilestoneSelect(100, 10); // nothing to select with
        // The next layout is not ready: only the draw area follows.
        m_plot->setSize(QSizeF(200, 100));
        QCOMPARE(m_plot->plotDrawArea(), QRect(0, 0, 200, 100));
        // The two now differ on purpose: plotDrawArea follows the item, while the drawing
        // information stays that of the last ready layout.
        QCOMPARE(m_plot->plotDrawingInformation().dataArea, info.dataArea);
    }

    void presenterSignalsRunTheirPasses_data()
    {
        QTest::addColumn<QString>("signal");
        QTest::addColumn<QString>("passes"); // c: channel pass, l: layout pass
        // Signals that may change the values behind a range need the channel pass first, since the
        // layout uses its result. The viewport, property, milestone and sector signals leave the
        // ranges alone and run only the layout.
        QTest::newRow("file change") << "currentlyOpenFileChanged"
                                     << "cl";
        QTest::newRow("bars") << "normalFidelityBarsChanged"
                              << "cl";
        QTest::newRow("previews") << "previewBarsChanged"
                                  << "cl";
        QTest::newRow("viewport") << "navigationViewportChanged"
                                  << "l";
        QTest::newRow("channel properties") << "channelPropertiesChanged"
                                            << "l";
        QTest::newRow("milestones") << "raceMilestonesChanged"
                                    << "l";
        QTest::newRow("sector groups") << "sectorGroupsChanged"
                                       << "l";
    }
    void presenterSignalsRunTheirPasses()
    {
        QFETCH(QString, signal);
        QFETCH(QString, passes);
        attach({entry(previewed)});
        QString seen;
        // Each pass is recognised by the signal it sends at its end result, and both are connected
        // after attach(), so the setup leaves no letters. The comparison below checks order as
        // well as number: "lc" or "cll" would fail.
        connect(m_plot.get(), &LinePlot::channelStatisticsChanged, this, [&] { seen += QLatin1Char('c'); });
        connect(m_plot.get(), &LinePlot::plotDrawingInformationChanged, this, [&] { seen += QLatin1Char('l'); });
        LogsDataPresenter *p = presenter();
        if (signal == QLatin1String("currentlyOpenFileChanged"))
            emit p->currentlyOpenFileChanged(QStringLiteral("/logs/b.klo"));
        else if (signal == QLatin1String("normalFidelityBarsChanged"))
            emit p->normalFidelityBarsChanged(2);
        else if (signal == QLatin1String("previewBarsChanged"))
            emit p->previewBarsChanged();
        else if (signal == QLatin1String("navigationViewportChanged"))
            emit p->navigationViewportChanged(0, 100, 100);
        else if (signal == QLatin1String("channelPropertiesChanged"))
            emit p->channelPropertiesChanged(p->channelProperties());
        else if (signal == QLatin1String("raceMilestonesChanged"))
            emit p->raceMilestonesChanged({});
        else
            emit p->sectorGroupsChanged({});
        QCOMPARE(seen, passes);
    }

    // The data-area width reaches the open logs model as the bar quantity the plots need.
    void dataAreaWidthSetsTheBarQuantity_data()
    {
        QTest::addColumn<int>("dataWidth");
        QTest::addColumn<int>("bars");
        // 300 would round up to 384, the next multiple of 128, and is raised to 512. In the next
        // rows 1000 becomes 8 × 128 = 1024, and 5000 becomes 5120, which is cut to 4096.
        QTest::newRow("narrow: at least 512") << 300 << 512;
        QTest::newRow("wide: rounded up to 128s") << 1000 << 1024;
        QTest::newRow("very wide: at most 4096") << 5000 << 4096;
    }
    void dataAreaWidthSetsTheBarQuantity()
    {
        QFETCH(int, dataWidth);
        QFETCH(int, bars);
        registerPresenterTestTypes();
        WorkerModelDouble worker;
        LogsDataModelDouble *model = worker.model();
        PresenterFixture withModel(model);
        withModel.coordinates(0, 100, 50);
        m_plot->setSize(QSizeF(400, 300));
        m_plot->set_dataSource(withModel.presenter.get());
        // Event ids are enough to make the layout ready, so no channels are needed to have the
        // width reported.
        m_plot->set_drawnEventIds({1});
        // The requested data width plus the current y axis strip and the right margin of 5 pixels.
        m_plot->setWidth(m_plot->plotDrawArea().x() + dataWidth + 5);
        // The y axis strip follows the new height and range, so the width lands near the request.
        QVERIFY(std::abs(m_plot->plotDrawArea().width() - dataWidth) < 20);
        model->sync();
        const QList<RecordedCall> calls = model->callsNamed("set_linePlotBarsQuantity");
        QVERIFY(!calls.isEmpty());
        // The last call counts, because the layouts at the first width may have reported a
        // quantity of their own. A width up to 20 pixels off the request does not change the
        // result: 980 to 1020 all round up to 1024.
        QCOMPARE(calls.last().values.value(0).toInt(), bars);
    }

    void fileChangeResetsTheWorkersCursor()
    {
        registerPresenterTestTypes();
        WorkerModelDouble worker;
        LogsDataModelDouble *model = worker.model();
        LogsDataPresenter withModel(nullptr, model);
        // Moves the cursor to a real position first, so that the NaN expected at the end can only
        // come from the reset.
        withModel.moveCursor(12.0);
        if (withModel.cursorPosition() != 12.0)
            QSKIP("the presenter's cursor moves are not built yet");
        m_plot->setSize(QSizeF(400, 300));
        m_plot->set_dataSource(&withModel);
        m_plot->set_drawnEventIds({1});
        model->sync();
        // Drops what the cursor move and the attaching of the plot have caused, so that only the
        // effect of the file change is counted. The sync() before it matters: calls still on their
        // way would otherwise arrive after the clearing.
        model->clearCalls();
        emit withModel.currentlyOpenFileChanged(QStringLiteral("/logs/a.klo"));
        model->sync();
        const QList<RecordedCall> calls = model->callsNamed("setNewCursorPosition");
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.at(0).values.value(0).toInt(), 0);
        // A missing argument would read as 0.0, so this holds only if NaN was really passed as the
        // position.
        QVERIFY(std::isnan(calls.at(0).values.value(1).toDouble()));
    }
};

// Creates the application object that fonts and items need before any test slot runs. The include
// below it brings in the moc output, which is needed because the Q_OBJECT class is defined in a
// .cpp file.
QTEST_MAIN(TestLinePlot)
#include "tst_lineplot.moc"
