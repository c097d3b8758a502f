// The line plot's QML document in a window drawn for real (Xvfb, OpenGL on Mesa's software
// rasteriser, the threaded render loop), over a presenter holding a reference lap and one
// comparison: each trace where its values put it, the comparison in its overlay colour, the glow
// of the highlighted channel and the axis labels beside the data area.
#include "glrenderharness.h"
#include "lineplot.h"
#include "lineplotcursorpane.h"
#include "lineplotinputhandler.h"
#include "lineplotqmltypes.h"
#include "plotfonts.h"
#include "presenterfixture.h"
#include "previewplot.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickView>
#include <QThread>
#include <QtTest>

namespace {

constexpr int W = 640, H = 360, previewHeight = 80;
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

// The rows of the column among x - 1 .. x + 1 that holds the colour most: a one-pixel line at a
// fractional x is spread over two columns.
QList<int> lineRows(const QImage &image, int x, int top, int bottom, const QColor &color, int tolerance = 40)
{
    QList<int> best;
    for (int c = x - 1; c <= x + 1; ++c) {
        const QList<int> rows = rowsOf(image, c, top, bottom, color, tolerance);
        if (rows.size() > best.size())
            best = rows;
    }
    return best;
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
        registerLinePlotQmlTypes();
        qmlRegisterType<PreviewPlot>("Kavori", 1, 0, "PreviewPlotCpp");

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
        // Two laps: the second comparison's layer holds nothing and is not drawn at all.
        const auto *second = plot->findChild<LinePlotLines *>(QStringLiteral("secondOverlaySeries"));
        QVERIFY(!second->hasContent() && !second->isVisible());
        QVERIFY(plot->findChild<LinePlotLines *>(QStringLiteral("firstOverlaySeries"))->isVisible());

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

    // The overlays over the same document, with the preview strip under it: dual cursors at 50 and
    // 30, a sector lane, and an event of the comparison at 61 while the comparison is dragged 10 to
    // the right.
    void drawsTheOverlays()
    {
        PresenterFixture &f = m_fixture;
        QMetaObject::invokeMethod(f.presenter.get(), "onLogOpenChanged", Qt::DirectConnection, Q_ARG(bool, true));
        f.presenter->toggleDualCursorMode();
        QMetaObject::invokeMethod(f.presenter.get(), "onCoordinateSystemChanged", Qt::DirectConnection,
                                  Q_ARG(LogXValue, 0.0), Q_ARG(LogXValue, 100.0), Q_ARG(LogXValue, 0.0),
                                  Q_ARG(LogXValue, 100.0), Q_ARG(QList<LogXValue>, (QList<LogXValue>{50, 30})),
                                  Q_ARG(double, 1.0), Q_ARG(QString, QStringLiteral("Time (s)")),
                                  Q_ARG(XAxis::XAxisMode, XAxis::Time), Q_ARG(LogXValue, 0.0));
        f.settle();
        f.milestones({sectorGroup({"S1", "S2"})}, {sectorMilestone(0, 0, 40), sectorMilestone(1, 40, 100)});
        const KavoriId::Raw pit = 0x20000001;
        EventPoint event;
        event.channelId = pit;
        event.x = 61;
        QMetaObject::invokeMethod(
            f.presenter.get(), "updateEventPoints", Qt::DirectConnection, Q_ARG(LapIdentifier, comparison),
            Q_ARG(QList<EventPoint>, {event}),
            Q_ARG(ChannelIdToProperties,
                  (ChannelIdToProperties{{KavoriId(pit), channelRecord(QStringLiteral("Pit"), {})}})));
        f.presenter->beginLiveOffsetPreview(1);
        f.presenter->updateLiveOffsetPreviewDataDelta(10);

        QQuickView view;
        view.setColor(background);
        view.resize(W, H + previewHeight);
        QQmlEngine *engine = view.engine();
        engine->addImportPath(QStringLiteral("qrc:/modules"));
        engine->rootContext()->setContextProperty(QStringLiteral("logsDataPresenter"), f.presenter.get());
        QQmlComponent component(engine);
        component.setData(R"(
import QtQuick
import Kavori 1.0
import Kavori.Views 1.0
Item {
    width: 640; height: 440
    LinePlot {
        objectName: "plot"
        width: 640; height: 360
        dataSource: logsDataPresenter
        showXAxis: true
        showYAxis: true
        showRaceMilestones: true
        showAllEvents: true
        foregroundColor: "white"
        cursorColor: "#ffcc00"
        defaultChannelColors: ["#e63c3c", "#3cdc5a"]
        overlayColors: ["#ffffff", "#468cff", "#ff00ff"]
        raceMilestoneNormalRectangleColor: "#40c0ff"
        raceMilestoneHighlightRectangleColor: "#ff8040"
        raceMilestoneNormalTextColor: "white"
        raceMilestoneHighlightTextColor: "white"
    }
    PreviewPlotCpp {
        objectName: "preview"
        y: 360; width: 640; height: 80
        dataSource: logsDataPresenter
        channelId: 1024
        showLaps: true
        backgroundColor: "#101018"
        foregroundColor: "white"
        cursorColor: "#ffcc00"
        overlayPreviewColors: ["#e63c3c", "#468cff"]
        raceMilestoneNormalRectangleColor: "#40c0ff"
        raceMilestoneHighlightRectangleColor: "#ff8040"
        raceMilestoneNormalTextColor: "white"
        raceMilestoneHighlightTextColor: "white"
        Rectangle {
            x: parent.selectionBarX; width: parent.selectionBarWidth; height: parent.height
            color: "#30ffffff"
        }
    }
}
)",
                          QUrl(QStringLiteral("qrc:/test/OverlaysHost.qml")));
        std::unique_ptr<QObject> root(component.beginCreate(engine->rootContext()));
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *host = qobject_cast<QQuickItem *>(root.get());
        QVERIFY(host);
        auto *plot = host->findChild<LinePlot *>(QStringLiteral("plot"));
        auto *preview = host->findChild<PreviewPlot *>(QStringLiteral("preview"));
        QVERIFY(plot && preview);
        host->setParentItem(view.contentItem());
        plot->set_channelSettings({entry(speed), entry(rpm, true)});
        // The milestone area is announced where bindings may run: on the GUI thread.
        QList<bool> onGuiThread;
        connect(
            preview, &PreviewPlot::raceMilestoneDrawAreaChanged, this,
            [&] { onGuiThread.append(QThread::currentThread() == qApp->thread()); }, Qt::DirectConnection);
        component.completeCreate();

        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto *pane = plot->findChild<LinePlotCursorPane *>(QStringLiteral("cursorPane"));
        QVERIFY(pane);
        QTRY_VERIFY(pane->publishedGeneration() > 0 && !pane->frame().lineVertices.empty());
        QTRY_VERIFY(!onGuiThread.isEmpty());
        QVERIFY(!onGuiThread.contains(false));
        QVERIFY(preview->raceMilestoneDrawArea().isValid());
        QVERIFY(preview->selectionBarWidth() > 0);
        const LinePlotDrawing::PlotDrawingInformation info = plot->plotDrawingInformation();
        const QRect area = info.dataArea;
        auto column = [&](double x) { return int(std::lround(area.x() + (x - info.xMin) * info.pixelsPerX)); };
        const QColor cursor(0xff, 0xcc, 0x00);
        const int x1 = area.x() + 50 * area.width() / 100, x2 = area.x() + 30 * area.width() / 100;
        // The cursor over the whole data area, once the layers' textures have come through.
        QImage grab;
        QTRY_VERIFY((grab = view.grabWindow(),
                     lineRows(grab, x1, area.top(), area.bottom(), cursor, 30).size() > area.height() * 9 / 10));
        QVERIFY(grab.save(testOutputPath(QStringLiteral("lineplot overlays"))));
        // The second cursor dashed: about half its rows.
        const QList<int> dashed = lineRows(grab, x2, area.top(), area.bottom(), cursor, 30);
        QVERIFY2(dashed.size() > area.height() * 4 / 10 && dashed.size() < area.height() * 6 / 10,
                 qPrintable(QString::number(dashed.size())));
        int dashColumn = x2 - 1;
        for (int c = x2; c <= x2 + 1; ++c) {
            if (rowsOf(grab, c, area.top(), area.bottom(), cursor, 30).size()
                > rowsOf(grab, dashColumn, area.top(), area.bottom(), cursor, 30).size())
                dashColumn = c;
        }
        // Between the dashes the background shows, with no ramp of colour across the gap.
        int gaps = 0;
        for (int y = area.top() + 120; y < area.top() + 160; ++y)
            gaps += near(grab.pixelColor(dashColumn, y), background, 40);
        QVERIFY2(gaps >= 8, qPrintable(QString::number(gaps)));
        // The bar joins them 20 rows above the bottom.
        int bar = 0;
        for (int x = x2 + 2; x < x1 - 1; ++x)
            bar += near(grab.pixelColor(x, area.bottom() - 20), cursor, 30);
        QVERIFY2(bar > (x1 - x2) * 8 / 10, qPrintable(QString::number(bar)));
        // A milestone box's outline in the milestone colour.
        const QRect lane = plot->raceMilestoneDrawArea();
        QVERIFY(lane.isValid());
        QVERIFY(brightPixels(grab, lane) > 50);
        int outline = 0;
        for (int x = lane.left(); x <= lane.right(); ++x)
            for (int y = lane.top(); y <= lane.bottom(); ++y)
                // The outline lies on pixel edges: two rows at half strength over the background.
                outline += near(grab.pixelColor(x, y), QColor(0x2f, 0x6f, 0x8f), 16);
        QVERIFY2(outline > 40, qPrintable(QString::number(outline)));
        // The comparison's flag moved with its trace: at 71, none left at 61.
        // Its dashed line is near white where the traces are dim, in the lower part of the area.
        const int lower = area.top() + area.height() * 55 / 100, span = area.height() * 30 / 100;
        const int shifted = brightPixels(grab, QRect(column(71) - 1, lower, 3, span));
        const int original = brightPixels(grab, QRect(column(61) - 1, lower, 3, span));
        QVERIFY2(shifted > span / 3 && original < 5, qPrintable(QStringLiteral("%1 %2").arg(shifted).arg(original)));
        // The preview strip's cursor line, under the selection bar's veil.
        const std::optional<int> previewCursor = preview->cursorLineX();
        QVERIFY(previewCursor.has_value());
        // An antialiased line on a whole pixel x: two columns at half strength, still yellow.
        int yellow = 0;
        for (int y = H; y < H + previewHeight; ++y) {
            const QColor c = grab.pixelColor(*previewCursor - 1, y);
            yellow += c.red() > 100 && c.red() - c.blue() > 70 && c.green() - c.blue() > 50;
        }
        QVERIFY2(yellow > 10, qPrintable(QString::number(yellow)));
        f.presenter->cancelLiveOffsetPreview();
    }
};

QTEST_MAIN(TestLinePlotScene)
#include "tst_lineplotscene.moc"
