// The line plot's event layer: which events of its section it marks inside the window, in which
// order and colour, which presenter signals repaint it, and how a section's live offset moves its
// flags. The markers are read off a recording paint device: each is a dashed vertical line from
// the top of the data area.
#include "lineplotevents.h"
#include "presenterfixture.h"
#include "recordingpaintdevice.h"

#include <QPainter>
#include <QtTest>

namespace {

const QRect dataArea(50, 20, 400, 200);
constexpr KavoriId::Raw eventFlag = 0x20000000;
constexpr KavoriId::Raw pit = eventFlag | 1, flag = eventFlag | 2;
const LapIdentifier lapA{QStringLiteral("/logs/a.klo"), 1};
const LapIdentifier lapB{QStringLiteral("/logs/b.klo"), 1};
const QList<QColor> palette{QColor(0xd1, 0x6f, 0x1f), QColor(0xfc, 0xfc, 0xfc), QColor(0xc8, 0xe8, 0x4a)};

// Window 0..100 over the data area: 4 pixels per x.
LinePlotDrawing::PlotDrawingInformation layout()
{
    LinePlotDrawing::PlotDrawingInformation info;
    info.dataArea = dataArea;
    info.xMin = 0;
    info.xMax = 100;
    info.pixelsPerX = 4;
    return info;
}

EventPoint at(KavoriId::Raw id, double x)
{
    EventPoint e;
    e.channelId = id;
    e.x = x;
    return e;
}

struct Marker
{
    double x;
    QColor color;
};

// The markers in the order they were drawn, each as its data x and pen colour.
QList<Marker> markers(const RecordingPaintDevice &device)
{
    QList<Marker> out;
    for (const PaintOp &op : device.ops(PaintOp::Line)) {
        if (op.line.x1() == op.line.x2() && op.line.y1() == dataArea.top() && op.line.length() > dataArea.height())
            out.append({(op.line.x1() - dataArea.left()) / 4, op.pen.color()});
    }
    return out;
}

QList<double> xs(const QList<Marker> &list)
{
    QList<double> out;
    for (const Marker &m : list)
        out.append(m.x);
    return out;
}

} // namespace

class TestLinePlotEvents : public QObject
{
    Q_OBJECT

    std::unique_ptr<PresenterFixture> m_fixture;

    LogsDataPresenter *presenter() { return m_fixture->presenter.get(); }

    void setEvents(const LapIdentifier &lap, const QList<EventPoint> &points)
    {
        const ChannelIdToProperties names{{KavoriId(pit), channelRecord(QStringLiteral("Pit"), QString())},
                                          {KavoriId(flag), channelRecord(QStringLiteral("Flag"), QString())}};
        QMetaObject::invokeMethod(presenter(), "updateEventPoints", Qt::DirectConnection, Q_ARG(LapIdentifier, lap),
                                  Q_ARG(QList<EventPoint>, points), Q_ARG(ChannelIdToProperties, names));
    }

    std::unique_ptr<LinePlotEvents> makeLayer(int overlayID, bool showAll = true, const QList<int> &drawn = {})
    {
        auto layer = std::make_unique<LinePlotEvents>();
        layer->setSize(QSizeF(500, 300));
        layer->set_overlayID(overlayID);
        layer->set_overlayColors(palette);
        layer->set_plotDataArea(dataArea);
        layer->set_plotDrawingInformation(layout());
        layer->set_showAllEvents(showAll);
        layer->set_drawnEventIds(drawn);
        layer->set_dataSource(presenter());
        return layer;
    }

    static QList<Marker> paint(LinePlotEvents &layer)
    {
        RecordingPaintDevice device(500, 300);
        QPainter painter(&device);
        layer.paint(&painter);
        painter.end();
        return markers(device);
    }

private slots:
    void init()
    {
        m_fixture = std::make_unique<PresenterFixture>();
        m_fixture->coordinates(0, 100, 50);
        m_fixture->showLaps({lapA, lapB});
    }
    void cleanup() { m_fixture.reset(); }

