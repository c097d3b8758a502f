// The window's ways into the views' own settings and actions, used as a tuner would on the race
// session: the log list's adjustments, the maximise buttons of the lap views, the measurements'
// lap columns and cursor delta, and the maths popup's value at the cursor. Every step waits on the
// program's own signals; what the window shows is set against the log's series as the log file
// holds them. Pictures go to test-output/.
#include "clientconfigurationfile.h"
#include "firststart.h"
#include "histogramplot.h"
#include "kaquickview.h"
#include "lapmatrixmodel.h"
#include "lapmatrixpresenter.h"
#include "lineplot.h"
#include "logfile.h"
#include "logfileoverlay.h"
#include "logformatloaders.h"
#include "logsdatapresenter.h"
#include "logsynth.h"
#include "programobjects.h"
#include "programwindow.h"
#include "racesessionfiles.h"
#include "realprogramoptions.h"
#include "scatterplot.h"
#include "singleplotlayout.h"
#include "splittimestablemodel.h"
#include "trackmap.h"
#include "windowpixels.h"
#include "windowset.h"

#include "messages_pellaris.pb.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJSValue>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>

namespace {

QTemporaryDir &home()
{
    static QTemporaryDir dir;
    return dir;
}

constexpr KavoriId::Raw kEngineSpeed = 0x01000064;
constexpr KavoriId::Raw kVehicleSpeed = 0x0100078C;
constexpr KavoriId::Raw kGear = 0x0100046A;
constexpr KavoriId::Raw kMarkerEvent = 0x3100C000;
// The tuner's maths channel: twice the engine speed.
constexpr KavoriId::Raw kDoubleEngineSpeed = 0x1100C000;

using ProgramWindow::sceneRect;
using ProgramWindow::valueAt;
using ProgramWindow::waitFor;
using WindowPixels::named;

QList<QColor> colorList(const QVariant &value)
{
    const QVariantList list = value.canConvert<QJSValue>() ? value.value<QJSValue>().toVariant().toList()
                                                           : value.toList();
    QList<QColor> colors;
    for (const QVariant &entry : list)
        colors.append(entry.value<QColor>());
    return colors;
}

} // namespace

class tst_OverlaysWindow : public QObject
{
    Q_OBJECT

public:
    static void initMain();

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void logAdjustmentsScaleTheTrace();
    void maximiseFillsThePage_data();
    void maximiseFillsThePage();
    void measurementsShowLapsAndDelta();
    void narrowDrawerKeepsValuesInside();
    void mathsPopupShowsTheCursorValue();
    void milestonesFollowTheLapsButton();
    void chosenEventIsMarked();
    void scatterBandHidesItsPoints();
    void scatterDragSweepsBands();
    void scatterBandsByKeys();
    void histogramSettingChangesTheBars();
    void clearedDragMarkersGiveTheLapsBack();
    // Last: it starts the program again.
    void logNoteKeptOverARestart();

private:
    void startProgram();
    // Clicks `menu` in the menu bar and takes `entry` by mouse, or by the arrow keys and Return.
    void menuEntry(const QString &menu, const QString &entry, bool byKeys);
    QImage grab(const QString &name);
    QQuickItem *one(const QString &name, QQuickItem *root = nullptr) const;
    void click(QQuickItem *item);
    void clickAt(QPointF scenePoint);
    // Replaces a text field's text by typing and presses Return.
    void typeInto(QQuickItem *field, const QString &text);
    // Where in the log the reference lap's cursor stands, as the open logs model measured it.
    double cursorLogTime(int cursor) const;
    double seriesValue(KavoriId::Raw id, double time) const;
    // Points at the view so that its pane's setup button shows, clicks it and waits for the setup.
    bool openSetup(QQuickItem *view);
    void closeSetup();
    void showPage(const QString &name);
    QImage plotPixels(QQuickItem *item);
    // The tick box in the log list that shows a second lap beside the reference.
    QQuickItem *comparisonBox() const;
    void drag(QPointF from, QPointF to);
    // The scatter plot of the "Setup" page, in range mode with one band per gear.
    ScatterPlot *scatterInRangeMode();
    // Where on the scatter's colour guide the band of range box `box` lies, in the scene.
    QPointF bandMiddle(ScatterPlot *scatter, int box) const;

    QString m_log;
    std::unique_ptr<LogFile> m_logFile;
    std::unique_ptr<ProgramObjects> m_program;
    KaQuickView *m_window = nullptr;
    LogsDataPresenter *m_presenter = nullptr;
    LinePlot *m_plot = nullptr;
};

void tst_OverlaysWindow::initMain()
{
    ProgramWindow::prepare(home());
}

