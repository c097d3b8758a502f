/*
 * Drives a histogram plot from its inputs to its painted output. A FilledPresenter supplies laps,
 * bars, the visible window and the cursor, while a PlotPresenter supplies the settings and the
 * channel list; some tests set the channels on the plot directly instead. The first tests read the
 * computed results, and the later ones paint into a RecordingPaintDevice and inspect the recorded
 * operations. Tests tell painted items apart by pen, brush and transform, so a change of colour or
 * alpha in the plot also changes what they find.
 */
#include "filledpresenter.h"
#include "histogramplot.h"
#include "histogramsettings.h"
#include "plotfixtures.h"
#include "plotfonts.h"
#include "plotpresenter.h"
#include "recordingpaintdevice.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

#include <cmath>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The laps differ in both path and number, so they are separate keys in the marker and bar maps.
const LapIdentifier lapA(QStringLiteral("/logs/a.kalog"), 1);
const LapIdentifier lapB(QStringLiteral("/logs/b.kalog"), 2);
const LapIdentifier lapC(QStringLiteral("/logs/c.kalog"), 3);

// Samples at x = 0, 1, 2, ... with the given values, two to a bar.
QList<LogBar> samples(const QList<double> &values, double x0 = 0)
{
    QList<LogBar> bars;
    // Advances by two because each bar takes two samples. For {2, 2, 60} the first bar covers x
    // 0..1 and the second holds the one point at x 2. An empty list never enters the loop and
    // yields no bars.
    for (qsizetype i = 0; i < values.size(); i += 2) {
        LogBar bar;
        bar.xStart = x0 + double(i);
        // With an odd number of values the last bar has one point, and the minimum makes it end
        // there: for three values the bar starting at 2 also ends at 2, not at 3.
        bar.xEnd = x0 + double(std::min(i + 1, values.size() - 1));
        bar.addPoint({x0 + double(i), values.at(i)});
        if (i + 1 < values.size())
            bar.addPoint({x0 + double(i + 1), values.at(i + 1)});
        bars.append(bar);
    }
    return bars;
}

// Any non-empty colour string switches the override on, even one that is no colour. The test of
// unparsable overrides relies on that.
PlotChannelSettings channel(KavoriId::Raw id, bool hidden = false, const QString &colour = QString())
{
    PlotChannelSettings settings;
    settings.channelID = id;
    settings.hidden = hidden;
    settings.colorOverride = !colour.isEmpty();
    settings.plotColor = colour;
    return settings;
}

using Sections = QList<int>;

// Collects the painted strings in painting order with duplicates kept, so a failing check can
// print them joined as they were drawn.
QList<QString> texts(const RecordingPaintDevice &device)
{
    QList<QString> out;
    for (const PaintOp &op : device.ops(PaintOp::Text))
        out.append(op.text);
    return out;
}

} // namespace

