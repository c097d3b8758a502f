/*
 * Drives a plot view with settings and input events and checks what its renderer takes over,
 * without putting a window on screen: synchronize() is called directly on the test's thread. A
 * test typically changes the view, configuration or source, synchronises, and then reads the
 * renderer's fields. Mouse and hover results are read after synchronising too, while arrow-key
 * steps are checked without it. The recording source answers with values that encode the index,
 * channel or source asked, so a mixed-up call shows in the result, and it logs the calls that
 * would move the cursor.
 */
#include "plotxyview.h"
#include "xyrenderer.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <map>

namespace {

// A data source that answers from small tables and records the calls the plot makes.
class RecordingSource : public PlotDataSource
{
public:
    // All false at first, so a source offers no data until a test names the indexes.
    Availability available{};
    std::map<int, ColorPair> overrides;
    QString namePrefix;
    double cursor = 0;
    int fillCalls = 0;
    std::vector<std::tuple<int, KavoriId::Raw, double>> cursorRequests;
    std::vector<std::tuple<int, KavoriId::Raw, int>> steps;

    void fillSeries(DataIndex, KavoriId::Raw, PlotSeriesData &) override { }
    // Two samples that name who filled them: x is the index, y the y channel and the source's tag.
    void fillWindow(DataIndex index, KavoriId::Raw, KavoriId::Raw y, PlotSeriesData &out) override
    {
        ++fillCalls;
        // Index 3 and channel 12 from a source with tag 2 give first = {3, 3} and second = {12,
        // 2}.
        out.first = {float(index), float(index)};
        out.second = {float(y), float(tag)};
    }
    std::pair<double, double> valueRange(DataIndex, KavoriId::Raw) override { return {0, 0}; }
    double getValueAtTime(DataIndex, KavoriId::Raw, TimestampMs) override { return 0; }
    double getValueAtValue(DataIndex index, KavoriId::Raw y, KavoriId::Raw, double value) override
    {
        // Index 1, channel 10 and value 7 give 1000 + 10 + 0.7 = 1010.7, so each part of the
        // question can be read off the answer.
        return index * 1000 + y + value / 10;
    }
    double getCursorValue(DataIndex, KavoriId::Raw) override { return cursor; }
    Availability availability() override { return available; }
    std::optional<ColorPair> colorOverride(DataIndex index) override
    {
        // find() rather than operator[], which would insert an entry for an index without an
        // override.
        const auto found = overrides.find(index);
        return found == overrides.end() ? std::nullopt : std::optional<ColorPair>(found->second);
    }
    void setCursorFromTimeValue(DataIndex, double) override { }
    void setCursorFromValue(DataIndex index, KavoriId::Raw id, double value) override
    {
        cursorRequests.emplace_back(index, id, value);
    }
    void offsetCursorLogPosition(DataIndex index, KavoriId::Raw id, int offset) override
    {
        steps.emplace_back(index, id, offset);
    }
    QString channelName(KavoriId::Raw id) override { return namePrefix + QString::number(id); }
    QString channelUnits(KavoriId::Raw id) override { return QStringLiteral("u%1").arg(id); }
    // The y channels 10, 11 and 12 give 0, 1 and 2, so a value taken from the wrong series stands
    // out.
    int decPlaces(KavoriId::Raw id) override { return int(id % 5); }

    float tag = 0;
};

// Turns {0, 1, 3} into flags with just those entries set; the numbers must be valid positions in
// Availability.
PlotDataSource::Availability indexes(std::initializer_list<int> list)
{
    PlotDataSource::Availability flags{};
    for (int d : list)
        flags[size_t(d)] = true;
    return flags;
}

// Delivers the event straight to the item before returning, past the window's own hit testing and
// grabbing. `held` is the set of buttons down: a press adds its own button, a release does not,
// and a drag is a move with `held` set to the left button.
void sendMouse(QQuickItem &item, QEvent::Type type, Qt::MouseButton button, QPointF at,
               Qt::MouseButtons held = Qt::NoButton)
{
    QMouseEvent event(type, at, item.mapToScene(at), item.mapToGlobal(at), button,
                      held | (type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton),
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&item, &event);
}

void sendHover(QQuickItem &item, QEvent::Type type, QPointF at)
{
    // The event is built from scene coordinates. The view lies at the scene's origin, so they
    // equal its own; the old position is given as the same point.
    QHoverEvent event(type, item.mapToScene(at), item.mapToGlobal(at), at);
    QCoreApplication::sendEvent(&item, &event);
}

// A key event starts out accepted and QQuickItem's default handler ignores it, so false means that
// the view did not use the key.
bool sendKey(QQuickItem &item, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(&item, &event);
    return event.isAccepted();
}

} // namespace