void tst_OverlaysWindow::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs a display (the test script runs the tests under Xvfb)");
    ProgramWindow::setUpTestCase(PELLARIS_TEST_OUTPUT_DIR);

    const QString folder = FirstStart::dataFolder(home());
    {
        LogSynth::Spec race = RaceSessionFiles::spec(4);
        // The tuner's own event, pressed on the wheel every twenty seconds.
        LogSynth::Channel marker;
        marker.id = KavoriId(kMarkerEvent);
        marker.name = QStringLiteral("Marker");
        marker.periodMs = 20000;
        marker.amplitude = 0;
        marker.offset = 1;
        race.extraChannels.append(marker);
        m_log = home().filePath("race.klo");
        QVERIFY(FirstStart::writeRaceSession(home(), race, m_log));
    }
    m_logFile = std::make_unique<LogFile>();
    QCOMPARE(m_logFile->open(m_log), LogFileError(0));

    // The tuner's maths channel, plotted with two of the log's channels above the lap views.
    auto client = std::make_shared<api::PellarisClientConfig>();
    api::MathExpression *doubled = client->mutable_math()->add_groups()->add_expressions();
    doubled->set_name("Double engine speed");
    doubled->set_outputchannelid(kDoubleEngineSpeed);
    doubled->set_expression("rpm * 2");
    doubled->set_errorchannelindex(1);
    api::MathVariable *input = doubled->add_inputs();
    input->set_name("rpm");
    input->set_channelid(kEngineSpeed);
    api::ChannelProperties *marker = client->mutable_userchannels()->add_events();
    marker->set_id(kMarkerEvent);
    marker->set_name("Marker");
    marker->set_category("User");
    QVERIFY(saveClientConfiguration(folder + "/client.bin", client));
    QVERIFY(SinglePlotLayout::write(
        folder, {KavoriId(kEngineSpeed), KavoriId(kVehicleSpeed), KavoriId(kDoubleEngineSpeed)}, true));
    // A second page of the same sub-window: the speed against the engine speed coloured by the
    // gear, beside a histogram of the speed.
    {
        using namespace SinglePlotLayout;
        QJsonArray gears;
        for (int gear = 1; gear <= 6; ++gear)
            gears.append(QJsonObject{{"value", gear}, {"color", QColor::fromHsv(gear * 50, 255, 255).name()}});
        const QJsonArray scatterChannels{QJsonObject{{"channelID", qint64(kVehicleSpeed)}},
                                         QJsonObject{{"channelID", qint64(kEngineSpeed)}},
                                         QJsonObject{{"channelID", qint64(kGear)}, {"colorPoints", gears}}};
        QJsonObject histogram = leaf(6, QJsonArray{QJsonObject{{"channelID", qint64(kVehicleSpeed)}}});
        histogram.insert("histogram", QJsonObject{{"binMax", 300}, {"binWidth", 20}});
        const int sideBySide = 1;
        QVERIFY(writeJson(folder + "/pages/Setup.klp",
                          QJsonObject{{"name", "Setup"},
                                      {"previewId", 0},
                                      {"rootPresenter", split(sideBySide, leaf(1, scatterChannels), histogram)}}));
        QJsonArray panes;
        for (int i = 0; i < 5; ++i)
            panes.append(QJsonObject{{"pages", i == 1 ? QJsonArray{"Sample", "Setup"} : QJsonArray{}},
                                     {"selectedPageIndex", 0}});
        QVERIFY(writeJson(folder + "/layout.json",
                          QJsonObject{{"object", "LayoutPresenter"},
                                      {"version", 4},
                                      {"subwindows", panes},
                                      {"layoutMode", 1},
                                      {"selectedSubWindowIndex", 1}}));
    }

    startProgram();
}

// The program on the race session, with the line plot and the lap views drawn.
void tst_OverlaysWindow::startProgram()
{
    QVERIFY(FirstStart::startOnLog(m_program, home(), m_log, QSize(1600, 900), m_window, m_presenter));
    const auto plots = [&] { return WindowPixels::visibleItems<LinePlot>(m_window->contentItem()); };
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return plots().size() == 1; }));
    m_plot = plots().first();
    auto *splits = qobject_cast<SplitTimesTableModel *>(m_presenter->splitTimesTableModel());
    QVERIFY(splits);
    QVERIFY(waitFor(splits, &SplitTimesTableModel::lapCountChanged, [&] { return splits->lapCount() == 4; }));
}

void tst_OverlaysWindow::cleanupTestCase()
{
    if (m_program)
        m_program->shutdown();
    m_program.reset();
}

void tst_OverlaysWindow::cleanup()
{
    if (QTest::currentTestFailed() && m_window)
        grab(QStringLiteral("failed-%1").arg(QString::fromLatin1(QTest::currentTestFunction())));
    // Closing one popup may take others with it.
    QList<QPointer<QObject>> open;
    for (QObject *object : m_window->rootObject()->findChildren<QObject *>())
        if (object->inherits("QQuickPopup") && object->property("visible").toBool())
            open.append(object);
    for (const QPointer<QObject> &popup : open)
        if (popup)
            QMetaObject::invokeMethod(popup, "close");
}

QImage tst_OverlaysWindow::grab(const QString &name)
{
    const QImage picture = m_window->grabWindow();
    picture.save(QStringLiteral(PELLARIS_TEST_OUTPUT_DIR "/overlays-%1.png").arg(name));
    return picture;
}

QQuickItem *tst_OverlaysWindow::one(const QString &name, QQuickItem *root) const
{
    const QList<QQuickItem *> found = named(root ? root : m_window->contentItem(), name);
    return found.size() == 1 ? found.first() : nullptr;
}

void tst_OverlaysWindow::clickAt(QPointF scenePoint)
{
    QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, scenePoint.toPoint());
}

void tst_OverlaysWindow::click(QQuickItem *item)
{
    QVERIFY(item);
    QVERIFY(ProgramWindow::waitUntilStill(m_window, item));
    clickAt(ProgramWindow::sceneCentre(item));
}

void tst_OverlaysWindow::typeInto(QQuickItem *field, const QString &text)
{
    click(field);
    QTest::keyClick(m_window, Qt::Key_A, Qt::ControlModifier);
    for (const QChar c : text)
        QTest::keyClick(m_window, c.toLatin1());
    QTest::keyClick(m_window, Qt::Key_Return);
}

double tst_OverlaysWindow::cursorLogTime(int cursor) const
{
    const QList<CursorInformation> &cursors = m_presenter->referenceCursorsInformation();
    return cursor < cursors.size() ? cursors.at(cursor).logTime : qQNaN();
}

double tst_OverlaysWindow::seriesValue(KavoriId::Raw id, double time) const
{
    const ChannelSeries *series = m_logFile->series().series(KavoriId(id));
    if (!series)
        return qQNaN();
    return valueAt(*series, time, m_presenter->channelProperties().value(KavoriId(id)).interpolate);
}

