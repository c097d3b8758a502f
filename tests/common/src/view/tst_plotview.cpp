/*
 * Shows a plot view, created from QML text, in a real window and checks which changes make it draw
 * again. The view counts its own content synchronisations, and repainted() renders a frame at once
 * and compares that count with the last one it saw, so a call also uses up the repaints pending
 * until then. A counting channel manager shows in a similar way when decimal places are looked up
 * again. Setup builds the configuration and source before the view that binds to them, and cleanup
 * takes them down after it.
 */
#include "plotxyview.h"
#include "staticplotpresenter.h"
#include "stubchannelmanager.h"
#include "xyrenderer.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

namespace {

// Counts the frames in which the item's content was synchronised: one per scheduled repaint.
class CountingView : public PlotXYView
{
    Q_OBJECT

public:
    int paints = 0;

protected:
    // Qt calls this while a frame is synchronised, and only if the item was marked for an update.
    // The GUI thread is blocked meanwhile, which is why a plain int will do. The call is passed on
    // so that the view still draws.
    QSGNode *updatePaintNode(QSGNode *node, UpdatePaintNodeData *data) override
    {
        ++paints;
        return PlotXYView::updatePaintNode(node, data);
    }
};

// Two decimal places for every channel, counting the questions.
class CountingChannelManager : public StubChannelManager
{
public:
    int questions = 0;
    int decPlaces(KavoriId::Raw) override
    {
        ++questions;
        return 2;
    }
};

using Reason = PlotDataSource::PlotUpdateReason;

} // namespace

class TestPlotView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void freshViewDefaults();
    void sourceUpdatesRepaintWhenTheWindowIsShown_data();
    void sourceUpdatesRepaintWhenTheWindowIsShown();
    void propertiesAndFocusThatRepaint();
    void replacedSourcesStayConnectedOnce();
    void decimalPlacesFollowTheChannelManager();
    void staticPointsAreDrawn();

private:
    // Synchronises a frame now and tells whether the item's content was repainted in it.
    bool repainted();

    std::unique_ptr<QQuickView> m_window;
    // Created by the QML component without a QObject parent, so cleanup() deletes it; the window's
    // content item is only its visual parent.
    CountingView *m_view = nullptr;
    std::unique_ptr<PlotConfig> m_config;
    std::unique_ptr<StaticPlotPresenter> m_source;
    CountingChannelManager m_channels;
    int m_seenPaints = 0;
};

void TestPlotView::initTestCase()
{
    // The type must be registered before init() compiles the QML text that imports PlotViewTest
    // 1.0.
    qmlRegisterType<CountingView>("PlotViewTest", 1, 0, "CountingView");
}

void TestPlotView::init()
{
    m_config = std::make_unique<PlotConfig>();
    m_source = std::make_unique<StaticPlotPresenter>();
    m_channels.questions = 0;
    m_window = std::make_unique<QQuickView>();
    m_window->resize(400, 300);
    // The names must be in the context before the component is created, because the QML text binds
    // plotConfig and plotData to them during creation.
    m_window->rootContext()->setContextProperty(QStringLiteral("channelManager"), &m_channels);
    m_window->rootContext()->setContextProperty(QStringLiteral("testConfig"), m_config.get());
    m_window->rootContext()->setContextProperty(QStringLiteral("testSource"), m_source.get());
    QQmlComponent component(m_window->engine());
    component.setData("import PlotViewTest 1.0\n"
                      "CountingView { width: 400; height: 300; plotConfig: testConfig; plotData: testSource }",
                      QUrl());
    m_view = qobject_cast<CountingView *>(component.create(m_window->rootContext()));
    QVERIFY2(m_view, qPrintable(component.errorString()));
    // An item made by a component has no place in a scene yet; without a parent item it would not
    // be painted.
    m_view->setParentItem(m_window->contentItem());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Uses up the repaints of the first frames, so a test starts with none pending.
    repainted();
}

void TestPlotView::cleanup()
{
    // The view goes first, while the engine, source and configuration its bindings refer to still
    // exist.
    delete m_view;
    m_view = nullptr;
    m_window.reset();
    m_source.reset();
    m_config.reset();
    m_seenPaints = 0;
}

bool TestPlotView::repainted()
{
    // Grabbing renders a frame before it returns, so the counter is up to date on the next line
    // without waiting for the event loop.
    m_window->grabWindow();
    const bool any = m_view->paints > m_seenPaints;
    m_seenPaints = m_view->paints;
    return any;
}

void TestPlotView::freshViewDefaults()
{
    PlotXYView view;
    QCOMPARE(view.plotConfig(), nullptr);
    QCOMPARE(view.backgroundColor(), QColor(Qt::black));
    QCOMPARE(view.foregroundColor(), QColor(Qt::white));
    QCOMPARE(view.cursorColor(), QColor(Qt::yellow));
    QCOMPARE(view.focusColor(), QColor(Qt::blue));
    QVERIFY(view.realTimeTracesVisible());
    QVERIFY(!view.referenceBestTracesVisible());
    QVERIFY(view.showXAxisLabel() && view.showYAxisLabel() && view.showLegend());
    QCOMPARE(view.dataLineWidth(), 1);
    QCOMPARE(view.legendDataIndex() + view.cursorDataIndex() + view.selectedDataIndex(), 0);
    QVERIFY(view.mirrorVertically());
    QVERIFY(view.textureFollowsItemSize());
    QCOMPARE(view.plottingSurfaceRect(), QRect());
    QVERIFY(!view.set_dataLineWidth(1));
    QSignalSpy width(&view, &PlotView::dataLineWidthChanged);
    QVERIFY(view.set_dataLineWidth(2));
    QCOMPARE(width.at(0).at(0), QVariant(2));
}

