// The GPU XY plot drawn for real, on OpenGL in a window: which changes schedule a repaint, the
// lines and points of live logged channels with the grid and cursor, and a series larger than the
// first vertex buffer. Pictures go to test-output/.
#include "datalogger.h"
#include "dataloggerpresenter.h"
#include "gpuxyplot.h"
#include "xyplotrenderer.h"

#include "manualtime.h"

#include <QDir>
#include <QQuickView>
#include <QtTest>

#include <memory>

namespace {

constexpr KavoriId::Raw xId = 0x1000, yId = 0x2000, zId = 0x3000, bigId = 0x5000;

QString outputPath(const QString &name)
{
    const QString dir = QStringLiteral(PELLARIS_TEST_OUTPUT_DIR);
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name + QStringLiteral(".png");
}

// The logger's presenter, with one extra channel of many samples that the logger does not hold.
class WidePresenter : public DataLoggerPresenter
{
public:
    using DataLoggerPresenter::DataLoggerPresenter;
    int bigSamples = 12000;

    void fillSeries(DataIndex index, KavoriId::Raw id, PlotSeriesData &out) override
    {
        if (id != bigId) {
            DataLoggerPresenter::fillSeries(index, id, out);
            return;
        }
        out.second.clear();
        for (int k = 0; k < bigSamples; ++k)
            out.second.insert(out.second.end(), {float(k - bigSamples), float(k % 20)});
    }
};

// Records x = t / 100, y = 2x + 1 and z = -x every 10 ms from 0 to 2000, then holds still on the
// window 500 … 1500.
struct Rig
{
    ManualClock clock;
    DataLogger logger{nullptr, nullptr, clock};
    WidePresenter presenter{&logger, nullptr};

    Rig()
    {
        for (TimestampMs t = 0; t <= 2000; t += 10) {
            const double x = double(t) / 100;
            logger.appendSamples(t, {{KavoriId(xId), QVariant(x)}, {KavoriId(yId), QVariant(2 * x + 1)},
                                     {KavoriId(zId), QVariant(-x)}});
        }
        QCoreApplication::processEvents();
        presenter.set_paused(true);
        presenter.set_followNewData(false);
        presenter.setWindow(500, 1500);
    }
};

// Counts the frames whose content was synchronised, and keeps its renderer at hand.
class CountingPlot : public GpuXyPlot
{
public:
    int paints = 0;
    mutable XYPlotRenderer *renderer = nullptr;

    Renderer *createRenderer() const override
    {
        renderer = static_cast<XYPlotRenderer *>(GpuXyPlot::createRenderer());
        return renderer;
    }

protected:
    QSGNode *updatePaintNode(QSGNode *node, UpdatePaintNodeData *data) override
    {
        ++paints;
        return GpuXyPlot::updatePaintNode(node, data);
    }
};

int distance(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue());
}

// Whether some pixel within radius of p is close to the colour.
bool near(const QImage &image, QPoint p, const QColor &color, int radius = 3)
{
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const QPoint q = p + QPoint(dx, dy);
            if (image.rect().contains(q) && distance(image.pixelColor(q), color) < 90)
                return true;
        }
    return false;
}

int criticals = 0;
QtMessageHandler previousHandler = nullptr;

void countCriticals(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtCriticalMsg)
        ++criticals;
    previousHandler(type, context, message);
}

const QColor background(20, 20, 30);
const QColor gridColor(90, 90, 90);

} // namespace

class tst_GpuXyPlotView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void repaintTriggers_data();
    void repaintTriggers();
    void draws_data();
    void draws();
    void largeSeriesGrowsTheLineBuffer();

private:
    bool repainted();

    std::unique_ptr<Rig> m_rig;
    std::unique_ptr<QQuickView> m_window;
    CountingPlot *m_plot = nullptr;
    int m_seenPaints = 0;
};

void tst_GpuXyPlotView::init()
{
    criticals = 0;
    previousHandler = qInstallMessageHandler(countCriticals);
    m_rig = std::make_unique<Rig>();
    m_window = std::make_unique<QQuickView>();
    m_window->resize(400, 300);
    m_window->setColor(Qt::magenta);
    m_plot = new CountingPlot;
    m_plot->setParentItem(m_window->contentItem());
    m_plot->setSize(QSizeF(400, 300));
    m_plot->set_backgroundColor(background);
    m_plot->set_gridlineColor(gridColor);
    m_plot->set_presenter(&m_rig->presenter);
    m_plot->set_xChannelId(xId);
    m_plot->set_xValueMin(0);
    m_plot->set_xValueMax(20);
    m_plot->set_valueMin(-20);
    m_plot->set_valueMax(40);
    m_plot->set_autoscaleIndex(-1);
    m_plot->set_plottedIds({yId, 0, zId});
    m_plot->set_plottedColors({QColor(Qt::red), QColor(Qt::blue)});
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    repainted();
}

void tst_GpuXyPlotView::cleanup()
{
    m_window.reset();
    m_plot = nullptr;
    m_rig.reset();
    m_seenPaints = 0;
    qInstallMessageHandler(previousHandler);
}

bool tst_GpuXyPlotView::repainted()
{
    m_window->grabWindow();
    const bool any = m_plot->paints > m_seenPaints;
    m_seenPaints = m_plot->paints;
    return any;
}

