/*
 * Loads the split-times and lap matrix QML views into a shown window and checks what they display
 * when the presenters' worker reports data. A test sends laps or bars through the harness's worker
 * double, then finds items in the visual tree by objectName and reads their properties, or the
 * pixels of a grabbed image. Harness, pane, engine, window and view are made afresh for a test,
 * and the later ones refer to the earlier. Changes that need the event loop are polled with the
 * QTRY macros before other values are read directly.
 */
#include "channelsetupmodel.h"
#include "colorpickertypes.h"
#include "lapmatrixpresenter.h"
#include "plotpresenter.h"
#include "presenterharness.h"
#include "racemilestonefixture.h"
#include "splittimestablemodel.h"
#include "tablemodelpartitioningfilter.h"

#include <QDir>
#include <QFontDatabase>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>

namespace {

// Walks the visual tree depth first, a parent ahead of its children, and counts the root itself as
// a candidate. It follows childItems() and not the QObject children, because delegates made by
// repeaters and list views hang in the visual tree while their QObject parent may be elsewhere.
QList<QQuickItem *> allNamed(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> found;
    if (root->objectName() == name)
        found << root;
    for (QQuickItem *child : root->childItems())
        found << allNamed(child, name);
    return found;
}

// Gives the first match in tree order, or null when there is none. The null matters:
// lapMatrixSetup uses it to show that an item has not been created yet, which is different from
// being hidden.
QQuickItem *named(QQuickItem *root, const QString &name)
{
    const QList<QQuickItem *> found = allNamed(root, name);
    return found.isEmpty() ? nullptr : found.first();
}

// Filters on isVisible(), which is the effective visibility: an item under a hidden parent is
// dropped too, even if its own flag is set. The tree order of the remaining items is kept.
QList<QQuickItem *> visibleNamed(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> found = allNamed(root, name);
    found.erase(std::remove_if(found.begin(), found.end(), [](QQuickItem *i) { return !i->isVisible(); }),
                found.end());
    return found;
}

// Uses the item's scene position directly as an image position, so one scene unit has to be one
// pixel in the grab.
QColor pixelAt(const QImage &image, QQuickItem *item, QPointF local)
{
    return image.pixelColor(item->mapToScene(local).toPoint());
}

} // namespace

// The split-times and lap matrix views over the real presenters, whose worker is the test double.
class TestLapViews : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void splitTimeView();
    void lapMatrixView();
    void lapMatrixSetup();

private:
    QQuickItem *load(const QString &type, const QString &properties = {});
    QImage grab(const QString &fileName);
    void fillLapMatrix();

    // Declared in order of dependence, so the reverse order of destruction drops the view first
    // and the harness last, as cleanup() does explicitly.
    std::unique_ptr<PresenterHarness> m_harness;
    std::unique_ptr<PlotPresenter> m_pane;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<QQuickItem> m_root;
};

void TestLapViews::initTestCase()
{
    // Has to come before the first window is made, since the graphics API cannot be changed once
    // the scene graph runs. The software renderer lets the grabs work without a GPU.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    registerPresenterTestTypes();
    LogsDataPresenter::registerTypes();
    registerColorPickerTypes();
    qmlRegisterType<PlotPresenter>("Kavori", 1, 0, "PlotPresenter");
    qmlRegisterType<TableModelPartitioningFilter>("Kavori", 1, 0, "TableModelPartitioningFilter");
    qmlRegisterType<SplitTimesTableModel>("Kavori", 1, 0, "SplitTimesTableModel");
    // Uncreatable types can be named in QML, for property types and enums, but not instantiated
    // there. The views get these objects from the presenters instead.
    qmlRegisterUncreatableType<LapMatrixPresenter>("Kavori", 1, 0, "LapMatrixPresenter", QStringLiteral("no"));
    qmlRegisterUncreatableType<ChannelSetupModel>("Kavori", 1, 0, "ChannelSetupModel", QStringLiteral("no"));
    QDir().mkpath(QStringLiteral(PELLARIS_TEST_OUTPUT_DIR));
    QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/MaterialSymbolsOutlined.ttf"));
}

