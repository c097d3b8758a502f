/*
 * Checks that the plot's drawing records compare by value, are known to the meta-object system by
 * name, and survive a trip through a QML binding. The type registration runs once, before the
 * tests that look types up by name. A shared builder supplies a record that equals its own copy,
 * which both the equality test and the binding test depend on. In the binding test, values written
 * to one holder object reach a second one through property notifications, and are then compared
 * field by field.
 */
#include "lineplotdrawing.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>

#include <memory>

using PlotDrawingInformation = LinePlotDrawing::PlotDrawingInformation;
using MilestoneElements = QList<LinePlotDrawing::RaceMilestonUIElement>;

// Two of these bound in QML stand for the line plot and one of its layers.
class DrawingHolder : public QObject
{
    Q_OBJECT
    Q_PROPERTY(PlotDrawingInformation plotDrawingInformation MEMBER m_info NOTIFY plotDrawingInformationChanged)
    Q_PROPERTY(QVector<LinePlotDrawing::RaceMilestonUIElement> milestoneUIElements MEMBER m_elements NOTIFY
                   milestoneUIElementsChanged)
    Q_PROPERTY(ChannelIDToStatistics channelStatistics MEMBER m_statistics NOTIFY channelStatisticsChanged)

public:
    // The setter generated for a MEMBER property compares the new value with the old one, and
    // stores and notifies only if they differ. Assigning these fields directly in C++ would skip
    // the notification, so bindings would not follow.
    PlotDrawingInformation m_info;
    MilestoneElements m_elements;
    ChannelIDToStatistics m_statistics;

signals:
    void plotDrawingInformationChanged();
    void milestoneUIElementsChanged();
    void channelStatisticsChanged();
};

namespace {
// NaN never equals itself, so one compared field left at NaN makes a record differ from its own
// copy. A floating-point field added to the records needs a finite value here if it defaults to
// NaN.
PlotDrawingInformation finiteInformation()
{
    PlotDrawingInformation info;
    info.dataArea = QRect(50, 20, 700, 300);
    info.xMin = 0;
    info.xMax = 1000;
    // 700 pixels of data area over 1000 x units gives 0.7.
    info.pixelsPerX = 0.7;
    info.yMin = -1;
    info.yMax = 1;
    info.yAxis.pixelsPerUnit = info.yAxis.minimum = info.yAxis.maximum = info.yAxis.zeroLineOffset = 1;
    info.yAxis.valueDivisor = 1;
    info.yAxis.majorTicks = info.yAxis.minorTicks = AxisTicks{0, 0, 1, 10, 0};
    // Must come after the y axis is filled, since it copies the values as they stand.
    info.xAxis = info.yAxis;
    LinePlotDrawing::RaceMilestonUIElement element;
    element.textX = 51;
    element.milestone.startX = element.milestone.endX = element.milestone.startTime = 0;
    element.milestone.endTime = element.milestone.duration = 0;
    element.milestone.startDistance = element.milestone.endDistance = 0;
    info.milestoneElements = {element};
    return info;
}
} // namespace