class TestPlotXYView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void freshRendererDrawsNothingUntilSynchronised();
    void copiesViewAndSeriesState();
    void usesSixteenYSeriesAtMost();
    void labels_data();
    void labels();
    void tracesComeFromBothSourcesSecondaryLast();
    void noChannelPairsFetchNothing();
    void secondarySourceAloneGivesNoLabels();
    void pressRequestsTheCursorOncePerPosition();
    void crosshairFollowsRightClicksAndHover();
    void arrowKeysStepTheCursor_data();
    void arrowKeysStepTheCursor();

private:
    std::unique_ptr<QQuickWindow> m_window;
    // Owned by the window's content item, so there is no delete in cleanup().
    PlotXYView *m_view = nullptr;
    std::unique_ptr<PlotConfig> m_config;
    std::unique_ptr<RecordingSource> m_source;
};

void TestPlotXYView::init()
{
    m_window = std::make_unique<QQuickWindow>();
    m_view = new PlotXYView(m_window->contentItem());
    m_view->setSize(QSizeF(400, 300));
    m_config = std::make_unique<PlotConfig>();
    m_source = std::make_unique<RecordingSource>();
    PlotSeriesConfig *x = m_config->getXSeriesConfig(0);
    x->set_seriesId(1);
    x->set_displayMin(0);
    // 400 pixels have 399 steps between them, so a range of 0 to 399 makes one pixel one unit; the
    // y range does the same for 300.
    x->set_displayMax(399);
    for (int i = 0; i < 3; ++i) {
        PlotSeriesConfig *y = m_config->getYSeriesConfig(i);
        // Channels 10, 11 and 12; the remaining y series have none, so one data index means three
        // fetches.
        y->set_seriesId(uint(10 + i));
        y->set_displayMin(0);
        y->set_displayMax(299);
    }
    m_view->set_plotConfig(m_config.get());
    m_view->set_plotData(m_source.get());
}

void TestPlotXYView::cleanup()
{
    // Deletes the view too, while the configuration and source it points to still exist.
    m_window.reset();
    m_view = nullptr;
    m_config.reset();
    m_source.reset();
}

void TestPlotXYView::freshRendererDrawsNothingUntilSynchronised()
{
    XYRenderer renderer;
    QVERIFY(!renderer.synchronized.load());
    // Rendering before the first synchronisation must not reach for a framebuffer.
    renderer.render();
    QCOMPARE(renderer.xMajorDivisions, 5);
    QCOMPARE(renderer.xMinorDivisions, 10);
    QVERIFY(renderer.referenceBestTracesVisible);
    QCOMPARE(renderer.fontPixelSize, 16);
    QCOMPARE(renderer.xSeriesState.additionalScaleMultiplier, 10.0);
    // Synchronising with an item of another kind only marks the renderer ready.
    QQuickFramebufferObject *other = nullptr;
    renderer.synchronize(other);
    QVERIFY(renderer.synchronized.load());
}

