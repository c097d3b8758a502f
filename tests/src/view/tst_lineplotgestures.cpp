// The line plot's mouse gestures on its QML document in a window (Xvfb, OpenGL on Mesa's software
// rasteriser): presses, moves, releases and wheel turns sent to the window, checked on the log data
// presenter they drive (cursor, visible window, live offset preview) and on the calls it passes on
// to the open logs model, whose stand-in records them.
#include "glrenderharness.h"
#include "lineplot.h"
#include "lineplotcursorpane.h"
#include "lineplotinputhandler.h"
#include "lineplotqmltypes.h"
#include "logsdatamodeldouble.h"
#include "logsynth.h"
#include "plotfonts.h"
#include "presenterfixture.h"
#include "settingspresenter.h"
#include "testlogreaders.h"
#include "workermodel.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickView>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {

constexpr int W = 640, H = 360;
constexpr KavoriId::Raw speed = 0x400;
const LapIdentifier reference{QStringLiteral("/logs/a.klo"), 1};
const LapIdentifier comparison{QStringLiteral("/logs/b.klo"), 1};
const LapIdentifier secondComparison{QStringLiteral("/logs/c.klo"), 2};
const QColor background(0x1e, 0x1e, 0x1e);

LapSummary lapSummary(const LapIdentifier &id, bool reference, int overlayIndex)
{
    LapSummary lap;
    lap.id = id;
    lap.name = QStringLiteral("Lap %1").arg(id.second);
    lap.reference = reference;
    lap.overlayIndex = overlayIndex;
    return lap;
}

LogFileSummary fileSummary(const LapSummary &lap)
{
    LogFileSummary summary;
    summary.fileName = lap.id.first.section(QLatin1Char('/'), -1);
    summary.pathAndFileName = lap.id.first;
    summary.laps = {lap};
    return summary;
}

} // namespace

Q_DECLARE_METATYPE(Qt::KeyboardModifiers)

class TestLinePlotGestures : public QObject
{
    Q_OBJECT

    std::unique_ptr<WorkerModelDouble> m_worker;
    std::unique_ptr<PresenterFixture> m_fixture;
    std::unique_ptr<QQuickView> m_view;
    std::unique_ptr<QObject> m_root;
    LinePlot *m_plot = nullptr;
    LinePlotDrawing::PlotDrawingInformation m_info;

    LogsDataPresenter *presenter() const { return m_fixture->presenter.get(); }
    LogsDataModelDouble *model() const { return m_worker->model(); }

    // The whole log spans 0..100; the window shows 20..60 with the cursor at 40.
    void window(double left, double right, double cursor)
    {
        QMetaObject::invokeMethod(presenter(), "onCoordinateSystemChanged", Qt::DirectConnection, Q_ARG(LogXValue, 0.0),
                                  Q_ARG(LogXValue, 100.0), Q_ARG(LogXValue, left), Q_ARG(LogXValue, right),
                                  Q_ARG(QList<LogXValue>, QList<LogXValue>{cursor}), Q_ARG(double, 1.0),
                                  Q_ARG(QString, QStringLiteral("Time (s)")), Q_ARG(XAxis::XAxisMode, XAxis::Time),
                                  Q_ARG(LogXValue, 0.0));
        m_fixture->settle();
    }

    // The sections shown: the reference and `comparisons` of the two comparisons.
    void sections(int comparisons)
    {
        QList<LogFileSummary> summaries{fileSummary(lapSummary(reference, true, 0))};
        LapIDToInt markers{{reference, 0}};
        if (comparisons >= 1) {
            summaries.append(fileSummary(lapSummary(comparison, false, 1)));
            markers.insert(comparison, 1);
        }
        if (comparisons >= 2) {
            summaries.append(fileSummary(lapSummary(secondComparison, false, 2)));
            markers.insert(secondComparison, 2);
        }
        QMetaObject::invokeMethod(presenter(), "onFileSummariesChanged", Qt::DirectConnection,
                                  Q_ARG(QList<LogFileSummary>, summaries), Q_ARG(LapIDToInt, markers),
                                  Q_ARG(QSet<LapIdentifier>, {}));
    }

