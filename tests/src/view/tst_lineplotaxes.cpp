// The line plot's axes layer: the y title from the reference channel and its units, what it paints,
// and which changes repaint it (counted through frames of a software-rendered window).
#include "lineplotaxes.h"
#include "plotfixtures.h"
#include "plotfonts.h"
#include "plotunitsfixture.h"
#include "presenterfixture.h"
#include "recordingpaintdevice.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRendererInterface>
#include <QtTest>

#include <algorithm>
#include <cstdlib>

namespace {

// init() files a record for both ids, Speed in km/h and Other in bar. The title rows use id 0 as
// the channel that has no record.
constexpr KavoriId::Raw speed = 0x300, other = 0x301;

// Counts calls to paint() so that repaints() can tell a frame that reused the layer's earlier
// painting from one that painted it anew.
class CountingAxes : public LinePlotAxes
{
public:
    using LinePlotAxes::LinePlotAxes;
    void paint(QPainter *painter) override
    {
        ++paints;
        LinePlotAxes::paint(painter);
    }
    int paints = 0;
};

// Notes where each frame puts the layer's textures.
class WatchedAxes : public LinePlotAxes
{
public:
    using LinePlotAxes::LinePlotAxes;
    QList<QRectF> textureRects;

protected:
    // The list is rebuilt on each call, so it describes the latest update only. The node the base
    // returns is the one walked and handed on, since it need not be the node passed in.
    QSGNode *updatePaintNode(QSGNode *node, UpdatePaintNodeData *data) override
    {
        QSGNode *kept = LinePlotAxes::updatePaintNode(node, data);
        textureRects.clear();
        // A null node leaves the list empty, and only direct children that are image nodes are
        // recorded. Image nodes nested deeper would be missed.
        for (QSGNode *child = kept != nullptr ? kept->firstChild() : nullptr; child; child = child->nextSibling())
            if (const auto *image = dynamic_cast<QSGImageNode *>(child))
                textureRects.append(image->rect());
        return kept;
    }
};

// With unitsId left at 0 the title falls back to the channel's own units, as the "own units" row
// expects.
PlotChannelSettings entry(KavoriId::Raw channel, int unitsId = 0)
{
    PlotChannelSettings s;
    s.channelID = channel;
    s.unitsId = unitsId;
    return s;
}

// Builds the same values for the same yMax, which the "same info" row relies on. The data area
// spans x 60 to 360 and y 10 to 210, with the y axis strip to its left and the x axis strip below,
// all inside the 400 by 250 window.
LinePlotDrawing::PlotDrawingInformation layout(double yMax = 100)
{
    LinePlotDrawing::PlotDrawingInformation info;
    info.dataArea = QRect(60, 10, 300, 200);
    info.xMin = 0;
    info.xMax = 100;
    // 300 pixels over a range of 100 gives 3 pixels per unit, the same scale that is passed to the
    // x axis layout below.
    info.pixelsPerX = 3;
    info.yMin = 0;
    info.yMax = yMax;
    QFont font = plotFont(12);
    // The scale follows yMax so that the axis always fills the 200 pixel height: 2 pixels per unit
    // for 100, 4 for 50.
    info.yAxis = numericAxisLayout(QRectF(5, 10, 55, 200), 0, yMax, 200 / yMax);
    info.yAxis.font = font;
    info.xAxis = numericAxisLayout(QRectF(60, 210, 300, 35), 0, 100, 3);
    info.xAxis.font = font;
    return info;
}

// Calls paint() directly, without a window or a frame, and returns the texts in the order they
// were recorded, so callers can test order as well as presence.
QStringList paintedTexts(LinePlotAxes &axes)
{
    RecordingPaintDevice device(400, 250);
    {
        // The inner scope ends the painter before the device's operations are read.
        QPainter painter(&device);
        axes.paint(&painter);
    }
    QStringList texts;
    for (const PaintOp &op : device.ops(PaintOp::Text))
        texts << op.text;
    return texts;
}

} // namespace

// Tests the layer in two ways: by calling paint() on a device or image, and by rendering frames of
// one shared window. The folder, manager and window last for the whole run, while the presenter is
// replaced for every test row.
class TestLinePlotAxes : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    // Declared after the folder and before the fixture. Members are destroyed in reverse order, so
    // the manager outlives the presenter that is given its raw pointer, and the folder outlives
    // the manager.
    std::unique_ptr<ChannelManager> m_manager;
    std::unique_ptr<PresenterFixture> m_fixture;
    std::unique_ptr<QQuickWindow> m_window;

    // Valid only between init() and cleanup(), as m_fixture is null outside them.
    LogsDataPresenter *presenter() { return m_fixture->presenter.get(); }

    // grabWindow() renders a frame before it returns, even though the window is never shown. The
    // result is a running total, so callers compare it with an earlier one.
    int paintsAfterFrame(CountingAxes &axes)
    {
        m_window->grabWindow();
        return axes.paints;
    }