// The log list's button opens the dialog on that log; a scale typed there doubles the channel at
// the cursor, redraws its trace and is kept in the log's sidecar.
void tst_OverlaysWindow::logAdjustmentsScaleTheTrace()
{
    const double before = m_presenter->cursorChannelValueForRef(int(kVehicleSpeed));
    QVERIFY(qIsFinite(before) && before != 0);
    const double unscaledMax = m_plot->channelStatistics().value(KavoriId(kVehicleSpeed)).max;
    QVERIFY(unscaledMax > 0);
    grab("adjustments-before");

    QQuickItem *button = one("logAdjustments");
    QVERIFY(button);
    QCOMPARE(button->property("toolTipText").toString(), QStringLiteral("Log adjustments"));
    click(button);
    QQuickItem *dialog = nullptr;
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return (dialog = one("adjustmentsFilter")); }));
    typeInto(dialog, QStringLiteral("Vehicle Speed"));
    QQuickItem *scale = nullptr;
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return (scale = one("adjustmentsScale")); }));
    typeInto(scale, QStringLiteral("2"));
    QVERIFY(waitFor(m_presenter, &LogsDataPresenter::cursorMeasurementsChanged, [&] {
        return qAbs(m_presenter->cursorChannelValueForRef(int(kVehicleSpeed)) - 2 * before) < 1e-9 * qAbs(before);
    }));
    grab("adjustments-dialog");

    LogFileOverlay sidecar;
    QVERIFY(waitFor(m_presenter, &LogsDataPresenter::cursorMeasurementsChanged, [&] {
        return sidecar.openForLog(m_log) && sidecar.channelOverlay(KavoriId(kVehicleSpeed)).scale == 2.0;
    }));
    QVERIFY(QFileInfo::exists(LogFileOverlay::overlayPathForLog(m_log)));

    // The trace moved: the plot draws it against twice its range.
    for (QObject *object : m_window->rootObject()->findChildren<QObject *>(QStringLiteral("logAdjustmentsDialog")))
        QMetaObject::invokeMethod(object, "close");
    QVERIFY(waitFor(m_plot, &LinePlot::channelStatisticsChanged, [&] {
        const double scaledMax = m_plot->channelStatistics().value(KavoriId(kVehicleSpeed)).max;
        return qAbs(scaledMax - 2 * unscaledMax) < 0.01 * unscaledMax;
    }));
    grab("adjustments-after");

    // Back to 1 for the views after this one.
    for (QObject *object : m_window->rootObject()->findChildren<QObject *>(QStringLiteral("logAdjustmentsDialog")))
        QMetaObject::invokeMethod(object, "openFor", Q_ARG(QVariant, m_log));
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped,
                    [&] { return (scale = one("adjustmentsResetAll")) && scale->isEnabled(); }));
    grab("adjustments-reopened");
    click(scale);
    const bool reset = waitFor(m_presenter, &LogsDataPresenter::cursorMeasurementsChanged,
                               [&] { return m_presenter->cursorChannelValueForRef(int(kVehicleSpeed)) == before; });
    QVERIFY2(reset, qPrintable(QString::number(m_presenter->cursorChannelValueForRef(int(kVehicleSpeed)))));
}

void tst_OverlaysWindow::maximiseFillsThePage_data()
{
    QTest::addColumn<QString>("view");
    QTest::newRow("track map") << QStringLiteral("TrackMap");
    QTest::newRow("split times") << QStringLiteral("splitTimeView");
    QTest::newRow("lap matrix") << QStringLiteral("lapMatrixView");
}

// The maximise button moves the view over the whole page; the same button puts it back.
void tst_OverlaysWindow::maximiseFillsThePage()
{
    QFETCH(QString, view);
    QQuickItem *item = nullptr;
    const auto find = [&] {
        if (view == QLatin1String("TrackMap")) {
            const QList<TrackMap *> maps = WindowPixels::visibleItems<TrackMap>(m_window->contentItem());
            return maps.size() == 1 ? static_cast<QQuickItem *>(maps.first()) : nullptr;
        }
        return one(view);
    };
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return (item = find()); }));
    QQuickItem *page = one("pagePanes");
    QVERIFY(page);
    const QRectF placed = sceneRect(item);
    QVERIFY(placed.width() < sceneRect(page).width() * 0.75);
    QQuickItem *button = one("maximiseButton", item);
    QVERIFY(button);

    click(button);
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return sceneRect(item) == sceneRect(page); }));
    // Only the maximised view shows its button: it is the way back.
    QCOMPARE(named(m_window->contentItem(), "maximiseButton"), QList<QQuickItem *>{button});
    grab(QStringLiteral("maximised-%1").arg(view));

    click(button);
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return sceneRect(item) == placed; }));
    QCOMPARE(named(m_window->contentItem(), "maximiseButton").size(), 3);
}

