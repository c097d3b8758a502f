// The scatter and histogram plots in a real window, drawn by Qt Quick as the application draws
// them, from a filled data presenter; every scene is written to the build's test-output folder.

#include "filledpresenter.h"
#include "histogramplot.h"
#include "histogramsettings.h"
#include "plotfonts.h"
#include "plotfunctions.h"
#include "plotpresenter.h"
#include "scatterplot.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <cmath>

namespace {

// Sections 0, 1 and 2 of the scenes, in this order; fill() makes lapA the reference, so lapB and
// lapC are the compare laps whose colours the pixel probes look for.
const LapIdentifier lapA(QStringLiteral("/logs/a.kalog"), 1);
const LapIdentifier lapB(QStringLiteral("/logs/b.kalog"), 2);
const LapIdentifier lapC(QStringLiteral("/logs/c.kalog"), 3);

// Creates the folder on demand, since saving an image does not; mkpath() also succeeds when the
// folder exists, and a later run overwrites the picture of the same name.
QString outputPath(const QString &name)
{
    const QString folder = QStringLiteral(PELLARIS_TEST_OUTPUT_DIR);
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + name + QStringLiteral(".png");
}

// A smooth lap: samples every 0.1 s over 60 s, with a phase per lap.
QList<LogBar> wave(double amplitude, double period, double phase, double offset = 0)
{
    QList<LogBar> bars;
    // Four samples go into a bar, so 600 samples give 150 bars.
    for (int i = 0; i < 600; i += 4) {
        LogBar bar;
        for (int j = i; j < i + 4; ++j) {
            const double x = j * 0.1;
            bar.addPoint({x, offset + amplitude * std::sin(2 * M_PI * x / period + phase)});
        }
        // A bar spans only its own samples: the one at i = 4 runs from 0.4 to 0.7, and the next
        // starts at 0.8.
        bar.xStart = i * 0.1;
        bar.xEnd = (i + 3) * 0.1;
        bars.append(bar);
    }
    return bars;
}

PlotChannelSettings channel(KavoriId::Raw id)
{
    PlotChannelSettings settings;
    settings.channelID = id;
    return settings;
}

PlotColorPoint colourPoint(double value, const QString &colour)
{
    PlotColorPoint p;
    p.value = value;
    p.color = colour;
    return p;
}

PlotRangeCenter rangeCentre(double value, bool visible)
{
    PlotRangeCenter c;
    c.value = value;
    c.visible = visible;
    return c;
}

// Each channel is compared on its own and the tolerance is inclusive; alpha plays no part.
bool near(const QColor &a, const QColor &b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

template<typename Test>
int countPixels(const QImage &image, const QRect &area, Test test)
{
    // QRect's right() and bottom() name the last pixel inside, so the inclusive bounds visit each
    // pixel of the area once. The area has to lie within the image.
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (test(image.pixelColor(x, y)))
                ++count;
    return count;
}

int countNear(const QImage &image, const QRect &area, const QColor &colour, int tolerance)
{
    return countPixels(image, area, [&](const QColor &c) { return near(c, colour, tolerance); });
}

// Thin antialiased strokes never reach their full colour: a probe asks only which channels lead.
int countLeading(const QImage &image, const QRect &area, bool red, bool green, bool blue)
{
    return countPixels(image, area, [&](const QColor &c) {
        // Values from 90 to 120 satisfy neither case, so muddy pixels drop out. A stroke of
        // #ff00ff covering half a pixel over #1e1e1e gives about (142, 15, 142) and still counts
        // as red and blue leading.
        auto leads = [](int v, bool wanted) { return wanted ? v > 120 : v < 90; };
        return leads(c.red(), red) && leads(c.green(), green) && leads(c.blue(), blue);
    });
}

// Fills the presenter with the data both scenes share: five channels for three laps over one
// minute. The probes depend on these shapes, above all on speed running through its full 0 to 100.
void fill(FilledPresenter &data)
{
    data.showLaps({{lapA, 0}, {lapB, 1}, {lapC, 2}});
    data.setReference(lapA);
    ChannelIdToProperties properties;
    const QStringList names{QStringLiteral("Lateral G"), QStringLiteral("Longitudinal G"), QStringLiteral("Speed"),
                            QStringLiteral("Damper FL"), QStringLiteral("Damper FR")};
    const QStringList units{QStringLiteral("g"), QStringLiteral("g"), QStringLiteral("km/h"), QStringLiteral("mm/s"),
                            QStringLiteral("mm/s")};
    // Channel ids count from 1, so names.at(2), "Speed", belongs to channel 3. The two lists run
    // in parallel and must stay equally long, and their order must match the ids used for the bars
    // below.
    for (int i = 0; i < names.size(); ++i) {
        ChannelProperties p;
        p.name = names.at(i);
        p.units = units.at(i);
        p.decPlaces = 2;
        properties.insert(KavoriId(KavoriId::Raw(i + 1)), p);
    }
    data.setProperties(properties);
    const QList<LapIdentifier> laps{lapA, lapB, lapC};
    for (int lap = 0; lap < 3; ++lap) {
        // The phase moves on by 0.6 rad per lap (0, 0.6, 1.2), which keeps the laps from drawing
        // over one another.
        const double phase = lap * 0.6;
        // Speed takes no phase and is the same in each lap: 50 plus or minus 50 with a 30 s
        // period, two full swings. The other amplitudes vary where lap enters, such as 60, 75 and
        // 90 for the front left damper.
        const ChannelIDToBars bars{{KavoriId(1), wave(1.5, 20, phase)},
                                   {KavoriId(2), wave(1.0 - lap * 0.2, 10, phase)},
                                   {KavoriId(3), wave(50, 30, 0, 50)},
                                   {KavoriId(4), wave(60 + lap * 15, 3.7, phase)},
                                   {KavoriId(5), wave(40, 2.3, phase, 10)}};
        data.setBars(laps.at(lap), bars, bars);
    }
    data.setWindow(0, 60, {12.0});
}

} // namespace

// Each scene fills a presenter of its own, hands it to a plot inside a window, waits until the
// window is exposed, grabs it and saves the picture before probing its colours. A failed colour
// probe therefore still leaves a picture to look at. The probes count pixels instead of comparing
// whole images, so small differences in antialiasing do not matter.
class TestPlotScenes : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests, and a failure here stops them all. The type names registered
    // here are the ones the QML text in qmlCreatesThePlots() uses.
    void initTestCase()
    {
        loadApplicationFonts();
        QVERIFY(plotFontIsB612());
        registerPlotDrawingTypes();
        qmlRegisterType<ScatterPlot>("Kavori", 1, 0, "ScatterPlotCpp");
        qmlRegisterType<HistogramPlot>("Kavori", 1, 0, "HistogramPlotCpp");
    }