    void marksTheEventsInTheWindow_data()
    {
        QTest::addColumn<QList<EventPoint>>("points");
        QTest::addColumn<bool>("showAll");
        QTest::addColumn<QList<int>>("drawn");
        QTest::addColumn<QList<double>>("marked");

        QTest::newRow("window ends inclusive")
            << QList<EventPoint>{at(pit, -0.5), at(pit, 0), at(pit, 50), at(pit, 100), at(pit, 100.5)}
            << true << QList<int>{} << QList<double>{100, 50, 0};
        QTest::newRow("filtered by id") << QList<EventPoint>{at(pit, 10), at(flag, 20), at(pit, 30)} << false
                                        << QList<int>{int(pit)} << QList<double>{30, 10};
        QTest::newRow("empty filter") << QList<EventPoint>{at(pit, 10), at(flag, 20)} << false << QList<int>{}
                                      << QList<double>{};
        QTest::newRow("nearest drawn event left of the window")
            << QList<EventPoint>{at(pit, -10), at(flag, 20), at(pit, 150)} << false << QList<int>{int(pit)}
            << QList<double>{};
        QTest::newRow("no events") << QList<EventPoint>{} << true << QList<int>{} << QList<double>{};
    }

    void marksTheEventsInTheWindow()
    {
        QFETCH(QList<EventPoint>, points);
        QFETCH(bool, showAll);
        QFETCH(QList<int>, drawn);
        QFETCH(QList<double>, marked);
        setEvents(lapA, points);
        auto layer = makeLayer(0, showAll, drawn);
        const QList<Marker> found = paint(*layer);
        QCOMPARE(xs(found), marked);
        for (const Marker &m : found)
            QCOMPARE(m.color, palette.at(0));
    }

    // Each marker is given its nearest drawn neighbours: an undrawn event half an x to the right
    // of a drawn one does not crowd out the drawn one's name.
    void neighboursAreTheDrawnEvents()
    {
        setEvents(lapA, {at(pit, 50), at(flag, 50.5), at(pit, 60)});
        auto filtered = makeLayer(0, false, {int(pit)});
        RecordingPaintDevice device(500, 300);
        {
            QPainter painter(&device);
            filtered->paint(&painter);
        }
        const QList<PaintOp> texts = device.ops(PaintOp::Text);
        QCOMPARE(std::count_if(texts.cbegin(), texts.cend(), [](const PaintOp &op) { return op.text == "Pit"; }), 2);
        // Drawn too, the flag does crowd it: one name fewer.
        auto all = makeLayer(0, true);
        RecordingPaintDevice crowded(500, 300);
        {
            QPainter painter(&crowded);
            all->paint(&painter);
        }
        const QList<PaintOp> crowdedTexts = crowded.ops(PaintOp::Text);
        QCOMPARE(std::count_if(crowdedTexts.cbegin(), crowdedTexts.cend(),
                               [](const PaintOp &op) { return op.text == "Pit"; }),
                 1);
    }

    void colourOfTheSection_data()
    {
        QTest::addColumn<int>("overlayID");
        QTest::addColumn<QColor>("color");
        QTest::newRow("first comparison") << 1 << palette.at(1);
        QTest::newRow("no colour") << 3 << QColor(Qt::white);
    }