void TestPlotXYView::copiesViewAndSeriesState()
{
    QFont font;
    font.setPixelSize(13);
    m_view->set_font(font);
    m_view->set_backgroundColor(QColor(230, 230, 230));
    m_view->set_foregroundColor(QColor(10, 20, 30));
    m_view->set_cursorDataIndex(1);
    m_view->set_dataLineWidth(4);
    m_view->set_referenceBestTracesVisible(true);
    m_config->xAxis()->set_majorDivisions(7);
    m_config->yAxis()->set_isVisible(false);
    m_config->set_scaleAllYSeriesOffFirstChannel(true);
    PlotSeriesConfig *x = m_config->getXSeriesConfig(0);
    // Given in reverse order; the renderer must hold them as 0 and 100.
    x->set_displayMin(100);
    x->set_displayMax(0);
    x->set_decPlaces(2);
    // A name that is no colour ends up as an invalid QColor, not as a fallback colour.
    x->set_displayColor(QStringLiteral("no such colour"));
    x->set_referenceLineMinVisible(true);
    x->set_referenceLineMin(25);
    x->set_additionalScaleVisible(true);
    x->set_additionalScaleMultiplier(0.5);
    x->set_additionalScaleName(QStringLiteral("Half"));
    x->set_additionalScaleUnits(QStringLiteral("h"));
    m_config->getYSeriesConfig(1)->set_displayColor(QStringLiteral("#00ff00"));

    XYRenderer renderer;
    renderer.synchronize(m_view);
    QCOMPARE(renderer.plotRect, QRect(0, 0, 400, 300));
    QCOMPARE(renderer.fontPixelSize, 13);
    QVERIFY(!renderer.darkBackground);
    QCOMPARE(renderer.majorGridColor, QColor::fromRgbF(10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 0.35f));
    // QColor stores alpha as an integer, so 0.1 does not come back exact.
    QVERIFY(qAbs(renderer.minorGridColor.alphaF() - 0.1f) < 0.001f);
    QCOMPARE(renderer.cursorDataIndex, 1);
    QCOMPARE(renderer.dataLineWidth, 4);
    QVERIFY(renderer.referenceBestTracesVisible);
    QCOMPARE(renderer.xMajorDivisions, 7);
    // Taken from the configuration: a renderer that has not synchronised holds 10.
    QCOMPARE(renderer.xMinorDivisions, 5);
    QVERIFY(!renderer.yAxisVisible);
    QVERIFY(renderer.scaleAllYSeriesOffFirstChannel);

    const SeriesRenderState &xs = renderer.xSeriesState;
    QCOMPARE(xs.seriesId, 1u);
    QCOMPARE(xs.displayMin, 0.0);
    QCOMPARE(xs.displayMax, 100.0);
    // The x series keeps the entry's 2, where the source would answer 1 % 5 = 1.
    QCOMPARE(xs.decPlaces, 2);
    QVERIFY(!xs.colorOnDark.isValid());
    QVERIFY(xs.referenceLineMinVisible);
    QCOMPARE(xs.referenceLineMin, 25.0);
    QVERIFY(xs.additionalScaleVisible);
    QCOMPARE(xs.additionalScaleMultiplier, 0.5);
    QCOMPARE(xs.additionalScaleLabel.text(), QStringLiteral("Half (h)"));
    QCOMPARE(renderer.ySeriesStates[1].colorOnDark, QColor(0, 255, 0));
    QCOMPARE(renderer.ySeriesStates[1].colorOnLight, QColor(0, 255, 0));
    // The y decimal places are the data source's, whatever the entry holds.
    QCOMPARE(renderer.ySeriesStates[2].decPlaces, 12 % 5);

    // The x axis must agree for the additional scale to show.
    m_config->xAxis()->set_additionalScaleVisible(false);
    renderer.synchronize(m_view);
    QVERIFY(!renderer.xSeriesState.additionalScaleVisible);
}

void TestPlotXYView::usesSixteenYSeriesAtMost()
{
    m_config->ySeries()->resize(20, m_config.get());
    for (int i = 0; i < 20; ++i)
        m_config->getYSeriesConfig(i)->set_seriesId(uint(100 + i));
    m_source->available = indexes({0});
    XYRenderer renderer;
    renderer.synchronize(m_view);
    QCOMPARE(renderer.ySeriesCount, 16);
    // Series i has channel 100 + i: the last record holds 115, and 116 to 119 are left out.
    QCOMPARE(renderer.ySeriesStates[15].seriesId, 115u);
    QCOMPARE(m_source->fillCalls, 16);

    // Fewer series later: the count shrinks, the records past it keep their last contents.
    m_config->ySeries()->resize(8, m_config.get());
    renderer.synchronize(m_view);
    // Readers of ySeriesStates must stop at ySeriesCount, as the entries after it are stale.
    QCOMPARE(renderer.ySeriesCount, 8);
    QCOMPARE(renderer.ySeriesStates[15].seriesId, 115u);
}

