// The line plot's cursor pane and its milestone layer: the vertex arrays the pane builds from a
// presenter filled by hand (cursor line, the second cursor's dashes, the bar, the x-zoom box), what
// a window shows of them over a painted plot (Xvfb, Mesa's software OpenGL), the difference label
// it hands the layer, and what the layer paints and repaints.
#include "glrenderharness.h"
#include "signalcounter.h"
#include "lineplotcursorpane.h"
#include "lineplotmilestonelayer.h"
#include "lineplotvertexdata.h"
#include "presenterfixture.h"

#include <QImage>
#include <QPainter>
#include <QQuickPaintedItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <cmath>

namespace {

constexpr int W = 500, H = 300;
const QRect dataArea(50, 20, 400, 200);
const QColor cursor(255, 200, 0), foreground(255, 255, 255);

struct Vertex
{
    double x, y;
    std::uint32_t color;
};

// Line vertices back in item pixels, rounded to a hundredth.
QList<Vertex> vertices(const std::vector<float> &array)
{
    QList<Vertex> out;
    for (std::size_t i = 0; i + LineVertex::floatCount <= array.size(); i += LineVertex::floatCount) {
        const double x = (double(array[i]) + 1) / 2 * W;
        const double y = (1 - double(array[i + 1])) / 2 * H;
        out.append({std::round(x * 100) / 100, std::round(y * 100) / 100, colorWordOfFloat(array[i + 2])});
    }
    return out;
}

// The opaque segments of a strip, and a check that the strip never ramps: every segment that
// joins a transparent vertex to an opaque one has no length.
QList<QLineF> opaqueSegments(const QList<Vertex> &strip, bool *ramps)
{
    QList<QLineF> out;
    *ramps = false;
    for (qsizetype i = 1; i < strip.size(); ++i) {
        const Vertex &a = strip.at(i - 1), &b = strip.at(i);
        if (a.color != 0 && b.color != 0)
            out.append(QLineF(a.x, a.y, b.x, b.y));
        else if ((a.color == 0) != (b.color == 0) && (a.x != b.x || a.y != b.y))
            *ramps = true;
    }
    return out;
}

// What lies under the pane in a plot: its background, and one opaque trace across rows 100 to 103.
const QColor background(0, 0, 120), trace(200, 40, 40);
constexpr int traceTop = 100, traceRows = 4;

class PaintedPlot : public QQuickPaintedItem
{
public:
    using QQuickPaintedItem::QQuickPaintedItem;
    void paint(QPainter *painter) override
    {
        painter->fillRect(QRectF(0, 0, width(), height()), background);
        painter->fillRect(QRectF(0, traceTop, width(), traceRows), trace);
    }
};

// Pixels of a window grab and the colour each should have.
using Probes = QList<std::pair<QPoint, QColor>>;

QString failedProbes(const QImage &image, const Probes &probes)
{
    QStringList failures;
    for (const auto &[at, expected] : probes) {
        const QColor seen = image.pixelColor(at);
        if (std::abs(seen.red() - expected.red()) > 2 || std::abs(seen.green() - expected.green()) > 2
            || std::abs(seen.blue() - expected.blue()) > 2)
            failures << QStringLiteral("(%1, %2) is %3, not %4")
                            .arg(at.x())
                            .arg(at.y())
                            .arg(seen.name(), expected.name());
    }
    return failures.join(QStringLiteral("; "));
}

} // namespace

class TestLinePlotCursorPane : public QObject
{
    Q_OBJECT

    std::unique_ptr<PresenterFixture> m_fixture;

    LogsDataPresenter *presenter() { return m_fixture->presenter.get(); }

    // Window 0..100; the cursors as the model reports them, the second one only in dual mode.
    void report(const QList<double> &cursors)
    {
        QMetaObject::invokeMethod(presenter(), "onCoordinateSystemChanged", Qt::DirectConnection,
                                  Q_ARG(LogXValue, 0.0), Q_ARG(LogXValue, 100.0), Q_ARG(LogXValue, 0.0),
                                  Q_ARG(LogXValue, 100.0), Q_ARG(QList<LogXValue>, cursors), Q_ARG(double, 1.0),
                                  Q_ARG(QString, QStringLiteral("Time (s)")), Q_ARG(XAxis::XAxisMode, XAxis::Time),
                                  Q_ARG(LogXValue, 0.0));
        m_fixture->settle();
    }