class TestLinePlotDrawing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { registerPlotDrawingTypes(); }

    void equality()
    {
        const PlotDrawingInformation fresh;
        const PlotDrawingInformation copy = fresh;
        QVERIFY(!(fresh == copy)); // its bounds are NaN
        const PlotDrawingInformation finite = finiteInformation();
        const PlotDrawingInformation finiteCopy = finite;
        QVERIFY(finite == finiteCopy);
        PlotDrawingInformation moved = finiteCopy;
        // Half a pixel must be enough to count as a change.
        moved.legendArea.translate(0.5, 0);
        QVERIFY(finite != moved);

        MilestoneElements a = finite.milestoneElements;
        MilestoneElements b = a;
        QVERIFY(a == b);
        // The lists share their data until this write detaches b, so a keeps its old element.
        b[0].highlighted = true;
        QVERIFY(a != b);

        QCOMPARE(ScatterRangeBox().visible, true);
        // A comparison with a default box therefore can't tell whether a box is still unset.
        QVERIFY(ScatterRangeBox() != ScatterRangeBox());
    }

    // value() returns a default-constructed entry for an absent key. NaN keeps that distinct from
    // real statistics such as the minimum of 0 stored for channel 7.
    void missingStatisticsAreNaN()
    {
        ChannelIDToStatistics statistics;
        statistics.insert(KavoriId(7), LinePlotDrawing::ChannelStatistics{0, 5});
        const LinePlotDrawing::ChannelStatistics missing = statistics.value(KavoriId(8));
        QVERIFY(std::isnan(missing.min) && std::isnan(missing.max));
        QCOMPARE(statistics.value(KavoriId(7)).max, 5.0);
    }

    void registeredNames_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("id");
        QTest::newRow("element") << QByteArray("LinePlotDrawing::RaceMilestonUIElement")
                                 << qMetaTypeId<LinePlotDrawing::RaceMilestonUIElement>();
        // QVector is an alias of QList in Qt 6, so both spellings must lead to the same type id.
        QTest::newRow("QVector of elements")
            << QByteArray("QVector<LinePlotDrawing::RaceMilestonUIElement>") << qMetaTypeId<MilestoneElements>();
        QTest::newRow("QList of elements")
            << QByteArray("QList<LinePlotDrawing::RaceMilestonUIElement>") << qMetaTypeId<MilestoneElements>();
        QTest::newRow("drawing information")
            << QByteArray("PlotDrawingInformation") << qMetaTypeId<PlotDrawingInformation>();
        QTest::newRow("statistics") << QByteArray("ChannelIDToStatistics") << qMetaTypeId<ChannelIDToStatistics>();
    }
    void registeredNames()
    {
        QFETCH(QByteArray, name);
        QFETCH(int, id);
        const QMetaType type = QMetaType::fromName(name);
        QVERIFY2(type.isValid(), name.constData());
        QCOMPARE(type.id(), id);
        // Property writes and bindings rely on this comparison to detect a change.
        QVERIFY(type.isEqualityComparable());
        QVERIFY(!type.hasRegisteredDataStreamOperators());
    }

    void qmlBindingCarriesTheRecords()
    {
        // Has to happen before the component is compiled, or its import would fail.
        qmlRegisterType<DrawingHolder>("PlotDrawingTest", 1, 0, "DrawingHolder");
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQml\n"
                          "import PlotDrawingTest\n"
                          "QtObject {\n"
                          "    id: root\n"
                          "    property DrawingHolder plot: DrawingHolder {}\n"
                          "    property DrawingHolder layer: DrawingHolder {\n"
                          "        plotDrawingInformation: root.plot.plotDrawingInformation\n"
                          "        milestoneUIElements: root.plot.milestoneUIElements\n"
                          "        channelStatistics: root.plot.channelStatistics\n"
                          "    }\n"
                          "}\n",
                          QUrl());
        // create() hands ownership to the caller. Declared after the engine and the component,
        // root is destroyed before them.
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *plot = root->property("plot").value<DrawingHolder *>();
        auto *layer = root->property("layer").value<DrawingHolder *>();
        QVERIFY(plot && layer);

        const PlotDrawingInformation info = finiteInformation();
        ChannelIDToStatistics statistics{{KavoriId(3), LinePlotDrawing::ChannelStatistics{1, 2}}};
        // Each write notifies and the binding re-evaluates within the call, so layer can be
        // checked below without running an event loop.
        plot->setProperty("plotDrawingInformation", QVariant::fromValue(info));
        plot->setProperty("milestoneUIElements", QVariant::fromValue(info.milestoneElements));
        plot->setProperty("channelStatistics", QVariant::fromValue(statistics));
        QCOMPARE(layer->m_info, info);
        QCOMPARE(layer->m_elements, info.milestoneElements);
        QCOMPARE(layer->m_statistics, statistics);
    }
};

QTEST_MAIN(TestLinePlotDrawing)
#include "tst_lineplotdrawing.moc"