void TestPlotView::sourceUpdatesRepaintWhenTheWindowIsShown_data()
{
    QTest::addColumn<bool>("realTime");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<int>("legend");
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("reason");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("repaint");

    QTest::newRow("window moved, real time shown") << true << 1 << 1 << 1 << 5 << true << true;
    // Index 0 is the real-time one. In the rows with reasons 5 and 6 a repaint is expected only if
    // real-time traces are shown or one of the three indexes is 0; here neither holds.
    QTest::newRow("window moved, nothing real time") << false << 1 << 1 << 1 << 5 << true << false;
    QTest::newRow("new data, nothing real time") << false << 1 << 2 << 3 << 6 << true << false;
    QTest::newRow("new data, legend on real time") << false << 1 << 0 << 3 << 6 << true << true;
    QTest::newRow("new data, cursor on real time") << false << 0 << 2 << 3 << 6 << true << true;
    QTest::newRow("new data, selection on real time") << false << 2 << 2 << 0 << 6 << true << true;
    QTest::newRow("view changed, nothing real time") << false << 1 << 1 << 1 << 8 << true << true;
    QTest::newRow("reference changed") << false << 1 << 1 << 1 << 4 << true << true;
    QTest::newRow("invisible, view changed") << true << 0 << 0 << 0 << 8 << false << false;
    QTest::newRow("invisible, reference changed") << true << 0 << 0 << 0 << 4 << false << false;
}

void TestPlotView::sourceUpdatesRepaintWhenTheWindowIsShown()
{
    QFETCH(bool, realTime);
    QFETCH(int, cursor);
    QFETCH(int, legend);
    QFETCH(int, selected);
    QFETCH(int, reason);
    QFETCH(bool, visible);
    m_view->set_realTimeTracesVisible(realTime);
    m_view->set_cursorDataIndex(cursor);
    m_view->set_legendDataIndex(legend);
    m_view->set_selectedDataIndex(selected);
    m_view->setVisible(visible);
    // The setters above may schedule a repaint themselves; it is used up here so that only the
    // signal counts.
    repainted();
    m_channels.questions = 0;
    emit m_source->updated(Reason(reason));
    if (!visible)
        m_view->setVisible(true);
    QTEST(repainted() && visible, "repaint");
    // The decimal places are refreshed for a change of reference data, visible or not.
    QCOMPARE(m_channels.questions > 0, reason == PlotDataSource::ReferenceChanged);
}

void TestPlotView::propertiesAndFocusThatRepaint()
{
    QVERIFY(m_view->set_backgroundColor(Qt::darkGray));
    // A new background colour does not schedule a repaint by itself; the explicit repaint() below
    // does.
    QVERIFY(!repainted());
    m_view->repaint();
    QVERIFY(repainted());
    m_view->set_selectedDataIndex(3);
    QVERIFY(repainted());
    m_view->set_legendDataIndex(3);
    QVERIFY(repainted());
    m_view->set_cursorDataIndex(3);
    QVERIFY(repainted());
    m_config->xAxis()->set_minorDivisions(7);
    QVERIFY(repainted());
    m_view->setFocus(true);
    QVERIFY(m_view->hasFocus());
    QVERIFY(repainted());
    m_view->set_showLegend(false);
    QVERIFY(!repainted());
}

void TestPlotView::replacedSourcesStayConnectedOnce()
{
    StaticPlotPresenter other;
    // The first source is swapped out and back in, and the other ends up as secondary. A
    // connection left over from a swap would double the answers: 18 questions instead of 9 for the
    // first signal.
    m_view->set_plotData(&other);
    m_view->set_plotData(m_source.get());
    m_view->set_plotDataSecondary(&other);
    repainted();
    // Nine series follow the channel manager: one question each per connection.
    m_channels.questions = 0;
    emit m_source->updated(PlotDataSource::ReferenceChanged);
    QCOMPARE(m_channels.questions, 9);
    emit other.updated(PlotDataSource::ReferenceChanged);
    QCOMPARE(m_channels.questions, 18);
    QVERIFY(repainted());
    // The view must let go of the local source, which is destroyed at the end of this function
    // while the view lives on until cleanup().
    m_view->set_plotData(nullptr);
    m_view->set_plotDataSecondary(nullptr);
    emit other.updated(PlotDataSource::ViewChanged);
    QVERIFY(repainted());
}