    void qmlCreatesThePlots()
    {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Kavori 1.0\nItem { ScatterPlotCpp { softFalloffRadius: 4 }"
                          " HistogramPlotCpp { gridlineDensity: 2 } }",
                          QUrl());
        // create() returns null when the QML has errors, and errorString() then says why. The root
        // is declared after the engine and so is destroyed before it.
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        // Children come in the order the QML declares them: scatter plot first, histogram second.
        // Reading the values back through the C++ getters shows that the QML assignments reached
        // the items.
        const QList<QQuickItem *> items = qobject_cast<QQuickItem *>(root.get())->childItems();
        QCOMPARE(items.size(), 2);
        QCOMPARE(qobject_cast<ScatterPlot *>(items.at(0))->softFalloffRadius(), 4.0);
        QCOMPARE(qobject_cast<HistogramPlot *>(items.at(1))->gridlineDensity(), 2.0);
    }

    void scatterScene_data()
    {
        QTest::addColumn<bool>("soft");
        QTest::newRow("markers") << false;
        QTest::newRow("soft points") << true;
    }
    // Three laps, coloured by speed in three bands of which the middle one is hidden, with lines.
    void scatterScene()
    {
        QFETCH(bool, soft);
        // Declared before the window and the plot: locals are destroyed in reverse order, so the
        // presenter outlives the plot that is given its address.
        FilledPresenter data;
        fill(data);
        QQuickWindow window;
        window.resize(900, 600);
        window.setColor(Qt::black);
        // The plot lives on the stack although it has a parent. Being declared after the window it
        // is destroyed first and leaves its parent, so the window never tries to delete it.
        ScatterPlot plot(window.contentItem());
        plot.setSize(QSizeF(900, 600));
        plot.set_axisLabelFontSizePx(12);
        plot.set_showXAxis(true);
        plot.set_showYAxis(true);
        plot.set_drawConnectingLines(true);
        plot.set_softFalloff(soft);
        plot.set_cursorColor(QColor(QStringLiteral("#ffdc50")));
        plot.set_overlayColors({QColor(Qt::white), QColor(QStringLiteral("#00bfff")), QColor(QStringLiteral("#ff00ff"))});
        const PlotColorPointList colours{colourPoint(0, QStringLiteral("#00ff00")),
                                         colourPoint(100, QStringLiteral("#ff0000"))};
        plot.set_colorPoints(colours);
        PlotChannelSettings speed = channel(3);
        speed.rangeMode = true;
        // Hiding the centre at 50 takes the middle of the green to red scale out of the picture,
        // which the probe for the colour at 50 relies on.
        speed.rangeCentres = {rangeCentre(0, true), rangeCentre(50, false), rangeCentre(100, true)};
        plot.set_dataSource(&data.presenter);
        plot.set_channelSettings({channel(1), channel(2), speed});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QImage image = window.grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(outputPath(soft ? QStringLiteral("scatter-soft") : QStringLiteral("scatter-markers"))));

