// The line plot's QML document in a window drawn for real (Xvfb, OpenGL on Mesa's software
// rasteriser, the threaded render loop), over a presenter holding a reference lap and one
// comparison: each trace where its values put it, the comparison in its overlay colour, the glow
// of the highlighted channel and the axis labels beside the data area.
#include "glrenderharness.h"
#include "lineplot.h"
#include "lineplotaxes.h"
#include "lineplotlines.h"
#include "plotfonts.h"
#include "presenterfixture.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickView>
#include <QtTest>

namespace {

constexpr int W = 640, H = 360;
constexpr KavoriId::Raw speed = 0x400, rpm = 0x401;
const LapIdentifier reference{QStringLiteral("/logs/a.klo"), 1};
const LapIdentifier comparison{QStringLiteral("/logs/b.klo"), 1};

const QColor background(0x1e, 0x1e, 0x1e);
const QColor speedColor(230, 60, 60), rpmColor(60, 220, 90), overlayColor(70, 140, 255);

bool near(const QColor &a, const QColor &b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

// Rows of one column (from top to bottom) whose pixel is near the colour.
QList<int> rowsOf(const QImage &image, int x, int top, int bottom, const QColor &color, int tolerance = 40)
{
    QList<int> rows;
    for (int y = top; y <= bottom; ++y) {
        if (near(image.pixelColor(x, y), color, tolerance))
            rows.append(y);
    }
    return rows;
}

// How many pixels of the rectangle are bright (text and axis lines in the foreground colour).
int brightPixels(const QImage &image, const QRect &rect)
{
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            count += qGray(image.pixel(x, y)) > 150;
    return count;
}

PlotChannelSettings entry(KavoriId::Raw channel, bool highlighted = false)
{
    PlotChannelSettings s;
    s.channelID = channel;
    s.highlighted = highlighted;
    return s;
}

} // namespace

class TestLinePlotScene : public QObject
{
    Q_OBJECT

    PresenterFixture m_fixture;

private slots:
    void initTestCase()
    {
        loadApplicationFonts();
        QVERIFY2(plotFontIsB612(), qPrintable(QFontInfo(plotFont(12)).family()));
        registerPlotDrawingTypes();
        qmlRegisterType<LinePlot>("Kavori", 1, 0, "LinePlotCpp");
        qmlRegisterType<LinePlotLines>("Kavori", 1, 0, "LinePlotLinesCpp");
        qmlRegisterType<LinePlotAxes>("Kavori", 1, 0, "LinePlotAxesCpp");

        PresenterFixture &f = m_fixture;
        f.coordinates(0, 100, 50, 1, QStringLiteral("Time (s)"));
        f.showLaps({reference, comparison});
        // Speed: a zigzag 0 → 200 → 0 → 200 → 0 in the reference, flat at 100 in the comparison.
        const SharedBars speedReference = sharedBars({{{0, 0}, {25, 200}}, {{50, 0}, {75, 200}}, {{100, 0}}});
        const SharedBars speedComparison = sharedBars({{{0, 100}, {100, 100}}});
        // Engine speed, highlighted: a straight rise from 1000 to 7000.
        const SharedBars rpmReference = sharedBars({{{0, 1000}, {100, 7000}}});
        f.previews({{KavoriId(speed), {{reference, speedReference}, {comparison, speedComparison}}},
                    {KavoriId(rpm), {{reference, rpmReference}}}});
        f.lapBars(reference, {{KavoriId(speed), speedReference}, {KavoriId(rpm), rpmReference}});
        f.lapBars(comparison, {{KavoriId(speed), speedComparison}});
        f.properties({{KavoriId(speed), channelRecord(QStringLiteral("Speed"), QStringLiteral("km/h"))},
                      {KavoriId(rpm), channelRecord(QStringLiteral("Engine Speed"), QStringLiteral("rpm"))}});
    }