void TestPlotXYView::labels_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("units");
    QTest::addColumn<QString>("label");
    QTest::newRow("from the source") << QString() << QString() << QStringLiteral("ch10 (u10)");
    QTest::newRow("units alone are not used") << QString() << QStringLiteral("bar") << QStringLiteral("ch10 (u10)");
    QTest::newRow("name override") << QStringLiteral("Boost") << QString() << QStringLiteral("Boost");
    QTest::newRow("name and units") << QStringLiteral("Boost") << QStringLiteral("bar")
                                    << QStringLiteral("Boost (bar)");
    // Chained arg() calls would also replace markers inside the inserted text: "%1 (%2)" with this
    // name and these units would give "%1 %2 (%2)".
    QTest::newRow("placeholders stay text")
        << QStringLiteral("%1 %2") << QStringLiteral("%1") << QStringLiteral("%1 %2 (%1)");
}

void TestPlotXYView::labels()
{
    QFETCH(QString, name);
    QFETCH(QString, units);
    m_source->namePrefix = QStringLiteral("ch");
    PlotSeriesConfig *y = m_config->getYSeriesConfig(0);
    y->set_nameOverride(name);
    y->set_unitsOverride(units);
    // Set for every row; with an empty name the source's label is used all the same.
    y->set_overrideChannelManager(true);
    XYRenderer renderer;
    renderer.synchronize(m_view);
    QTEST(renderer.ySeriesStates[0].label.text(), "label");
}

void TestPlotXYView::tracesComeFromBothSourcesSecondaryLast()
{
    RecordingSource secondary;
    secondary.tag = 2;
    secondary.cursor = 7;
    // Index 1 is offered by both sources, 0 only by the first and 3 only by the secondary.
    secondary.available = indexes({1, 3});
    secondary.overrides[1] = {Qt::cyan, Qt::darkCyan};
    m_source->tag = 1;
    m_source->available = indexes({0, 1});
    m_source->overrides[1] = {Qt::red, Qt::darkRed};
    m_source->cursor = 50;
    m_view->set_plotDataSecondary(&secondary);
    m_view->set_cursorDataIndex(1);
    m_config->getYSeriesConfig(1)->set_seriesId(0);

    XYRenderer renderer;
    renderer.synchronize(m_view);
    QCOMPARE(renderer.availableDataIndexes, indexes({0, 1, 3}));
    QCOMPARE(renderer.ySeriesCount, 8);
    QCOMPARE(renderer.colorOverrides[1], std::make_optional(PlotDataSource::ColorPair(Qt::cyan, Qt::darkCyan)));
    QVERIFY(!renderer.colorOverrides[0]);
    // Traces are indexed by data index, then y series. Both sources offer index 1, and the tag 2
    // shows that the secondary's samples stand.
    QCOMPARE(renderer.traces[1][0].samples.second, (std::vector<float>{10, 2}));
    QCOMPARE(renderer.traces[0][0].samples.second, (std::vector<float>{10, 1}));
    QCOMPARE(renderer.traces[3][2].samples.first, (std::vector<float>{3, 3}));
    // Series 1 has no channel: counted, but no samples fetched.
    QVERIFY(renderer.traces[0][1].samples.first.empty());
    // Each source places the cursor of the traces it fills at its own cursor value.
    QCOMPARE(renderer.traces[0][2].cursorX, 50.0f);
    // Index 0, channel 12 and cursor 50 give 0 + 12 + 50 / 10 = 17.
    QCOMPARE(renderer.traces[0][2].cursorY, float(0 * 1000 + 12 + 5));
    QCOMPARE(renderer.traces[3][2].cursorX, 7.0f);
    QCOMPARE(renderer.traces[1][0].cursorY, float(1000 + 10 + 0.7));

    // A source that does not hold the cursor index gives its traces no cursor.
    secondary.available = indexes({3});
    renderer.synchronize(m_view);
    QCOMPARE(renderer.traces[3][2].cursorX, 0.0f);
    QCOMPARE(renderer.traces[3][2].cursorY, 0.0f);
    // Index 1 now comes from the first source, which does hold the cursor index.
    QCOMPARE(renderer.traces[1][0].cursorX, 50.0f);

    // A view without the secondary source loses its data indexes at the next frame.
    m_view->set_plotDataSecondary(nullptr);
    renderer.synchronize(m_view);
    QCOMPARE(renderer.availableDataIndexes, indexes({0, 1}));
    QCOMPARE(renderer.traces[1][0].samples.second, (std::vector<float>{10, 1}));
    QCOMPARE(renderer.colorOverrides[1], std::make_optional(PlotDataSource::ColorPair(Qt::red, Qt::darkRed)));
}