// Two laps give two value columns in their laps' colours; with two cursors the delta column is
// the difference of the channel's values at the two cursors as the log holds them.
void tst_OverlaysWindow::measurementsShowLapsAndDelta()
{
    QQuickItem *comparison = comparisonBox();
    QVERIFY(comparison);
    click(comparison);
    const auto rowOf = [&](const QString &name) -> QQuickItem * {
        for (QQuickItem *label : named(m_window->contentItem(), "measurementName"))
            if (label->property("text").toString() == name)
                return label->parentItem();
        return nullptr;
    };
    QQuickItem *row = nullptr;
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] {
        return (row = rowOf(QStringLiteral("Vehicle Speed"))) && named(row, "measurementValue").size() == 2;
    }));
    const QList<QColor> lapColors = colorList(
        m_window->rootObject()->property("styleObject").value<QObject *>()->property("colorsOverlayValues"));
    QCOMPARE(lapColors.size(), 3);
    const QList<QQuickItem *> columns = named(row, "measurementValue");
    for (int i = 0; i < columns.size(); ++i)
        QCOMPARE(columns.at(i)->property("color").value<QColor>(), lapColors.at(i));
    // The row lays its values out in a later polish than the one that made them.
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] {
        m_window->update();
        return columns.at(0)->x() + columns.at(0)->width() <= columns.at(1)->x();
    }));
    QVERIFY(!one("measurementDelta", row));

    // D for two cursors; a click places the primary one, S swaps them, a second click places the other.
    m_window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    const QRectF area = m_plot->mapRectToScene(QRectF(m_plot->plotDrawArea()));
    QTest::keyClick(m_window, Qt::Key_D);
    QVERIFY(
        waitFor(m_presenter, &LogsDataPresenter::dualCursorModeChanged, [&] { return m_presenter->dualCursorMode(); }));
    clickAt(QPointF(area.left() + area.width() * 0.3, area.center().y()));
    double first = 0;
    QVERIFY(waitFor(m_presenter, &LogsDataPresenter::cursorMeasurementsChanged, [&] {
        return m_presenter->cursorPositions().size() == 2 && (first = m_presenter->cursorPosition()) > 0
            && m_presenter->referenceCursorsInformation().value(0).position == first;
    }));
    // A move of a cursor gives the row's columns their new values; it does not make new columns.
    QList<QPointer<QQuickItem>> kept;
    for (QQuickItem *column : named(rowOf("Vehicle Speed"), "measurementValue"))
        kept.append(column);
    QCOMPARE(kept.size(), 2);
    const QString firstShown = kept.at(0)->property("text").toString();
    QTest::keyClick(m_window, Qt::Key_S);
    clickAt(QPointF(area.left() + area.width() * 0.6, area.center().y()));
    double second = 0;
    QVERIFY(waitFor(m_presenter, &LogsDataPresenter::cursorMeasurementsChanged, [&] {
        second = m_presenter->cursorPosition();
        return second > first && m_presenter->referenceCursorsInformation().value(0).position == second
            && m_presenter->referenceCursorsInformation().value(1).position == first;
    }));
    // The primary cursor's value less the other's.
    const double expected = seriesValue(kVehicleSpeed, cursorLogTime(0)) - seriesValue(kVehicleSpeed, cursorLogTime(1));
    QQuickItem *delta = nullptr;
    const int decimals = m_presenter->decPlacesForDisplay(kVehicleSpeed, 0);
    const QString shown = QStringLiteral("Δ") + QString::number(expected, 'f', decimals);
    const bool deltaShown = waitFor(m_window, &QQuickWindow::frameSwapped, [&] {
        delta = one("measurementDelta", rowOf("Vehicle Speed"));
        return delta && delta->property("text").toString() == shown;
    });
    QVERIFY2(deltaShown,
             qPrintable(QStringLiteral("%1 shown, %2 expected from %3 s and %4 s")
                            .arg(delta ? delta->property("text").toString() : QStringLiteral("nothing"), shown)
                            .arg(first)
                            .arg(second)));
    QVERIFY2(qAbs(expected) > 0.1, qPrintable(shown));
    QVERIFY(std::all_of(kept.begin(), kept.end(), [](const QPointer<QQuickItem> &column) { return !column.isNull(); }));
    const QList<QQuickItem *> columnsNow = named(rowOf("Vehicle Speed"), "measurementValue");
    QCOMPARE(columnsNow.size(), 2);
    QVERIFY(columnsNow.at(0) == kept.at(0).data() && columnsNow.at(1) == kept.at(1).data());
    QVERIFY2(kept.at(0)->property("text").toString() != firstShown, qPrintable(firstShown));
    grab("measurements-delta");

    QTest::keyClick(m_window, Qt::Key_D);
    QVERIFY(waitFor(m_presenter, &LogsDataPresenter::dualCursorModeChanged,
                    [&] { return !m_presenter->dualCursorMode(); }));
    click(comparison);
}

// Dragged to its narrowest, the measurements drawer still holds every value, the delta and the
// unit of each row whole: a row too narrow for its name and values puts them under the name,
// starting at the drawer's left, and on as many lines as they need.
void tst_OverlaysWindow::narrowDrawerKeepsValuesInside()
{
    QQuickItem *comparison = comparisonBox();
    QVERIFY(comparison);
    click(comparison);
    m_window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    QTest::keyClick(m_window, Qt::Key_D);
    QVERIFY(
        waitFor(m_presenter, &LogsDataPresenter::dualCursorModeChanged, [&] { return m_presenter->dualCursorMode(); }));

    QQuickItem *drawer = one("measurementsDrawer");
    QQuickItem *edge = one("measurementsDrawerEdge");
    QVERIFY(drawer && edge);
    const qreal wide = drawer->width();
    const QPointF from = edge->mapToScene(QPointF(edge->width() / 2, edge->height() / 2));
    drag(from, QPointF(m_window->width() - 4, from.y()));
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return drawer->width() == 120; }));

    // Each value, delta and unit inside the drawer and as wide as its text, once the rows have
    // laid out again.
    QString outside;
    const bool inside = waitFor(m_window, &QQuickWindow::frameSwapped, [&] {
        outside.clear();
        int values = 0;
        for (QQuickItem *row : named(m_window->contentItem(), "measurementRow"))
            for (const char *name : {"measurementValue", "measurementDelta", "measurementUnits"})
                for (QQuickItem *text : named(row, QLatin1String(name))) {
                    const QRectF at = text->mapRectToItem(drawer, QRectF(0, 0, text->width(), text->height()));
                    values += qstrcmp(name, "measurementValue") == 0;
                    if (at.left() < 0 || at.right() > drawer->width() || text->implicitWidth() > text->width() + 0.5
                        || text->property("truncated").toBool())
                        outside += QStringLiteral("%1 %2 of %3 at %4 to %5; ")
                                       .arg(row->property("channelName").toString(), text->property("text").toString())
                                       .arg(name)
                                       .arg(at.left())
                                       .arg(at.right());
                }
        return values > 10 && outside.isEmpty();
    });
    grab("measurements-narrowest");
    QVERIFY2(inside, qPrintable(outside));
    // The delta stands apart from the last value.
    QQuickItem *row = nullptr;
    for (QQuickItem *r : named(m_window->contentItem(), "measurementRow"))
        if (r->property("channelName").toString() == QLatin1String("Engine Speed"))
            row = r;
    QVERIFY(row);
    QList<QQuickItem *> columns;
    QQuickItem *delta = nullptr;
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] {
        m_window->update();
        columns = named(row, "measurementValue");
        delta = one("measurementDelta", row);
        return delta && columns.size() == 2;
    }));
    const QRectF last = columns.last()->mapRectToScene(QRectF(0, 0, columns.last()->width(), columns.last()->height()));
    const QRectF apart = delta->mapRectToScene(QRectF(0, 0, delta->width(), delta->height()));
    QVERIFY2(apart.top() >= last.bottom() || apart.left() >= last.right() + 8,
             qPrintable(QStringLiteral("delta at %1,%2, value ends at %3,%4")
                            .arg(apart.left())
                            .arg(apart.top())
                            .arg(last.right())
                            .arg(last.bottom())));

    const QPointF narrowEdge = edge->mapToScene(QPointF(edge->width() / 2, edge->height() / 2));
    drag(narrowEdge, narrowEdge - QPointF(wide - 120, 0));
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return qAbs(drawer->width() - wide) < 4; }));
    QTest::keyClick(m_window, Qt::Key_D);
    QVERIFY(waitFor(m_presenter, &LogsDataPresenter::dualCursorModeChanged,
                    [&] { return !m_presenter->dualCursorMode(); }));
    click(comparison);
}