    // The pixel of a data x, in the window: past the window's edge the edge pixel.
    QPoint at(double dataX) const
    {
        const QRect area = m_info.dataArea;
        const long x = std::lround(area.x() + (dataX - m_info.xMin) * m_info.pixelsPerX);
        return QPoint(int(std::clamp(x, 0L, long(W - 1))), area.y() + area.height() / 2);
    }

    // One pixel's data width: the resolution a gesture lands on.
    double pixel() const { return 1.0 / m_info.pixelsPerX; }

    void wheel(const QPoint &pos, int angle)
    {
        QWheelEvent event(pos, m_view->mapToGlobal(pos), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(m_view.get(), &event);
    }

    // Lays the plot out again after the presenter's window moved.
    void relayout()
    {
        m_fixture->settle();
        QTRY_VERIFY(m_plot->plotDrawingInformation().xMin == presenter()->navigationLeftX());
        m_info = m_plot->plotDrawingInformation();
    }

    void gesture(Qt::KeyboardModifiers modifiers, const QList<double> &path)
    {
        QTest::mousePress(m_view.get(), Qt::LeftButton, modifiers, at(path.first()));
        for (qsizetype i = 1; i < path.size(); ++i)
            QTest::mouseMove(m_view.get(), at(path.at(i)));
        QTest::mouseRelease(m_view.get(), Qt::LeftButton, modifiers, at(path.last()));
    }

    // The line plot's document in a window of its own over the presenter, plotting the channel.
    bool showPlot(LogsDataPresenter *logs, KavoriId::Raw channel)
    {
        m_root.reset();
        m_view = std::make_unique<QQuickView>();
        m_view->setColor(background);
        m_view->resize(W, H);
        QQmlEngine *engine = m_view->engine();
        engine->addImportPath(QStringLiteral("qrc:/modules"));
        engine->rootContext()->setContextProperty(QStringLiteral("logsDataPresenter"), logs);
        QQmlComponent component(engine);
        component.setData(R"(
import QtQuick
import Kavori.Views 1.0
LinePlot {
    width: 640; height: 360
    dataSource: logsDataPresenter
    showXAxis: true
    showYAxis: true
    showRaceMilestones: true
    foregroundColor: "white"
    cursorColor: "#ffcc00"
    defaultChannelColors: ["#e63c3c"]
    overlayColors: ["#ffffff", "#468cff", "#ff00ff"]
    raceMilestoneNormalRectangleColor: "#40c0ff"
    raceMilestoneHighlightRectangleColor: "#ff8040"
    raceMilestoneNormalTextColor: "white"
    raceMilestoneHighlightTextColor: "white"
}
)",
                          QUrl(QStringLiteral("qrc:/test/GesturesHost.qml")));
        m_root.reset(component.beginCreate(engine->rootContext()));
        m_plot = qobject_cast<LinePlot *>(m_root.get());
        if (!m_plot) {
            qWarning() << component.errorString();
            return false;
        }
        m_plot->setParentItem(m_view->contentItem());
        PlotChannelSettings settings;
        settings.channelID = channel;
        m_plot->set_channelSettings({settings});
        component.completeCreate();
        m_view->show();
        if (!QTest::qWaitForWindowExposed(m_view.get())
            || !QTest::qWaitFor([this] { return m_plot->plotDrawArea().width() > 400; }))
            return false;
        m_info = m_plot->plotDrawingInformation();
        return true;
    }

private slots:
    void initTestCase()
    {
        loadApplicationFonts();
        registerPlotDrawingTypes();
        registerPresenterTestTypes();
        registerLinePlotQmlTypes();
    }