private slots:
    void initTestCase()
    {
        loadApplicationFonts();
        registerPlotDrawingTypes();
        QVERIFY(m_folder.isValid());
        m_manager = PlotUnits::makeManager(m_folder);
        QVERIFY(m_manager);
        // The graphics API has to be chosen before the first QQuickWindow is constructed.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(400, 250);
    }

    // Runs before every data row, so no presenter state or connection carries over from one row to
    // the next.
    void init()
    {
        m_fixture = std::make_unique<PresenterFixture>();
        presenter()->channelManager = m_manager.get();
        m_fixture->coordinates(0, 100, 50, 1, QStringLiteral("Time (s)"));
        m_fixture->properties({{KavoriId(speed), channelRecord(QStringLiteral("Speed"), QStringLiteral("km/h"))},
                               {KavoriId(other), channelRecord(QStringLiteral("Other"), QStringLiteral("bar"))}});
    }

    void cleanup() { m_fixture.reset(); }

    // The expected title is the record's name followed by the units in brackets. The units come
    // from the first entry for the reference channel: with other, speed in mph, speed, the second
    // entry decides and gives "Speed (mph)".
    void yAxisTitle_data()
    {
        QTest::addColumn<KavoriId::Raw>("reference");
        QTest::addColumn<PlotChannelSettingsList>("settings");
        QTest::addColumn<QString>("title");
        QTest::newRow("own units") << speed << PlotChannelSettingsList{entry(speed)} << "Speed (km/h)";
        QTest::newRow("units of the entry")
            << speed << PlotChannelSettingsList{entry(speed, PlotUnits::mph)} << "Speed (mph)";
        QTest::newRow("a units id without text keeps the channel's")
            << speed << PlotChannelSettingsList{entry(speed, 999)} << "Speed (km/h)";
        QTest::newRow("entry 0 first, even when a later one repeats the channel")
            << speed << PlotChannelSettingsList{entry(speed), entry(speed, PlotUnits::mph)} << "Speed (km/h)";
        QTest::newRow("else the first entry of the channel")
            << speed << PlotChannelSettingsList{entry(other), entry(speed, PlotUnits::mph), entry(speed)}
            << "Speed (mph)";
        QTest::newRow("no record: empty name and units") << KavoriId::Raw(0) << PlotChannelSettingsList{} << " ()";
    }
    void yAxisTitle()
    {
        QFETCH(KavoriId::Raw, reference);
        QFETCH(PlotChannelSettingsList, settings);
        QFETCH(QString, title);
        // No window, size or drawing information is set: the title depends only on the three
        // properties below and what the presenter holds.
        LinePlotAxes axes;
        axes.set_dataSource(presenter());
        axes.set_referenceChannel(reference);
        axes.set_channelSettings(settings);
        QCOMPARE(axes.yAxisTitle(), title);
    }

    void paintsBothAxesWithTheirTitles()
    {
        LinePlotAxes axes;
        axes.set_plotDrawingInformation(layout());
        axes.set_foregroundColor(Qt::white);
        axes.set_referenceChannel(speed);
        axes.set_channelSettings({entry(speed, PlotUnits::mph)});
        QVERIFY(paintedTexts(axes).isEmpty()); // no presenter: nothing at all
        axes.set_dataSource(presenter());
        const QStringList texts = paintedTexts(axes);
        QVERIFY2(texts.contains(QStringLiteral("Speed (mph)")), qPrintable(texts.join(QLatin1Char('|'))));
        QVERIFY(texts.contains(QStringLiteral("Time (s)")));
        // The y axis with its labels comes before the x axis.
        QVERIFY(texts.indexOf(QStringLiteral("Speed (mph)")) < texts.indexOf(QStringLiteral("Time (s)")));
        QVERIFY(texts.contains(QStringLiteral("100")));
        // The data source property accepts any QObject. One that is not a presenter must act like
        // null, so the texts painted just before have to disappear.
        QObject notPresenter;
        axes.set_dataSource(&notPresenter);
        QVERIFY(paintedTexts(axes).isEmpty());
    }

    // In a window the layer shows the pixels paint() paints into a layer of its own, laid over the
    // window, though its textures lie only around the data area: the grid across it is the
    // scene's own.
    void showsWhatItPaints()
    {
        // Matches the black that the comparison image is filled with, so both pictures blend over
        // the same background.
        m_window->setColor(Qt::black);
        WatchedAxes axes(m_window->contentItem());
        axes.setSize(QSizeF(400, 250));
        axes.set_foregroundColor(Qt::white);
        axes.set_referenceChannel(speed);
        axes.set_plotDrawingInformation(layout());
        axes.set_dataSource(presenter());
        const QImage shown = m_window->grabWindow().convertToFormat(QImage::Format_RGB32);
        // Painting goes to a transparent layer first and is then blended over black, the same two
        // steps the window takes. Painting straight onto black could round translucent edges
        // differently.
        QImage layer(shown.size(), QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        {
            QPainter painter(&layer);
            axes.paint(&painter);
        }
        QImage painted(shown.size(), QImage::Format_RGB32);
        painted.fill(Qt::black);
        QPainter(&painted).drawImage(0, 0, layer);
        // Without this check an empty list would let the loop below pass without testing anything.
        QVERIFY(!axes.textureRects.isEmpty());
        const QRectF inner = QRectF(layout().dataArea);
        for (const QRectF &rect : std::as_const(axes.textureRects))
            QVERIFY2(!rect.intersects(inner), qPrintable(QStringLiteral("texture over the data area")));
        int differing = 0, grid = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                const QRgb a = shown.pixel(x, y), b = painted.pixel(x, y);
                // A pixel counts as differing when its worst colour channel is off by more than 1,
                // which leaves room for rounding in the blend: 10 against 11 passes, 10 against 12
                // counts.
                differing += std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                       std::abs(qBlue(a) - qBlue(b))})
                    > 1;
                // Tests the pixel's centre, because QRectF::contains() includes the edges. Column
                // 359 lies inside at 359.5 and column 360 outside at 360.5, whereas a plain 360
                // would have counted.
                grid += inner.contains(QPointF(x + 0.5, y + 0.5)) && qGray(b) > 0;
            }
        }
        // Shows that something really is painted across the 300 by 200 data area, so the match
        // below is not one of two blank pictures.
        QVERIFY(grid > 1000);
        QCOMPARE(differing, 0);
    }

    // The change strings are keys for the chain in repaints(), where an unknown key falls through
    // to the null source branch. The number after "bars " is sent as the signal's argument; 0 and
    // -1 must repaint, 1 and 2 must not.
    void repaints_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("repaints");
        QTest::newRow("new drawing information") << "info" << true;
        QTest::newRow("equal drawing information") << "same info" << false;
        QTest::newRow("drawing information holding NaN") << "nan info" << true;
        QTest::newRow("reference channel") << "reference" << true;
        QTest::newRow("channel settings") << "settings" << true;
        QTest::newRow("reference section's bars") << "bars 0" << true;
        QTest::newRow("every section's bars") << "bars -1" << true;
        QTest::newRow("a comparison's bars") << "bars 1" << false;
        QTest::newRow("the other comparison's bars") << "bars 2" << false;
        QTest::newRow("foreground colour") << "foreground" << false;
        QTest::newRow("x axis switch") << "showX" << false;
        QTest::newRow("y axis switch") << "showY" << false;
        QTest::newRow("data area") << "area" << false;
        QTest::newRow("another presenter") << "source" << true;
        QTest::newRow("no presenter") << "null source" << false;
    }
    void repaints()
    {
        QFETCH(QString, change);
        QFETCH(bool, repaints);
        CountingAxes axes(m_window->contentItem());
        axes.setSize(QSizeF(400, 250));
        axes.set_plotDrawingInformation(layout());
        axes.set_dataSource(presenter());
        // The baseline is whatever the first frame painted. The second frame, with nothing
        // changed, must add nothing, so any later increase comes from the change under test.
        const int first = paintsAfterFrame(axes);
        QCOMPARE(paintsAfterFrame(axes), first);
        PresenterFixture second;
        if (change == QLatin1String("info"))
            axes.set_plotDrawingInformation(layout(50));
        else if (change == QLatin1String("same info"))
            axes.set_plotDrawingInformation(layout());
        else if (change == QLatin1String("nan info"))
            axes.set_plotDrawingInformation({});
        else if (change == QLatin1String("reference"))
            axes.set_referenceChannel(speed);
        else if (change == QLatin1String("settings"))
            axes.set_channelSettings({entry(speed)});
        else if (change.startsWith(QLatin1String("bars")))
            emit presenter()->normalFidelityBarsChanged(change.mid(5).toInt());
        else if (change == QLatin1String("foreground"))
            axes.set_foregroundColor(Qt::red);
        else if (change == QLatin1String("showX"))
            axes.set_showXAxis(true);
        else if (change == QLatin1String("showY"))
            axes.set_showYAxis(true);
        else if (change == QLatin1String("area"))
            axes.set_plotDataArea(QRect(1, 1, 10, 10));
        else if (change == QLatin1String("source"))
            axes.set_dataSource(second.presenter.get());
        else
            axes.set_dataSource(nullptr);
        // Requires exactly one more paint, not just at least one: from a baseline of 1, "info"
        // must give 2 and "area" must stay at 1.
        QCOMPARE(paintsAfterFrame(axes), first + (repaints ? 1 : 0));
        if (change == QLatin1String("null source")) {
            // The old presenter's signals no longer reach the layer.
            emit presenter()->normalFidelityBarsChanged(-1);
            // While connected, -1 does cause a repaint, as the "bars -1" row shows, so an
            // unchanged count here means the connection is gone.
            QCOMPARE(paintsAfterFrame(axes), first);
        }
    }
};

// Creates the Qt application object that fonts and windows need, then runs the slots.
QTEST_MAIN(TestLinePlotAxes)
#include "tst_lineplotaxes.moc"