// F6 opens the maths popup; beside the expression it reads its channel at the cursor, twice the
// engine speed there as the log holds it.
void tst_OverlaysWindow::mathsPopupShowsTheCursorValue()
{
    const double time = cursorLogTime(0);
    // Worked out at the engine speed's samples, joined as the maths channel is.
    const ChannelSeries *rpm = m_logFile->series().series(KavoriId(kEngineSpeed));
    QVERIFY(rpm);
    const double expected = 2
        * valueAt(*rpm, time, m_presenter->channelProperties().value(KavoriId(kDoubleEngineSpeed)).interpolate);
    QVERIFY(qIsFinite(expected) && expected > 0);
    m_window->requestActivate();
    QTest::keyClick(m_window, Qt::Key_F6);
    QQuickItem *value = nullptr;
    // The shown number, to its last decimal.
    const auto near = [&](const QString &text) {
        const QString number = text.section(QLatin1Char(' '), 0, 0);
        const int decimals = number.contains(QLatin1Char('.')) ? int(number.section(QLatin1Char('.'), 1).size()) : 0;
        bool ok = false;
        return qAbs(number.toDouble(&ok) - expected) <= 0.5 * std::pow(10.0, -decimals) + 1e-9 && ok;
    };
    const bool shown = waitFor(m_window, &QQuickWindow::frameSwapped, [&] {
        value = one("expressionCursorValue");
        return value && near(value->property("text").toString());
    });
    QVERIFY2(shown,
             qPrintable(QStringLiteral("%1 shown, %2 expected at %3")
                            .arg(value ? value->property("text").toString() : QStringLiteral("nothing"))
                            .arg(expected)
                            .arg(time)));
    grab("maths-cursor-value");
}

bool tst_OverlaysWindow::openSetup(QQuickItem *view)
{
    QQuickItem *pane = view;
    while (pane && !pane->property("hasSetup").toBool())
        pane = pane->parentItem();
    if (!pane)
        return false;
    QTest::mouseMove(m_window, view->mapToScene(QPointF(view->width() / 2, view->height() / 2)).toPoint());
    QQuickItem *button = nullptr;
    if (!waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return (button = one("paneSetupButton", pane)); }))
        return false;
    click(button);
    return waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return one("setupClose") != nullptr; });
}

void tst_OverlaysWindow::closeSetup()
{
    click(one("setupClose"));
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return !one("setupClose"); }));
}

void tst_OverlaysWindow::showPage(const QString &name)
{
    for (QQuickItem *tabs : named(m_window->contentItem(), "pageTabs"))
        for (QQuickItem *text : WindowPixels::visibleItems<QQuickItem>(tabs))
            if (text->property("text").toString() == name) {
                click(text);
                return;
            }
    QFAIL(qPrintable(name + " has no tab"));
}

QImage tst_OverlaysWindow::plotPixels(QQuickItem *item)
{
    return m_window->grabWindow().copy(sceneRect(item).toAlignedRect());
}

// With the pane's milestones on in its setup, the laps button adds the milestone boxes in the
// style's colour to the line plot and takes them away again.
void tst_OverlaysWindow::milestonesFollowTheLapsButton()
{
    QObject *style = m_window->rootObject()->property("styleObject").value<QObject *>();
    QObject *layout = m_window->rootObject()->property("layout").value<QObject *>();
    QVERIFY(style && layout);
    // The boxes' outlines in the style's colours, the selected lap's in the highlight colour, in
    // the lanes above the plot's data.
    const QColor normal = style->property("colorOnPlotElementNormal").value<QColor>();
    const QColor highlight = style->property("colorOnPlotElementHighlight").value<QColor>();
    const auto boxPixels = [&] {
        const QImage picture = plotPixels(m_plot);
        const QRect lanes(0, 0, picture.width(), m_plot->plotDrawArea().top());
        return std::pair{WindowPixels::pixelsNear(picture, normal, lanes).size(),
                         WindowPixels::pixelsNear(picture, highlight, lanes).size()};
    };
    const auto lapsShown = [&] { return layout->property("showLaps").toBool(); };
    QQuickItem *laps = one("lapsButton");
    QVERIFY(laps);
    if (lapsShown()) {
        click(laps);
        QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return !lapsShown(); }));
    }
    // Named variables, not a structured binding: lambdas below capture them (clang 14).
    const auto without = boxPixels();
    const auto normalWithout = without.first;
    const auto highlightWithout = without.second;

    QVERIFY(openSetup(m_plot));
    QQuickItem *milestones = one("setupRaceMilestones");
    QVERIFY(milestones);
    click(milestones);
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return milestones->property("checked").toBool(); }));
    grab("pane-setup-line");
    closeSetup();
    // Nothing yet: the window's lap display is off.
    QCOMPARE(m_plot->property("showRaceMilestones").toBool(), false);

    click(laps);
    std::pair<qsizetype, qsizetype> shown;
    const bool drawn = waitFor(m_window, &QQuickWindow::frameSwapped, [&] {
        shown = boxPixels();
        return m_plot->raceMilestoneDrawArea().height() > 0 && shown.first > normalWithout + 20
            && shown.second > highlightWithout + 20;
    });
    QVERIFY2(drawn,
             qPrintable(QStringLiteral("%1 and %2 pixels of the box colours, %3 and %4 without")
                            .arg(shown.first)
                            .arg(shown.second)
                            .arg(normalWithout)
                            .arg(highlightWithout)));
    grab("milestones-shown");

    // A click on the middle sector's box zooms the plots to that sector.
    const double left = m_presenter->navigationLeftX(), right = m_presenter->navigationRightX();
    const QRect lanes = m_plot->raceMilestoneDrawArea();
    clickAt(m_plot->mapToScene(QPointF(lanes.center().x(), lanes.bottom() - 3)));
    QVERIFY(waitFor(m_presenter, &LogsDataPresenter::navigationWidthXChanged, [&] {
        return m_presenter->navigationRightX() - m_presenter->navigationLeftX() < (right - left) * 0.6;
    }));
    const double middle = left
        + (right - left) * (lanes.center().x() - m_plot->plotDrawArea().left())
            / double(m_plot->plotDrawArea().width());
    QVERIFY(m_presenter->navigationLeftX() < middle && middle < m_presenter->navigationRightX());
    grab("milestone-zoomed");
    m_presenter->setVisibleWindowLeftAndRight(left, right);
    click(laps);
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] {
        return boxPixels() == std::pair{normalWithout, highlightWithout};
    }));
}