    std::unique_ptr<LinePlotCursorPane> makePane(const QRect &area = dataArea)
    {
        auto pane = std::make_unique<LinePlotCursorPane>();
        pane->setSize(QSizeF(W, H));
        pane->set_cursorColor(cursor);
        pane->set_foregroundColor(foreground);
        pane->set_plotDataArea(area);
        pane->set_dataSource(presenter());
        return pane;
    }

private slots:
    void init() { m_fixture = std::make_unique<PresenterFixture>(); }
    void cleanup() { m_fixture.reset(); }

    void buildsTheCursorLayer_data()
    {
        QTest::addColumn<bool>("dual");
        QTest::addColumn<QList<double>>("cursors");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<int>("zoomFirst");
        QTest::addColumn<int>("zoomSecond");
        QTest::addColumn<int>("lineVertices");
        QTest::addColumn<int>("dashes");
        QTest::addColumn<QLineF>("lastDash");
        QTest::addColumn<QLineF>("bar");
        QTest::addColumn<QString>("label");

        const QLineF none;
        // 50 is x 250 and 25 is x 150 across the data area.
        QTest::newRow("single cursor") << false << QList<double>{50} << dataArea << -1 << -1 << 2 << 0 << none
                                       << none << QString();
        QTest::newRow("dual cursor") << true << QList<double>{50, 25} << dataArea << -1 << -1 << 86 << 20
                                     << QLineF(150, 210, 150, 215) << QLineF(250, 199, 150, 199)
                                     << QStringLiteral("25.000");
        QTest::newRow("difference") << true << QList<double>{12.5, 10.25} << dataArea << -1 << -1 << 86 << 20
                                    << QLineF(91, 210, 91, 215) << QLineF(100, 199, 91, 199)
                                    << QStringLiteral("2.250");
        QTest::newRow("negative difference") << true << QList<double>{10.25, 12.5} << dataArea << -1 << -1 << 86
                                             << 20 << QLineF(100, 210, 100, 215) << QLineF(91, 199, 100, 199)
                                             << QStringLiteral("-2.250");
        QTest::newRow("shortened last dash") << true << QList<double>{50, 25} << QRect(50, 20, 400, 203) << -1 << -1
                                             << 90 << 21 << QLineF(150, 220, 150, 223)
                                             << QLineF(250, 202, 150, 202) << QStringLiteral("25.000");
        QTest::newRow("second cursor left of the window")
            << true << QList<double>{50, -10} << dataArea << -1 << -1 << 6 << 0 << none << QLineF(250, 199, 50, 199)
            << QStringLiteral("60.000");
        QTest::newRow("x zoom") << true << QList<double>{50, 25} << dataArea << 300 << 120 << 0 << 0 << none << none
                                << QString();
    }