void TestPlotXYView::noChannelPairsFetchNothing()
{
    m_source->available = indexes({0});
    m_source->cursor = 20;
    XYRenderer renderer;
    renderer.synchronize(m_view);
    QCOMPARE(m_source->fillCalls, 3);
    QCOMPARE(renderer.traces[0][0].cursorX, 20.0f);

    m_config->getXSeriesConfig(0)->set_seriesId(idNone);
    renderer.synchronize(m_view);
    QCOMPARE(m_source->fillCalls, 3);
    // With no x channel there is no pair to ask for: the cursor is reset, but the two samples of
    // the first synchronisation stay in place.
    QCOMPARE(renderer.traces[0][0].cursorX, 0.0f);
    QCOMPARE(renderer.traces[0][0].cursorY, 0.0f);
    QCOMPARE(renderer.traces[0][0].samples.first.size(), size_t(2));
}

void TestPlotXYView::secondarySourceAloneGivesNoLabels()
{
    RecordingSource secondary;
    secondary.available = indexes({0});
    m_view->set_plotData(nullptr);
    m_view->set_plotDataSecondary(&secondary);
    XYRenderer renderer;
    renderer.synchronize(m_view);
    // Labels and decimal places are not taken from a secondary source: channel 10 would give 10 %
    // 5 = 0 places, not 3. Samples are still fetched from it.
    QCOMPARE(renderer.ySeriesStates[0].label.text(), QString());
    QCOMPARE(renderer.ySeriesStates[0].decPlaces, 3);
    QCOMPARE(secondary.fillCalls, 3);
}

void TestPlotXYView::pressRequestsTheCursorOncePerPosition()
{
    XYRenderer renderer;
    renderer.synchronize(m_view);
    QVERIFY(m_source->cursorRequests.empty());

    // The plot is 400 × 300 with x 0..399 and y 0..299, so a pixel is one unit.
    sendMouse(*m_view, QEvent::MouseButtonPress, Qt::LeftButton, QPointF(120.5, 40.2));
    QVERIFY(m_view->hasFocus());
    renderer.synchronize(m_view);
    QCOMPARE(m_source->cursorRequests.size(), size_t(1));
    // 120.5 rounds up to 121, and the request carries the x channel, 1.
    QCOMPARE(m_source->cursorRequests[0], std::make_tuple(2, KavoriId::Raw(1), 121.0));
    // Pixel rows count downwards and values upwards, so row 40 is 299 - 40 = 259.
    QCOMPARE(renderer.valueAtPixel(QPoint(121, 40), 0), QPointF(121, 259));

    // The second press lands on the pixel the first was rounded to, so it makes no new request.
    sendMouse(*m_view, QEvent::MouseButtonRelease, Qt::LeftButton, QPointF(121, 40));
    sendMouse(*m_view, QEvent::MouseButtonPress, Qt::LeftButton, QPointF(121, 40));
    renderer.synchronize(m_view);
    QCOMPARE(m_source->cursorRequests.size(), size_t(1));

    sendMouse(*m_view, QEvent::MouseMove, Qt::NoButton, QPointF(200, 40), Qt::LeftButton);
    renderer.synchronize(m_view);
    QCOMPARE(m_source->cursorRequests.size(), size_t(2));
    QCOMPARE(std::get<2>(m_source->cursorRequests[1]), 200.0);

    // A move without the button pressed is not a drag.
    sendMouse(*m_view, QEvent::MouseMove, Qt::NoButton, QPointF(300, 40));
    renderer.synchronize(m_view);
    QCOMPARE(m_source->cursorRequests.size(), size_t(2));

    // A plot rectangle without extent maps every pixel to (0, 0).
    renderer.plotRect = QRect(0, 0, 1, 300);
    // One pixel of width has no steps to spread the x range over, so there is no scale to
    // calculate with.
    QCOMPARE(renderer.valueAtPixel(QPoint(5, 5), 0), QPointF(0, 0));
}