// An event picked in the pane's setup is marked on the plot.
void tst_OverlaysWindow::chosenEventIsMarked()
{
    QVERIFY(openSetup(m_plot));
    QVERIFY2(waitFor(m_window, &QQuickWindow::frameSwapped,
                     [&] { return !named(m_window->contentItem(), "setupEvent").isEmpty(); }),
             "no event to choose");
    const auto marker = [&]() -> QQuickItem * {
        for (QQuickItem *event : named(m_window->contentItem(), "setupEvent"))
            if (event->property("text").toString() == QLatin1String("Marker"))
                return event;
        return nullptr;
    };
    QVERIFY(marker());
    closeSetup();
    const QImage before = plotPixels(m_plot);
    QVERIFY(openSetup(m_plot));
    click(marker());
    closeSetup();
    QCOMPARE(m_plot->property("drawnEventIds").value<QList<int>>(), QList<int>{int(kMarkerEvent)});
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return plotPixels(m_plot) != before; }));
    grab("event-marked");
    QVERIFY(openSetup(m_plot));
    click(marker());
    closeSetup();
}

ScatterPlot *tst_OverlaysWindow::scatterInRangeMode()
{
    showPage(QStringLiteral("Setup"));
    ScatterPlot *scatter = nullptr;
    if (!waitFor(m_window, &QQuickWindow::frameSwapped, [&] {
            const QList<ScatterPlot *> plots = WindowPixels::visibleItems<ScatterPlot>(m_window->contentItem());
            scatter = plots.size() == 1 ? plots.first() : nullptr;
            return scatter && scatter->referencePoints().size() > 100;
        }))
        return nullptr;
    if (scatter->rangeBoxes().size() == 6)
        return scatter;
    if (!openSetup(scatter))
        return nullptr;
    QQuickItem *rangeMode = one("setupRangeMode");
    if (!rangeMode)
        return nullptr;
    click(rangeMode);
    if (!waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return rangeMode->property("checked").toBool(); }))
        return nullptr;
    grab("pane-setup-scatter");
    closeSetup();
    const bool ranged = waitFor(m_window, &QQuickWindow::frameSwapped, [&] {
        return scatter->rangeBoxes().size() == 6 && scatter->referencePoints().size() > 100;
    });
    return ranged ? scatter : nullptr;
}

QPointF tst_OverlaysWindow::bandMiddle(ScatterPlot *scatter, int box) const
{
    const QRect guide = scatter->colorGuideDrawArea();
    int top = -1, bottom = -1;
    for (int row = guide.top(); row <= guide.bottom(); ++row)
        if (scatter->indexOfRangeBoxThatWasDoubleClicked(guide.center().x(), row) == box) {
            top = top < 0 ? row : top;
            bottom = row;
        }
    return top < 0 ? QPointF(-1, -1) : scatter->mapToScene(QPointF(guide.center().x(), (top + bottom) / 2.0));
}

QQuickItem *tst_OverlaysWindow::comparisonBox() const
{
    for (QQuickItem *box : named(m_window->contentItem(), "lapComparison1"))
        if (box->isEnabled())
            return box;
    return nullptr;
}

void tst_OverlaysWindow::drag(QPointF from, QPointF to)
{
    QTest::mousePress(m_window, Qt::LeftButton, Qt::NoModifier, from.toPoint());
    const int steps = 12;
    for (int i = 1; i <= steps; ++i) {
        QTest::mouseMove(m_window, (from + (to - from) * i / steps).toPoint());
        QCoreApplication::processEvents();
    }
    QTest::mouseRelease(m_window, Qt::LeftButton, Qt::NoModifier, to.toPoint());
}

// In range mode a double click on a band of the colour guide hides the points of that gear.
void tst_OverlaysWindow::scatterBandHidesItsPoints()
{
    ScatterPlot *scatter = scatterInRangeMode();
    QVERIFY(scatter);
    // One band per gear, every one shown.
    for (int gear = 1; gear <= 6; ++gear) {
        QCOMPARE(scatter->rangeBoxes().at(gear - 1).centre, double(gear));
        QVERIFY(scatter->rangeBoxes().at(gear - 1).visible);
    }
    const qsizetype all = scatter->referencePoints().size();

    // The middle of the fifth gear's box on the guide.
    const QRect guide = scatter->colorGuideDrawArea();
    QVERIFY(!guide.isEmpty());
    const QPoint at = bandMiddle(scatter, 4).toPoint();
    QVERIFY(at.y() >= 0);
    QTest::mouseDClick(m_window, Qt::LeftButton, Qt::NoModifier, at);
    const bool hidden = waitFor(m_window, &QQuickWindow::frameSwapped, [&] {
        return !scatter->rangeBoxes().at(4).visible && scatter->referencePoints().size() < all;
    });
    QVERIFY2(hidden,
             qPrintable(QStringLiteral("box shown %1, %2 of %3 points, clicked at %4,%5 on a guide at %6,%7 %8x%9")
                            .arg(scatter->rangeBoxes().at(4).visible)
                            .arg(scatter->referencePoints().size())
                            .arg(all)
                            .arg(at.x())
                            .arg(at.y())
                            .arg(guide.x())
                            .arg(guide.y())
                            .arg(guide.width())
                            .arg(guide.height())));
    for (const ScatterPoint &point : scatter->referencePoints())
        QVERIFY2(qAbs(point.z - 5) > 0.5, qPrintable(QString::number(point.z)));
    grab("scatter-band-hidden");
    QTest::mouseDClick(m_window, Qt::LeftButton, Qt::NoModifier, at);
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return scatter->referencePoints().size() == all; }));
}

