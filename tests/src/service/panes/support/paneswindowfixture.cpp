/*
 * Drives the program's real window with mouse and key events, one test row at a time, and checks
 * that what a step changed is saved and shown again after a restart. chooseThenRestart() is the
 * path through it: page and layout files are written, the program is started on them, act() or
 * actByKeys() performs the step, the manual clock is moved past the save delay, and the check
 * functions compare the JSON. They return an empty string for a match and a message otherwise, so
 * they chain. The assertion macros return only from the function or lambda they stand in, hence
 * the currentTestFailed() tests after helpers.
 */
#include "paneswindowfixture.h"

#include "histogramplot.h"
#include "kaquickview.h"
#include "lapmatrixmodel.h"
#include "lapmatrixpresenter.h"
#include "layoutpresenter.h"
#include "layoutworkspacepresenter.h"
#include "lineplot.h"
#include "logsdatapresenter.h"
#include "logsynth.h"
#include "manualtime.h"
#include "pagepresenter.h"
#include "pagespresenter.h"
#include "plotpresenter.h"
#include "programobjects.h"
#include "programwindow.h"
#include "quickitemsearch.h"
#include "racesessionfiles.h"
#include "realprogramoptions.h"
#include "scatterplot.h"
#include "settingspresenter.h"
#include "signalcounter.h"
#include "singleplotlayout.h"
#include "windowpixels.h"
#include "windowset.h"

#include <QAbstractItemModel>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace PanesWindow;
using namespace std::chrono_literals;