        const QRect area = plot.drawingInformation().dataArea;
        QVERIFY(area.width() > 300 && area.height() > 200);
        // Near the lower left corner nothing but the plot's own background should show; the window
        // behind it is black, so a plot that painted no background would fail here.
        QCOMPARE(image.pixelColor(area.left() + 3, area.bottom() - 3), QColor(QStringLiteral("#1e1e1e")));
        // Two pixels are left out on each side, so strokes on the edge of the data area are not
        // counted.
        const QRect inside = area.adjusted(2, 2, -2, -2);
        // Asks the colour scale itself for the hidden band's colour, so the probe follows if the
        // colour points change. It applies to markers and soft points alike.
        const QColor hidden = colorForValue(colours, 50);
        QCOMPARE(countNear(image, inside, hidden, 12), 0);
        if (!soft) {
            // The compare laps' markers and the reference's green and red bands.
            QVERIFY(countLeading(image, inside, true, false, true) > 50);
            // The second lap's #00bfff passes as green and blue leading: 0 is below 90, 191 and
            // 255 are above 120.
            QVERIFY(countLeading(image, inside, false, true, true) > 50);
            QVERIFY(countLeading(image, inside, false, true, false) > 20);
            QVERIFY(countLeading(image, inside, true, false, false) > 20);
        } else {
            // Soft points blend into what lies behind them, hence the wide tolerance of 60.
            QVERIFY(countNear(image, inside, QColor(QStringLiteral("#00bfff")), 60) > 50);
        }
    }

    void histogramScene_data()
    {
        QTest::addColumn<int>("tileMode");
        // Stored as int to match the column's type, which QFETCH must name exactly.
        QTest::newRow("tiled") << int(HistogramSettings::Tiled);
        QTest::newRow("overlapped") << int(HistogramSettings::Overlapped);
    }
    void histogramScene()
    {
        QFETCH(int, tileMode);
        FilledPresenter data;
        fill(data);
        // Like the data, the pane has to outlive the plot, which receives only its address.
        PlotPresenter pane;
        HistogramSettings *settings = pane.histogramSettings();
        settings->set_tileMode(tileMode);
        settings->set_showCaption(true);
        settings->set_hiLoBoundary(25);
        for (int id : {4, 5, 3, 1, 2})
            pane.appendChannelSettings(id);
        QQuickWindow window;
        window.resize(1000, 600);
        HistogramPlot plot(window.contentItem());
        plot.setSize(QSizeF(1000, 600));
        plot.set_defaultChannelColors({QColor(QStringLiteral("#4fc3f7")), QColor(QStringLiteral("#ffb74d")),
                                       QColor(QStringLiteral("#81c784"))});
        plot.set_overlayColors({QColor(Qt::white), QColor(QStringLiteral("#ff00ff")), QColor(QStringLiteral("#ffff00"))});
        plot.set_plotPresenter(&pane);
        plot.set_dataSource(&data.presenter);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QImage image = window.grabWindow();
        QVERIFY(image.save(outputPath(tileMode == HistogramSettings::Tiled ? QStringLiteral("histogram-tiled")
                                                                           : QStringLiteral("histogram-overlapped"))));
        QCOMPARE(image.pixelColor(1, 1), QColor(QStringLiteral("#1e1e1e")));
        const QRect whole(0, 0, image.width(), image.height());
        // The first default channel colour, searched for over the whole picture, since the
        // channels' histograms are spread across it.
        QVERIFY(countNear(image, whole, QColor(QStringLiteral("#4fc3f7")), 30) > 100);
        // Magenta is the second overlay colour and no channel uses it, so these pixels come from a
        // compare lap.
        QVERIFY(countLeading(image, whole, true, false, true) > 20);
    }
};

QTEST_MAIN(TestPlotScenes)
#include "tst_plotscenes.moc"