// There are no members: each test builds its own presenters, settings and plot, so no state but
// the loaded fonts passes from one test to the next. The plot is declared after the objects whose
// addresses it receives, and since locals are destroyed in reverse order, it goes first.
class TestHistogramPlot : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Needed before any text is measured or painted. The elided header in headerText is
        // computed with plotFont(12) and has to match what the plot draws character for character.
        loadApplicationFonts();
        QVERIFY(plotFontIsB612());
    }

    // The rows fix which laps take part and in what order. Sections come in descending order,
    // which leaves the reference, section 0, until last, so its bars are painted over the
    // overlays.
    void displayedSections_data()
    {
        QTest::addColumn<LapIDToInt>("markers");
        QTest::addColumn<LapIdentifier>("reference");
        QTest::addColumn<bool>("overlays");
        QTest::addColumn<Sections>("expected");
        const LapIDToInt all{{lapA, 0}, {lapB, 1}, {lapC, 2}};
        QTest::newRow("2, 1, 0") << all << lapA << true << Sections{2, 1, 0};
        QTest::newRow("overlays hidden") << all << lapA << false << Sections{0};
        // Lap B alone is enough to show, so the reference lap is not added. In the next row the
        // same marker is hidden with the overlays, nothing is left, and the reference lap fills in
        // as section 0.
        QTest::newRow("overlays only") << LapIDToInt{{lapB, 1}} << lapA << true << Sections{1};
        QTest::newRow("reference lap stands in")
            << LapIDToInt{{lapB, 1}} << lapA << false << Sections{0};
        QTest::newRow("lap -1 of no file: none")
            << LapIDToInt{} << LapIdentifier(QString(), -1) << true << Sections{};
        QTest::newRow("lap 0 of no file counts") << LapIDToInt{} << LapIdentifier(QString(), 0) << true << Sections{0};
    }
    void displayedSections()
    {
        QFETCH(LapIDToInt, markers);
        QFETCH(LapIdentifier, reference);
        QFETCH(bool, overlays);
        QFETCH(Sections, expected);
        FilledPresenter data;
        data.showLaps(markers);
        data.setReference(reference);
        PlotPresenter pane;
        pane.histogramSettings()->set_showOverlays(overlays);
        HistogramPlot plot;
        plot.set_plotPresenter(&pane);
        plot.set_dataSource(&data.presenter);
        // Only the section numbers are compared here; the lap behind a section is checked
        // separately below.
        Sections got;
        for (const HistogramPlot::SectionLap &s : plot.displayedSections())
            got.append(s.section);
        QCOMPARE(got, expected);
        if (!expected.isEmpty() && !markers.contains(reference) && expected == Sections{0})
            QCOMPARE(plot.displayedSections().first().lap, reference);

        // Every shown channel gets an entry with one histogram per displayed section, in that order.
        pane.appendChannelSettings(7);
        // Channel 7 has neither a record nor bars, yet it gets an entry. When no section is
        // displayed the entry is still there, with an empty section list.
        QCOMPARE(plot.results().size(), 1);
        // The list is reused and must be emptied first, or the section numbers collected above
        // would be counted again.
        got.clear();
        for (const HistogramPlot::SectionHistogram &s : plot.results().first().sections)
            got.append(s.section);
        QCOMPARE(got, expected);
    }

    void channelColours_data()
    {
        QTest::addColumn<PlotChannelSettingsList>("channels");
        QTest::addColumn<QList<QColor>>("defaults");
        QTest::addColumn<QColor>("foreground");
        QTest::addColumn<QList<QColor>>("expected");
        // Three defaults against four channels show both index rules. The override on channel 1
        // still uses up index 0, so channel 2 gets green and channel 3 blue, and channel 4 at
        // index 3 wraps round to red.
        const QList<QColor> three{Qt::red, Qt::green, Qt::blue};
        QTest::newRow("override, then defaults by shown index")
            << PlotChannelSettingsList{channel(1, false, QStringLiteral("#ff8800")), channel(2), channel(3), channel(4)}
            << three << QColor(Qt::gray) << QList<QColor>{QColor(0xff, 0x88, 0), Qt::green, Qt::blue, Qt::red};
        // Neither the hidden channel nor the one with id 0 produces an entry, so channel 2 takes
        // index 0 and is red, and channel 3 is green.
        QTest::newRow("hidden and id 0 do not advance the index")
            << PlotChannelSettingsList{channel(1, true), channel(0), channel(2), channel(3)} << three
            << QColor(Qt::gray) << QList<QColor>{Qt::red, Qt::green};
        QTest::newRow("unparsable override falls back")
            << PlotChannelSettingsList{channel(1, false, QStringLiteral("no colour"))} << three << QColor(Qt::gray)
            << QList<QColor>{Qt::red};
        QTest::newRow("no defaults: foreground") << PlotChannelSettingsList{channel(1)} << QList<QColor>{}
                                                 << QColor(Qt::gray) << QList<QColor>{Qt::gray};
        // A default-constructed QColor is invalid, which is how a missing foreground is expressed
        // here. White is the last step after override, defaults and foreground.
        QTest::newRow("no foreground: white")
            << PlotChannelSettingsList{channel(1)} << QList<QColor>{} << QColor() << QList<QColor>{Qt::white};
    }
    void channelColours()
    {
        QFETCH(PlotChannelSettingsList, channels);
        QFETCH(QList<QColor>, defaults);
        QFETCH(QColor, foreground);
        QFETCH(QList<QColor>, expected);
        FilledPresenter data;
        data.showLaps({{lapA, 0}});
        HistogramPlot plot;
        plot.set_foregroundColor(foreground);
        plot.set_defaultChannelColors(defaults);
        plot.set_dataSource(&data.presenter);
        // The channels go straight to the plot, without a PlotPresenter. They are set after the
        // colours and the data source, so the results read below come from the complete input.
        plot.set_channelSettings(channels);
        QList<QColor> got;
        for (const HistogramPlot::ChannelHistogram &entry : plot.results())
            got.append(entry.colour);
        QCOMPARE(got, expected);
    }

    // Names and units from the channel records, the id in decimal without one; counts over the
    // visible window only, gated by a second channel when asked.
    void rebuildCountsTheWindow()
    {
        FilledPresenter data;
        data.showLaps({{lapA, 0}});
        ChannelProperties damper;
        damper.name = QStringLiteral("Damper FL");
        damper.units = QStringLiteral("mm/s");
        data.setProperties({{KavoriId(5), damper}});
        // Values -50, 50, 150 (an end bin), 20 at x 0..3; the gate is open from x 2 on.
        const QList<LogBar> values = samples({-50, 50, 150, 20});
        // Channel 9 is the gate. Its second list is 0, 0, 1, 1, so within the window 0..2 it is
        // open at x 2 alone.
        data.setBars(lapA, {{KavoriId(5), values}, {KavoriId(9), values}},
                     {{KavoriId(5), values}, {KavoriId(9), samples({0, 0, 1, 1})}});
        // The window takes in x 0, 1 and 2 and leaves out the value 20 at x 3. The cursor at 2.5
        // lies beyond the window on purpose of the check below: its value is read from the bars
        // all the same.
        data.setWindow(0, 2, {2.5});
        PlotPresenter pane;
        pane.appendChannelSettings(5);
        // Channel 8 has no record and no bars, so its name falls back to the id and its section
        // exists with a count of zero.
        pane.appendChannelSettings(8);
        HistogramPlot plot;
        plot.set_plotPresenter(&pane);
        plot.set_dataSource(&data.presenter);
        QCOMPARE(plot.results().size(), 2);
        const HistogramPlot::ChannelHistogram &entry = plot.results().first();
        QCOMPARE(entry.name, QStringLiteral("Damper FL"));
        QCOMPARE(entry.units, QStringLiteral("mm/s"));
        QCOMPARE(plot.results().at(1).name, QStringLiteral("8"));
        QCOMPARE(plot.results().at(1).sections.first().result.sampleCount, 0);
        const HistogramStatistics &h = entry.sections.first().result;
        QCOMPARE(h.sampleCount, 3);
        QCOMPARE(h.counts.size(), 40);
        // Forty bins over -100..100 are 5 wide, so -50 falls in bin (-50 + 100) / 5 = 10 and 50 in
        // bin 30. The value 150 is outside the range and is counted in the last bin, 39, instead
        // of being dropped.
        QCOMPARE(h.counts.at(10), 1); // -50
        QCOMPARE(h.counts.at(30), 1); // 50
        QCOMPARE(h.counts.at(39), 1); // 150
        // The cursor lies halfway between 150 at x 2 and 20 at x 3: 150 + 0.5 * (20 - 150) = 85.
        QCOMPARE(entry.cursorValue, 85.0);

        pane.histogramSettings()->set_gatingChannelId(9);
        QCOMPARE(plot.results().first().sections.first().result.sampleCount, 3); // not enabled yet
        pane.histogramSettings()->set_gatingEnabled(true);
        // Of the three samples in the window only the one at x 2 has an open gate.
        QCOMPARE(plot.results().first().sections.first().result.sampleCount, 1);

        // A purely visual option recomputes too.
        pane.histogramSettings()->set_gatingEnabled(false);
        data.presenter.set_navigationLeftX(1); // no announcement of its own reaches the plot
        pane.histogramSettings()->set_caption(QStringLiteral("Dampers"));
        // The window is now 1..2, which holds 50 and 150. A count still at 3 would mean that the
        // caption change had not led to a recount.
        QCOMPARE(plot.results().first().sections.first().result.sampleCount, 2);
    }

    // A burst of viewport changes costs one rebuild, 50 ms after the first; a visible-area change
    // rebuilds at once and cancels the pending one; a cursor move recomputes only cursor values.
    void rebuildTiming()
    {
        FilledPresenter data;
        data.showLaps({{lapA, 0}});
        const QList<LogBar> values = samples({1, 2, 3, 4, 5, 6});
        data.setBars(lapA, {{KavoriId(5), values}}, {{KavoriId(5), values}});
        data.setWindow(0, 5);
        // The manual clock makes the delay exact, since time passes only through advance(). It is
        // declared before the plot because the plot's timer holds its address and has to be
        // destroyed first.
        ManualClock clock;
        auto timer = std::make_unique<ManualTimer>(&clock);
        // Ownership of the timer moves into the plot below. This plain pointer is kept to observe
        // it and stays usable as long as the plot keeps that timer.
        ManualTimer *rebuildTimer = timer.get();
        HistogramPlot plot;
        plot.setRebuildTimer(std::move(timer));
        plot.set_dataSource(&data.presenter);
        plot.set_channelSettings({channel(5)});
        // Calls results() anew each time, so that it reads the outcome of the latest rebuild.
        auto counted = [&] { return plot.results().first().sections.first().result.sampleCount; };
        QCOMPARE(counted(), 6);

        data.presenter.set_navigationLeftX(3); // no announcement of its own reaches the plot
        // The signals come at 0, 20 and 40 ms, and the last step runs from 40 to 60 ms, past the
        // deadline at 50. If each signal restarted the delay, the rebuild would be due at 90 ms
        // and the count after the loop would still be 6.
        for (int i = 0; i < 3; ++i) {
            emit data.presenter.navigationViewportChanged(3, 5, 2);
            clock.advance(std::chrono::milliseconds(20));
            if (i < 2)
                QCOMPARE(counted(), 6);
        }
        // One start for three signals: a signal that arrives while the timer runs leaves it alone.
        QCOMPARE(rebuildTimer->starts(), 1);
        // From x 3 on, the samples at 3, 4 and 5 remain.
        QCOMPARE(counted(), 3); // at 50 ms after the first signal, within the third 20 ms step
        QVERIFY(!rebuildTimer->isActive());

        data.presenter.set_navigationLeftX(4);
        emit data.presenter.navigationViewportChanged(4, 5, 1);
        QVERIFY(rebuildTimer->isActive());
        // Without any clock advance the count must drop to the two samples at x 4 and 5, and the
        // timer started just above must be stopped, or a second, needless rebuild would follow.
        emit data.presenter.visibleAreaChanged(4, 5, 1);
        QCOMPARE(counted(), 2);
        QVERIFY(!rebuildTimer->isActive());

        // The cursor moves: cursor values follow, counts stay.
        data.setWindow(0, 5, {2.5}); // moves the window silently and the cursor with a signal
        // The cursor is halfway between 3 at x 2 and 4 at x 3. The window is back at 0..5, where a
        // recount would give 6, so the 2 checked next shows that the counts were left alone.
        QCOMPARE(plot.results().first().cursorValue, 3.5);
        QCOMPARE(counted(), 2);
    }

    void valueAtX_data()
    {
        QTest::addColumn<QList<LogBar>>("bars");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("expected");
        // The empty bar in the middle has to be skipped, and the last point has an x but no value.
        const QList<LogBar> bars{barOf({{0, 10}, {1, 20}}), LogBar(), barOf({{3, 40}, {4, kNaN}})};
        QTest::newRow("before the first point") << bars << -5.0 << 10.0;
        // Beyond the last point the last value is held, and here that value is NaN. The row "after
        // the last finite" shows the same rule with a real number.
        QTest::newRow("after the last point") << bars << 9.0 << kNaN;
        QTest::newRow("on a point") << bars << 1.0 << 20.0;
        // Interpolation crosses the empty bar: x 2 is halfway between 20 at x 1 and 40 at x 3,
        // which gives 30.
        QTest::newRow("between bars") << bars << 2.0 << 30.0;
        QTest::newRow("towards a NaN value: the one before") << bars << 3.5 << 40.0;
        QTest::newRow("after the last finite") << QList<LogBar>{barOf({{0, 1}, {2, 3}})} << 5.0 << 3.0;
        QTest::newRow("empty") << QList<LogBar>{} << 1.0 << kNaN;
        QTest::newRow("x NaN") << bars << kNaN << kNaN;
        QTest::newRow("x infinite") << bars << kInf << kNaN;
    }
    void valueAtX()
    {
        QFETCH(QList<LogBar>, bars);
        QFETCH(double, x);
        QFETCH(double, expected);
        // The leading :: is needed because the test function of the same name hides the free
        // function inside this class.
        const double got = ::valueAtX(bars, x);
        if (std::isnan(expected))
            QVERIFY2(std::isnan(got), qPrintable(QString::number(got)));
        else
            QCOMPARE(got, expected);
    }

    void percentScaleMax_data()
    {
        QTest::addColumn<bool>("withSettings");
        QTest::addColumn<bool>("autoScale");
        QTest::addColumn<double>("yScale");
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<double>("expected");
        // The scale of 10 is set on a pane that this row never connects to the plot, so the plot
        // falls back to 25.
        QTest::newRow("no settings") << false << false << 10.0 << QList<double>{1} << 25.0;
        // With no samples there is no largest bin to scale to, and the result is 1 rather than 0,
        // which leaves the axis a usable range.
        QTest::newRow("auto, nothing counted") << true << true << 10.0 << QList<double>{} << 1.0;
        // Two of five samples in one bin: 40 %.
        QTest::newRow("auto, largest bin 40 %") << true << true << 10.0 << QList<double>{1, 1, 30, 50, 70} << 43.2;
        // A manual scale is taken as given. Zero and NaN cannot serve as the top of an axis, so
        // the two rows below fall back to 25, as without settings.
        QTest::newRow("manual") << true << false << 10.0 << QList<double>{1} << 10.0;
        QTest::newRow("manual 0") << true << false << 0.0 << QList<double>{1} << 25.0;
        QTest::newRow("manual NaN") << true << false << kNaN << QList<double>{1} << 25.0;
    }
    void percentScaleMax()
    {
        QFETCH(bool, withSettings);
        QFETCH(bool, autoScale);
        QFETCH(double, yScale);
        QFETCH(QList<double>, values);
        QFETCH(double, expected);
        FilledPresenter data;
        data.showLaps({{lapA, 0}});
        // An empty value list leaves the channel without any bars, which makes the "nothing
        // counted" case. Otherwise the automatic scale adds 8 % headroom: 40 * 1.08 = 43.2.
        if (!values.isEmpty())
            data.setBars(lapA, {{KavoriId(5), samples(values)}}, {{KavoriId(5), samples(values)}});
        data.setWindow(0, 100);
        PlotPresenter pane;
        pane.histogramSettings()->set_yAutoScale(autoScale);
        pane.histogramSettings()->set_yScale(yScale);
        HistogramPlot plot;
        if (withSettings) {
            plot.set_plotPresenter(&pane);
            pane.appendChannelSettings(5);
        } else {
            plot.set_channelSettings({channel(5)});
        }
        // The data source comes last here, while other tests add channels after it. Results have
        // to be right in either order.
        plot.set_dataSource(&data.presenter);
        QCOMPARE(plot.percentScaleMax(), expected);
    }

    // ---- painting -------------------------------------------------------------------------------

    void tiles_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<bool>("autoColumns");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("expectedColumns");
        QTest::addColumn<int>("expectedRows");
        // Five channels in a grid of three by two leave one cell empty, but the distinct left and
        // top edges still number three and two.
        QTest::newRow("5 channels, automatic") << 5 << true << 2 << 3 << 2;
        QTest::newRow("fixed 2") << 5 << false << 2 << 2 << 3;
        // A column count below 1 is raised to 1, so three channels stack in three rows.
        QTest::newRow("fixed 0 is 1") << 3 << false << 0 << 1 << 3;
        QTest::newRow("fixed -2 is 1") << 2 << false << -2 << 1 << 2;
    }
    void tiles()
    {
        QFETCH(int, channels);
        QFETCH(bool, autoColumns);
        QFETCH(int, columns);
        QFETCH(int, expectedColumns);
        QFETCH(int, expectedRows);
        FilledPresenter data;
        data.showLaps({{lapA, 0}});
        PlotPresenter pane;
        pane.histogramSettings()->set_tileColumnsAuto(autoColumns);
        pane.histogramSettings()->set_tileColumns(columns);
        // Ids start at 1 because a channel with id 0 gets no tile.
        for (int i = 1; i <= channels; ++i)
            pane.appendChannelSettings(i);
        HistogramPlot plot;
        plot.setSize(QSizeF(800, 600));
        plot.set_plotPresenter(&pane);
        plot.set_dataSource(&data.presenter);
        RecordingPaintDevice device(800, 600);
        QPainter painter(&device);
        plot.paint(&painter);
        painter.end();
        // The grid is derived from the clip rectangles: distinct left edges are columns and
        // distinct top edges are rows. The sets compare doubles exactly, so tiles in one column
        // must have the very same left edge.
        QSet<double> lefts;
        QSet<double> tops;
        for (const PaintOp &op : device.ops()) {
            // Text clips itself to its box; the tiles' clip shows on the rectangles.
            if (op.kind != PaintOp::Rect || !op.clipped || op.clipRect.isEmpty())
                continue;
            lefts.insert(op.clipRect.left());
            tops.insert(op.clipRect.top());
        }
        QCOMPARE(lefts.size(), expectedColumns);
        QCOMPARE(tops.size(), expectedRows);
    }

    // Bars of the reference at 230 inside the low-speed zone and 95 outside, overlay outlines at 200
    // and painted before every reference bar; the overlapped layout clips nothing.
    void barsAndTexts()
    {
        FilledPresenter data;
        data.showLaps({{lapA, 0}, {lapB, 1}});
        ChannelProperties damper;
        damper.name = QStringLiteral("Damper FL");
        damper.units = QStringLiteral("mm/s");
        data.setProperties({{KavoriId(5), damper}});
        // The two samples of 2 share one bin inside the low-speed zone and 60 lies outside it,
        // which makes one strong and one pale bar. The overlay's single value of -30 makes exactly
        // one outline.
        const QList<LogBar> reference = samples({2, 2, 60});
        const QList<LogBar> overlay = samples({-30});
        data.setBars(lapA, {{KavoriId(5), reference}}, {{KavoriId(5), reference}});
        data.setBars(lapB, {{KavoriId(5), overlay}}, {{KavoriId(5), overlay}});
        data.setWindow(0, 10);
        PlotPresenter pane;
        pane.histogramSettings()->set_tileMode(HistogramSettings::Overlapped);
        pane.histogramSettings()->set_showLegend(true);
        pane.appendChannelSettings(5);
        HistogramPlot plot;
        plot.setSize(QSizeF(600, 300));
        plot.set_defaultChannelColors({QColor(Qt::red)});
        // The overlay lap is section 1 and is drawn in the second colour, cyan, not in the first
        // of the list.
        plot.set_overlayColors({QColor(Qt::yellow), QColor(Qt::cyan)});
        plot.set_plotPresenter(&pane);
        plot.set_dataSource(&data.presenter);

        RecordingPaintDevice device(600, 300);
        QPainter painter(&device);
        plot.paint(&painter);
        painter.end();
        QList<int> referenceAlphas;
        int overlayOutlines = 0;
        bool referenceSeen = false;
        for (const PaintOp &op : device.ops()) {
            // Text clips to its own box; nothing else is clipped.
            QVERIFY(op.kind == PaintOp::Text || !op.clipped || op.clipRect.isEmpty());
            if (op.kind != PaintOp::Rect)
                continue;
            // rgb() leaves the alpha out, so bars of either strength match here and their alpha is
            // collected separately. Reference bars are filled, while overlays have an outline and
            // no brush, which separates the two kinds.
            if (op.brush.style() == Qt::SolidPattern && op.brush.color().rgb() == QColor(Qt::red).rgb()) {
                referenceAlphas.append(op.brush.color().alpha());
                referenceSeen = true;
            } else if (op.brush.style() == Qt::NoBrush && op.pen.color().rgb() == QColor(Qt::cyan).rgb()) {
                QCOMPARE(op.pen.color().alpha(), 200);
                // An outline that came after a filled bar would lie on top of the reference.
                QVERIFY(!referenceSeen);
                ++overlayOutlines;
            }
        }
        // The order is part of the check: bars run from left to right, so the bin of 2 with alpha
        // 230 comes before the bin of 60 with alpha 95.
        QCOMPARE(referenceAlphas, (QList<int>{230, 95}));
        QCOMPARE(overlayOutlines, 1);
        const QList<QString> drawn = texts(device);
        QVERIFY(drawn.contains(QStringLiteral("Damper FL")));
        // The three samples are those of the reference lap; the overlay's one is not added.
        QVERIFY(drawn.contains(QStringLiteral("3 Samples, Zoom Linked")));
        QVERIFY(drawn.contains(QStringLiteral("Percent")));
    }

    void headerText()
    {
        FilledPresenter data;
        data.showLaps({{lapA, 0}});
        ChannelProperties damper;
        damper.name = QStringLiteral("D");
        damper.units = QStringLiteral("mm/s");
        data.setProperties({{KavoriId(5), damper}});
        // Rebound -20 and -5 (mean 12.5, one above the boundary 10); bump 40 (mean 40).
        const QList<LogBar> values = samples({-20, -5, 40, 30});
        data.setBars(lapA, {{KavoriId(5), values}}, {{KavoriId(5), values}});
        // The window ends at x 2, so the fourth value, 30, is not counted. Each of the other three
        // is one third of the samples, hence the 33.3 in the header, and a bump mean of 40 instead
        // of 35.
        data.setWindow(0, 2);
        HistogramPlot plot;
        plot.set_dataSource(&data.presenter);
        // Channel 6 has no data; it is there to give a second tile, which halves the width
        // available to the first.
        plot.set_channelSettings({channel(5), channel(6)});
        // The wide plot has room for the whole header, the narrow one forces it to be shortened.
        // The units are a text of their own and must appear at both widths.
        for (int width : {2400, 300}) {
            plot.setSize(QSizeF(width, 300));
            RecordingPaintDevice device(width, 300);
            QPainter painter(&device);
            plot.paint(&painter);
            painter.end();
            const QString full = QStringLiteral("D   Avg  12.5   Rebound  Hi%  33.3   Lo%  33.3   Bump  Lo%  0.0"
                                                "   Hi%  33.3   Avg  40.0");
            const QList<QString> drawn = texts(device);
            QVERIFY(drawn.contains(QStringLiteral("[mm/s]")));
            if (width == 2400) {
                QVERIFY2(drawn.contains(full), qPrintable(drawn.join(QLatin1Char('|'))));
                continue;
            }
            // Tiles of (300 - 8 - 4) / 2 = 144 px: the header is elided to 54 px.
            const QFontMetrics metrics(plotFont(12));
            // Shortens the same full text with the same font and the width left for the header, so
            // the check does not depend on where exactly the cut falls.
            const QString elided = metrics.elidedText(full, Qt::ElideRight, 144 - 90);
            QVERIFY(drawn.contains(elided));
            // Every op of a tile lies inside its tile.
            for (const PaintOp &op : device.ops().mid(1))
                QVERIFY(op.clipped);
        }
        // Values that are not finite show as two dashes; finite ones are rounded to one decimal.
        QCOMPARE(HistogramPlot::formatHistogramStatistic(kNaN), QStringLiteral("--"));
        QCOMPARE(HistogramPlot::formatHistogramStatistic(-kInf), QStringLiteral("--"));
        QCOMPARE(HistogramPlot::formatHistogramStatistic(2.24), QStringLiteral("2.2"));
    }

    void manualLabels_data()
    {
        QTest::addColumn<double>("binMax");
        QTest::addColumn<double>("binWidth");
        QTest::addColumn<int>("every");
        QTest::addColumn<QStringList>("expected");
        // 200 / 5 gives 40 bins, and a label on every fifth edge is 25 apart, which makes nine
        // labels including both ends.
        QTest::newRow("100 / 5, every 5") << 100.0 << 5.0 << 5
                                         << QStringList{QStringLiteral("-100"), QStringLiteral("-75"),
                                                        QStringLiteral("-50"), QStringLiteral("-25"),
                                                        QStringLiteral("0"), QStringLiteral("25"),
                                                        QStringLiteral("50"), QStringLiteral("75"),
                                                        QStringLiteral("100")};
        // 7 bins of 20/7: interior edges with one decimal.
        QTest::newRow("10 / 3, every 1") << 10.0 << 3.0 << 1
                                        << QStringList{QStringLiteral("-10"), QStringLiteral("-7.1"),
                                                       QStringLiteral("-4.3"), QStringLiteral("-1.4"),
                                                       QStringLiteral("1.4"), QStringLiteral("4.3"),
                                                       QStringLiteral("7.1"), QStringLiteral("10")};
    }
    // The channel has no bars: the labels follow from the bin settings alone. Overlapped mode
    // gives a single plot area, so each label appears once.
    void manualLabels()
    {
        QFETCH(double, binMax);
        QFETCH(double, binWidth);
        QFETCH(int, every);
        QFETCH(QStringList, expected);
        FilledPresenter data;
        data.showLaps({{lapA, 0}});
        PlotPresenter pane;
        HistogramSettings *settings = pane.histogramSettings();
        settings->set_binMax(binMax);
        settings->set_binWidth(binWidth);
        settings->set_labelEveryBins(every);
        settings->set_binLabelMode(HistogramSettings::Manual);
        settings->set_tileMode(HistogramSettings::Overlapped);
        pane.appendChannelSettings(5);
        HistogramPlot plot;
        plot.setSize(QSizeF(900, 300));
        plot.set_plotPresenter(&pane);
        plot.set_dataSource(&data.presenter);
        RecordingPaintDevice device(900, 300);
        QPainter painter(&device);
        plot.paint(&painter);
        painter.end();
        // Alpha 180 marks the axis labels, which leaves out the header and titles but takes in the
        // percent labels as well as the bin labels.
        QStringList labels;
        for (const PaintOp &op : device.ops(PaintOp::Text))
            if (op.pen.color().alpha() == 180)
                labels.append(op.text);
        // The percent labels come after the bin labels.
        QCOMPARE(labels.mid(0, expected.size()), expected);
    }

    // In tiles too narrow for every label, the labels left out are those that would run into
    // their neighbour; the last edge keeps its label, and each stands whole inside its tile.
    void xLabelsClearEachOther_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("every");
        // The enum is passed as an int and cast back in the test, so the data table needs no
        // column type for it.
        QTest::newRow("automatic") << int(HistogramSettings::Auto) << 1;
        QTest::newRow("every bin") << int(HistogramSettings::Manual) << 1;
    }
    void xLabelsClearEachOther()
    {
        QFETCH(int, mode);
        QFETCH(int, every);
        FilledPresenter data;
        data.showLaps({{lapA, 0}});
        PlotPresenter pane;
        HistogramSettings *settings = pane.histogramSettings();
        settings->set_binLabelMode(HistogramSettings::BinLabelMode(mode));
        settings->set_labelEveryBins(every);
        settings->set_tileMode(HistogramSettings::Tiled);
        settings->set_tileColumnsAuto(false);
        // Three columns in 420 pixels leave (420 - 8 - 2 * 4) / 3, about 134.7 pixels per tile,
        // too few for a label on each of the bin edges.
        settings->set_tileColumns(3);
        for (KavoriId::Raw id : {5, 6, 7})
            pane.appendChannelSettings(id);
        HistogramPlot plot;
        plot.setSize(QSizeF(420, 300));
        plot.set_plotPresenter(&pane);
        plot.set_dataSource(&data.presenter);
        RecordingPaintDevice device(420, 300);
        QPainter painter(&device);
        plot.paint(&painter);
        painter.end();
        // The x labels stand on the lowest baseline of the axis labels, each tile's from "-100"
        // on; each text is clipped to its own box inside its tile.
        QList<PaintOp> bottom;
        // y grows downwards, so the largest y is the lowest baseline. The first loop finds it and
        // the second keeps the labels standing on it, which drops the percent labels higher up.
        // The match is exact, so x labels of all tiles must share the same y.
        double baseline = 0;
        for (const PaintOp &op : device.ops(PaintOp::Text))
            if (op.pen.color().alpha() == 180)
                baseline = std::max(baseline, op.textPosition.y());
        for (const PaintOp &op : device.ops(PaintOp::Text))
            if (op.pen.color().alpha() == 180 && op.textPosition.y() == baseline)
                bottom.append(op);
        // The neighbour check below compares each label with the one before it, which works only
        // when they are in order from left to right across the tiles.
        std::sort(bottom.begin(), bottom.end(),
                  [](const PaintOp &a, const PaintOp &b) { return a.textPosition.x() < b.textPosition.x(); });
        QList<QStringList> tiles;
        QRectF previous;
        for (const PaintOp &op : std::as_const(bottom)) {
            const QFontMetricsF metrics(op.font);
            // textPosition is the left end of the baseline, so the box reaches up from it by the
            // ascent and right by the advance width.
            const QRectF box(op.textPosition.x(), op.textPosition.y() - metrics.ascent(),
                             metrics.horizontalAdvance(op.text), metrics.ascent());
            // Half a pixel of slack on each side absorbs rounding of the clip rectangle.
            QVERIFY2(op.clipped && op.clipRect.adjusted(-0.5, -0.5, 0.5, 0.5).contains(box),
                     qPrintable(op.text + " cut"));
            // The label -100 opens a new tile and is not compared with its predecessor, which
            // belongs to the tile before. The other labels must start strictly to the right of
            // where the previous one ends.
            if (op.text == QLatin1String("-100"))
                tiles.append(QStringList());
            else
                QVERIFY2(previous.right() < box.left(), qPrintable(tiles.last().last() + " runs into " + op.text));
            QVERIFY(!tiles.isEmpty());
            tiles.last().append(op.text);
            previous = box;
        }
        QCOMPARE(tiles.size(), 3);
        for (const QStringList &labels : std::as_const(tiles)) {
            // Guards against passing by leaving out nearly everything: besides the two ends, at
            // least one label in between must survive.
            QVERIFY2(labels.size() >= 3, qPrintable(labels.join(' ')));
            QCOMPARE(labels.last(), QStringLiteral("100"));
        }
    }

    // The percent title stands whole in its own column at the tile's left edge, clear of the
    // percent labels; only an area lower than the title gives up its end to an ellipsis.
    void yTitleClearOfLabels_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("whole");
        // Two overlapped channels share one area and so have a single title, while tiles have one
        // title each.
        QTest::newRow("overlapped") << int(HistogramSettings::Overlapped) << 2 << 1 << QSize(600, 300) << true;
        QTest::newRow("three tile columns") << int(HistogramSettings::Tiled) << 3 << 3 << QSize(420, 300) << true;
        // Rows of 74: areas of 30 px.
        QTest::newRow("low tiles") << int(HistogramSettings::Tiled) << 3 << 1 << QSize(300, 238) << false;
    }
    void yTitleClearOfLabels()
    {
        QFETCH(int, mode);
        QFETCH(int, channels);
        QFETCH(int, columns);
        QFETCH(QSize, size);
        QFETCH(bool, whole);
        FilledPresenter data;
        data.showLaps({{lapA, 0}});
        PlotPresenter pane;
        HistogramSettings *settings = pane.histogramSettings();
        settings->set_tileMode(HistogramSettings::TileMode(mode));
        settings->set_tileColumnsAuto(false);
        settings->set_tileColumns(columns);
        for (int id = 1; id <= channels; ++id)
            pane.appendChannelSettings(id);
        HistogramPlot plot;
        plot.setSize(size);
        plot.set_plotPresenter(&pane);
        plot.set_dataSource(&data.presenter);
        RecordingPaintDevice device(size.width(), size.height());
        QPainter painter(&device);
        plot.paint(&painter);
        painter.end();

        // Rebuilds the tile grid independently of the plot: a margin of 4 pixels all round, gaps
        // of 4 between tiles, and the row count rounded up. Three channels in one column give (3 +
        // 1 - 1) / 1 = 3 rows of (230 - 8) / 3 = 74 pixels.
        const int tileColumns = mode == HistogramSettings::Overlapped ? 1 : columns;
        const int tileRows = mode == HistogramSettings::Overlapped ? 1 : (channels + columns - 1) / columns;
        const QRectF content = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(4, 4, -4, -4);
        const double tileWidth = (content.width() - (tileColumns - 1) * 4) / tileColumns;
        const double tileHeight = (content.height() - (tileRows - 1) * 4) / tileRows;
        QList<QRectF> labels;
        QList<PaintOp> titles;
        for (const PaintOp &op : device.ops(PaintOp::Text)) {
            // The title is recognised by its rotation, since the axis labels are drawn upright.
            if (op.transform.isRotating())
                titles.append(op);
            else if (op.pen.color().alpha() == 180)
                labels.append(textBox(op));
        }
        QCOMPARE(titles.size(), mode == HistogramSettings::Overlapped ? 1 : channels);
        for (const PaintOp &title : std::as_const(titles)) {
            const QRectF at = textBox(title);
            if (whole) {
                QCOMPARE(title.text, QStringLiteral("Percent"));
            } else {
                // At least the first letter has to remain before the ellipsis; an ellipsis alone
                // would not do.
                QVERIFY2(title.text.startsWith(QLatin1Char('P')) && title.text.endsWith(QChar(0x2026)),
                         qPrintable(title.text));
            }
            // Tiles repeat every tile width plus the gap of 4, so dividing the title's centre by
            // that pitch gives its column. In 420 pixels with three columns the pitch is about
            // 138.7, and a centre 280 pixels into the content belongs to column 2. The centre is
            // used because an edge could fall just across a border.
            const int column = int((at.center().x() - content.left()) / (tileWidth + 4));
            const int row = int((at.center().y() - content.top()) / (tileHeight + 4));
            const QRectF tile(content.left() + column * (tileWidth + 4), content.top() + row * (tileHeight + 4),
                              tileWidth, tileHeight);
            QVERIFY2(tile.adjusted(-0.5, -0.5, 0.5, 0.5).contains(at),
                     qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 outside its tile")
                                    .arg(title.text)
                                    .arg(at.x())
                                    .arg(at.y())
                                    .arg(at.width())
                                    .arg(at.height())));
            // The title is compared with the labels of all tiles, so one that reached into a
            // neighbouring tile would be caught as well.
            for (const QRectF &label : std::as_const(labels))
                QVERIFY2(!label.intersects(at), qPrintable(title.text + " under a label"));
        }
    }

    void emptyPaintsBackgroundOnly()
    {
        // The plot gets neither a data source nor settings, and painting must cope with both being
        // absent.
        HistogramPlot plot;
        plot.setSize(QSizeF(200, 100));
        RecordingPaintDevice device(200, 100);
        QPainter painter(&device);
        plot.paint(&painter);
        painter.end();
        // Exactly one operation means that not even an empty frame, axis or title is drawn on the
        // background.
        QCOMPARE(device.ops().size(), 1);
        QCOMPARE(device.ops().first().brush.color(), QColor(QStringLiteral("#1e1e1e")));
    }
};

// Supplies main() with an application object, which fonts and painting need. The .moc file
// included after it is generated from this source, because the class with Q_OBJECT is defined here
// and not in a header.
QTEST_MAIN(TestHistogramPlot)
#include "tst_histogramplot.moc"