namespace {

// The longest waitUntil() goes on, 30 seconds. A wait ends as soon as its condition holds, so the
// length costs time only when something fails.
constexpr int kCeilingMs = 30000;

// A new pane's histogram settings.
QJsonObject histogramDefaults()
{
    // actOnSetup() starts its expectations from these values and checkPage() compares them key by
    // key with the saved page. A setting that a row does not touch is therefore checked to have
    // kept the value given here, and a default changed in the program has to be changed here too.
    return {{"binMax", 100},
            {"binWidth", 5},
            {"binLabelMode", 1},
            {"labelEveryBins", 5},
            {"gatingEnabled", false},
            {"gatingChannelId", 0},
            {"hiLoBoundary", 10},
            {"bumpPositive", true},
            {"yAutoScale", false},
            {"yScale", 25},
            {"overlaysAffectScale", true},
            {"drawStyle", 0},
            {"tileMode", 1},
            {"tileColumnsAuto", true},
            {"tileColumns", 2},
            {"showOverlays", true},
            {"showLegend", true},
            {"showCaption", false},
            {"caption", "Histogram"}};
}

// Every histogram setting away from its default, in an order in which each control is enabled when
// its turn comes (the label spacing before automatic labels, the percentage before the automatic
// scale, the columns before the overlapped channels).
const QList<SetupEdit> &everyHistogramSetting()
{
    // An entry gives the control's object name, the kind of edit, the text to type or choose, the
    // key in the saved JSON and the value expected there. The gating channel's value is Undefined
    // because editSetup() reads it from the chosen entry. Positions count as well as order:
    // actOnSetup() takes entries 0 to 2 as the bin edits and 6 and 7 as the high/low edits, so an
    // entry inserted before them shifts both groups.
    static const QList<SetupEdit> edits{
        {"setupBinMax", Edit::Type, "60", "binMax", 60},
        {"setupBinWidth", Edit::Type, "2.5", "binWidth", 2.5},
        {"setupLabelEveryBins", Edit::Type, "3", "labelEveryBins", 3},
        {"setupBinLabelAuto", Edit::Toggle, {}, "binLabelMode", 0},
        {"setupGating", Edit::Toggle, {}, "gatingEnabled", true},
        {"setupGatingChannel", Edit::Choose, {}, "gatingChannelId", QJsonValue::Undefined},
        {"setupHiLoBoundary", Edit::Type, "25", "hiLoBoundary", 25},
        {"setupReboundPositive", Edit::Toggle, {}, "bumpPositive", false},
        {"setupScale", Edit::Type, "40", "yScale", 40},
        {"setupAutoScale", Edit::Toggle, {}, "yAutoScale", true},
        {"setupOverlaysAffectScale", Edit::Toggle, {}, "overlaysAffectScale", false},
        {"setupStyle", Edit::Choose, "Line", "drawStyle", 1},
        {"setupTileColumnsAuto", Edit::Toggle, {}, "tileColumnsAuto", false},
        {"setupTileColumns", Edit::Type, "3", "tileColumns", 3},
        {"setupTiling", Edit::Choose, "Overlapped", "tileMode", 0},
        {"setupShowOverlays", Edit::Toggle, {}, "showOverlays", false},
        {"setupShowLegend", Edit::Toggle, {}, "showLegend", false},
        {"setupShowCaption", Edit::Toggle, {}, "showCaption", true},
        {"setupCaption", Edit::Type, "Dampers", "caption", "Dampers"},
    };
    return edits;
}

// A file that cannot be opened, or does not hold a JSON object, gives an empty object. The checks
// then see absent keys and report a mismatch.
QJsonObject readJson(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// An index past the end of the array, or a layout without "subwindows", gives an empty list, the
// same as a sub-window without pages. A caller that expects no pages cannot tell these cases apart
// by this list alone.
QStringList pagesOf(const QJsonObject &layout, int subWindow)
{
    QStringList names;
    for (const QJsonValue &name : layout.value("subwindows").toArray().at(subWindow).toObject().value("pages").toArray())
        names.append(name.toString());
    return names;
}

// The ids come in the order in which the pane stores them. checkPage() relies on that for the
// scatter plot, where the first channel is x and the second is y.
QList<qint64> channelsOf(const QJsonObject &pane)
{
    QList<qint64> ids;
    for (const QJsonValue &entry : pane.value("channelSettings").toArray())
        ids.append(entry.toObject().value("channelID").toInteger());
    return ids;
}

} // namespace

namespace PanesWindow {

Fixture::Fixture() = default;
Fixture::~Fixture() = default;

// Qt Test calls initMain() before it creates the application object, so whatever prepare() sets up
// for the home folder is in place by then.
void Fixture::initMain()
{
    ProgramWindow::prepare(home());
}

// Runs once before the rows. The race log and the track are made here and shared by the rows; the
// track is kept in memory because init() writes it out again for each of them.
void Fixture::initTestCase()
{
    // A skip in initTestCase() skips the test functions that would follow, so none of them tries
    // to open a window without a display.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs a display (the test script runs the tests under Xvfb)");
    ProgramWindow::setUpTestCase(PELLARIS_TEST_OUTPUT_DIR);
    const LogSynth::Generator session(RaceSessionFiles::spec(3));
    m_raceLog = home().filePath("race.klo");
    QVERIFY(RaceSessionFiles::writeLog(session, m_raceLog));
    m_track = session.race()->trackGeoJson();
}

// Runs before each row, so that no row finds the settings, pages or workspaces another one saved.
// The race log is written only once, so it has to lie outside dataFolder(), or this removal would
// take it away.
void Fixture::init()
{
    QSettings().clear();
    QDir(dataFolder()).removeRecursively();
    // Has to follow the removal, which would delete the track again.
    QVERIFY(RaceSessionFiles::writeTrack(m_track, dataFolder()));
}

// Runs after a row whether it passed or failed. The picture has to be taken before stop(), which
// lets the window go. A failure in the row "add up" leaves "paneswindow-failed-add up.png" in the
// output folder.
void Fixture::cleanup()
{
    if (QTest::currentTestFailed() && m_window)
        grab(QStringLiteral("failed-%1").arg(QTest::currentDataTag()));
    // Stopping here also ends a program that a failed row left running, before the next init()
    // removes the data folder under it.
    stop();
}

// "Sample" in the first sub-window, "Spare" in the page folder only, a second workspace "Wet".
void Fixture::writeFixture(int plotType, int layoutMode)
{
    using namespace SinglePlotLayout;
    // The two folders are made first, because the files below are written into them. The folder's
    // name is the workspace's name: "Wet" is what workspaceFolders() lists.
    QVERIFY(QDir().mkpath(dataFolder() + "/pages"));
    QVERIFY(QDir().mkpath(dataFolder() + "/workspaces/Wet"));
    // Two channels of the race session, by their ids in its channel list.
    const QJsonArray two{QJsonObject{{"channelID", m_ids.value("Engine Speed")}},
                         QJsonObject{{"channelID", m_ids.value("Oil Pressure")}}};
    // kSplitFixture and kEmptyLinePlot are requests for a shape rather than plot types, so they
    // are tested first. Any other value is the type of a single pane; a line plot or a histogram
    // gets the two channels, other types start without any. A scatterPlot fixture, for example,
    // ends in the last branch with an empty channel list.
    const QJsonObject root = plotType == kSplitFixture ? split(0, leaf(linePlot), leaf(linePlot))
        : plotType == kEmptyLinePlot
        ? leaf(linePlot)
        : leaf(plotType, plotType == linePlot || plotType == histogram ? two : QJsonArray{});
    QVERIFY(writeJson(pagePath("Sample"), QJsonObject{{"name", "Sample"}, {"previewId", 0}, {"rootPresenter", root}}));
    QVERIFY(writeJson(pagePath("Spare"),
                      QJsonObject{{"name", "Spare"}, {"previewId", 0}, {"rootPresenter", leaf(linePlot)}}));
    // Five sub-windows, of which only number 1 has a page. The checks build on these places:
    // shownRoot() reads sub-window 1, one row fills the empty sub-window 2, and sub-window 0 is
    // the auxiliary pane.
    QJsonArray panes;
    for (int i = 0; i < 5; ++i)
        panes.append(QJsonObject{{"pages", i == 1 ? QJsonArray{"Sample"} : QJsonArray{}}, {"selectedPageIndex", 0}});
    const QJsonObject layout{{"object", "LayoutPresenter"}, {"version", 4},      {"subwindows", panes},
                             {"layoutMode", layoutMode},    {"showLaps", false}, {"selectedSubWindowIndex", 1}};
    QVERIFY(writeJson(dataFolder() + "/layout.json", layout));
    // "Wet" gets the same layout as the one in use, so after a switch the workspace's name is what
    // tells the two apart, and checkWorkspaces() goes by the name.
    QVERIFY(writeJson(dataFolder() + "/workspaces/Wet/layout.json", layout));
}

// Starts the program on whatever the data folder holds, so the files have to be written before. It
// is used for a row's first start, with or without the race log, and by restart(). A failure in
// here only returns to the caller, which has to ask currentTestFailed() before it touches the
// window.
void Fixture::start(bool withLog)
{
    ProgramOptions options = realProgramOptions(dataFolder(), withLog ? m_raceLog : QString());
    // The database is looked for one folder above the test's own: a test program in build/tests
    // reads build/channels.db.
    options.channelsDatabase = QFileInfo(QCoreApplication::applicationDirPath() + "/../channels.db").absoluteFilePath();
    // The program's timers run on m_clock, which moves only where the test advances it, so the
    // save delay can be checked to the millisecond. The lambda keeps this and the timers keep the
    // clock's address, so the program has to be gone before the fixture is.
    options.makeTimer = [this] { return std::make_unique<ManualTimer>(&m_clock); };
    m_window = ProgramWindow::startProgram(m_program, std::move(options));
    QVERIFY(m_window);
    QVERIFY(ProgramWindow::showWindow(m_window, QSize(1200, 760)));
    // The keys go to the active window.
    m_window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    if (withLog) {
        LogsDataPresenter *logs = m_program->logsDataPresenter();
        // An open log is not enough: dropChannel() drags a row of the measurements list, so the
        // wait goes on until the list shows one.
        QVERIFY(waitUntil([&] { return logs->logOpen() && item("measurementRow") != nullptr; }));
    }
    // What the start-up itself left waiting is saved before the row begins.
    m_clock.advance(1s);
    // Draws the window as the start-up left it, so that the first lookup of a position in the row
    // finds items in their places.
    settle();
}

// Works when nothing runs and when called twice, as happens when cleanup() follows a row that
// failed during a restart. shutdown() comes before the objects are destroyed, and m_window is set
// to null because cleanup() tests it before it takes a picture.
void Fixture::stop()
{
    if (m_program)
        m_program->shutdown();
    m_program.reset();
    m_window = nullptr;
}

// The data folder and the settings stay as they are, since init() is not called between the two
// starts. What the new program shows therefore comes from what the old one saved. The log is left
// out because the checks after a restart look at pages, layout and workspaces, not at drawn data.
void Fixture::restart()
{
    stop();
    start(false);
}

// Read from the root object at each call, so it belongs to the program now running, also after
// restart(). It is null when the property holds no such object, and it needs a started window.
LayoutPresenter *Fixture::layout() const
{
    return qvariant_cast<LayoutPresenter *>(m_window->rootObject()->property("layout"));
}

LayoutWorkspacePresenter *Fixture::workspacePresenter() const
{
    return qvariant_cast<LayoutWorkspacePresenter *>(m_window->rootObject()->property("workspaces"));
}

// The root pane of the current page in sub-window 1, where the fixture puts "Sample". Null means
// that the sub-window has no current page, which is what a closed page or a new workspace leaves.
PlotPresenter *Fixture::shownRoot() const
{
    const PagePresenter *page = layout()->pagesPresenters().at(1)->currentPage();
    return page ? page->rootPlot() : nullptr;
}

// The names keep their ".klp" ending, and checkLayout() compares them with it. A list of page
// names from the program needs the ending added before it goes to the same check.
QStringList Fixture::pageFiles() const
{
    return QDir(dataFolder() + "/pages").entryList({"*.klp"}, QDir::Files, QDir::Name);
}

// Folder names sorted with regard to case, so capitals come before small letters.
// checkWorkspaces() compares the whole list, order included.
QStringList Fixture::workspaceFolders() const
{
    return QDir(dataFolder() + "/workspaces").entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// A null within means the whole window. A caller that passes on the result of another lookup
// therefore searches everywhere when that lookup found nothing.
QList<QQuickItem *> Fixture::items(const QString &name, QQuickItem *within) const
{
    return WindowPixels::named(within ? within : m_window->contentItem(), name);
}

// Null when there is no such item. The waits use that as their condition, both for an item that
// should appear and for one that should go, and click() fails the row on it.
QQuickItem *Fixture::item(const QString &name, QQuickItem *within) const
{
    const QList<QQuickItem *> found = items(name, within);
    return found.isEmpty() ? nullptr : found.first();
}

// Finds an item by its exact text, for entries without a name to go by. An item without a text
// property reads as an empty string, so an empty text would match the first of those.
QQuickItem *Fixture::reading(const QString &text, QQuickItem *within) const
{
    for (QQuickItem *i : WindowPixels::visibleItems<QQuickItem>(within ? within : m_window->contentItem()))
        if (i->property("text").toString() == text)
            return i;
    return nullptr;
}

// Rows share one object name, so the channel's name picks the row. Null when no row carries it,
// which dropChannel() reports with the channel's name.
QQuickItem *Fixture::measurement(const QString &channelName) const
{
    for (QQuickItem *row : items("measurementRow"))
        if (row->property("channelName").toString() == channelName)
            return row;
    return nullptr;
}

// In the window's own coordinates, rounded to whole pixels, which is what the mouse functions of
// Qt Test take. The value is right only for the moment: a layout change moves the item.
QPoint Fixture::centre(QQuickItem *target) const
{
    return ProgramWindow::sceneCentre(target).toPoint();
}

// Tests the condition first, then after each frame, so a condition that already holds costs
// nothing. The condition may run many times and has to bear that. The result is returned and not
// asserted, so the caller chooses the message.
bool Fixture::waitUntil(const std::function<bool()> &done)
{
    const QDeadlineTimer ceiling(kCeilingMs);
    bool held = done();
    while (!held && !ceiling.hasExpired()) {
        // The counter is connected before update() asks for a frame, or a frame swapped in between
        // would be missed. The wait is bounded at 100, because a window with nothing to draw may
        // swap none; the condition is tested again all the same.
        SignalCounter drawn(m_window, &QQuickWindow::frameSwapped);
        m_window->update();
        drawn.wait(100);
        held = done();
    }
    return held;
}

// Until a frame has been drawn after the last change: the items stand where the user sees them.
void Fixture::settle()
{
    // Pending events go first, so that the changes they cause are in the frame that is waited for
    // and not in a later one.
    QCoreApplication::processEvents();
    for (int frame = 0; frame < 1; ++frame) {
        SignalCounter drawn(m_window, &QQuickWindow::frameSwapped);
        m_window->update();
        // A window with nothing new to show may skip the frame.
        drawn.wait(1000);
    }
}

// Settles before the click, because the step before may still be moving the target when its centre
// is read, and after it, so that the next lookup sees what the click did. A null target fails the
// row, but the caller's next lines still run.
void Fixture::click(QQuickItem *target)
{
    QVERIFY(target);
    settle();
    QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centre(target));
    settle();
}

// Presses, moves and releases the left button between two points in the window, and calls
// whileOver with the button still down at the end point.
void Fixture::drag(const QPoint &from, const QPoint &to, const std::function<void()> &whileOver)
{
    QTest::mousePress(m_window, Qt::LeftButton, Qt::NoModifier, from);
    const int steps = 12;
    for (int i = 1; i <= steps; ++i) {
        // The way is cut into twelve moves, with the events processed after each, so that drag and
        // drop handlers see a pointer travelling and not one jump. Multiplying before dividing
        // makes the last move land on the end point: from x 100 to x 220 the moves go to 110, 120
        // and so on to 220.
        QTest::mouseMove(m_window, from + (to - from) * i / steps);
        QCoreApplication::processEvents();
    }
    settle();
    // An assertion that fails in whileOver() leaves just that function, so the button is still
    // released below.
    if (whileOver)
        whileOver();
    QTest::mouseRelease(m_window, Qt::LeftButton, Qt::NoModifier, to);
    settle();
}

// A picture name asks for more than a picture: the drop highlight must then be showing while the
// channel hangs over the target. With an empty name the drop is made without that check.
void Fixture::dropChannel(const QString &channelName, QQuickItem *onto, const QString &picture)
{
    QQuickItem *row = measurement(channelName);
    QVERIFY2(row, qPrintable(channelName));
    drag(centre(row), centre(onto), [&] {
        if (picture.isEmpty())
            return;
        QQuickItem *highlight = item("channelDropHighlight");
        QVERIFY2(highlight, "no drop highlight over the plot");
        grab(picture);
    });
}

// Opens a menu of the title bar by its title and clicks one entry by its object name. The title is
// looked for within the bar, because the same word may stand elsewhere in the window.
void Fixture::menuEntry(const QString &menuTitle, const QString &entryName, const QString &picture)
{
    click(reading(menuTitle, item("titleBar")));
    QQuickItem *entry = nullptr;
    // The wait also asks for a width, because an entry that exists but is not laid out yet has no
    // centre to click. The assignment in the condition leaves the entry found last in the variable
    // for the click.
    QVERIFY(waitUntil([&] { return (entry = item(entryName)) != nullptr && entry->width() > 0; }));
    if (!picture.isEmpty())
        grab(picture);
    click(entry);
}

// Settles afterwards, so a question about the focus right after it gets the new answer. Steps that
// call QTest::keyClick() directly have to wait or settle by themselves.
void Fixture::key(int key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(m_window, Qt::Key(key), modifiers);
    settle();
}

// What holds the keys.
QString Fixture::focused() const
{
    // Empty when no item has the focus and also when the item that has it carries no name.
    const QQuickItem *focus = m_window->activeFocusItem();
    return focus ? focus->objectName() : QString();
}

// The data view holds the keys in its own item once it took them back, or as the scope at start.
bool Fixture::dataViewHasKeys() const
{
    return focused() == QLatin1String("dataViewKeys") || focused() == QLatin1String("dataView");
}

// Types character by character into whatever has the focus, and settles once at the end. The
// characters pass through Latin-1, so others cannot be typed with it.
void Fixture::type(const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(m_window, c.toLatin1());
    settle();
}

// Needs the page explorer open. Null serves as an answer too: after a deletion the step checks
// that the row is gone.
QQuickItem *Fixture::explorerRow(const QString &name) const
{
    for (QQuickItem *row : items("pageRow"))
        if (row->property("pageName").toString() == name)
            return row;
    return nullptr;
}

// The picture goes to the output folder for a person to look at, and is returned for the checks
// that count pixels. The same name overwrites the file, so a wait that grabs at each try leaves
// its last picture.
QImage Fixture::grab(const QString &name)
{
    const QImage picture = m_window->grabWindow();
    picture.save(QStringLiteral(PELLARIS_TEST_OUTPUT_DIR "/paneswindow-%1.png").arg(name));
    return picture;
}

// Performs a row's step with the mouse, and with keys where the step is itself a shortcut or
// typing. Each case counts on the fixture that rows() pairs with it, such as two panes for a
// deletion. A failure inside a helper does not stop the case, so chooseThenRestart() asks
// currentTestFailed() afterwards.
void Fixture::act(Step step, int value)
{
    // The button switches edit-layout mode on and off, so a second call in the same step leaves
    // the mode again.
    const auto editLayout = [&] { click(item("layoutEditingButton")); };
    const auto workspaceRow = [&](const QString &name) {
        for (QQuickItem *row : items("workspaceRow"))
            if (row->property("workspaceName").toString() == name)
                return row;
        // The cast gives both return statements the same type; a plain nullptr would not let the
        // lambda's return type be deduced.
        return static_cast<QQuickItem *>(nullptr);
    };
    // The question appears some time after the click that asks it, so its button is waited for.
    const auto confirm = [&](bool yes) {
        QQuickItem *button = nullptr;
        QVERIFY(waitUntil([&] { return (button = item(yes ? "yesButton" : "noButton")) != nullptr; }));
        click(button);
    };
    switch (step) {
    case Step::SplitUp:
    case Step::SplitDown:
    case Step::SplitLeft:
    case Step::SplitRight: {
        editLayout();
        // The names stand in the order up, down, left, right, and the enumerators have to follow
        // the same order without gaps. SplitLeft lies 2 after SplitUp and so takes
        // "addLeftButton".
        const char *names[] = {"addUpButton", "addDownButton", "addLeftButton", "addRightButton"};
        click(item(names[int(step) - int(Step::SplitUp)]));
        // Each pane in edit-layout mode has its own set of controls, so two sets mean that the
        // split has reached the window.
        QVERIFY(waitUntil([&] { return items("paneControls").size() == 2; }));
        grab(QStringLiteral("split-%1").arg(int(step)));
        break;
    }
    case Step::SplitRightThenDrop: {
        editLayout();
        click(item("addRightButton"));
        const auto plots = [&] { return WindowPixels::visibleItems<LinePlot>(m_window->contentItem()); };
        QVERIFY(waitUntil([&] { return plots().size() == 2; }));
        // Leaves edit-layout mode before the drop, so that the channel falls on the plot and not
        // on the controls over it.
        editLayout();
        // Index 1 has to be the new pane on the right: checkPage() looks for the channel in the
        // second child.
        dropChannel("Fuel Pressure", plots().value(1));
        break;
    }
    case Step::DeleteCancelled:
    case Step::DeleteConfirmed: {
        editLayout();
        // The split fixture has two panes and so two buttons. The count is checked before the last
        // one is taken, so a wrong fixture shows as such.
        const QList<QQuickItem *> buttons = items("deletePanelButton");
        QCOMPARE(buttons.size(), 2);
        click(buttons.last());
        grab("delete-panel-asked");
        confirm(step == Step::DeleteConfirmed);
        // After a confirmed deletion the wait is for the pane to go. After a cancelled one two
        // sets of controls are expected, which is the state before the question.
        QVERIFY(waitUntil([&] { return items("paneControls").size() == (step == Step::DeleteConfirmed ? 1 : 2); }));
        break;
    }
    case Step::PlotType: {
        editLayout();
        click(item("plotTypeChooser"));
        grab("plot-type-chooser");
        // The index is the plot type's value, so the list has to keep the order of
        // PlotPresenter::PlotType. A row with the value 6 picks "Histogram".
        const QStringList labels{"Line Plot", "Scatter Plot", "Track Map", "Lap Timing", "Gauge Area", "Lap Matrix", "Histogram"};
        QQuickItem *choice = nullptr;
        // The entries are recognised by class name and text, since the delegate's C++ class is not
        // part of Qt's public interface. They may appear some frames after the click, so the
        // search is repeated.
        QVERIFY(waitUntil([&] {
            for (QQuickItem *i : WindowPixels::visibleItems<QQuickItem>(m_window->contentItem()))
                if (i->inherits("QQuickItemDelegate") && i->property("entryText").toString() == labels.at(value))
                    choice = i;
            return choice != nullptr;
        }));
        click(choice);
        QVERIFY(waitUntil([&] { return shownRoot()->plotType() == PlotPresenter::PlotType(value); }));
        break;
    }
    case Step::DragDivider:
    case Step::DragDividerPastEnd: {
        QQuickItem *divider = item("paneDivider");
        QQuickItem *panes = item("pagePanes");
        QVERIFY(divider && panes);
        const QPoint from = centre(divider);
        const int top = int(panes->mapToScene(QPointF(0, 0)).y());
        // For the plain drag the target lies at 70 percent of the panes' height: panes that begin
        // at y 100 and are 600 high give 100 + 420 = 520. Past the end means two pixels above the
        // window's bottom edge, further than the second pane's least height lets the divider go.
        const int wanted = step == Step::DragDivider ? top + int(panes->height() * 0.7) : m_window->height() - 2;
        // Only y changes, since the fixture's divider is moved up and down.
        drag(from, QPoint(from.x(), wanted));
        break;
    }
    case Step::DropOnLinePlot:
    case Step::DropOnHistogram: {
        QQuickItem *leaf = item("leaf");
        QVERIFY(leaf);
        // Only the line plot row names a picture, so the drop highlight is checked there and not
        // for the histogram.
        dropChannel("Fuel Pressure", leaf, step == Step::DropOnLinePlot ? "drop-over-line-plot" : QString());
        break;
    }
    case Step::DropTwoOnScatter:
        // The order of the drops matters: the first channel becomes x and the second y, and
        // checkPage() compares them in that order.
        dropChannel("G Force Lateral", item("leaf"));
        dropChannel("G Force Longitudinal", item("leaf"), "drop-over-scatter");
        break;
    case Step::DropOnLapMatrix:
        dropChannel("Fuel Pressure", item("lapMatrixView"));
        break;
    case Step::HideChannel:
    case Step::HighlightChannel:
    // The three steps work on "paneChannel1", the second channel of the fixture, Oil Pressure.
    // checkPage() looks at index 1 for the hidden or highlighted mark, and after a removal expects
    // Engine Speed alone. The button is searched within the row because the other channel has one
    // of the same name.
    case Step::RemoveChannel: {
        editLayout();
        click(item("channelsButton"));
        QQuickItem *row = nullptr;
        QVERIFY(waitUntil([&] { return (row = item("paneChannel1")) != nullptr; }));
        grab("pane-channels");
        const char *button = step == Step::HideChannel ? "hideChannelButton"
                             : step == Step::HighlightChannel ? "highlightChannelButton"
                                                              : "removeChannelButton";
        click(item(button, row));
        break;
    }
    case Step::CreatePage:
        menuEntry("Workspace", "pagesItem");
        click(item("newPageButton"));
        break;
    case Step::RenamePage:
        menuEntry("Workspace", "pagesItem");
        click(explorerRow("Spare"));
        click(item("renamePageField"));
        // The old name is not cleared first, so the step depends on typed text standing alone in
        // the field after the click.
        type("Wet Setup");
        click(item("renamePageButton"));
        QVERIFY(explorerRow("Wet Setup"));
        break;
    case Step::ClonePage:
        menuEntry("Workspace", "pagesItem");
        click(explorerRow("Sample"));
        click(item("clonePageButton"));
        QVERIFY(explorerRow("Sample Copy"));
        break;
    case Step::DeletePage:
        menuEntry("Workspace", "pagesItem");
        click(explorerRow("Spare"));
        click(item("deletePageButton"));
        confirm(true);
        QVERIFY(!explorerRow("Spare"));
        break;
    case Step::ExportThenImportPage: {
        menuEntry("Workspace", "pagesItem");
        grab("page-explorer");
        click(explorerRow("Sample"));
        const QString exported = home().filePath("exported.klp");
        // Removed first, or the comparison below could pass on a file from an earlier run. The
        // loop exports before it imports, because the import reads the file that the export wrote.
        QFile::remove(exported);
        // The dialogs are the platform's: the test answers them once they stand open.
        for (const char *name : {"exportPageButton", "importPageButton"}) {
            click(item(name));
            const bool exporting = qstrcmp(name, "exportPageButton") == 0;
            // The dialog sits in a loader and is reached through the loader's "item" property,
            // which is why both are checked for null.
            QObject *loader = m_window->rootObject()->findChild<QObject *>(exporting ? "exportPageDialog" : "importPageDialog");
            QVERIFY(loader);
            QObject *dialog = qvariant_cast<QObject *>(loader->property("item"));
            QVERIFY(dialog);
            QVERIFY(waitUntil([&] { return dialog->property("visible").toBool(); }));
            // Stands in for the user's choice: the file is set, "accepted" is invoked by name to
            // run what the program does on acceptance, and the dialog is then closed. The file has
            // to be set first, since the handler reads the choice.
            QVERIFY(dialog->setProperty("selectedFile", QUrl::fromLocalFile(exported)));
            QVERIFY(QMetaObject::invokeMethod(dialog, "accepted"));
            QVERIFY(QMetaObject::invokeMethod(dialog, "close"));
            settle();
            if (exporting)
                QCOMPARE(readJson(exported), readJson(pagePath("Sample")));
        }
        // The imported page is listed under the file's base name, so "exported.klp" gives
        // "exported" and does not collide with "Sample".
        QVERIFY(explorerRow("exported"));
        break;
    }
    case Step::AddToEmptySubWindow: {
        QQuickItem *second = item("subWindow2");
        QVERIFY(second);
        QVERIFY(item("noPages", second));
        QVERIFY(reading("No Pages", second));
        click(item("noPagesAddButton", second));
        // The fixture saved sub-window 1 as the selected one; the click on the button in
        // sub-window 2 has to move the selection there, so that the page chosen next is added to
        // it.
        QCOMPARE(layout()->selectedSubWindowIndex(), 2);
        click(explorerRow("Spare"));
        click(item("addPageButton"));
        QVERIFY(waitUntil([&] { return !item("noPages", second); }));
        break;
    }
    case Step::PageSearch:
        // A click on a button of the title bar leaves the keys with the data view.
        editLayout();
        QTest::keyClick(m_window, Qt::Key_P, Qt::ControlModifier);
        QVERIFY(waitUntil([&] { return item("pageSearch") != nullptr || item("searchField") != nullptr; }));
        // These letters fit "Spare" and not "Sample". checkLayout() then expects "Spare" behind
        // "Sample" in sub-window 1.
        type("spa");
        grab("page-search");
        QTest::keyClick(m_window, Qt::Key_Return);
        settle();
        break;
    case Step::CloseThenAddBack:
        QTest::keyClick(m_window, Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(waitUntil([&] { return item("noPages", item("subWindow1")) != nullptr; }));
        // Runs out the save delay between closing and adding back, so that the file is seen
        // without the page. The checks at the end expect "Sample" in its place, as it was before
        // the step, and alone would pass even if the closing had done nothing.
        m_clock.advance(500ms);
        QCOMPARE(pagesOf(readJson(dataFolder() + "/layout.json"), 1), QStringList());
        click(item("noPagesAddButton", item("subWindow1")));
        click(explorerRow("Sample"));
        click(item("addPageButton"));
        break;
    case Step::CloseLonePage: {
        // The auxiliary pane, shown by its key and given a page, holds that one page and no tabs.
        key(Qt::Key_QuoteLeft, Qt::ControlModifier);
        QQuickItem *aux = nullptr;
        QVERIFY(waitUntil([&] { return (aux = item("subWindow0")) != nullptr; }));
        click(item("noPagesAddButton", aux));
        click(explorerRow("Spare"));
        click(item("addPageButton"));
        QVERIFY(waitUntil([&] { return !item("noPages", aux); }));
        QVERIFY(items("pageTab", aux).isEmpty());
        // A page alone in its sub-window has its tab, and closes by the tab's button.
        QQuickItem *sub = item("subWindow1");
        QVERIFY(sub);
        QCOMPARE(items("pageTab", sub).size(), 1);
        QCOMPARE(items("pageTab", sub).first()->property("modelData").toString(), QStringLiteral("Sample"));
        grab("lone-page-tab");
        // The button is searched within sub-window 1, so the page in the auxiliary pane is not the
        // one closed.
        click(item("closePageTab", sub));
        QVERIFY(waitUntil([&] { return item("noPages", sub) != nullptr; }));
        QVERIFY(items("pageTab", sub).isEmpty());
        break;
    }
    case Step::HistogramSettings:
    case Step::HistogramRefused:
    case Step::HistogramBinDefaults:
    case Step::HistogramHiLoDefaults:
    case Step::HistogramChannels:
    case Step::ScatterSetup:
        // The setup steps are the same for mouse and keys; the flag says which of the two works
        // the controls.
        actOnSetup(step, false);
        break;
    case Step::WorkspaceSearch:
        QTest::keyClick(m_window, Qt::Key_W, Qt::ControlModifier);
        QVERIFY(waitUntil([&] { return item("searchField") != nullptr; }));
        type("we");
        QTest::keyClick(m_window, Qt::Key_Return);
        settle();
        // Checked at once in the running program; the saved settings are read later by
        // checkWorkspaces().
        QCOMPARE(workspacePresenter()->currentWorkspaceName(), QStringLiteral("Wet"));
        break;
    case Step::CreateWorkspace:
        menuEntry("Workspace", "newWorkspaceItem", "workspace-menu");
        type("Race 2");
        QTest::keyClick(m_window, Qt::Key_Return);
        settle();
        break;
    case Step::RenameWorkspace:
    // Both steps work on "Wet", which is not the workspace in use. checkWorkspaces() therefore
    // expects "default" to stay the current one.
    case Step::DeleteWorkspace:
        menuEntry("Workspace", "manageWorkspacesItem");
        click(workspaceRow("Wet"));
        if (step == Step::RenameWorkspace) {
            click(item("workspaceNameField"));
            type("Dry");
            click(item("renameWorkspaceButton"));
        } else {
            click(item("deleteWorkspaceButton"));
            confirm(true);
        }
        break;
    }
}

// Presses Tab until the target has the focus, at most 30 times. The target is a function because
// the item may be made, or made anew, while the focus moves. A target that is still null at the
// end fails the row, even if nothing has the focus.
void Fixture::tabTo(const std::function<QQuickItem *()> &target)
{
    // The controls of a setup come one after the other along the chain: a few Tabs each.
    for (int i = 0; i < 30 && m_window->activeFocusItem() != target(); ++i)
        key(Qt::Key_Tab);
    QVERIFY2(target() && m_window->activeFocusItem() == target(), qPrintable("the keys are with " + focused()));
}

// The two roads end at the same place. The setup counts as open once its Close button is found,
// and closeSetup() waits for that button to go.
void Fixture::openSetup(bool byKeys)
{
    if (byKeys) {
        // The layout controls' own entry: the button over the plot shows only under the pointer.
        tabTo([this] { return item("paneSetupEntry"); });
        key(Qt::Key_Return);
    } else {
        QQuickItem *leaf = item("leaf");
        QVERIFY(leaf);
        QTest::mouseMove(m_window, centre(leaf));
        QQuickItem *button = nullptr;
        QVERIFY(waitUntil([&] { return (button = item("paneSetupButton")) != nullptr; }));
        click(button);
    }
    QVERIFY(waitUntil([&] { return item("setupClose") != nullptr; }));
}

// Escape closes the setup in the rows by keys and the Close button in the others, so both ways out
// are tested.
void Fixture::closeSetup(bool byKeys)
{
    if (byKeys)
        key(Qt::Key_Escape);
    else
        click(item("setupClose"));
    QVERIFY(waitUntil([&] { return item("setupClose") == nullptr; }));
}

// Works the edits in order and notes what the page should hold afterwards: in m_expectedHistogram
// for keys of the histogram's own object, in m_expected for keys of the pane itself. Each control
// has to exist and be enabled when its turn comes, so an edit that enables a control must come
// before that control's edit.
void Fixture::editSetup(const QList<SetupEdit> &edits, bool byKeys, bool intoHistogram)
{
    for (const SetupEdit &edit : edits) {
        QQuickItem *control = item(edit.control);
        QVERIFY2(control && control->isEnabled(), edit.control);
        // A field takes the keys in its text input, a colour field in its text.
        QQuickItem *input = findItem(control, [](QQuickItem *i) {
            return i->objectName() == QLatin1String("textInput") || i->objectName() == QLatin1String("colorText");
        });
        // Typing needs the focus in the inner text input; the other kinds of edit work on the
        // control itself.
        if (byKeys)
            tabTo([&] { return edit.edit == Edit::Type && input ? input : control; });
        QJsonValue saved = edit.saved;
        switch (edit.edit) {
        case Edit::Type:
            if (!byKeys)
                click(input ? input : control);
            // Selects the old text, so that the typed one replaces it and is not added to it.
            // Return then commits the value.
            key(Qt::Key_A, Qt::ControlModifier);
            type(edit.text);
            key(Qt::Key_Return);
            break;
        case Edit::Toggle:
        case Edit::Press:
            if (byKeys)
                key(Qt::Key_Return);
            else
                click(control);
            break;
        case Edit::Choose: {
            int wanted = -1;
            const int count = control->property("count").toInt();
            for (int i = 0; i < count && wanted < 0; ++i) {
                QString text;
                QMetaObject::invokeMethod(control, "textAt", Q_RETURN_ARG(QString, text), Q_ARG(int, i));
                // The first entry with the given text is taken. An empty text takes entry 1, for
                // lists whose entries the test does not know beforehand, such as the channels
                // offered for gating.
                if (edit.text.isEmpty() ? i == 1 : text == edit.text)
                    wanted = i;
            }
            QVERIFY2(wanted >= 0, edit.control);
            // The expected value is not known beforehand here, so it is read from the control for
            // the entry about to be chosen.
            if (saved.isUndefined()) {
                QVariant value;
                QMetaObject::invokeMethod(control, "valueAt", Q_RETURN_ARG(QVariant, value), Q_ARG(int, wanted));
                saved = QJsonValue::fromVariant(value);
            }
            QObject *popup = control->property("popup").value<QObject *>();
            QVERIFY(popup);
            if (byKeys) {
                key(Qt::Key_Space);
                QVERIFY(waitUntil([&] { return popup->property("opened").toBool(); }));
                // The direction is worked out anew after each key. With entry 0 highlighted and
                // entry 2 wanted, Down is pressed twice. The count bounds the loop, so a highlight
                // that does not move cannot keep it going.
                for (int i = 0; i < count && control->property("highlightedIndex").toInt() != wanted; ++i)
                    key(control->property("highlightedIndex").toInt() < wanted ? Qt::Key_Down : Qt::Key_Up);
                key(Qt::Key_Return);
            } else {
                click(control);
                QVERIFY(waitUntil([&] { return popup->property("opened").toBool(); }));
                // The list's entries are made as the popup opens, not always by the frame it opens in.
                QQuickItem *entry = nullptr;
                // An entry counts only if it lies inside this control's popup, since another list
                // may have an entry with the same index. The result is not used here: the check
                // below fails with the control's name.
                waitUntil([&] {
                    for (QQuickItem *i : WindowPixels::visibleItems<QQuickItem>(m_window->contentItem()))
                        if (i->inherits("QQuickItemDelegate") && i->property("index").toInt() == wanted
                            && popup->property("contentItem").value<QQuickItem *>()->isAncestorOf(i))
                            entry = i;
                    return entry != nullptr;
                });
                QVERIFY2(entry, edit.control);
                click(entry);
            }
            // Waits for "visible" and not for "opened", because a popup still closing is no longer
            // fully open but can lie over the next control.
            QVERIFY(waitUntil([&] { return !popup->property("visible").toBool(); }));
            QCOMPARE(control->property("currentIndex").toInt(), wanted);
            break;
        }
        }
        // An edit without a key, such as a press on a reset button or a value that is to be
        // refused, changes no expectation here.
        if (edit.key)
            (intoHistogram ? m_expectedHistogram : m_expected).insert(QLatin1String(edit.key), saved);
    }
}

// Every setting of the pane's setup is changed there and saved with the page; the histogram's
// resets give their groups' defaults back and leave the rest; a value that makes no histogram is
// refused and its field shows the stored one again; the histogram's channel list hides one
// channel and colours the other.
void Fixture::actOnSetup(Step step, bool byKeys)
{
    // Set anew for each row and kept in members, because checkPage() reads them twice later: for
    // the saved file and for the program after the restart.
    m_expected = {};
    m_expectedHistogram = histogramDefaults();
    openSetup(byKeys);
    if (QTest::currentTestFailed())
        return;
    const QList<SetupEdit> &every = everyHistogramSetting();
    switch (step) {
    case Step::HistogramSettings: {
        // The whole list goes through once. The row opens the race log, so that there are channels
        // to choose for gating.
        editSetup(every, byKeys, true);
        grab(byKeys ? "histogram-setup-by-keys" : "histogram-setup");
        // The whole setup fits a small window, its channels and its Close button too.
        const QSize size = m_window->size();
        // The height goes down from 760 to 720, which is the tight direction; the width grows from
        // 1200 to 1250. The resize does not take effect at once, so the new height is waited for
        // before the frame is measured.
        m_window->resize(1250, 720);
        QObject *dialog = m_window->rootObject()->findChild<QObject *>("paneSetup");
        QVERIFY(dialog);
        // The background spans the whole dialog, its padding included, so its rectangle in window
        // coordinates is what has to fit.
        auto *frame = dialog->property("background").value<QQuickItem *>();
        QVERIFY(frame);
        QVERIFY(waitUntil([&] { return m_window->height() == 720; }));
        settle();
        const QRectF placed = frame->mapRectToScene(QRectF(0, 0, frame->width(), frame->height()));
        grab(byKeys ? "histogram-setup-small-by-keys" : "histogram-setup-small");
        QVERIFY2(QRectF(0, 0, 1250, 720).contains(placed),
                 qPrintable(QStringLiteral("the setup spans %1,%2 to %3,%4")
                                .arg(placed.left())
                                .arg(placed.top())
                                .arg(placed.right())
                                .arg(placed.bottom())));
        // The old size is put back and waited for, so that the setup is closed and drawn in the
        // size the rest of the row expects.
        m_window->resize(size);
        QVERIFY(waitUntil([&] { return m_window->size() == size; }));
        break;
    }
    case Step::HistogramBinDefaults:
    case Step::HistogramHiLoDefaults: {
        const bool bins = step == Step::HistogramBinDefaults;
        // The edits of the group, then its defaults; the label spacing is no bin setting.
        editSetup(bins ? every.mid(0, 3) : every.mid(6, 2), byKeys, true);
        editSetup({{bins ? "setupBinDefaults" : "setupHiLoDefaults", Edit::Press, {}, nullptr, {}}}, byKeys, true);
        // Puts the group's own keys back to their defaults in the expectations. In the bins row
        // binMax goes from 60 back to 100 and binWidth from 2.5 to 5, while labelEveryBins stays
        // expected at 3, which shows that the reset leaves other settings alone.
        for (const char *member :
             bins ? QList<const char *>{"binMax", "binWidth"} : QList<const char *>{"hiLoBoundary", "bumpPositive"})
            m_expectedHistogram.insert(QLatin1String(member), histogramDefaults().value(QLatin1String(member)));
        // The fields show two decimals, so the default of 100 reads "100.00".
        const QString shown = item(bins ? "setupBinMax" : "setupHiLoBoundary")->property("text").toString();
        QCOMPARE(shown, bins ? QStringLiteral("100.00") : QStringLiteral("10.00"));
        QVERIFY(!bins || item("setupBinWidth")->property("text").toString() == QLatin1String("5.00"));
        QVERIFY(bins || item("setupBumpPositive")->property("checked").toBool());
        break;
    }
    case Step::HistogramRefused: {
        // The column count can be edited only with automatic columns off, so this comes before the
        // refused values. It is also the one change the saved page is expected to show.
        editSetup({{"setupTileColumnsAuto", Edit::Toggle, {}, "tileColumnsAuto", false}}, byKeys, true);
        const QList<std::pair<const char *, QString>> refused{
            {"setupBinMax", "0"},        {"setupBinWidth", "-1"}, {"setupLabelEveryBins", "0"},
            {"setupHiLoBoundary", "-5"}, {"setupScale", "0"},     {"setupTileColumns", "0.5"},
            {"setupTileColumns", "0"},
        };
        for (const auto &[control, text] : refused) {
            QQuickItem *field = item(control);
            QVERIFY(field);
            // Read before the edit, because the field has to return to this text once the value is
            // refused.
            const QString before = field->property("text").toString();
            editSetup({{control, Edit::Type, text, nullptr, {}}}, byKeys, true);
            QCOMPARE(field->property("text").toString(), before);
        }
        grab("histogram-setup-refused");
        break;
    }
    case Step::HistogramChannels: {
        // The row opens the race log, and its two channels have to be listed before a control is
        // looked up in the second one.
        QVERIFY(waitUntil([&] { return items("setupHistogramChannel").size() == 2; }));
        // The rows are made anew at each change: their controls are looked up again each time,
        // and named for the edit.
        const auto control = [this](int row, const char *name) {
            return item(name, items("setupHistogramChannel").value(row));
        };
        QQuickItem *shown = control(1, "setupChannelShown");
        QVERIFY(shown && shown->property("checked").toBool());
        // Both channel rows use the same names for their controls, and editSetup() finds a control
        // by name alone. A name of its own makes this one findable.
        shown->setObjectName("setupSecondShown");
        editSetup({{"setupSecondShown", Edit::Toggle, {}, nullptr, {}}}, byKeys, false);
        QQuickItem *color = control(0, "setupChannelColor");
        QVERIFY(color);
        color->setObjectName("setupFirstColor");
        editSetup({{"setupFirstColor", Edit::Type, "#ff8000", nullptr, {}}}, byKeys, false);
        // The control looked up here has its ordinary name, which the renamed one has lost. The
        // wait therefore passes only after the rows have been made anew, with the second channel
        // shown as hidden.
        QVERIFY(waitUntil([&] {
            return control(1, "setupChannelShown") && !control(1, "setupChannelShown")->property("checked").toBool();
        }));
        grab(byKeys ? "histogram-channels-by-keys" : "histogram-channels");
        break;
    }
    case Step::ScatterSetup:
        // These keys belong to the pane itself and not to its histogram object, so they go to
        // m_expected.
        editSetup({{"setupShowPath", Edit::Toggle, {}, "drawConnectingLines", true},
                   {"setupReferenceShape", Edit::Choose, "Plus", "markerType", 1},
                   {"setupFirstCompareShape", Edit::Choose, "Triangle", "firstCompareMarkerType", 2},
                   {"setupSecondCompareShape", Edit::Choose, "None", "secondCompareMarkerType", 7}},
                  byKeys, false);
        grab(byKeys ? "scatter-setup-by-keys" : "scatter-setup");
        break;
    default:
        QFAIL("not a setup row");
    }
    if (QTest::currentTestFailed())
        return;
    closeSetup(byKeys);
}

// Once edit-layout mode is on, Tab takes the keys from the data view to the pane's layout controls
// and on to the measurements; Space or Return works a control, and then the data view has the
// keys again.
void Fixture::actByKeys(Step step, int value)
{
    click(item("layoutEditingButton"));
    QVERIFY2(dataViewHasKeys(), qPrintable("the keys are with " + focused()));
    // Makes a target for tabTo() from an object name. The item is looked up at each call and is
    // null while there is none.
    const auto named = [&](const char *name) { return [this, name] { return items(name).value(0); }; };
    switch (step) {
    case Step::SplitRight:
        // Escape gives the keys back at once, and Tab takes them to the controls again.
        tabTo(named("plotTypeChooser"));
        key(Qt::Key_Escape);
        QVERIFY2(dataViewHasKeys(), qPrintable("the keys are with " + focused()));
        tabTo(named("addRightButton"));
        grab("split-by-keys");
        key(Qt::Key_Return);
        QVERIFY(waitUntil([&] { return items("paneControls").size() == 2; }));
        break;
    case Step::PlotType: {
        tabTo(named("plotTypeChooser"));
        key(Qt::Key_Space);
        QQuickItem *chooser = item("plotTypeChooser");
        QVERIFY(waitUntil([&] { return chooser->property("popup").value<QObject *>()->property("opened").toBool(); }));
        // The chooser starts at the fixture's line plot, entry 0, so the plot type's value is the
        // number of presses: 6 for the histogram.
        for (int i = 0; i < value; ++i)
            key(Qt::Key_Down);
        grab("plot-type-chooser-by-keys");
        key(Qt::Key_Return);
        QVERIFY(waitUntil([&] { return shownRoot()->plotType() == PlotPresenter::PlotType(value); }));
        break;
    }
    case Step::DeleteCancelled:
    case Step::DeleteConfirmed: {
        // The second pane's button, after the first pane's controls.
        tabTo([this] { return items("deletePanelButton").value(1); });
        key(Qt::Key_Return);
        QVERIFY(waitUntil([&] { return reading("Delete this panel?") != nullptr; }));
        grab("delete-panel-asked-by-keys");
        const bool yes = step == Step::DeleteConfirmed;
        // Return agrees to the deletion and Escape declines it, so no button has to be reached by
        // Tab.
        key(yes ? Qt::Key_Return : Qt::Key_Escape);
        QVERIFY(
            waitUntil([&] { return items("paneControls").size() == (yes ? 1 : 2) && !reading("Delete this panel?"); }));
        // A declined deletion leaves the pane and its controls in place, so one more Escape hands
        // the keys back to the data view, as the last check of this method requires.
        if (!yes)
            key(Qt::Key_Escape);
        break;
    }
    case Step::HideChannel: {
        // The channels' list holds the keys while open; Escape closes it.
        tabTo(named("channelsButton"));
        key(Qt::Key_Space);
        QQuickItem *row = nullptr;
        QVERIFY(waitUntil([&] { return (row = item("paneChannel1")) != nullptr; }));
        // Index 1 is the second channel, the same one that act() hides and checkPage() looks at.
        tabTo([this] { return items("hideChannelButton").value(1); });
        key(Qt::Key_Space);
        key(Qt::Key_Escape);
        QVERIFY(waitUntil([&] { return !item("paneChannel1"); }));
        break;
    }
    case Step::DropOnLinePlot: {
        QQuickItem *list = item("measurements");
        QVERIFY(list);
        tabTo([list] { return list; });
        const auto current = [list] {
            const auto *row = list->property("currentItem").value<QQuickItem *>();
            return row ? row->property("channelName").toString() : QString();
        };
        // Goes down the list until the channel is the current row. The bound of 60 ends the loop
        // if the channel is not there, and the comparison below then fails with the name that was
        // reached.
        for (int i = 0; i < 60 && current() != QLatin1String("Fuel Pressure"); ++i)
            key(Qt::Key_Down);
        QCOMPARE(current(), QStringLiteral("Fuel Pressure"));
        key(Qt::Key_Menu);
        QVERIFY(waitUntil([&] { return item("addChannelToPaneItem") != nullptr; }));
        QCOMPARE(item("addChannelToPaneItem")->property("text").toString(), QStringLiteral("Add to Line Plot"));
        grab("measurement-menu");
        key(Qt::Key_Return);
        break;
    }
    case Step::HistogramSettings:
    case Step::HistogramChannels:
    case Step::ScatterSetup:
        actOnSetup(step, true);
        break;
    default:
        // A row may set byKeys only for the steps that have a case above; another one fails here
        // and does not pass without having done anything.
        QFAIL("no road by keys for this row");
    }
    QVERIFY2(waitUntil([&] { return dataViewHasKeys(); }),
             qPrintable("the keys are with " + focused()));
}

// Compares a root pane with what the step should have made of it. It is given first the saved JSON
// and then the JSON of the restarted program's pane, so both have to meet the same conditions.
// Steps that change no pane end in the default and return an empty string.
QString Fixture::checkPage(Step step, int value, const QJsonObject &root) const
{
    const bool split = root.value("hasChildren").toBool();
    // Both are empty objects when the pane is not split, so reading values from them gives
    // defaults.
    const QJsonObject first = root.value("child1").toObject(), second = root.value("child2").toObject();
    const auto expect = [](bool holds, const QString &what) { return holds ? QString() : what; };
    switch (step) {
    case Step::SplitUp:
    case Step::SplitDown:
    case Step::SplitLeft:
    case Step::SplitRight: {
        // The pane's two channels go with its content; the new pane starts empty, with its axes.
        const bool contentFirst = step == Step::SplitDown || step == Step::SplitRight;
        const int direction = step == Step::SplitUp || step == Step::SplitDown ? 0 : 1;
        const QJsonObject fresh = contentFirst ? second : first;
        if (!fresh.value("showXAxis").toBool() || !fresh.value("showYAxis").toBool())
            return QStringLiteral("the new pane has no axes");
        return expect(split && root.value("splitType").toInt() == direction
                          && channelsOf(contentFirst ? first : second).size() == 2 && channelsOf(fresh).isEmpty(),
                      "not split that way");
    }
    case Step::SplitRightThenDrop:
        return expect(split && second.value("showXAxis").toBool() && second.value("showYAxis").toBool()
                          && channelsOf(second) == QList<qint64>{m_ids.value("Fuel Pressure")},
                      "the new pane has no axes or not the channel");
    case Step::DeleteCancelled:
        return expect(split, "the pane went");
    case Step::DeleteConfirmed:
        return expect(!split && root.value("plotType").toInt() == linePlot, "the pane stayed");
    case Step::PlotType:
        return expect(!split && root.value("plotType").toInt() == value, "another plot type");
    case Step::DragDivider:
        // Ratios between 0.67 and 0.73 pass, around the 0.7 that the drag aimed at.
        return expect(std::abs(root.value("splitRatio").toDouble() - 0.7) < 0.03,
                      QStringLiteral("ratio %1").arg(root.value("splitRatio").toDouble()));
    case Step::DragDividerPastEnd: {
        // The second pane keeps its 80 pixels of the span.
        const double ratio = root.value("splitRatio").toDouble();
        return expect(ratio < 1 && ratio > 0.8 && std::abs((1 - ratio) * value - 80) < 2,
                      QStringLiteral("ratio %1 of %2 px").arg(ratio).arg(value));
    }
    case Step::DropOnLinePlot:
    case Step::DropOnHistogram:
    case Step::DropOnLapMatrix:
        // Only asks that the channel is among the pane's channels, because the histogram fixture
        // already has two.
        return expect(channelsOf(root).contains(m_ids.value("Fuel Pressure")), "the channel is not on the pane");
    case Step::DropTwoOnScatter:
        return expect(channelsOf(root).mid(0, 2)
                          == (QList<qint64>{m_ids.value("G Force Lateral"), m_ids.value("G Force Longitudinal")}),
                      "not x, then y");
    case Step::HideChannel:
    case Step::HighlightChannel: {
        // Exactly one of the two marks has to be set, so a button that sets both, or the wrong
        // one, is reported.
        const QJsonObject entry = root.value("channelSettings").toArray().at(1).toObject();
        const bool hidden = entry.value("hidden").toBool(), highlighted = entry.value("highlighted").toBool();
        return expect(step == Step::HideChannel ? hidden && !highlighted : highlighted && !hidden,
                      QStringLiteral("hidden %1, highlighted %2").arg(hidden).arg(highlighted));
    }
    case Step::RemoveChannel:
        return expect(channelsOf(root) == QList<qint64>{m_ids.value("Engine Speed")}, "the channel stayed");
    case Step::HistogramSettings:
    case Step::HistogramRefused:
    case Step::HistogramBinDefaults:
    case Step::HistogramHiLoDefaults:
    case Step::ScatterSetup: {
        // Collects the settings that differ, so one run names them together. The histogram's
        // expectations hold the defaults in the scatter row too, so they are left out there. If
        // the page has no histogram object, its settings are listed as different.
        QStringList differ;
        const QJsonObject histogram = root.value("histogram").toObject();
        for (auto it = m_expectedHistogram.constBegin(); it != m_expectedHistogram.constEnd(); ++it)
            if (step != Step::ScatterSetup && histogram.value(it.key()) != it.value())
                differ.append(QStringLiteral("%1 %2").arg(it.key(), histogram.value(it.key()).toVariant().toString()));
        for (auto it = m_expected.constBegin(); it != m_expected.constEnd(); ++it)
            if (root.value(it.key()) != it.value())
                differ.append(QStringLiteral("%1 %2").arg(it.key(), root.value(it.key()).toVariant().toString()));
        return differ.join(", ");
    }
    case Step::HistogramChannels: {
        const QJsonArray channels = root.value("channelSettings").toArray();
        const QJsonObject first = channels.at(0).toObject(), second = channels.at(1).toObject();
        // The first channel has to be shown and recoloured, the second hidden and without a colour
        // of its own. That also catches a change that went to the wrong row or to both.
        return expect(channels.size() == 2 && !first.value("hidden").toBool() && first.value("colorOverride").toBool()
                          && first.value("plotColor").toString() == QLatin1String("#ff8000")
                          && second.value("hidden").toBool() && !second.value("colorOverride").toBool(),
                      QString::fromUtf8(QJsonDocument(channels).toJson(QJsonDocument::Compact)));
    }
    default:
        return {};
    }
}

// Compares the sub-windows' pages and the list of known pages with what the step should leave. The
// list comes from the page folder or from the loaded pages, with the ".klp" ending in both cases.
QString Fixture::checkLayout(Step step, const QJsonObject &layout, const QStringList &pages) const
{
    const auto expect = [](bool holds, const QString &what) { return holds ? QString() : what; };
    const QStringList first = pagesOf(layout, 1);
    switch (step) {
    case Step::CreatePage: {
        // Read from the page's own file, since the layout holds nothing but the page's name.
        const QJsonObject pane = readJson(pagePath("New Page")).value("rootPresenter").toObject();
        if (!pane.value("showXAxis").toBool() || !pane.value("showYAxis").toBool())
            return QStringLiteral("the new page's pane has no axes");
        return expect(first == QStringList({"Sample", "New Page"}) && pages.contains("New Page.klp"),
                      "sub-window 1 shows " + first.join(", "));
    }
    case Step::RenamePage:
        return expect(pages.contains("Wet Setup.klp") && !pages.contains("Spare.klp"), pages.join(", "));
    case Step::ClonePage:
        // The copy belongs in the page folder only, so sub-window 1 still shows "Sample" alone.
        return expect(pages.contains("Sample Copy.klp") && first == QStringList{"Sample"}, pages.join(", "));
    case Step::DeletePage:
        return expect(!pages.contains("Spare.klp") && pages.contains("Sample.klp"), pages.join(", "));
    case Step::ExportThenImportPage:
        return expect(pages.contains("exported.klp"), pages.join(", "));
    case Step::AddToEmptySubWindow:
        return expect(pagesOf(layout, 2) == QStringList{"Spare"} && first == QStringList{"Sample"},
                      "sub-window 2 shows " + pagesOf(layout, 2).join(", "));
    case Step::PageSearch:
        return expect(first == QStringList({"Sample", "Spare"}), "sub-window 1 shows " + first.join(", "));
    case Step::CloseThenAddBack:
        return expect(first == QStringList{"Sample"}, "sub-window 1 shows " + first.join(", "));
    case Step::CloseLonePage:
        // Closing takes the page out of the sub-window and not out of the folder, so its file must
        // still be there.
        return expect(first.isEmpty() && pagesOf(layout, 0) == QStringList{"Spare"} && pages.contains("Sample.klp"),
                      "sub-window 1 shows " + first.join(", ") + ", the auxiliary pane "
                          + pagesOf(layout, 0).join(", "));
    default:
        return {};
    }
}

// The names and the current workspace come from the files and settings first and from the running
// program after the restart. The layout is needed only for a new workspace, which has to be empty.
QString Fixture::checkWorkspaces(Step step, const QStringList &names, const QString &current,
                                         const QJsonObject &shown) const
{
    const auto expect = [&](bool holds) {
        return holds ? QString() : QStringLiteral("workspaces %1, current %2").arg(names.join(", "), current);
    };
    switch (step) {
    case Step::WorkspaceSearch:
        return expect(current == "Wet");
    case Step::CreateWorkspace: {
        // A new workspace shows one pane, no pages and no laps.
        bool empty = shown.value("layoutMode").toInt() == 1 && !shown.value("showLaps").toBool();
        for (int i = 0; i < 5; ++i)
            empty = empty && pagesOf(shown, i).isEmpty();
        return empty ? expect(current == "Race 2" && names.contains("Race 2")) : QStringLiteral("not an empty layout");
    }
    case Step::RenameWorkspace:
        // "Dry" stands before "default" because capitals sort first. The list is compared as a
        // whole, so "Wet" must be gone as well.
        return expect(names == QStringList({"Dry", "default"}) && current == "default");
    case Step::DeleteWorkspace:
        return expect(names == QStringList{"default"} && current == "default");
    default:
        return {};
    }
}

void Fixture::rows(Group group)
{
    // The values of a row follow the order of these columns. "add up" reads: the step SplitUp on a
    // line plot fixture, value 0, no log, layout mode 1, by mouse. The names and types have to
    // agree with the fetches in chooseThenRestart().
    QTest::addColumn<Step>("step");
    QTest::addColumn<int>("fixture");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("withLog");
    QTest::addColumn<int>("layoutMode");
    QTest::addColumn<bool>("byKeys");

    switch (group) {
    case Group::Panes:
        QTest::newRow("add up") << Step::SplitUp << linePlot << 0 << false << 1 << false;
        QTest::newRow("add down") << Step::SplitDown << linePlot << 0 << false << 1 << false;
        QTest::newRow("add left") << Step::SplitLeft << linePlot << 0 << false << 1 << false;
        QTest::newRow("add right") << Step::SplitRight << linePlot << 0 << false << 1 << false;
        QTest::newRow("add right, then a channel") << Step::SplitRightThenDrop << linePlot << 0 << true << 1 << false;
        QTest::newRow("delete panel, cancelled") << Step::DeleteCancelled << kSplitFixture << 0 << false << 1 << false;
        QTest::newRow("delete panel, confirmed") << Step::DeleteConfirmed << kSplitFixture << 0 << false << 1 << false;
        // Starts at 1, because type 0 is the line plot that the fixture already shows and choosing
        // it would prove nothing.
        for (int type = 1; type <= histogram; ++type)
            QTest::addRow("plot type %d", type) << Step::PlotType << linePlot << type << false << 1 << false;
        QTest::newRow("drag divider") << Step::DragDivider << kSplitFixture << 0 << false << 1 << false;
        QTest::newRow("drag divider past the end")
            << Step::DragDividerPastEnd << kSplitFixture << 0 << false << 1 << false;
        QTest::newRow("add right, by keys") << Step::SplitRight << linePlot << 0 << false << 1 << true;
        QTest::newRow("plot type 6, by keys") << Step::PlotType << linePlot << histogram << false << 1 << true;
        QTest::newRow("delete panel, cancelled by keys")
            << Step::DeleteCancelled << kSplitFixture << 0 << false << 1 << true;
        QTest::newRow("delete panel, confirmed by keys")
            << Step::DeleteConfirmed << kSplitFixture << 0 << false << 1 << true;
        break;
    case Group::Channels:
        // The drops need the race log for a measurement to drag. This row starts from an empty
        // line plot, so that the dropped channel is the single one whose colour is looked for
        // afterwards.
        QTest::newRow("drop on line plot") << Step::DropOnLinePlot << kEmptyLinePlot << 0 << true << 1 << false;
        QTest::newRow("drop on histogram") << Step::DropOnHistogram << histogram << 0 << true << 1 << false;
        QTest::newRow("two drops on scatter") << Step::DropTwoOnScatter << scatterPlot << 0 << true << 1 << false;
        QTest::newRow("drop on lap matrix") << Step::DropOnLapMatrix << lapMatrix << 0 << true << 1 << false;
        QTest::newRow("hide channel") << Step::HideChannel << linePlot << 0 << false << 1 << false;
        QTest::newRow("highlight channel") << Step::HighlightChannel << linePlot << 0 << false << 1 << false;
        QTest::newRow("remove channel") << Step::RemoveChannel << linePlot << 0 << false << 1 << false;
        QTest::newRow("hide channel, by keys") << Step::HideChannel << linePlot << 0 << false << 1 << true;
        QTest::newRow("channel onto line plot, by keys")
            << Step::DropOnLinePlot << kEmptyLinePlot << 0 << true << 1 << true;
        break;
    case Group::Pages:
        QTest::newRow("create page") << Step::CreatePage << linePlot << 0 << false << 1 << false;
        QTest::newRow("rename page") << Step::RenamePage << linePlot << 0 << false << 1 << false;
        QTest::newRow("clone page") << Step::ClonePage << linePlot << 0 << false << 1 << false;
        QTest::newRow("delete page") << Step::DeletePage << linePlot << 0 << false << 1 << false;
        QTest::newRow("export, then import page") << Step::ExportThenImportPage << linePlot << 0 << false << 1 << false;
        // The one row with layout mode 2, because sub-window 2 has to be on show for its button to
        // be clicked.
        QTest::newRow("add to an empty sub-window")
            << Step::AddToEmptySubWindow << linePlot << 0 << false << 2 << false;
        QTest::newRow("page search") << Step::PageSearch << linePlot << 0 << false << 1 << false;
        QTest::newRow("close, then add back") << Step::CloseThenAddBack << linePlot << 0 << false << 1 << false;
        QTest::newRow("close a lone page by its tab") << Step::CloseLonePage << linePlot << 0 << false << 1 << false;
        break;
    case Group::Setups:
        QTest::newRow("every histogram setting") << Step::HistogramSettings << histogram << 0 << true << 1 << false;
        QTest::newRow("every histogram setting, by keys")
            << Step::HistogramSettings << histogram << 0 << true << 1 << true;
        QTest::newRow("histogram values refused") << Step::HistogramRefused << histogram << 0 << false << 1 << false;
        QTest::newRow("histogram bin defaults") << Step::HistogramBinDefaults << histogram << 0 << false << 1 << false;
        QTest::newRow("histogram high/low defaults")
            << Step::HistogramHiLoDefaults << histogram << 0 << false << 1 << false;
        QTest::newRow("histogram channels") << Step::HistogramChannels << histogram << 0 << true << 1 << false;
        QTest::newRow("histogram channels, by keys") << Step::HistogramChannels << histogram << 0 << true << 1 << true;
        QTest::newRow("scatter setup") << Step::ScatterSetup << scatterPlot << 0 << false << 1 << false;
        QTest::newRow("scatter setup, by keys") << Step::ScatterSetup << scatterPlot << 0 << false << 1 << true;
        break;
    case Group::Workspaces:
        QTest::newRow("workspace search") << Step::WorkspaceSearch << linePlot << 0 << false << 1 << false;
        QTest::newRow("create workspace") << Step::CreateWorkspace << linePlot << 0 << false << 1 << false;
        QTest::newRow("rename workspace") << Step::RenameWorkspace << linePlot << 0 << false << 1 << false;
        QTest::newRow("delete workspace") << Step::DeleteWorkspace << linePlot << 0 << false << 1 << false;
        break;
    }
}

// The body of each row. The helpers report failures without ending the row, so after starting,
// acting and restarting it asks currentTestFailed() and returns, before later lines use a window
// or an item that may not be there.
void Fixture::chooseThenRestart()
{
    QFETCH(Step, step);
    QFETCH(int, fixture);
    QFETCH(int, value);
    QFETCH(bool, withLog);
    QFETCH(int, layoutMode);
    QFETCH(bool, byKeys);

    // The channels' ids as the race session's channel list gives them, for the fixture's page.
    if (m_ids.isEmpty())
        for (const auto &channel : LogSynth::RaceSession::channels())
            m_ids.insert(channel.name, qint64(int32_t(channel.id.raw())));
    // The ids have to be known by now, because the page is written with them, and the files have
    // to exist before the program starts and reads them.
    writeFixture(fixture, layoutMode);
    start(withLog);
    if (QTest::currentTestFailed())
        return;
    // The height is known only once the window stands, so the row's 0 is replaced here. It is read
    // before the drag and used for the check after the restart as well.
    if (step == Step::DragDividerPastEnd)
        value = int(item("pagePanes")->height());

    if (byKeys)
        actByKeys(step, value);
    else
        act(step, value);
    if (QTest::currentTestFailed())
        return;
    // The layout controls, the dividers and the drops leave the keys with the data view (the steps
    // before the channels' list, which holds them while open).
    if (step < Step::HideChannel)
        QVERIFY2(waitUntil([&] { return dataViewHasKeys(); }),
                 qPrintable("the keys are with " + focused()));

    // A new pane's plot lays out both axes; given a channel, it draws them beside and under its
    // data area, as the pane it was split from does.
    if (step <= Step::SplitRight || step == Step::CreatePage) {
        // The number of plots is part of the condition, since all_of() is true for an empty list.
        // A new page shows one plot, a split page two.
        const auto axesShown = [&] {
            const QList<LinePlot *> plots = WindowPixels::visibleItems<LinePlot>(m_window->contentItem());
            return plots.size() == (step == Step::CreatePage ? 1 : 2)
                && std::all_of(plots.begin(), plots.end(), [](const LinePlot *plot) {
                       return plot->responsiveShowXAxis() && plot->responsiveShowYAxis();
                   });
        };
        QVERIFY2(waitUntil(axesShown), "a line plot without its axes");
    }
    if (step == Step::SplitRightThenDrop) {
        const QList<LinePlot *> plots = WindowPixels::visibleItems<LinePlot>(m_window->contentItem());
        QCOMPARE(plots.size(), 2);
        // The labels' light pixels left of the data area and under it.
        const auto labelPixels = [&](const QImage &picture, const LinePlot *plot) {
            const QRect area = plot->plotDrawArea();
            const QRect whole = plot->mapRectToScene(QRectF(0, 0, plot->width(), plot->height())).toAlignedRect();
            const QPoint origin = whole.topLeft();
            // The plot's data area is in its own coordinates, so the plot's place in the window is
            // added. With the plot at 600,100 and a data area from x 50 down to y 400, the left
            // strip runs from 600,100 to 649,500 and the lower one starts at 650,501. Window
            // coordinates are used as picture pixels, which holds for a device pixel ratio of 1.
            const QRect left(origin, QPoint(origin.x() + area.left() - 1, origin.y() + area.bottom()));
            const QRect under(QPoint(origin.x() + area.left(), origin.y() + area.bottom() + 1), whole.bottomRight());
            const auto light = [&](const QRect &strip) {
                int count = 0;
                for (int y = strip.top(); y <= strip.bottom(); ++y)
                    for (int x = strip.left(); x <= strip.right(); ++x)
                        count += qGray(picture.pixel(x, y)) > 150;
                return count;
            };
            // The strips are cut to the picture, because a pixel may not be read outside it. A
            // strip that lies wholly outside counts as 0.
            return std::pair{light(left.intersected(picture.rect())), light(under.intersected(picture.rect()))};
        };
        // Kept outside the wait, so that the message can give the counts of the last try.
        std::pair<int, int> drawn;
        const bool both = waitUntil([&] {
            const QImage picture = grab("new-pane-axes");
            const LinePlot *fresh = plots.at(1);
            drawn = labelPixels(picture, fresh);
            return fresh->configuredChannelColors().size() == 1 && fresh->plotDrawArea().left() > 20
                && drawn.first > 100 && drawn.second > 100;
        });
        QVERIFY2(
            both,
            qPrintable(QStringLiteral("%1 pixels of y labels, %2 of x labels").arg(drawn.first).arg(drawn.second)));
    }
    // Drawn: the dropped channels show in the plot's data area.
    if (step == Step::DropOnLinePlot) {
        auto *plot = WindowPixels::visibleItems<LinePlot>(m_window->contentItem()).value(0);
        QVERIFY(plot);
        QVERIFY(waitUntil([&] { return plot->configuredChannelColors().size() == 1; }));
        const QColor color = plot->configuredChannelColors().first();
        QVERIFY(waitUntil([&] {
            // Only the data area is searched, so the channel's colour elsewhere in the plot does
            // not count as a drawn line.
            const QRect area = plot->mapRectToScene(QRectF(plot->plotDrawArea())).toAlignedRect();
            return WindowPixels::pixelsNear(grab("dropped-on-line-plot"), color, area).size() > 200;
        }));
    }
    if (step == Step::DropOnHistogram || step == Step::DropTwoOnScatter) {
        const bool bars = step == Step::DropOnHistogram;
        // The two plot classes have no common type for the conditional, so one side is cast to the
        // item they share as a base.
        QQuickItem *plot = bars ? static_cast<QQuickItem *>(WindowPixels::visibleItems<HistogramPlot>(m_window->contentItem()).value(0))
                                : WindowPixels::visibleItems<ScatterPlot>(m_window->contentItem()).value(0);
        QVERIFY(plot);
        // The middle of the plot, clear of its axes, legend and labels: the histogram's bars in
        // colour, the scatter's points in the plot's foreground, over a black and grey grid.
        const QRect whole = plot->mapRectToScene(QRectF(0, 0, plot->width(), plot->height())).toAlignedRect();
        // Takes a quarter off at the left and right and a seventh at the top and bottom: a plot of
        // 800 by 700 leaves a middle of 400 by 500.
        const QRect middle = whole.adjusted(whole.width() / 4, whole.height() / 7, -whole.width() / 4, -whole.height() / 7);
        const auto drawn = [&](const QImage &picture) {
            int count = 0;
            for (int y = middle.top(); y <= middle.bottom(); ++y)
                for (int x = middle.left(); x <= middle.right(); ++x) {
                    const QColor c = picture.pixelColor(x, y);
                    const int high = std::max({c.red(), c.green(), c.blue()}), low = std::min({c.red(), c.green(), c.blue()});
                    // Grey has equal parts, so a wide spread between the highest and the lowest
                    // means a coloured bar: 255,128,0 gives 255, a grey of 120 gives 0. A point is
                    // near white when even its lowest part is over 200.
                    count += bars ? high - low > 80 : low > 200;
                }
            return count;
        };
        QVERIFY(waitUntil([&] { return drawn(grab(bars ? "dropped-on-histogram" : "dropped-on-scatter")) > (bars ? 300 : 100); }));
    }
    if (step == Step::DropOnLapMatrix) {
        QQuickItem *view = item("lapMatrixView");
        QVERIFY(view);
        auto *matrix = view->property("lapMatrixPresenter").value<LapMatrixPresenter *>();
        QVERIFY(matrix);
        QVERIFY(waitUntil([&] { return reading("Fuel Pressure", view) != nullptr; }));
        QAbstractItemModel *table = matrix->tableModel();
        QVERIFY(waitUntil([&] {
            // The dropped channel is expected in the last column. The column is worked out at each
            // try because the table grows while it loads, and a valid value in row 1 shows that
            // the matrix has been calculated and not just given its header.
            const int column = table->columnCount() - 1;
            return !matrix->isLoading() && table->rowCount() > 2
                && table->data(table->index(1, column), LapMatrixModel::ValueRole).isValid();
        }));
        grab("dropped-on-lap-matrix");
    }

    // Drawn: the bars of the shown channel alone, in its own colour.
    if (step == Step::HistogramChannels) {
        auto *plot = WindowPixels::visibleItems<HistogramPlot>(m_window->contentItem()).value(0);
        QVERIFY(plot);
        // The hidden channel must have no result at all, not just no bars. m_ids holds the ids as
        // signed 32-bit numbers widened to 64, so the cast to quint32 brings back the form the
        // results use.
        QVERIFY(waitUntil([&] {
            return plot->results().size() == 1
                && plot->results().first().channelId == quint32(m_ids.value("Engine Speed"))
                && plot->results().first().colour == QColor("#ff8000");
        }));
        const QRect area = plot->mapRectToScene(QRectF(0, 0, plot->width(), plot->height())).toAlignedRect();
        QVERIFY(waitUntil([&] {
            return WindowPixels::pixelsNear(grab("histogram-recoloured"), QColor("#ff8000"), area).size() > 300;
        }));
    }

    // Saved once the save delay has run out; the pages a sub-window shows not before it.
    const QString layoutFile = dataFolder() + "/layout.json";
    if (step == Step::CreatePage || step == Step::AddToEmptySubWindow || step == Step::PageSearch) {
        // The clock stood still during the step, so the save delay still has its full length to
        // run. After 499 ms checkLayout() must report a mismatch, which means that the old layout
        // is still in the file; the last millisecond makes 500 and lets the save happen.
        m_clock.advance(499ms);
        QVERIFY2(!checkLayout(step, readJson(layoutFile), pageFiles()).isEmpty(), "saved before the delay");
        m_clock.advance(1ms);
    } else {
        m_clock.advance(500ms);
    }
    settle();
    // The pane and channel steps change "Sample", so this is the one page read for checkPage().
    const auto page = [&] { return readJson(pagePath("Sample")).value("rootPresenter").toObject(); };
    const auto workspaceState = [&](const QJsonObject &shown) {
        return checkWorkspaces(step, workspaceFolders(), m_program->settings()->currentWorkspaceName(), shown);
    };
    // The three checks run one after the other until one gives a message. Each returns an empty
    // string for steps that are not its own, so they can be called for any row.
    QString failure = checkPage(step, value, page());
    if (failure.isEmpty())
        failure = checkLayout(step, readJson(layoutFile), pageFiles());
    if (failure.isEmpty())
        failure = workspaceState(readJson(dataFolder() + "/workspaces/" + workspacePresenter()->currentWorkspaceName() + "/layout.json"));
    QVERIFY2(failure.isEmpty(), qPrintable("saved: " + failure));

    // And shown again by the program started anew.
    restart();
    if (QTest::currentTestFailed())
        return;
    // There is no root when the step left sub-window 1 without a page; the pane check is then
    // skipped and the layout and workspace checks still run.
    PlotPresenter *root = shownRoot();
    failure = root ? checkPage(step, value, root->toJson()) : QString();
    // The layout now comes from the running program and the page list still from the folder. The
    // next check repeats it with the pages that the program has loaded, so a page that is on disk
    // but was not read again is noticed.
    if (failure.isEmpty())
        failure = checkLayout(step, layout()->writeLayoutJson(), pageFiles());
    if (failure.isEmpty()) {
        QStringList loaded;
        for (const QString &name : layout()->loadedPageNames())
            loaded.append(name + ".klp");
        // The loaded names have no ending, so ".klp" was added to them above to give the form that
        // checkLayout() expects.
        failure = checkLayout(step, layout()->writeLayoutJson(), loaded);
    }
    if (failure.isEmpty())
        failure = checkWorkspaces(step, workspacePresenter()->workspaceNames(), workspacePresenter()->currentWorkspaceName(),
                                  layout()->writeLayoutJson());
    QVERIFY2(failure.isEmpty(), qPrintable("after a restart: " + failure));
}

} // namespace PanesWindow