void TestPlotXYView::crosshairFollowsRightClicksAndHover()
{
    m_config->getYSeriesConfig(0)->set_seriesId(12);
    XYRenderer renderer;
    sendHover(*m_view, QEvent::HoverEnter, QPointF(10, 10));
    sendHover(*m_view, QEvent::HoverMove, QPointF(50, 60));
    renderer.synchronize(m_view);
    QVERIFY(!renderer.crosshairShown);

    sendMouse(*m_view, QEvent::MouseButtonPress, Qt::RightButton, QPointF(50, 60));
    sendHover(*m_view, QEvent::HoverMove, QPointF(100.4, 99.5));
    renderer.synchronize(m_view);
    QVERIFY(renderer.crosshairShown);
    // 100.4 rounds down and 99.5 up, both to 100; the y value is then 299 - 100 = 199.
    QCOMPARE(renderer.crosshairPoint, QPointF(100, 100));
    QCOMPARE(renderer.crosshairXText, QStringLiteral("100.0"));
    // y series 0 has channel 12, whose source gives 2 decimal places.
    QCOMPARE(renderer.crosshairYText, QStringLiteral("199.00"));

    // Leaving hides the crosshair but keeps it switched on, so entering again shows it without
    // another click.
    sendHover(*m_view, QEvent::HoverLeave, QPointF(100, 100));
    renderer.synchronize(m_view);
    QVERIFY(!renderer.crosshairShown);
    sendHover(*m_view, QEvent::HoverEnter, QPointF(100, 100));
    renderer.synchronize(m_view);
    QVERIFY(renderer.crosshairShown);

    // The second right click switches it off, and hovering no longer brings it back.
    sendMouse(*m_view, QEvent::MouseButtonPress, Qt::RightButton, QPointF(50, 60));
    renderer.synchronize(m_view);
    QVERIFY(!renderer.crosshairShown);
    sendHover(*m_view, QEvent::HoverMove, QPointF(20, 20));
    renderer.synchronize(m_view);
    QVERIFY(!renderer.crosshairShown);
    QVERIFY(m_source->cursorRequests.empty());
}

void TestPlotXYView::arrowKeysStepTheCursor_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<bool>("withConfig");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("steps");
    // An arrow moves 3 positions and Shift makes it 10; left is negative.
    QTest::newRow("left") << int(Qt::Key_Left) << false << true << true << -3;
    QTest::newRow("shift left") << int(Qt::Key_Left) << true << true << true << -10;
    QTest::newRow("right") << int(Qt::Key_Right) << false << true << true << 3;
    QTest::newRow("shift right") << int(Qt::Key_Right) << true << true << true << 10;
    // The key is still used up when there is no configuration, but no step is made. A steps value
    // of 0 stands for no call at all.
    QTest::newRow("no configuration") << int(Qt::Key_Left) << true << false << true << 0;
    QTest::newRow("other key passed on") << int(Qt::Key_Up) << false << true << false << 0;
}

void TestPlotXYView::arrowKeysStepTheCursor()
{
    QFETCH(int, key);
    QFETCH(bool, shift);
    QFETCH(bool, withConfig);
    QFETCH(bool, accepted);
    QFETCH(int, steps);
    m_source->available = indexes({4, 6});
    if (!withConfig)
        m_view->set_plotConfig(nullptr);
    QCOMPARE(sendKey(*m_view, Qt::Key(key), shift ? Qt::ShiftModifier : Qt::NoModifier), accepted);
    if (steps == 0) {
        QVERIFY(m_source->steps.empty());
        // The log is empty here, so the element access below must not be reached.
        return;
    }
    QCOMPARE(m_source->steps.size(), size_t(1));
    QCOMPARE(m_source->steps[0], std::make_tuple(4, KavoriId::Raw(1), steps));
}

QTEST_MAIN(TestPlotXYView)
#include "tst_plotxyview.moc"