// A drag along the colour guide from the fifth gear's band to the third's hides the three of
// them, as the first took the hidden state; a drag back from the third shows them again.
void tst_OverlaysWindow::scatterDragSweepsBands()
{
    ScatterPlot *scatter = scatterInRangeMode();
    QVERIFY(scatter);
    const qsizetype all = scatter->referencePoints().size();
    const auto shownBands = [&] {
        QList<int> shown;
        for (const auto &box : scatter->rangeBoxes())
            shown.append(box.visible ? 1 : 0);
        return shown;
    };
    const auto described = [&] {
        QStringList text;
        for (const int shown : shownBands())
            text.append(QString::number(shown));
        return text.join(' ');
    };
    QCOMPARE(shownBands(), QList<int>({1, 1, 1, 1, 1, 1}));
    const QPointF fifth = bandMiddle(scatter, 4), third = bandMiddle(scatter, 2);
    QVERIFY(fifth.y() >= 0 && third.y() >= 0);

    drag(fifth, third);
    const bool hidden = waitFor(m_window, &QQuickWindow::frameSwapped, [&] {
        return shownBands() == QList<int>({1, 1, 0, 0, 0, 1}) && scatter->referencePoints().size() < all;
    });
    QVERIFY2(hidden, qPrintable("bands shown: " + described()));
    for (const ScatterPoint &point : scatter->referencePoints())
        QVERIFY2(point.z < 2.5 || point.z > 5.5, qPrintable(QString::number(point.z)));
    grab("scatter-bands-swept");

    drag(third, fifth);
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] {
        return shownBands() == QList<int>({1, 1, 1, 1, 1, 1}) && scatter->referencePoints().size() == all;
    }));
    showPage(QStringLiteral("Sample"));
}

// Tab takes the keys to the colour guide; Down goes to a band, Space hides it, Shift+Down carries
// that on to the next bands; Space and Shift+Up show them again, and Escape gives the keys back.
void tst_OverlaysWindow::scatterBandsByKeys()
{
    ScatterPlot *scatter = scatterInRangeMode();
    QVERIFY(scatter);
    const auto shownBands = [&] {
        QList<int> shown;
        for (const auto &box : scatter->rangeBoxes())
            shown.append(box.visible ? 1 : 0);
        return shown;
    };
    QCOMPARE(shownBands(), QList<int>({1, 1, 1, 1, 1, 1}));
    m_window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    const auto focused = [&] {
        return m_window->activeFocusItem() ? m_window->activeFocusItem()->objectName() : QString();
    };
    for (int i = 0; i < 40 && focused() != QLatin1String("colorGuideArea"); ++i)
        QTest::keyClick(m_window, Qt::Key_Tab);
    QCOMPARE(focused(), QStringLiteral("colorGuideArea"));
    // From the top of the guide, the sixth gear's band, down to the fifth's.
    QTest::keyClick(m_window, Qt::Key_Down);
    QTest::keyClick(m_window, Qt::Key_Down);
    QTest::keyClick(m_window, Qt::Key_Space);
    QTest::keyClick(m_window, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(m_window, Qt::Key_Down, Qt::ShiftModifier);
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] {
        return shownBands() == QList<int>({1, 1, 0, 0, 0, 1}) && one("colorGuideKeyBand") != nullptr;
    }));
    grab("scatter-bands-by-keys");
    QTest::keyClick(m_window, Qt::Key_Return);
    QTest::keyClick(m_window, Qt::Key_Up, Qt::ShiftModifier);
    QTest::keyClick(m_window, Qt::Key_Up, Qt::ShiftModifier);
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] {
        return shownBands() == QList<int>({1, 1, 1, 1, 1, 1});
    }));
    QTest::keyClick(m_window, Qt::Key_Escape);
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return focused() == QLatin1String("dataViewKeys"); }));
    QVERIFY(!one("colorGuideKeyBand"));
    showPage(QStringLiteral("Sample"));
}

// A bin width typed into the histogram's setup rebins its bars and is in the saved page.
void tst_OverlaysWindow::histogramSettingChangesTheBars()
{
    showPage(QStringLiteral("Setup"));
    HistogramPlot *histogram = nullptr;
    const auto bins = [&] {
        return histogram && !histogram->results().isEmpty() && !histogram->results().first().sections.isEmpty()
            ? histogram->results().first().sections.first().result.counts.size()
            : 0;
    };
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] {
        const QList<HistogramPlot *> plots = WindowPixels::visibleItems<HistogramPlot>(m_window->contentItem());
        histogram = plots.size() == 1 ? plots.first() : nullptr;
        return bins() > 0;
    }));
    const qsizetype wide = bins();
    const QImage before = plotPixels(histogram);
    QVERIFY(openSetup(histogram));
    QQuickItem *width = one("setupBinWidth");
    QVERIFY(width);
    typeInto(width, QStringLiteral("10"));
    grab("pane-setup-histogram");
    closeSetup();
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped,
                    [&] { return bins() == 2 * wide && plotPixels(histogram) != before; }));
    grab("histogram-rebinned");
    QFile page(home().filePath("data/Kavori/Pellaris/pages/Setup.klp"));
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] {
        if (!page.open(QIODevice::ReadOnly))
            return false;
        const QJsonObject root = QJsonDocument::fromJson(page.readAll()).object();
        page.close();
        return root.value("rootPresenter")
                   .toObject()
                   .value("child2")
                   .toObject()
                   .value("histogram")
                   .toObject()
                   .value("binWidth")
            == 10;
    }));
    showPage(QStringLiteral("Sample"));
}