    void init()
    {
        m_worker = std::make_unique<WorkerModelDouble>();
        m_fixture = std::make_unique<PresenterFixture>(model());
        PresenterFixture &f = *m_fixture;
        sections(1);
        window(20, 60, 40);
        const SharedBars ramp = sharedBars({{{0, 0}, {100, 200}}});
        f.lapBars(reference, {{KavoriId(speed), ramp}});
        f.lapBars(comparison, {{KavoriId(speed), ramp}});
        f.properties({{KavoriId(speed), channelRecord(QStringLiteral("Speed"), QStringLiteral("km/h"))}});
        f.milestones({sectorGroup({"S1", "S2", "S3"})},
                     {sectorMilestone(0, 0, 30), sectorMilestone(1, 30, 70), sectorMilestone(2, 70, 100)});

        QVERIFY(showPlot(presenter(), speed));
        m_info = m_plot->plotDrawingInformation();
        QCOMPARE(m_info.xMin, 20.0);
        QCOMPARE(m_info.xMax, 60.0);
        // A slip of a pixel or two stays a click; the pans below go well past the threshold.
        QVERIFY(QGuiApplication::styleHints()->startDragDistance() < 4 * m_info.pixelsPerX);
        model()->sync();
        model()->clearCalls();
    }

    void cleanup()
    {
        m_root.reset();
        m_view.reset();
        m_plot = nullptr;
        m_fixture.reset();
        m_worker.reset();
    }