void tst_GpuXyPlotView::repaintTriggers_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("repaints");
    QTest::newRow("valueMax") << QByteArray("valueMax") << QVariant(50.0) << true;
    QTest::newRow("valueMin") << QByteArray("valueMin") << QVariant(-5.0) << true;
    QTest::newRow("xValueMin") << QByteArray("xValueMin") << QVariant(1.0) << true;
    QTest::newRow("xValueMax") << QByteArray("xValueMax") << QVariant(30.0) << true;
    QTest::newRow("xChannelId") << QByteArray("xChannelId") << QVariant::fromValue(zId) << true;
    QTest::newRow("autoScaleX") << QByteArray("autoScaleX") << QVariant(true) << true;
    QTest::newRow("connectPoints") << QByteArray("connectPoints") << QVariant(true) << true;
    QTest::newRow("autoscaleIndex") << QByteArray("autoscaleIndex") << QVariant(0) << true;
    QTest::newRow("plottedIds") << QByteArray("plottedIds") << QVariant::fromValue(GpuXyPlot::IdList{yId}) << true;
    QTest::newRow("presenter") << QByteArray("presenter") << QVariant::fromValue<DataLoggerPresenter *>(nullptr)
                               << true;
    QTest::newRow("backgroundColor") << QByteArray("backgroundColor") << QVariant(QColor(Qt::red)) << false;
    QTest::newRow("gridlineColor") << QByteArray("gridlineColor") << QVariant(QColor(Qt::red)) << false;
    QTest::newRow("plottedColors") << QByteArray("plottedColors")
                                   << QVariant::fromValue(GpuXyPlot::ColorList{Qt::green}) << false;
    QTest::newRow("disableRendering") << QByteArray("disableRendering") << QVariant(true) << false;
}

void tst_GpuXyPlotView::repaintTriggers()
{
    QFETCH(QByteArray, property);
    QFETCH(QVariant, value);
    QFETCH(bool, repaints);
    QVERIFY(!repainted());
    QVERIFY(m_plot->setProperty(property.constData(), value));
    QCOMPARE(repainted(), repaints);
    // The presenter's updates repaint too, and hiding the item schedules one.
    if (property != "presenter") {
        emit m_rig->presenter.updated(PlotDataSource::NewData);
        QVERIFY(repainted());
    }
    m_plot->setVisible(false);
    m_plot->setVisible(true);
    QVERIFY(repainted());
}

void tst_GpuXyPlotView::draws_data()
{
    QTest::addColumn<bool>("connectPoints");
    QTest::newRow("lines") << true;
    QTest::newRow("points") << false;
}

void tst_GpuXyPlotView::draws()
{
    QFETCH(bool, connectPoints);
    m_plot->set_connectPoints(connectPoints);
    // The cursor at 1230 ms sits on the sample with x = 12.3.
    m_rig->presenter.setCursorFromTimeValue(PlotDataSource::INDEX_REALTIME_FIXED_WINDOW, 1230);
    const QImage frame = m_window->grabWindow();
    QVERIFY(frame.save(outputPath(QStringLiteral("gpuxyplot-") + QTest::currentDataTag())));
    QCOMPARE(criticals, 0);

    // x 0 … 20 across 400 pixels, values -20 … 40 up 300 pixels.
    const auto at = [](double x, double v) { return QPoint(int(x * 20), int((40 - v) * 5)); };
    QVERIFY(distance(frame.pixelColor(5, 5), background) < 12);
    QVERIFY(near(frame, QPoint(at(4, 0).x(), 20), gridColor, 1));
    QVERIFY(near(frame, QPoint(20, at(0, 10).y()), gridColor, 1));
    QVERIFY(near(frame, at(12.3, 35), QColor(Qt::yellow), 1));
    QVERIFY(near(frame, at(12.3, -15), QColor(Qt::yellow), 1));
    // y = 2x + 1 in red, z = -x in white (its slot has no colour), the empty slot between them.
    QVERIFY(near(frame, at(5, 11), QColor(Qt::red)));
    QVERIFY(near(frame, at(10, 21), QColor(Qt::red)));
    QVERIFY(near(frame, at(7, -7), QColor(Qt::white)));
    QVERIFY(!near(frame, at(7, 20), QColor(Qt::blue), 6));
    // No line joins the series' end to the cursor's top.
    QVERIFY(!near(frame, at(15.5, 28), QColor(Qt::yellow), 4));
}

void tst_GpuXyPlotView::largeSeriesGrowsTheLineBuffer()
{
    m_plot->set_connectPoints(true);
    m_plot->set_xChannelId(bigId);
    m_plot->set_plottedIds({bigId});
    m_plot->set_xValueMin(0);
    m_plot->set_xValueMax(20);
    m_plot->set_valueMin(-5);
    m_plot->set_valueMax(25);
    const QImage frame = m_window->grabWindow();
    QVERIFY(frame.save(outputPath(QStringLiteral("gpuxyplot-large"))));
    QVERIFY(m_plot->renderer != nullptr);
    // 12000 samples and their two separators, the grid, no cursor (the x times lie far from it):
    // more than the first 120000 bytes.
    const qsizetype needed = qsizetype(m_plot->renderer->buildLineVertices().size()) * qsizetype(sizeof(float));
    QVERIFY(needed > XYPlotRenderer::initialVertexBytes);
    QCOMPARE(m_plot->renderer->lineBufferBytes(), needed);
    QCOMPARE(m_plot->renderer->pointBufferBytes(), XYPlotRenderer::initialVertexBytes);
    QCOMPARE(criticals, 0);
    // x and value alike, 0 … 19 over and over: one diagonal drawn 600 times.
    QVERIFY(near(frame, QPoint(200, 150), QColor(Qt::red), 2));
    QVERIFY(near(frame, QPoint(100, 200), QColor(Qt::red), 2));
}

QTEST_MAIN(tst_GpuXyPlotView)
#include "tst_gpuxyplotview.moc"