    void drawsTheTraces()
    {
        QQuickView view;
        view.setColor(background);
        view.resize(W, H);
        QQmlEngine *engine = view.engine();
        engine->addImportPath(QStringLiteral("qrc:/modules"));
        engine->rootContext()->setContextProperty(QStringLiteral("logsDataPresenter"), m_fixture.presenter.get());
        QQmlComponent component(engine);
        component.setData(R"(
import QtQuick
import Kavori.Views 1.0
LinePlot {
    anchors.fill: parent
    dataSource: logsDataPresenter
    showXAxis: true
    showYAxis: true
    foregroundColor: "white"
    defaultChannelColors: ["#e63c3c", "#3cdc5a"]
    overlayColors: ["#ffffff", "#468cff", "#ff00ff"]
}
)",
                          QUrl(QStringLiteral("qrc:/test/LinePlotHost.qml")));
        std::unique_ptr<QObject> root(component.beginCreate(engine->rootContext()));
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *plot = qobject_cast<LinePlot *>(root.get());
        QVERIFY(plot);
        plot->setParentItem(view.contentItem());
        plot->set_channelSettings({entry(speed), entry(rpm, true)});
        component.completeCreate();
        QCOMPARE(plot->defaultChannelColors(), (QList<QColor>{speedColor, rpmColor}));

        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const LinePlotDrawing::PlotDrawingInformation info = plot->plotDrawingInformation();
        const QRect area = info.dataArea;
        QVERIFY2(area.width() > 400 && area.height() > 200, qPrintable(QString::number(area.width())));
        QCOMPARE(plot->findChild<LinePlotLines *>(QStringLiteral("firstOverlaySeries"))->plotDrawArea(), area);
        QTRY_VERIFY(plot->findChild<LinePlotLines *>(QStringLiteral("referenceSeries"))->publishedGeneration() > 0);

        const QImage grab = view.grabWindow();
        QVERIFY(grab.save(testOutputPath(QStringLiteral("lineplot scene"))));
        QCOMPARE(grab.size(), QSize(W, H));
        auto column = [&](double x) { return int(std::lround(area.x() + (x - info.xMin) * info.pixelsPerX)); };
        const int top = area.top(), bottom = area.bottom();

        // Speed reaches 200 at x 25 on the top rows and 0 at x 50 on the bottom rows.
        QVERIFY(!rowsOf(grab, column(25), top, top + 2, speedColor).isEmpty());
        QVERIFY(!rowsOf(grab, column(50), bottom - 2, bottom, speedColor).isEmpty());
        QVERIFY(rowsOf(grab, column(25), top + 10, bottom, speedColor).isEmpty());
        // The comparison: flat at 100, halfway down, in the overlay's colour, not the channel's.
        const QList<int> comparisonRows = rowsOf(grab, column(25), top, bottom, overlayColor);
        QVERIFY(!comparisonRows.isEmpty());
        QVERIFY(std::abs(comparisonRows.first() - (top + bottom) / 2) <= 2);
        // Engine speed glows: its maximum in the top right, its minimum in the bottom left, and
        // across the trace a band several pixels high, brightest at its centre.
        QVERIFY(!rowsOf(grab, column(98), top, top + 8, rpmColor, 80).isEmpty());
        QVERIFY(!rowsOf(grab, column(2), bottom - 8, bottom, rpmColor, 80).isEmpty());
        QList<int> band;
        for (int y = top; y <= bottom; ++y) {
            if (grab.pixelColor(column(60), y).green() > background.green() + 30)
                band.append(y);
        }
        QVERIFY2(band.size() >= 5, qPrintable(QString::number(band.size())));
        const int centre = band.at(band.size() / 2);
        QVERIFY(grab.pixelColor(column(60), centre).green() > grab.pixelColor(column(60), band.first()).green());

        // Labels and titles beside the data area: the y axis strip and the x axis strip hold text.
        QVERIFY(brightPixels(grab, QRect(0, top, area.left() - 8, area.height())) > 100);
        QVERIFY(brightPixels(grab, QRect(area.left(), area.bottom() + 9, area.width(), H - area.bottom() - 9)) > 100);
        // Nothing of the traces outside the data area.
        QVERIFY(rowsOf(grab, column(25), 0, top - 2, speedColor, 30).isEmpty());
    }
};

QTEST_MAIN(TestLinePlotScene)
#include "tst_lineplotscene.moc"