    // Each gesture from the window 20..60 with the cursor at 40: where the cursor and the window
    // end, to one pixel.
    void gestures_data()
    {
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QList<double>>("path");
        QTest::addColumn<double>("cursor");
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("right");
        const Qt::KeyboardModifiers none = Qt::NoModifier;
        QTest::newRow("a click moves the cursor there") << none << QList<double>{25} << 25.0 << 20.0 << 60.0;
        // On the axis labels beside the data area a click has no x to put the cursor at.
        QTest::newRow("a click left of the data area") << none << QList<double>{5} << 40.0 << 20.0 << 60.0;
        QTest::newRow("a click right of the data area") << none << QList<double>{65} << 40.0 << 20.0 << 60.0;
        QTest::newRow("a small slip is still a click") << none << QList<double>{25, 25.1} << 25.0 << 20.0 << 60.0;
        QTest::newRow("the cursor dragged along") << none << QList<double>{40, 45, 52} << 52.0 << 20.0 << 60.0;
        QTest::newRow("the cursor held at the window's end") << none << QList<double>{40, 75} << 60.0 << 20.0 << 60.0;
        QTest::newRow("a drag to the right pans left") << none << QList<double>{30, 35, 40} << 40.0 << 10.0 << 50.0;
        QTest::newRow("a drag to the left pans right") << none << QList<double>{50, 44, 42} << 40.0 << 28.0 << 68.0;
        QTest::newRow("a pan stops at the log's start") << none << QList<double>{25, 45, 55} << 40.0 << 0.0 << 40.0;
        QTest::newRow("ctrl zooms to the box")
            << Qt::KeyboardModifiers(Qt::ControlModifier) << QList<double>{25, 30, 35} << 40.0 << 25.0 << 35.0;
        QTest::newRow("ctrl zooms to a box drawn leftwards")
            << Qt::KeyboardModifiers(Qt::ControlModifier) << QList<double>{50, 45} << 40.0 << 45.0 << 50.0;
        QTest::newRow("ctrl shift zooms too") << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier)
                                              << QList<double>{25, 35} << 40.0 << 25.0 << 35.0;
        QTest::newRow("a tiny box zooms nothing")
            << Qt::KeyboardModifiers(Qt::ControlModifier) << QList<double>{30, 30.2} << 40.0 << 20.0 << 60.0;
        QTest::newRow("a zoom box held to the data area")
            << Qt::KeyboardModifiers(Qt::ControlModifier) << QList<double>{50, 70} << 40.0 << 50.0 << 60.0;
    }

    void gestures()
    {
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QList<double>, path);
        QFETCH(double, cursor);
        QFETCH(double, left);
        QFETCH(double, right);
        gesture(modifiers, path);
        m_fixture->settle();
        const double tolerance = 1.01 * pixel();
        QVERIFY2(std::abs(presenter()->cursorPosition() - cursor) <= tolerance,
                 qPrintable(QString::number(presenter()->cursorPosition())));
        QVERIFY2(std::abs(presenter()->navigationLeftX() - left) <= tolerance,
                 qPrintable(QString::number(presenter()->navigationLeftX())));
        QVERIFY2(std::abs(presenter()->navigationRightX() - right) <= tolerance,
                 qPrintable(QString::number(presenter()->navigationRightX())));
        // The zoom box is gone and no offset was touched.
        auto *pane = m_plot->findChild<LinePlotCursorPane *>(QStringLiteral("cursorPane"));
        QCOMPARE(pane->xZoomFirstX(), -1);
        QCOMPARE(pane->xZoomSecondX(), -1);
        model()->sync();
        QVERIFY(model()->callsNamed("changeLapOffsetByDelta").isEmpty());
        QVERIFY(model()->callsNamed("changeLapOffsetByDeltaAndScroll").isEmpty());
        // The model learns the last cursor position and the last window.
        if (presenter()->cursorPosition() != 40.0) {
            const QList<RecordedCall> moves = model()->callsNamed("setNewCursorPosition");
            QVERIFY(!moves.isEmpty());
            QCOMPARE(moves.last().values.value(1).toDouble(), presenter()->cursorPosition());
        }
        if (presenter()->navigationLeftX() != 20.0) {
            const QList<RecordedCall> windows = model()->callsNamed("selectDataInterval");
            QVERIFY(!windows.isEmpty());
            QCOMPARE(windows.last().values.value(0).toDouble(), presenter()->navigationLeftX());
            QCOMPARE(windows.last().values.value(1).toDouble(), presenter()->navigationRightX());
        }
    }

    // While a Ctrl drag lasts the cursor pane draws the box from the press to the mouse, over the
    // whole height of the data area.
    void drawsTheZoomBox()
    {
        auto *pane = m_plot->findChild<LinePlotCursorPane *>(QStringLiteral("cursorPane"));
        QVERIFY(pane);
        const QPoint from = at(30), to = at(45);
        QTest::mousePress(m_view.get(), Qt::LeftButton, Qt::ControlModifier, from);
        QCOMPARE(pane->xZoomFirstX(), from.x());
        QTest::mouseMove(m_view.get(), at(38));
        QCOMPARE(pane->xZoomSecondX(), at(38).x());
        QTest::mouseMove(m_view.get(), to);
        QCOMPARE(pane->xZoomFirstX(), from.x());
        QCOMPARE(pane->xZoomSecondX(), to.x());
        // The window stays until the release.
        QCOMPARE(presenter()->navigationLeftX(), 20.0);

        const QRect area = m_info.dataArea;
        const int middle = (from.x() + to.x()) / 2, outside = at(52).x();
        // Inside the box the veil lifts the background; beside it the background stays.
        QImage grab;
        QTRY_VERIFY(
            (grab = m_view->grabWindow(), qGray(grab.pixel(middle, area.top() + 20)) > qGray(background.rgb()) + 30));
        QVERIFY(grab.save(testOutputPath(QStringLiteral("lineplot zoom box"))));
        for (int y : {area.top() + 2, area.top() + area.height() / 4, area.bottom() - 2})
            QVERIFY2(qGray(grab.pixel(middle, y)) > qGray(background.rgb()) + 30, qPrintable(QString::number(y)));
        // Beside it, over the column's height, only the grid's faint lines and the trace.
        int lifted = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            lifted += qGray(grab.pixel(outside, y)) > qGray(background.rgb()) + 30;
        QVERIFY2(lifted < area.height() / 10, qPrintable(QString::number(lifted)));
        // No cursor line while the box is up.
        const int cursorColumn = at(40).x();
        int yellow = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const QColor c = grab.pixelColor(cursorColumn, y);
            yellow += c.red() > 150 && c.blue() < 80;
        }
        QCOMPARE(yellow, 0);

        QTest::mouseRelease(m_view.get(), Qt::LeftButton, Qt::ControlModifier, to);
        QCOMPARE(pane->xZoomFirstX(), -1);
        QVERIFY(std::abs(presenter()->navigationLeftX() - 30) <= pixel());
        QVERIFY(std::abs(presenter()->navigationRightX() - 45) <= pixel());
    }

    // A scrub sends the model the cursor at most once per throttle interval while the clock
    // stands still, and the last position on the release.
    void scrubbingIsThrottled()
    {
        QTest::mousePress(m_view.get(), Qt::LeftButton, Qt::NoModifier, at(40));
        for (int i = 1; i <= 15; ++i)
            QTest::mouseMove(m_view.get(), at(40 + i));
        model()->sync();
        QVERIFY2(model()->callsNamed("setNewCursorPosition").size() <= 1,
                 qPrintable(QString::number(model()->callsNamed("setNewCursorPosition").size())));
        QVERIFY(std::abs(presenter()->cursorPosition() - 55) <= pixel());
        QTest::mouseRelease(m_view.get(), Qt::LeftButton, Qt::NoModifier, at(55));
        model()->sync();
        const QList<RecordedCall> moves = model()->callsNamed("setNewCursorPosition");
        QVERIFY(moves.size() <= 2);
        QCOMPARE(moves.last().values.value(1).toDouble(), presenter()->cursorPosition());
    }

    // One notch away zooms in to four fifths about the x under the mouse, one notch back undoes it.
    void wheelZoomsAboutTheMouse()
    {
        wheel(at(30), 120);
        m_fixture->settle();
        const double x =
            m_plot->findChild<LinePlotInputHandler *>(QStringLiteral("inputHandler"))->mouseXToDataX(at(30).x());
        QVERIFY(std::abs(presenter()->navigationLeftX() - (x - (x - 20) * 0.8)) < 1e-9);
        QVERIFY(std::abs(presenter()->navigationRightX() - presenter()->navigationLeftX() - 32) < 1e-9);
        relayout();
        wheel(at(x), -120);
        m_fixture->settle();
        QVERIFY(std::abs(presenter()->navigationLeftX() - 20) <= pixel());
        QVERIFY(std::abs(presenter()->navigationRightX() - 60) <= pixel());
        // Two notches at once zoom twice as far.
        relayout();
        wheel(at(40), 240);
        m_fixture->settle();
        QVERIFY(std::abs(presenter()->navigationRightX() - presenter()->navigationLeftX() - 40 * 0.64) < 1e-6);
    }

    // A click on a sector's box shows that sector and puts the cursor at its start; a drag that starts on
    // a box neither pans nor moves the cursor on its way.
    void milestoneBoxesKeepTheirClick()
    {
        const QList<LinePlotDrawing::RaceMilestonUIElement> boxes = m_plot->milestoneUIElements();
        const auto box = std::find_if(boxes.cbegin(), boxes.cend(),
                                      [](const auto &e) { return e.milestone.groupIndex == 1; });
        QVERIFY(box != boxes.cend());
        const QPoint centre = box->rect.center();
        QTest::mousePress(m_view.get(), Qt::LeftButton, Qt::NoModifier, centre);
        QTest::mouseMove(m_view.get(), centre + QPoint(60, 0));
        m_fixture->settle();
        QCOMPARE(presenter()->navigationLeftX(), 20.0);
        QCOMPARE(presenter()->cursorPosition(), 40.0);
        QTest::mouseRelease(m_view.get(), Qt::LeftButton, Qt::NoModifier, centre + QPoint(60, 0));
        m_fixture->settle();
        QCOMPARE(presenter()->navigationLeftX(), 30.0);
        QCOMPARE(presenter()->navigationRightX(), 70.0);
        QCOMPARE(presenter()->cursorPosition(), 30.0);
    }

    // A gesture cut off (the plot taken away under the mouse) leaves no zoom box behind and
    // commits no offset.
    void aLostGrabUndoesTheGesture()
    {
        auto *gestures = m_plot->findChild<QQuickItem *>(QStringLiteral("gestures"));
        auto *pane = m_plot->findChild<LinePlotCursorPane *>(QStringLiteral("cursorPane"));
        QVERIFY(gestures && pane);
        QTest::mousePress(m_view.get(), Qt::LeftButton, Qt::ControlModifier, at(30));
        QTest::mouseMove(m_view.get(), at(45));
        QCOMPARE(pane->xZoomSecondX(), at(45).x());
        gestures->setVisible(false);
        QCOMPARE(pane->xZoomFirstX(), -1);
        QTest::mouseRelease(m_view.get(), Qt::LeftButton, Qt::ControlModifier, at(45));
        m_fixture->settle();
        QCOMPARE(presenter()->navigationLeftX(), 20.0);
        QCOMPARE(presenter()->navigationRightX(), 60.0);

        gestures->setVisible(true);
        QTest::mousePress(m_view.get(), Qt::LeftButton, Qt::ShiftModifier, at(30));
        QTest::mouseMove(m_view.get(), at(36));
        QVERIFY(presenter()->liveOffsetPreviewFor(1) > 5);
        gestures->setVisible(false);
        QCOMPARE(presenter()->liveOffsetPreviewFor(1), 0.0);
        QTest::mouseRelease(m_view.get(), Qt::LeftButton, Qt::ShiftModifier, at(36));
        model()->sync();
        QVERIFY(model()->callsNamed("changeLapOffsetByDelta").isEmpty());
    }

    // Shift with a drag slides one section's x offset: which section, by the sections shown, the
    // selection and Alt; every move adds its data distance to the live preview, the release commits
    // the sum to the model.
    void offsetDrag_data()
    {
        QTest::addColumn<int>("comparisons");
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("alt");
        QTest::addColumn<int>("section");
        QTest::newRow("the first comparison") << 1 << 0 << false << 1;
        QTest::newRow("the selected comparison") << 2 << 2 << false << 2;
        QTest::newRow("selected reference: the first comparison") << 2 << 0 << false << 1;
        QTest::newRow("alt: the second comparison") << 2 << 1 << true << 2;
        QTest::newRow("alt without a second: the selected") << 1 << 1 << true << 1;
        QTest::newRow("no comparison: the reference") << 0 << 0 << false << 0;
        QTest::newRow("no comparison, alt: the reference") << 0 << 0 << true << 0;
    }

    void offsetDrag()
    {
        QFETCH(int, comparisons);
        QFETCH(int, selected);
        QFETCH(bool, alt);
        QFETCH(int, section);
        sections(comparisons);
        presenter()->selectSection(selected);
        QCOMPARE(presenter()->selectedSection(), selected);
        QSignalSpy previews(presenter(), &LogsDataPresenter::liveOffsetPreviewChanged);
        const Qt::KeyboardModifiers modifiers = Qt::ShiftModifier | (alt ? Qt::AltModifier : Qt::NoModifier);

        QTest::mousePress(m_view.get(), Qt::LeftButton, modifiers, at(30));
        QCOMPARE(presenter()->selectedSection(), section);
        QCOMPARE(previews.size(), 1);
        QCOMPARE(previews.at(0).at(0).toInt(), section);
        // Right, further right, back left: the preview follows the sum; a move that stays on its
        // pixel sends no zero delta.
        QTest::mouseMove(m_view.get(), at(35));
        QVERIFY(std::abs(presenter()->liveOffsetPreviewFor(section) - 5) <= pixel());
        QTest::mouseMove(m_view.get(), at(38));
        QTest::mouseMove(m_view.get(), at(33));
        const qsizetype updates = previews.size();
        QTest::mouseMove(m_view.get(), at(33));
        QCOMPARE(previews.size(), updates);
        const double sum = presenter()->liveOffsetPreviewFor(section);
        QVERIFY(std::abs(sum - 3) <= pixel());
        QCOMPARE(sum, (at(33).x() - at(30).x()) * pixel());
        // The view neither pans nor moves its cursor.
        QCOMPARE(presenter()->navigationLeftX(), 20.0);
        QCOMPARE(presenter()->cursorPosition(), 40.0);

        QTest::mouseRelease(m_view.get(), Qt::LeftButton, modifiers, at(33));
        QCOMPARE(presenter()->liveOffsetPreviewFor(section), 0.0);
        model()->sync();
        const QList<RecordedCall> commits = model()->callsNamed(section == 0 ? "changeLapOffsetByDeltaAndScroll"
                                                                             : "changeLapOffsetByDelta");
        QCOMPARE(commits.size(), 1);
        const LapIdentifier laps[] = {reference, comparison, secondComparison};
        QCOMPARE(commits.at(0).values.value(0).value<LapIdentifier>(), laps[section]);
        QCOMPARE(commits.at(0).values.value(1).toDouble(), sum);
    }
    // The gestures on a generated log open in the real open logs model: what the model answers
    // keeps the cursor and the window where the mouse put them.
    void aRealLogFollowsTheGestures()
    {
        using namespace std::chrono_literals;
        installTestLogReaders();
        LogsDataModel::registerTypes();
        QTemporaryDir dir;
        LogSynth::Spec spec;
        spec.durationSeconds = 20;
        spec.channelCount = 2;
        const QString path = dir.filePath(QStringLiteral("gestures.klo"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write(LogSynth::framedLz4(LogSynth::Generator(spec))) > 0);
        }
        const KavoriId channel = LogSynth::Generator(spec).channels().first().id;

        WorkerModel worker;
        {
            ManualClock clock;
            SettingsPresenter settings;
            LogsDataPresenter logs(&settings, worker.model, clock,
                                   [&clock] { return std::make_unique<ManualTimer>(&clock); });
            // Lets the model's answers in and runs the presenter's timers out.
            const auto settle = [&] {
                for (int i = 0; i < 3; ++i) {
                    worker.sync();
                    QCoreApplication::sendPostedEvents();
                    clock.advance(1s);
                }
            };
            logs.set_normalFidelityIds({channel});
            logs.openFile(QUrl::fromLocalFile(path).toString());
            QVERIFY(QTest::qWaitFor(
                [&] {
                    clock.advance(0ms);
                    return logs.logOpen() && !logs.loadingOrClosing();
                },
                60'000));
            settle();
            QVERIFY(showPlot(&logs, channel.raw()));
            const double left = logs.navigationLeftX(), right = logs.navigationRightX();
            QVERIFY(right - left > 10);
            QCOMPARE(m_info.xMin, left);
            const auto fraction = [&](double f) { return left + f * (right - left); };

            // A click puts the cursor there.
            gesture(Qt::NoModifier, {fraction(0.3)});
            settle();
            QVERIFY2(std::abs(logs.cursorPosition() - fraction(0.3)) <= pixel(),
                     qPrintable(QString::number(logs.cursorPosition())));
            // The cursor picked up and dragged along.
            gesture(Qt::NoModifier, {fraction(0.3), fraction(0.4), fraction(0.45)});
            settle();
            QVERIFY2(std::abs(logs.cursorPosition() - fraction(0.45)) <= pixel(),
                     qPrintable(QString::number(logs.cursorPosition())));
            // A zoom box from a quarter to a half of the window.
            gesture(Qt::ControlModifier, {fraction(0.25), fraction(0.5)});
            settle();
            QVERIFY2(std::abs(logs.navigationLeftX() - fraction(0.25)) <= pixel()
                         && std::abs(logs.navigationRightX() - fraction(0.5)) <= pixel(),
                     qPrintable(QStringLiteral("%1 %2").arg(logs.navigationLeftX()).arg(logs.navigationRightX())));
            // A pan by a fifth of the new window, to the right.
            QTRY_VERIFY(m_plot->plotDrawingInformation().xMin == logs.navigationLeftX());
            m_info = m_plot->plotDrawingInformation();
            const double zoomedLeft = logs.navigationLeftX(), zoomedWidth = logs.navigationWidthX();
            gesture(Qt::NoModifier, {zoomedLeft + 0.7 * zoomedWidth, zoomedLeft + 0.5 * zoomedWidth});
            settle();
            QVERIFY2(std::abs(logs.navigationLeftX() - (zoomedLeft + 0.2 * zoomedWidth)) <= pixel(),
                     qPrintable(QString::number(logs.navigationLeftX())));
            QVERIFY(std::abs(logs.navigationWidthX() - zoomedWidth) <= pixel());

            m_root.reset();
            m_view.reset();
            m_plot = nullptr;
            logs.closeFile();
            QVERIFY(QTest::qWaitFor(
                [&] {
                    clock.advance(0ms);
                    return !logs.logOpen();
                },
                60'000));
        }
        QVERIFY(worker.stop());
    }
};

QTEST_MAIN(TestLinePlotGestures)
#include "tst_lineplotgestures.moc"