    void colourOfTheSection()
    {
        QFETCH(int, overlayID);
        QFETCH(QColor, color);
        setEvents(lapB, {at(pit, 40)});
        auto layer = makeLayer(overlayID);
        // Section 3 shows no lap here; it takes section 1's events to be seen at all.
        if (overlayID == 3)
            m_fixture->showLaps({lapA, lapA, lapA, lapB});
        const QList<Marker> found = paint(*layer);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().color, color);
    }

    void repaintsForItsSection_data()
    {
        QTest::addColumn<QString>("signal");
        QTest::addColumn<int>("section");
        QTest::addColumn<QList<int>>("repainted"); // per overlayID 0, 1, 2
        QTest::newRow("events of all") << "events" << -1 << QList<int>{1, 1, 1};
        QTest::newRow("events of section 2") << "events" << 2 << QList<int>{0, 0, 1};
        QTest::newRow("events of none") << "events" << -2 << QList<int>{0, 0, 0};
        QTest::newRow("offset of all") << "offset" << -2 << QList<int>{1, 1, 1};
        QTest::newRow("offset of section 1") << "offset" << 1 << QList<int>{0, 1, 0};
    }

    void repaintsForItsSection()
    {
        QFETCH(QString, signal);
        QFETCH(int, section);
        QFETCH(QList<int>, repainted);
        std::vector<std::unique_ptr<LinePlotEvents>> layers;
        QList<int> before;
        for (int id = 0; id < 3; ++id) {
            layers.push_back(makeLayer(id));
            before.append(layers.back()->repaintRequests());
        }
        if (signal == QLatin1String("events"))
            emit presenter()->eventPointsChanged(section);
        else
            emit presenter()->liveOffsetPreviewChanged(section);
        for (int id = 0; id < 3; ++id)
            QCOMPARE(layers.at(id)->repaintRequests() - before.at(id), repainted.at(id));
        // The x axis switch changes nothing drawn.
        QVERIFY(layers.front()->set_showXAxis(true));
        QCOMPARE(layers.front()->repaintRequests() - before.at(0), repainted.at(0));
    }

    void flagsFollowTheDraggedSection()
    {
        setEvents(lapA, {at(pit, 40)});
        setEvents(lapB, {at(pit, 40)});
        auto reference = makeLayer(0);
        auto comparison = makeLayer(1);
        presenter()->beginLiveOffsetPreview(1);
        presenter()->updateLiveOffsetPreviewDataDelta(5);
        QCOMPARE(presenter()->liveOffsetPreviewFor(1), 5.0);
        // 5 x to the right is 20 pixels: the flag moves with the trace of its log.
        QCOMPARE(xs(paint(*comparison)), QList<double>{45});
        QCOMPARE(xs(paint(*reference)), QList<double>{40});
    }

    // A layer with no event to mark has no contents, so the window makes no texture of the plot's
    // size for it (as for every plot before its log opens); it has them while its section has
    // events it draws.
    void contentsFollowTheEventsToMark_data()
    {
        QTest::addColumn<int>("overlayID");
        QTest::addColumn<bool>("showAll");
        QTest::addColumn<QList<int>>("drawn");
        QTest::addColumn<bool>("contents");
        QTest::newRow("all of its section's") << 0 << true << QList<int>{} << true;
        QTest::newRow("a drawn id") << 0 << false << QList<int>{int(flag)} << true;
        QTest::newRow("no drawn id") << 0 << false << QList<int>{} << false;
        QTest::newRow("section without events") << 1 << true << QList<int>{} << false;
        QTest::newRow("no section") << -1 << true << QList<int>{} << false;
    }

    void contentsFollowTheEventsToMark()
    {
        QFETCH(int, overlayID);
        QFETCH(bool, showAll);
        QFETCH(QList<int>, drawn);
        QFETCH(bool, contents);
        const auto hasContents = [](const LinePlotEvents &layer) {
            return layer.flags().testFlag(QQuickItem::ItemHasContents);
        };
        auto layer = makeLayer(overlayID, showAll, drawn);
        QVERIFY(!hasContents(*layer));
        setEvents(lapA, {at(pit, 10), at(flag, 20)});
        QCOMPARE(hasContents(*layer), contents);
        setEvents(lapA, {});
        QVERIFY(!hasContents(*layer));
    }

    void drawsNothingWithoutAPresenter()
    {
        setEvents(lapA, {at(pit, 40)});
        auto layer = makeLayer(0);
        QObject other;
        layer->set_dataSource(&other);
        QCOMPARE(layer->dataSource(), &other);
        QVERIFY(paint(*layer).isEmpty());
        layer->set_dataSource(presenter());
        layer->set_overlayID(-1);
        QVERIFY(paint(*layer).isEmpty());
    }
};

QTEST_MAIN(TestLinePlotEvents)
#include "tst_lineplotevents.moc"