void tst_OverlaysWindow::menuEntry(const QString &menu, const QString &entry, bool byKeys)
{
    QQuickItem *bar = one("menuBar");
    QVERIFY(bar);
    QQuickItem *title = nullptr;
    for (QQuickItem *item : WindowPixels::visibleItems<QQuickItem>(bar))
        if (item->property("text").toString() == menu)
            title = item;
    click(title);
    QQuickItem *item = nullptr;
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return (item = one(entry)) && item->width() > 0; }));
    QVERIFY2(item->isEnabled(), qPrintable(entry));
    if (!byKeys) {
        click(item);
        return;
    }
    for (int i = 0; i < 30 && !item->property("highlighted").toBool(); ++i) {
        QTest::keyClick(m_window, Qt::Key_Down);
        waitFor(m_window, &QQuickWindow::frameSwapped, [] { return true; });
    }
    QVERIFY2(item->property("highlighted").toBool(), qPrintable(entry + " is never highlighted"));
    QTest::keyClick(m_window, Qt::Key_Return);
}

// Markers generated at the cursor take the place of the circuit's laps; cleared, they give the
// laps, their sectors, the split times and the lap matrix back, from the track the log matched.
void tst_OverlaysWindow::clearedDragMarkersGiveTheLapsBack()
{
    auto *splits = qobject_cast<SplitTimesTableModel *>(m_presenter->splitTimesTableModel());
    QQuickItem *matrixView = one("lapMatrixView");
    QVERIFY(splits && matrixView);
    auto *matrix = matrixView->property("lapMatrixPresenter").value<LapMatrixPresenter *>();
    QVERIFY(matrix);
    const auto count = [&](int type) {
        const QList<RaceMilestoneInformation> milestones = m_presenter->raceMilestones();
        return std::count_if(milestones.begin(), milestones.end(),
                             [type](const RaceMilestoneInformation &m) { return m.type == type; });
    };
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] {
        return count(MilestoneType::lapStart) > 4 && count(MilestoneType::sectorStart) > 0 && !matrix->isLoading()
            && matrix->tableModel()->rowCount() > 2;
    }));
    const qsizetype laps = count(MilestoneType::lapStart), sectors = count(MilestoneType::sectorStart);
    const int matrixRows = matrix->tableModel()->rowCount();
    QCOMPARE(count(MilestoneType::distanceMarker), 0);

    menuEntry(QStringLiteral("Tools"), QStringLiteral("dragMarkersAtCursorItem"), false);
    QVERIFY(waitFor(m_presenter, &LogsDataPresenter::raceMilestonesChanged,
                    [&] { return count(MilestoneType::distanceMarker) == 5 && count(MilestoneType::lapStart) == 0; }));
    QVERIFY(waitFor(splits, &SplitTimesTableModel::lapCountChanged, [&] { return splits->lapCount() != 4; }));
    grab("drag-markers-generated");

    menuEntry(QStringLiteral("Tools"), QStringLiteral("clearDragMarkersItem"), true);
    QVERIFY(waitFor(m_presenter, &LogsDataPresenter::raceMilestonesChanged, [&] {
        return count(MilestoneType::distanceMarker) == 0 && count(MilestoneType::lapStart) == laps
            && count(MilestoneType::sectorStart) == sectors;
    }));
    QVERIFY(waitFor(splits, &SplitTimesTableModel::lapCountChanged, [&] { return splits->lapCount() == 4; }));
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped,
                    [&] { return !matrix->isLoading() && matrix->tableModel()->rowCount() == matrixRows; }));
    grab("drag-markers-cleared");
}

// A note typed in the adjustments dialog goes to the log's sidecar when the dialog closes, by its
// button or by Escape, and is in the dialog again once the program has started anew.
void tst_OverlaysWindow::logNoteKeptOverARestart()
{
    const auto openDialog = [&]() -> QQuickItem * {
        click(one("logAdjustments"));
        QQuickItem *notes = nullptr;
        waitFor(m_window, &QQuickWindow::frameSwapped,
                [&] { return (notes = one("adjustmentsNotes")) && notes->isEnabled(); });
        return notes;
    };
    const auto sidecarNote = [&] {
        LogFileOverlay sidecar;
        return sidecar.openForLog(m_log) ? sidecar.notes : QStringLiteral("(no sidecar)");
    };
    const QString first = QStringLiteral("walk note: test"), second = QStringLiteral("wet: 2 laps");
    for (const QString &note : {first, second}) {
        const bool byButton = note == first;
        QQuickItem *notes = openDialog();
        QVERIFY(notes);
        QQuickItem *area = notes->findChild<QQuickItem *>(QStringLiteral("textArea"));
        QVERIFY(area);
        click(area);
        QTest::keyClick(m_window, Qt::Key_A, Qt::ControlModifier);
        for (const QChar c : note)
            QTest::keyClick(m_window, c.toLatin1());
        QCOMPARE(area->property("text").toString(), note);
        grab(byButton ? "note-typed" : "note-typed-again");
        if (byButton) {
            QQuickItem *close = nullptr;
            QQuickItem *dialog = notes;
            while (dialog->parentItem() && !dialog->parentItem()->inherits("QQuickOverlay"))
                dialog = dialog->parentItem();
            for (QQuickItem *item : WindowPixels::visibleItems<QQuickItem>(dialog))
                if (item->inherits("QQuickAbstractButton") && item->property("text").toString() == "Close")
                    close = item;
            click(close);
        } else {
            QTest::keyClick(m_window, Qt::Key_Escape);
        }
        QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return !one("adjustmentsNotes"); }));
        QVERIFY2(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return sidecarNote() == note; }),
                 qPrintable(sidecarNote()));
    }

    m_program->shutdown();
    m_program.reset();
    startProgram();
    if (QTest::currentTestFailed())
        return;
    QQuickItem *notes = openDialog();
    QVERIFY(notes);
    QCOMPARE(notes->property("text").toString(), second);
    grab("note-after-restart");
}

QTEST_MAIN(tst_OverlaysWindow)
#include "tst_overlayswindow.moc"