    void buildsTheCursorLayer()
    {
        QFETCH(bool, dual);
        QFETCH(QList<double>, cursors);
        QFETCH(QRect, area);
        QFETCH(int, zoomFirst);
        QFETCH(int, zoomSecond);
        QFETCH(int, lineVertices);
        QFETCH(int, dashes);
        QFETCH(QLineF, lastDash);
        QFETCH(QLineF, bar);
        QFETCH(QString, label);

        if (dual)
            presenter()->toggleDualCursorMode();
        report(cursors);
        QCOMPARE(presenter()->cursorPositions().size(), cursors.size());
        auto pane = makePane(area);
        pane->set_xZoomFirstX(zoomFirst);
        pane->set_xZoomSecondX(zoomSecond);

        const LinePlotCursorPaneFrame &frame = pane->frame();
        QCOMPARE(frame.clipRect, area);
        QCOMPARE(frame.itemWidth, W);
        QCOMPARE(frame.itemHeight, H);
        QCOMPARE(frame.generation, pane->rebuildCounter());
        const QList<Vertex> strip = vertices(frame.lineVertices);
        QCOMPARE(strip.size(), lineVertices);
        bool ramps = false;
        const QList<QLineF> segments = opaqueSegments(strip, &ramps);
        QVERIFY(!ramps);
        for (const Vertex &v : strip)
            QVERIFY(v.color == 0 || v.color == packColorRgba(cursor));

        if (lineVertices > 0 && cursors.first() >= 0 && cursors.first() <= 100) {
            const double x1 = 50 + cursors.first() * 4;
            QCOMPARE(segments.first(), QLineF(x1, area.top(), x1, area.top() + area.height()));
        }
        const QList<QLineF> dashLines = segments.mid(1, dashes);
        QCOMPARE(dashLines.size(), dashes);
        for (int i = 0; i < dashes; ++i)
            QCOMPARE(dashLines.at(i).y1(), double(area.top() + 10 * i));
        if (dashes > 0)
            QCOMPARE(dashLines.last(), lastDash);
        if (!bar.isNull())
            QCOMPARE(segments.last(), bar);

        const LinePlotMilestoneLayer *layer = pane->milestoneLayer();
        QCOMPARE(layer->labelVisible(), !label.isEmpty());
        QCOMPARE(layer->labelText(), label);
        if (!label.isEmpty()) {
            QCOMPARE(layer->labelPosition(), QPointF((bar.x1() + bar.x2()) / 2, area.bottom() - 34));
            QCOMPARE(layer->labelColor(), cursor);
        }

        const QList<Vertex> box = vertices(frame.triangleVertices);
        if (zoomFirst < 0) {
            QVERIFY(box.isEmpty());
            return;
        }
        QCOMPARE(box.size(), 6);
        const QList<QPointF> corners{{120, 20}, {300, 20}, {120, 220}, {300, 20}, {300, 220}, {120, 220}};
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(QPointF(box.at(i).x, box.at(i).y), corners.at(i));
            QCOMPARE(box.at(i).color & 0xffu, 77u);
        }
    }

    // The pane in a window over a painted plot: the box veils what lies under it, the lines are
    // opaque, and all of it is clipped to the data area widened upwards by 10 pixels, where the bar
    // of a plot too short to hold it lies.
    void drawnInAWindow_data()
    {
        QTest::addColumn<bool>("dual");
        QTest::addColumn<QList<double>>("cursors");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<int>("zoomFirst");
        QTest::addColumn<int>("zoomSecond");
        QTest::addColumn<Probes>("probes");

        // White at alpha 0.3 (77 of 255) over the background and over the trace.
        const QColor veiled(77, 77, 161), veiledTrace(217, 105, 105);
        const auto pixel = [](int x, int y, const QColor &colour) { return std::pair(QPoint(x, y), colour); };
        // Data area rows 20 to 219, columns 50 to 449; the box from x 120 to 300.
        QTest::newRow("a zoom box veils the data")
            << true << QList<double>{50, 25} << dataArea << 300 << 120
            << Probes{pixel(200, 20, veiled),    pixel(200, 219, veiled),  pixel(200, 101, veiledTrace),
                      pixel(200, 19, background), pixel(200, 220, background), pixel(120, 60, veiled),
                      pixel(119, 60, background), pixel(299, 60, veiled),  pixel(300, 60, background),
                      pixel(350, 101, trace),     pixel(250, 60, veiled)}; // no cursor line under the box
        QTest::newRow("a zoom box dragged past the data area stops at its edges")
            << false << QList<double>{50} << dataArea << 10 << 490
            << Probes{pixel(50, 60, veiled),      pixel(49, 60, background), pixel(449, 60, veiled),
                      pixel(450, 60, background), pixel(20, 60, background), pixel(480, 60, background),
                      pixel(449, 220, background)};
        // 50.125 is x 250.5: the line fills column 250 alone.
        QTest::newRow("the cursor line over the data area")
            << false << QList<double>{50.125} << dataArea << -1 << -1
            << Probes{pixel(250, 20, cursor),      pixel(250, 120, cursor),     pixel(250, 219, cursor),
                      pixel(250, 101, cursor),     pixel(250, 19, background),  pixel(250, 220, background),
                      pixel(249, 120, background), pixel(251, 120, background), pixel(300, 120, background)};
        // A data area 12 rows high from row 100: the bar 20 rows above its bottom row (111) lies
        // at row 91, above the area but inside the 10 rows the clip takes in above it.
        QTest::newRow("a short plot's bar above its data area")
            << true << QList<double>{50.125, 25.125} << QRect(50, 100, 400, 12) << -1 << -1
            << Probes{pixel(175, 91, cursor),      pixel(175, 89, background), pixel(175, 93, background),
                      pixel(250, 105, cursor),     pixel(250, 99, background), pixel(250, 112, background),
                      pixel(150, 102, cursor),     pixel(150, 107, background)};
        // 8 rows high: the bar at row 87 is beyond the widened clip and is cut; the lines stay.
        QTest::newRow("a bar further above is cut")
            << true << QList<double>{50.125, 25.125} << QRect(50, 100, 400, 8) << -1 << -1
            << Probes{pixel(175, 86, background), pixel(175, 87, background), pixel(175, 88, background),
                      pixel(250, 103, cursor), pixel(250, 107, cursor), pixel(250, 108, background)};
    }

    void drawnInAWindow()
    {
        QFETCH(bool, dual);
        QFETCH(QList<double>, cursors);
        QFETCH(QRect, area);
        QFETCH(int, zoomFirst);
        QFETCH(int, zoomSecond);
        QFETCH(Probes, probes);

        if (dual)
            presenter()->toggleDualCursorMode();
        report(cursors);
        QQuickWindow window;
        window.resize(W, H);
        PaintedPlot plot(window.contentItem());
        plot.setSize(QSizeF(W, H));
        const auto pane = makePane(area);
        pane->setParentItem(window.contentItem());
        pane->set_xZoomFirstX(zoomFirst);
        pane->set_xZoomSecondX(zoomSecond);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Once the painted plot's texture has come through, the pane is drawn over it.
        QImage grab;
        QTRY_VERIFY((grab = window.grabWindow(), grab.pixelColor(5, traceTop) == trace));
        QVERIFY(grab.save(testOutputPath(QStringLiteral("cursor pane ") + QTest::currentDataTag())));
        const QString failures = failedProbes(grab, probes);
        QVERIFY2(failures.isEmpty(), qPrintable(failures));
    }

    void keepsTheLabelWithoutCursors()
    {
        presenter()->toggleDualCursorMode();
        report({50, 25});
        auto pane = makePane();
        QVERIFY(pane->milestoneLayer()->labelVisible());
        report({});
        QVERIFY(presenter()->cursorPositions().isEmpty());
        QVERIFY(pane->frame().lineVertices.empty());
        QVERIFY(pane->frame().triangleVertices.empty());
        QCOMPARE(pane->milestoneLayer()->labelText(), QStringLiteral("25.000"));
    }

    void rebuildsOnlyOnChange()
    {
        report({50});
        auto pane = makePane();
        const int rebuilds = pane->rebuildCounter();
        QVERIFY(!pane->set_xZoomFirstX(-1));
        QVERIFY(!pane->set_cursorColor(cursor));
        QCOMPARE(pane->rebuildCounter(), rebuilds);
        QVERIFY(pane->set_xZoomFirstX(10));
        QCOMPARE(pane->rebuildCounter(), rebuilds + 1);
        // Without a presenter the frame is empty, but still new.
        pane->set_dataSource(nullptr);
        QCOMPARE(pane->rebuildCounter(), rebuilds + 2);
        QVERIFY(pane->frame().triangleVertices.empty());
    }

    void followsTheChannelCount()
    {
        auto pane = makePane();
        QSignalSpy spy(pane.get(), &LinePlotCursorPane::axisLegendChannelQtyChanged);
        pane->set_channelSettings(PlotChannelSettingsList(3));
        QCOMPARE(pane->axisLegendChannelQty(), 3);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(pane->getLegendItemIDAtMousePosition(10, 10), 0);
    }

    void feedsTheMilestoneLayer_data()
    {
        QTest::addColumn<int>("fontPx");
        QTest::addColumn<int>("expected");
        QTest::newRow("unset") << 0 << 12;
        QTest::newRow("set") << 15 << 15;
    }

    void feedsTheMilestoneLayer()
    {
        QFETCH(int, fontPx);
        QFETCH(int, expected);
        auto pane = makePane();
        LinePlotDrawing::RaceMilestonUIElement element;
        element.rect = QRect(60, 2, 80, 14);
        pane->set_legendFontSizePx(fontPx);
        pane->set_milestoneUIElements({element});
        const LinePlotMilestoneLayer *layer = pane->milestoneLayer();
        QCOMPARE(layer->elements().size(), 1);
        QVERIFY(layer->flags().testFlag(QQuickItem::ItemHasContents));
        QCOMPARE(layer->font().pixelSize(), expected);
        QCOMPARE(layer->font().family(), QStringLiteral("B612"));
        QCOMPARE(layer->size(), QSizeF(W, H));
        QCOMPARE(layer->z(), 1.0);
        QCOMPARE(layer->parentItem(), pane.get());
    }

    // Until it first has a line or a box to draw, the pane has no node: in a window, a plot's
    // cursor layer stays out of the scene until its log reports a cursor.
    void nodeOnceThereIsSomethingToDraw()
    {
        class WatchedPane : public LinePlotCursorPane
        {
        public:
            std::atomic_int nodes = 0;

        protected:
            QSGNode *updatePaintNode(QSGNode *node, UpdatePaintNodeData *data) override
            {
                QSGNode *kept = LinePlotCursorPane::updatePaintNode(node, data);
                if (kept != nullptr)
                    ++nodes;
                return kept;
            }
        };
        QQuickWindow window;
        window.resize(W, H);
        WatchedPane pane;
        pane.setParentItem(window.contentItem());
        pane.setSize(QSizeF(W, H));
        pane.set_cursorColor(cursor);
        pane.set_plotDataArea(dataArea);
        pane.set_dataSource(presenter());
        QVERIFY(pane.frame().lineVertices.empty());
        SignalCounter swapped(&window, &QQuickWindow::frameSwapped);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(swapped.count() > 0);
        QCOMPARE(pane.nodes.load(), 0);
        report({50});
        QVERIFY(!pane.frame().lineVertices.empty());
        QTRY_VERIFY(pane.nodes.load() > 0);
    }

    void milestoneLayerRepaints()
    {
        LinePlotMilestoneLayer layer;
        // Presses pass through to the line plot's mouse area below.
        QCOMPARE(layer.acceptedMouseButtons(), Qt::NoButton);
        layer.setCursorDeltaLabel(QStringLiteral("1.000"), QPointF(10, 20), cursor, true);
        layer.setCursorDeltaLabel(QStringLiteral("1.000"), QPointF(10, 20), cursor, true);
        QCOMPARE(layer.repaintRequests(), 1);
        layer.setMilestones({}, QFont(), QColor(), QColor(), QColor(), QColor());
        layer.setMilestones({}, QFont(), QColor(), QColor(), QColor(), QColor());
        QCOMPARE(layer.repaintRequests(), 3);
    }

    void milestoneLayerPaints_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("painted");
        QTest::newRow("hidden") << QStringLiteral("2.250") << false << false;
        QTest::newRow("empty text") << QString() << true << false;
        QTest::newRow("shown") << QStringLiteral("2.250") << true << true;
    }

    void milestoneLayerPaints()
    {
        QFETCH(QString, text);
        QFETCH(bool, visible);
        QFETCH(bool, painted);
        LinePlotMilestoneLayer layer;
        QFont font(QStringLiteral("B612"));
        font.setPixelSize(12);
        layer.setMilestones({}, font, Qt::red, Qt::red, Qt::red, Qt::red);
        layer.setCursorDeltaLabel(text, QPointF(20, 30), cursor, visible);
        QImage image(100, 50, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            layer.paint(&painter);
        }
        bool anything = false;
        for (int y = 0; y < image.height() && !anything; ++y)
            for (int x = 0; x < image.width() && !anything; ++x)
                anything = qAlpha(image.pixel(x, y)) != 0;
        QCOMPARE(anything, painted);
        // With nothing to paint the layer has no contents: no texture of the plot's size is made.
        QCOMPARE(layer.flags().testFlag(QQuickItem::ItemHasContents), painted);
        if (painted) {
            // The label lies on its baseline: ink above row 30, none below it but descenders.
            bool above = false;
            for (int x = 20; x < 60; ++x)
                above = above || qAlpha(image.pixel(x, 25)) != 0;
            QVERIFY(above);
        }
    }
};

QTEST_MAIN(TestLinePlotCursorPane)
#include "tst_lineplotcursorpane.moc"