void TestPlotView::decimalPlacesFollowTheChannelManager()
{
    // The component completed with the configuration bound: the channel manager was asked.
    QCOMPARE(m_config->getXSeriesConfig(0)->decPlaces(), 2u);
    QCOMPARE(m_config->getYSeriesConfig(7)->decPlaces(), 2u);

    PlotSeriesConfig *own = m_config->getYSeriesConfig(1);
    // An entry that overrides the channel manager keeps its own 5 through the refresh; y series 0
    // does not, so its 4 goes back to 2. The z series row is not refreshed and keeps 6.
    own->set_overrideChannelManager(true);
    own->set_decPlaces(5);
    m_config->getYSeriesConfig(0)->set_decPlaces(4);
    m_config->zSeries()->resize(1, m_config.get());
    m_config->zSeries()->rowAt(0)->set_decPlaces(6);
    repainted();
    QSignalSpy updated(m_config.get(), &PlotConfig::updated);
    QSignalSpy changed(m_config->getYSeriesConfig(0), &PlotSeriesConfig::decPlacesChanged);
    m_source->clearSeries();
    QCOMPARE(own->decPlaces(), 5u);
    QCOMPARE(m_config->getYSeriesConfig(0)->decPlaces(), 2u);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(m_config->zSeries()->rowAt(0)->decPlaces(), 6u);
    // The entries are written directly: the configuration does not announce a change.
    QCOMPARE(updated.count(), 0);
}

// The static presenter's points drawn through the scene graph, read back and written out.
void TestPlotView::staticPointsAreDrawn()
{
    QFont font;
    font.setPixelSize(14);
    m_view->set_font(font);
    PlotSeriesConfig *x = m_config->getXSeriesConfig(0);
    x->set_seriesId(1);
    x->set_nameOverride(QStringLiteral("Throttle"));
    x->set_unitsOverride(QStringLiteral("%"));
    PlotSeriesConfig *y = m_config->getYSeriesConfig(0);
    y->set_seriesId(2);
    y->set_displayColor(QStringLiteral("#ff3030"));
    PlotSeriesConfig *second = m_config->getYSeriesConfig(1);
    second->set_seriesId(3);
    second->set_displayColor(QStringLiteral("#30c0ff"));
    // Twice the range of the first y series, so the same points appear at half the height and the
    // two traces can be told apart.
    second->set_displayMax(200);
    for (const QPointF &point : {QPointF(0, 10), QPointF(25, 80), QPointF(50, 40), QPointF(75, 95), QPointF(100, 20)})
        m_source->appendToSeries(point.x(), point.y());

    QSignalSpy surface(m_view, &PlotXYView::plottingSurfaceRectChanged);
    QImage frame = m_window->grabWindow();
    // The surface laid out in a frame reaches the item at the next synchronisation, and a font
    // change alone schedules none.
    m_view->repaint();
    frame = m_window->grabWindow();
    QVERIFY(!frame.isNull());
    const QString folder = QStringLiteral(PELLARIS_TEST_OUTPUT_DIR);
    QDir().mkpath(folder);
    QVERIFY(frame.save(folder + QStringLiteral("/plotxyview-static-points.png")));

    const int h = QFontMetrics(font).height();
    // The surface leaves 2.5 font heights on the left and 2 at the bottom. With a height of 16 it
    // is x 40, y 0, 360 wide and 268 high.
    const QRect expected(int(2.5 * h), 0, 400 - int(2.5 * h), 300 - 2 * h);
    QCOMPARE(m_view->plottingSurfaceRect(), expected);
    QVERIFY(surface.count() >= 1);
    // True if a pixel in the 3 × 3 block around the point is within 60 of the colour in each
    // channel, which allows for rounding and smoothed line edges.
    const auto near = [&frame](QPoint at, QColor colour) {
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dy = -1; dy <= 1; ++dy) {
                const QColor p = frame.pixelColor(at + QPoint(dx, dy));
                if (qAbs(p.red() - colour.red()) < 60 && qAbs(p.green() - colour.green()) < 60
                    && qAbs(p.blue() - colour.blue()) < 60)
                    return true;
            }
        }
        return false;
    };
    const auto pixel = [&expected](double xv, double yv, double yMax) {
        return XYRenderer::valueToPixel(0, 100, 0, yMax, xv, yv, expected);
    };
    // Both series show the same points, each on its own y range; the middle of a segment too.
    QVERIFY(near(pixel(25, 80, 100), QColor(0xff, 0x30, 0x30)));
    // Halfway between (50, 40) and (75, 95): x = 62.5 and y = (40 + 95) / 2 = 67.5.
    QVERIFY(near(pixel(62.5, 67.5, 100), QColor(0xff, 0x30, 0x30)));
    QVERIFY(near(pixel(25, 80, 200), QColor(0x30, 0xc0, 0xff)));
    // Away from the points no trace is drawn.
    QVERIFY(!near(pixel(50, 90, 100), QColor(0xff, 0x30, 0x30)));
    // At x = 50 the first trace is at 40 and the second, on its 0 to 200 range, at 20 percent of
    // the height; 90 is far from both.
    QVERIFY(!near(pixel(50, 90, 100), QColor(0x30, 0xc0, 0xff)));
}

QTEST_MAIN(TestPlotView)
#include "tst_plotview.moc"