void TestLapViews::init()
{
    m_harness = std::make_unique<PresenterHarness>();
    m_pane = std::make_unique<PlotPresenter>();
    m_engine = std::make_unique<QQmlEngine>();
    m_engine->addImportPath(QStringLiteral("qrc:/modules"));
    // The context holds plain pointers and takes no ownership. The two names set here are the ones
    // the property strings passed to load() refer to, so a rename must be made in both places.
    m_engine->rootContext()->setContextProperty(QStringLiteral("logsDataPresenter"), m_harness->presenter.get());
    m_engine->rootContext()->setContextProperty(QStringLiteral("testPane"), m_pane.get());
    m_window = std::make_unique<QQuickWindow>();
    m_window->resize(720, 400);
    m_window->setColor(Qt::black);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestLapViews::cleanup()
{
    // The view goes first, while its window, engine and context objects still exist. Dropping the
    // pane or harness before the engine would leave live bindings with pointers to deleted
    // presenters.
    m_root.reset();
    m_window.reset();
    m_engine.reset();
    m_pane.reset();
    m_harness.reset();
}

// Wraps the named view in a small QML document, with the given properties as its body, and makes
// it fill the window. The returned pointer is borrowed: m_root owns the view until the next load()
// or cleanup(). Null means the QML did not compile, with the errors in the log.
QQuickItem *TestLapViews::load(const QString &type, const QString &properties)
{
    QQmlComponent component(m_engine.get());
    // Both arguments go into one arg() call, which replaces the two markers in a single pass. A
    // percent sign inside the properties is therefore not taken for another marker.
    component.setData(QStringLiteral("import QtQuick\nimport Kavori.UIComponents 1.0\nimport Kavori.Views 1.0\n%1 { anchors.fill: parent; %2 }\n")
                          .arg(type, properties)
                          .toUtf8(),
                      QUrl(QStringLiteral("qrc:/test/%1Host.qml").arg(type)));
    QObject *object = component.beginCreate(m_engine->rootContext());
    if (!object) {
        qWarning() << component.errors();
        return nullptr;
    }
    auto *item = qobject_cast<QQuickItem *>(object);
    // The parent is set between beginCreate() and completeCreate(), so that "anchors.fill: parent"
    // and the completion handlers already see the window's content item. Set afterwards, the view
    // would complete without a parent and with no size from it.
    item->setParentItem(m_window->contentItem());
    component.completeCreate();
    // A visual parent does not own its child, so the item needs this owner as well.
    m_root.reset(item);
    return item;
}

QImage TestLapViews::grab(const QString &fileName)
{
    // Runs the event loop for a moment so that pending layout and repaints are done before the
    // picture is taken.
    QTest::qWait(50);
    const QImage image = m_window->grabWindow();
    image.save(QStringLiteral(PELLARIS_TEST_OUTPUT_DIR "/") + fileName);
    return image;
}

void TestLapViews::splitTimeView()
{
    QQuickItem *view = load(QStringLiteral("SplitTimeView"), QStringLiteral("backgroundColor: Style.colorPlotBackground"));
    QVERIFY(view);
    QQuickItem *boundary = named(view, QStringLiteral("splitTimesBoundary"));
    QVERIFY(boundary);
    QVERIFY(!boundary->isVisible());
    QVERIFY(named(view, QStringLiteral("maximiseButton"))->isVisible());

    // Five laps go in, but the view counts three: the first and the last are left out as the laps
    // out and in. The rolling lap is 30 + 12 + 15 = 57, under the fastest whole lap's 12 + 15 + 31
    // = 58.
    m_harness->report([](LogsDataModelDouble *m) {
        emit m->raceMilestonesChanged(
            lapsOfSectors({{30, 40, 50}, {10, 20, 30}, {12, 15, 31}, {11, 16, 33}, {50, 50, 50}}));
    });
    QTRY_VERIFY(boundary->isVisible());
    QCOMPARE(view->property("lapCount").toInt(), 3);
    QCOMPARE(view->property("sectorCount").toInt(), 3);
    // The rolling lap (sector 3 of lap 1, sectors 1 and 2 of lap 2) and its own column.
    QTRY_COMPARE(visibleNamed(view, QStringLiteral("rollingShade")).size(), 6);
    QCOMPARE(visibleNamed(view, QStringLiteral("fastestOutline")).size(), 3 + 3 + 1);
    QVERIFY(!named(view, QStringLiteral("lapScrollBar"))->isVisible());
    const QImage image = grab(QStringLiteral("split_times_view.png"));
    QVERIFY(!image.isNull());
    // A shaded cell is green behind its text, at its left edge.
    QQuickItem *shade = visibleNamed(view, QStringLiteral("rollingShade")).first();
    const QColor green = pixelAt(image, shade, QPointF(3, 3));
    QCOMPARE(green, QColor(0x0c, 0x8c, 0x00));

    // More laps than fit: the lap times show whole columns and scroll, and the special laps
    // stay inside the view.
    m_harness->report([](LogsDataModelDouble *m) {
        // One lap out, nine timed laps of 60 to 68 and one lap in: eleven sent, nine counted.
        QList<QList<double>> laps{{30, 40, 50}};
        for (int lap = 0; lap < 9; ++lap)
            laps.append({10.0 + lap, 20, 30});
        laps.append({50, 50, 50});
        emit m->raceMilestonesChanged(lapsOfSectors(laps));
    });
    QTRY_COMPARE(view->property("lapCount").toInt(), 9);
    QQuickItem *lapTimes = named(view, QStringLiteral("lapTimes"));
    QQuickItem *specials = named(view, QStringLiteral("specialTimes"));
    QTRY_VERIFY(named(view, QStringLiteral("lapScrollBar"))->isVisible());
    const int column = view->property("coreColumnWidth").toInt();
    QVERIFY(lapTimes->width() >= column);
    // The visible width is a whole multiple of the column width, so no lap is cut in half at the
    // edge.
    QCOMPARE(std::fmod(lapTimes->width(), column), 0.0);
    // The items have different parents, so their rectangles are brought into the view's
    // coordinates before they are compared.
    const QRectF shown = boundary->mapRectToItem(view, boundary->boundingRect());
    QVERIFY(shown.contains(specials->mapRectToItem(view, specials->boundingRect())));
    QVERIFY(shown.contains(named(view, QStringLiteral("sectorLabels"))->mapRectToItem(view, QRectF(0, 0, 1, 1))));
    grab(QStringLiteral("split_times_view_scrolling.png"));

    // A pane too short for every sector: the sectors scroll between the headers and the totals,
    // with a bar that says so and reaches the last sector.
    QQuickItem *sectorBar = named(view, QStringLiteral("sectorScrollBar"));
    QVERIFY(sectorBar);
    QVERIFY(!sectorBar->isVisible());
    m_window->resize(720, 130);
    QTRY_VERIFY(sectorBar->isVisible());
    QVERIFY(lapTimes->property("contentHeight").toDouble() > lapTimes->height());
    // A scroll bar's position runs from 0 to 1 minus its size, so this is the far end. The content
    // must then have moved by its full overflow, contentHeight minus height.
    sectorBar->setProperty("position", 1.0 - sectorBar->property("size").toDouble());
    QTRY_COMPARE(lapTimes->property("contentY").toDouble(),
                 lapTimes->property("contentHeight").toDouble() - lapTimes->height());
    QQuickItem *totals = named(view, QStringLiteral("lapTotals"));
    // The totals row starts exactly where the scrolling sectors end, with neither a gap nor an
    // overlap.
    QCOMPARE(lapTimes->mapToItem(view, QPointF(0, lapTimes->height())).y(),
             totals->mapToItem(view, QPointF(0, 0)).y());
    grab(QStringLiteral("split_times_view_short.png"));

    view->setProperty("panelMaximised", true);
    QVERIFY(!named(view, QStringLiteral("maximiseButton"))->isVisible());
    // With no laps left the table hides again.
    m_harness->report([](LogsDataModelDouble *m) { emit m->raceMilestonesChanged(lapsOfSectors({{1}, {2}})); });
    QTRY_VERIFY(!boundary->isVisible());
}

// Sets up two channels on the pane and reports one file's laps, but no bars, so a view loaded
// afterwards is still waiting for its values. Channel 8 has a statistic mode of its own while
// channel 7 keeps the default, which lapMatrixSetup relies on when it expects 0 there.
void TestLapViews::fillLapMatrix()
{
    PlotChannelSettings oil;
    oil.channelID = 7;
    PlotChannelSettings water;
    water.channelID = 8;
    water.lapStatMode = 3;
    m_pane->setChannelSettings({oil, water});
    const QString file = QStringLiteral("/logs/a.klo");
    m_harness->report([=](LogsDataModelDouble *m) {
        ChannelProperties p;
        p.name = QStringLiteral("Oil temp");
        emit m->channelPropertiesChanged({{KavoriId(7), p}});
        // One sector a lap, so the sector time is also the lap time. The times are deliberately
        // out of order: 50 for the lap out is the smallest and 95 for lap 4 the largest, which the
        // sorting checks use.
        emit m->fileRaceMilestonesChanged({file, -1}, lapsOfSectors({{50}, {91}, {90}, {93}, {95}, {70}}));
        LapSummary lap;
        lap.id = {file, 1};
        lap.name = QStringLiteral("Lap 1");
        lap.reference = true;
        LogFileSummary log;
        log.pathAndFileName = file;
        log.fileName = QStringLiteral("a.klo");
        log.laps = {lap};
        emit m->fileSummariesChanged({log}, {{lap.id, 0}}, {});
    });
}

void TestLapViews::lapMatrixView()
{
    fillLapMatrix();
    QQuickItem *view = load(QStringLiteral("LapMatrixView"),
                            QStringLiteral("plotPresenter: testPane; dataSource: logsDataPresenter"));
    QVERIFY(view);
    LapMatrixPresenter *presenter = m_pane->lapMatrixPresenter();
    QCOMPARE(presenter->dataSource(), m_harness->presenter.get());
    QVERIFY(presenter->isLoading());
    QQuickItem *spinner = named(view, QStringLiteral("lapMatrixSpinner"));
    QVERIFY(spinner->isVisible());
    // It turns while it shows, and only then: a hidden one turning still draws frame after frame.
    QObject *turning = nullptr;
    // The animation is not an item, so it is looked for among the QObject children. Its class is
    // private to Qt Quick, hence the test by class name.
    for (QObject *child : spinner->children())
        if (child->inherits("QQuickRotationAnimation"))
            turning = child;
    QVERIFY(turning);
    QVERIFY(turning->property("running").toBool());
    QVERIFY(!named(view, QStringLiteral("lapMatrixEmptyHint"))->isVisible());

    // The double records what the presenter asks of the worker. The last request is answered, and
    // its lap list, channel list and two closing arguments are sent back as they came, so the
    // answer fits what the presenter is waiting for.
    const QList<QVariantList> calls = m_harness->sent("computeLapMatrixBars");
    QVERIFY(!calls.isEmpty());
    const QVariantList request = calls.last();
    const auto lapIds = request.at(1).value<QList<LapIdentifier>>();
    QList<QList<Bars>> bars;
    // One entry a lap, holding oil and then water in the order of the pane's channels. For i = 1
    // oil gets 84, 85, 86 and 87, and water gets 62 and 69, so the cells differ from lap to lap.
    for (int i = 0; i < lapIds.size(); ++i) {
        LogBar oil;
        for (int k = 0; k < 4; ++k)
            oil.addPoint(QPointF(k, 80 + 4 * i + k));
        LogBar water;
        water.addPoint(QPointF(0, 60 + 2 * i));
        water.addPoint(QPointF(1, 70 - i));
        bars.append({Bars{oil}, Bars{water}});
    }
    bars[2][0] = Bars(); // a lap without a window
    m_harness->report([=](LogsDataModelDouble *m) {
        emit m->lapMatrixBarsReady(request.at(0).value<QList<KavoriId>>(), lapIds, bars, request.at(2).toInt(),
                                   request.at(3).value<quintptr>());
    });
    QTRY_VERIFY(!presenter->isLoading());
    QCOMPARE(presenter->tableModel()->rowCount(), 6);
    QTRY_VERIFY(!spinner->isVisible());
    QVERIFY(!turning->property("running").toBool());

    // Heat map: text white on the dark end, near-black on the yellow stop.
    QVariant color;
    // QML functions with untyped parameters take and return QVariant, so both the argument and the
    // result have to be wrapped as one, or the call does not match.
    QMetaObject::invokeMethod(view, "textColorOn", Q_RETURN_ARG(QVariant, color),
                              Q_ARG(QVariant, QColor(0, 0, 180)));
    QCOMPARE(color.value<QColor>(), QColor(Qt::white));
    QMetaObject::invokeMethod(view, "textColorOn", Q_RETURN_ARG(QVariant, color),
                              Q_ARG(QVariant, QColor(220, 220, 0)));
    QCOMPARE(color.value<QColor>(), QColor(0x11, 0x11, 0x11));
    QImage image = grab(QStringLiteral("lap_matrix_heatmap.png"));
    QVERIFY(!image.isNull());

    // Bars never narrower than 2 while there is a value; none without one.
    QVariant width;
    QMetaObject::invokeMethod(view, "barWidth", Q_RETURN_ARG(QVariant, width), Q_ARG(QVariant, 100),
                              Q_ARG(QVariant, 0.0));
    QCOMPARE(width.toDouble(), 2.0);
    QMetaObject::invokeMethod(view, "barWidth", Q_RETURN_ARG(QVariant, width), Q_ARG(QVariant, 100),
                              Q_ARG(QVariant, QVariant()));
    QCOMPARE(width.toDouble(), 0.0);
    // Mode 2 is the one that draws bars. Mode 1 below must leave none visible, and the combo's
    // index follows the presenter's mode number.
    presenter->set_displayMode(2);
    QTRY_VERIFY(!visibleNamed(view, QStringLiteral("lapMatrixBar")).isEmpty());
    for (QQuickItem *bar : visibleNamed(view, QStringLiteral("lapMatrixBar")))
        QVERIFY(bar->width() == 0 || bar->width() >= 2);
    grab(QStringLiteral("lap_matrix_bar.png"));

    presenter->set_displayMode(1);
    QTRY_VERIFY(visibleNamed(view, QStringLiteral("lapMatrixBar")).isEmpty());
    QCOMPARE(named(view, QStringLiteral("modeCombo"))->property("currentIndex").toInt(), 1);
    grab(QStringLiteral("lap_matrix_box.png"));

    // The header's cycle: ascending, descending, none; the view keeps the state.
    const auto click = [view](int column) { QMetaObject::invokeMethod(view, "headerClicked", Q_ARG(QVariant, column)); };
    const auto firstLabel = [presenter] { return presenter->tableModel()->index(0, 0).data().toString(); };
    // Column 1 sorts by lap time. Ascending puts "Out" first with 50, descending puts "Lap 4"
    // first with 95, and the third click clears the sort, where "Out" leads again as the first lap
    // of the file.
    click(1);
    QCOMPARE(view->property("sortColumn").toInt(), 1);
    QCOMPARE(firstLabel(), QStringLiteral("Out"));
    click(1);
    QVERIFY(!view->property("sortAscending").toBool());
    QCOMPARE(firstLabel(), QStringLiteral("Lap 4"));
    click(1);
    QCOMPARE(view->property("sortColumn").toInt(), -1);
    QCOMPARE(firstLabel(), QStringLiteral("Out"));
    // A click on another column does not carry on the cycle of the previous one: column 4 starts
    // at ascending.
    click(3);
    click(4);
    QCOMPARE(view->property("sortColumn").toInt(), 4);
    QVERIFY(view->property("sortAscending").toBool());

    // The mode combo writes the presenter's mode.
    named(view, QStringLiteral("modeCombo"))->setProperty("currentIndex", 3);
    QCOMPARE(presenter->displayMode(), 3);
    // The presenter must still move the combo after the combo itself has been written, so the link
    // has to hold in both directions.
    presenter->set_displayMode(0);
    QCOMPARE(named(view, QStringLiteral("modeCombo"))->property("currentIndex").toInt(), 0);
}

void TestLapViews::lapMatrixSetup()
{
    fillLapMatrix();
    QQuickItem *view = load(QStringLiteral("LapMatrixView"),
                            QStringLiteral("plotPresenter: testPane; dataSource: logsDataPresenter"));
    QVERIFY(view);
    // The settings are made by the button that opens them.
    QVERIFY(!named(view, QStringLiteral("lapMatrixSetup")));
    // Emits the button's signal directly, so no mouse position is involved.
    QVERIFY(QMetaObject::invokeMethod(named(view, QStringLiteral("settingsButton")), "clicked"));
    QQuickItem *setup = named(view, QStringLiteral("lapMatrixSetup"));
    QVERIFY(setup);
    QTRY_VERIFY(setup->property("settingsPopup").value<QObject *>()->property("opened").toBool());

    // Bands added to an empty list: 50, 60, 70, each sent to the pane in list order.
    QMetaObject::invokeMethod(setup, "_openDetail", Q_ARG(QVariant, 1));
    // Index 1 is channel 8. The first band starts at 50 and the next ones go 10 above the last,
    // and the pane's settings are read back to show that the edits arrived there.
    for (int i = 0; i < 3; ++i)
        QMetaObject::invokeMethod(setup, "addBand");
    const PlotColorPointList points = m_pane->channelSettings().at(1).colorPoints;
    QCOMPARE(points.size(), 3);
    QCOMPARE(points.at(0).value, 50.0);
    QCOMPARE(points.at(1).value, 60.0);
    QCOMPARE(points.at(2).value, 70.0);
    QCOMPARE(points.at(2).color, QStringLiteral("#888888"));
    grab(QStringLiteral("lap_matrix_setup.png"));

    // The statistic is written once the combo's popup has closed.
    QMetaObject::invokeMethod(setup, "chooseStatMode", Q_ARG(QVariant, 0), Q_ARG(QVariant, 4));
    QCOMPARE(m_pane->channelSettings().at(0).lapStatMode, 0);
    // Runs the queued write by hand. The check before it shows the old mode still in place, so the
    // write is really deferred and not made inside the call.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(m_pane->channelSettings().at(0).lapStatMode, 4);
    // ...and skipped when the pane has gone by then.
    QMetaObject::invokeMethod(setup, "chooseStatMode", Q_ARG(QVariant, 0), Q_ARG(QVariant, 2));
    // The write for mode 2 is already queued when the presenter is taken away, so it has to look
    // at the presenter when it runs, not when it was queued.
    setup->setProperty("plotPresenter", QVariant::fromValue<QObject *>(nullptr));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(m_pane->channelSettings().at(0).lapStatMode, 4);
}

// Windows and fonts need a GUI application object, which this main creates.
QTEST_MAIN(TestLapViews)
#include "tst_lapviews.moc"
