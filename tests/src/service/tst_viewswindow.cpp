// The views of the real window at its smallest size, on the race session and the shipped layout as
// a first start shows them: each measurement's unit on its own row after the drawer is hidden and
// shown, the setups' colour fields typed into without a word from the program's documents, the
// preview strip's lap labels after the drag markers are cleared, the scatter read-out's values
// whole after a unit change, the lap matrix's last row clear of its scroll bar, the histogram's
// percent title and the split times' headers readable. Every message
// the run logs is kept; the program's documents may log none. Pictures go to test-output/.
#include "channelmanager.h"
#include "datafolders.h"
#include "histogramplot.h"
#include "kaquickview.h"
#include "logsdatapresenter.h"
#include "logsynth.h"
#include "messagecatcher.h"
#include "programobjects.h"
#include "programwindow.h"
#include "racesessionfiles.h"
#include "realprogramoptions.h"
#include "recordingpaintdevice.h"
#include "scatterplot.h"
#include "scatterplotchrome.h"
#include "windowpixels.h"
#include "windowset.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>
#include <QQuickItem>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

QTemporaryDir &home()
{
    static QTemporaryDir dir;
    return dir;
}

using ProgramWindow::inside;
using ProgramWindow::rectText;
using ProgramWindow::sceneRect;
using ProgramWindow::waitFor;

// The smallest window and a larger one, as rows of a table.
void windowSizes()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("1250x720") << QSize(1250, 720);
    QTest::newRow("1600x1000") << QSize(1600, 1000);
}

} // namespace

class tst_ViewsWindow : public QObject
{
    Q_OBJECT

public:
    static void initMain();

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void unitsStayOnTheirRows();
    void logsTreeNamesInside();
    void logsTreeRootedDeep_data();
    void logsTreeRootedDeep();
    void colourPickerOverBandSettings_data();
    void colourPickerOverBandSettings();
    void colourFieldsQuiet_data();
    void colourFieldsQuiet();
    void scatterValuesWhole_data();
    void scatterValuesWhole();
    void lapMatrixLastRowAboveItsBar();
    void histogramTitleWhole_data();
    void histogramTitleWhole();
    void splitHeadersReadable_data();
    void splitHeadersReadable();
    void histogramPageRoomy_data();
    void histogramPageRoomy();
    void scatterRoomBesideItsReadOut_data();
    void scatterRoomBesideItsReadOut();
    void exportRangesLookChoosable();
    // Last: it moves the reference lap to its drag markers.
    void stripKeepsItsLapLabels();

private:
    QImage grab(const QString &name);
    QList<QQuickItem *> shownItems(const QString &name, QQuickItem *within = nullptr) const;
    QQuickItem *shownItem(const QString &name, QQuickItem *within = nullptr) const;
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void click(QQuickItem *item);
    // Drags from `from` to `to` in ten steps.
    void drag(const QPoint &from, const QPoint &to);
    // The first pane whose view is of `plotType`, or null.
    QQuickItem *paneOf(int plotType) const;
    // The shipped layout shows no histogram at the start: the first line plot becomes one.
    void showHistogram();
    // The two sizes every view is measured at: the smallest and a common one.
    static void addSizes();
    // The one scatter plot shown, once settled and pictured, and what its chrome paints.
    void recordScatter(const QString &picture, ScatterPlot *&plot, RecordingPaintDevice &device);
    void resize(const QSize &size);
    // Every frame drawn and every layout settled: a few frames without a change.
    void settle();
    // The messages logged from the program's own documents since the last call.
    QStringList documentMessages();
    // The popup of that name anywhere in the window, shown or not.
    QObject *popup(const QString &name) const;

    std::unique_ptr<MessageCatcher> m_messages;
    qsizetype m_messagesRead = 0;
    QString m_log;
    std::unique_ptr<ProgramObjects> m_program;
    KaQuickView *m_window = nullptr;
    LogsDataPresenter *m_presenter = nullptr;
};

void tst_ViewsWindow::initMain()
{
    ProgramWindow::prepare(home());
}

void tst_ViewsWindow::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs a display (the test script runs the tests under Xvfb)");
    m_messages = std::make_unique<MessageCatcher>();
    ProgramWindow::setUpTestCase(PELLARIS_TEST_OUTPUT_DIR);

    const QString folder = home().filePath("data/Kavori/Pellaris");
    m_log = home().filePath("race.klo");
    QVERIFY(RaceSessionFiles::write(LogSynth::Generator(RaceSessionFiles::spec(4)), m_log, folder));
    QVERIFY(ProgramWindow::copyChannelDatabase(folder));
    setShippedDataFolder(QCoreApplication::applicationDirPath() + "/..");
    m_window = ProgramWindow::startProgram(m_program, realProgramOptions(folder, m_log));
    m_presenter = m_program->logsDataPresenter();
    QVERIFY(m_presenter && m_window);
    QVERIFY(ProgramWindow::showWindow(m_window, QSize(1250, 720)));
    QVERIFY(ProgramWindow::waitForLogOpen(m_presenter));
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] {
        return shownItem("splitTimeView") && shownItem("lapMatrixView") && !shownItems("measurementRow").isEmpty();
    }));
    m_window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
}

void tst_ViewsWindow::cleanupTestCase()
{
    if (m_program)
        m_program->shutdown();
    m_program.reset();
    m_messages.reset();
}

void tst_ViewsWindow::init()
{
    QVERIFY(m_window);
    resize(QSize(1250, 720));
    documentMessages();
}

void tst_ViewsWindow::cleanup()
{
    if (QTest::currentTestFailed() && m_window)
        grab(QStringLiteral("failed-%1").arg(QString::fromLatin1(QTest::currentTestFunction())));
    QList<QPointer<QObject>> open;
    for (QObject *object : m_window->contentItem()->findChildren<QObject *>())
        if (object->inherits("QQuickPopup") && object->property("visible").toBool())
            open.append(object);
    for (const QPointer<QObject> &popup : open)
        if (popup)
            QMetaObject::invokeMethod(popup, "close");
    // Whatever the function did, the program's documents said nothing.
    const QStringList said = documentMessages();
    QVERIFY2(said.isEmpty(), qPrintable(said.join(QLatin1Char('\n'))));
}

QImage tst_ViewsWindow::grab(const QString &name)
{
    const QImage picture = m_window->grabWindow();
    picture.save(QStringLiteral(PELLARIS_TEST_OUTPUT_DIR "/views-%1.png").arg(name));
    return picture;
}

QObject *tst_ViewsWindow::popup(const QString &name) const
{
    for (QObject *object : m_window->contentItem()->findChildren<QObject *>(name))
        if (object->inherits("QQuickPopup"))
            return object;
    return nullptr;
}

QList<QQuickItem *> tst_ViewsWindow::shownItems(const QString &name, QQuickItem *within) const
{
    return WindowPixels::named(within ? within : m_window->contentItem(), name);
}

QQuickItem *tst_ViewsWindow::shownItem(const QString &name, QQuickItem *within) const
{
    const QList<QQuickItem *> items = shownItems(name, within);
    return items.isEmpty() ? nullptr : items.first();
}

void tst_ViewsWindow::press(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(m_window, key, modifiers);
    QTest::qWait(20); // a popup's transition
}

void tst_ViewsWindow::click(QQuickItem *item)
{
    QVERIFY(ProgramWindow::clickWhereStill(m_window, item));
}

void tst_ViewsWindow::resize(const QSize &size)
{
    m_window->resize(size);
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] {
        m_window->update();
        return m_window->contentItem()->size() == QSizeF(size);
    }));
    settle();
}

void tst_ViewsWindow::settle()
{
    QTest::qWait(0);
    int quiet = 0;
    QList<QRectF> before;
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] {
        QList<QRectF> now;
        for (QQuickItem *item : WindowPixels::visibleItems<QQuickItem>(m_window->contentItem()))
            now.append(sceneRect(item));
        quiet = now == before ? quiet + 1 : 0;
        before = now;
        m_window->update();
        return quiet >= 3;
    }));
}

QStringList tst_ViewsWindow::documentMessages()
{
    const QStringList all = m_messages->messages();
    QStringList ours;
    for (qsizetype i = m_messagesRead; i < all.size(); ++i)
        if (all.at(i).contains(QLatin1String(".qml")) && !all.at(i).contains(QLatin1String("qt-project.org")))
            ours.append(all.at(i));
    m_messagesRead = all.size();
    return ours;
}

// The drawer hidden and shown again by its key: every row's unit stands on its own row, whole.
void tst_ViewsWindow::unitsStayOnTheirRows()
{
    for (int toggle = 0; toggle < 2; ++toggle) {
        press(Qt::Key_F8);
        settle();
    }
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return !shownItems("measurementRow").isEmpty(); }));
    settle();
    grab(QStringLiteral("measurements-shown-again"));
    QStringList wrong;
    int units = 0;
    const QList<QQuickItem *> rows = shownItems("measurementRow");
    for (QQuickItem *row : rows) {
        const QString unit = row->property("unitText").toString();
        QQuickItem *shown = shownItem("measurementUnits", row);
        if (unit.isEmpty()) {
            if (shown)
                wrong.append(QStringLiteral("%1 shows a unit of none").arg(row->property("channelName").toString()));
            continue;
        }
        ++units;
        if (!shown || shown->property("text").toString() != unit) {
            wrong.append(QStringLiteral("%1 without its unit %2").arg(row->property("channelName").toString(), unit));
            continue;
        }
        // On its own row, and on no other.
        if (!inside(sceneRect(shown), sceneRect(row)))
            wrong.append(QStringLiteral("%1's unit at %2 outside its row at %3")
                             .arg(row->property("channelName").toString(), rectText(sceneRect(shown)),
                                  rectText(sceneRect(row))));
        for (QQuickItem *other : rows)
            if (other != row && sceneRect(other).intersects(sceneRect(shown).adjusted(1, 1, -1, -1)))
                wrong.append(
                    QStringLiteral("%1's unit over %2")
                        .arg(row->property("channelName").toString(), other->property("channelName").toString()));
    }
    QVERIFY2(units > 3, qPrintable(QString::number(units)));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
}

// Every name in the logs tree ends inside the tree, however deep its row: a name longer than its
// room is elided there rather than cut at the tree's edge.
void tst_ViewsWindow::logsTreeNamesInside()
{
    QQuickItem *tree = shownItem("logBrowser");
    QVERIFY(tree);
    const QList<QQuickItem *> names = shownItems("fileName", tree);
    QVERIFY(!names.isEmpty());
    QStringList cut;
    for (QQuickItem *name : names) {
        const QRectF at = sceneRect(name);
        if (at.right() > sceneRect(tree).right() + 0.5)
            cut.append(QStringLiteral("%1 ends at %2 past %3")
                           .arg(name->property("text").toString())
                           .arg(at.right())
                           .arg(sceneRect(tree).right()));
    }
    grab(QStringLiteral("logs-tree"));
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
}

void tst_ViewsWindow::logsTreeRootedDeep_data()
{
    windowSizes();
}

// A folder of logs far down the disk, at the drawer's first width: the tree starts at that
// folder, its rows unindented, no folder above it listed; and every row, down to the deepest
// folder opened inside it, keeps the first letters of its name.
void tst_ViewsWindow::logsTreeRootedDeep()
{
    QFETCH(QSize, size);
    resize(size);
    const QString before = m_presenter->rootPath();
    const QString root = home().filePath("Kavori Data/Season 2024/Round 7/Circuit Logs/Car 12/Friday/Practice/Logs");
    QVERIFY(QDir::cleanPath(root).count(QLatin1Char('/')) >= 9);
    const QString inner = root + "/Long stint folder name/second level/third level/fourth level";
    QVERIFY(QDir().mkpath(inner));
    for (const QString &log : {root + "/race.klo", inner + "/a very long log file name of a stint.klo"})
        QVERIFY(QFile::exists(log) || QFile::copy(m_log, log));
    m_presenter->set_rootUrl(QUrl::fromLocalFile(root));
    QQuickItem *browser = shownItem("logBrowser");
    QVERIFY(browser);
    auto *tree = browser->property("treeView").value<QQuickItem *>();
    QVERIFY(tree);
    const auto rowNamed = [&](const QString &text) -> QQuickItem * {
        for (QQuickItem *name : shownItems("fileName", browser))
            if (name->property("text").toString() == text)
                return name;
        return nullptr;
    };
    // The folders inside opened one by one by mouse, as a user goes down to the log.
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return rowNamed("race.klo") != nullptr; }));
    for (const char *folder : {"Long stint folder name", "second level", "third level", "fourth level"}) {
        QVERIFY2(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return rowNamed(folder) != nullptr; }), folder);
        // The tree makes its rows afresh as a folder is read: the row is found once all is still.
        settle();
        QQuickItem *name = rowNamed(folder);
        QVERIFY2(name, folder);
        QTest::mouseClick(m_window, Qt::LeftButton, {}, ProgramWindow::sceneCentre(name).toPoint());
    }
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped,
                    [&] { return rowNamed("a very long log file name of a stint.klo") != nullptr; }));
    settle();
    grab(QStringLiteral("logs-tree-deep-%1x%2").arg(size.width()).arg(size.height()));

    // The root's log and folder, and the four rows opened below the folder.
    QCOMPARE(tree->property("rows").toInt(), 6);
    QStringList wrong;
    const QFontMetricsF metrics(rowNamed("race.klo")->property("font").value<QFont>());
    for (QQuickItem *name : shownItems("fileName", browser)) {
        const QString text = name->property("text").toString();
        const QRectF at = sceneRect(name);
        // Room for two letters and the ellipsis at the least, inside the tree.
        const qreal least = metrics.horizontalAdvance(text.left(2) + QStringLiteral("\u2026"));
        if (text.isEmpty() || at.width() < least)
            wrong.append(QStringLiteral("\"%1\" in %2 px").arg(text).arg(at.width()));
        if (at.right() > sceneRect(tree).right() + 0.5)
            wrong.append(QStringLiteral("\"%1\" ends at %2 past %3").arg(text).arg(at.right()).arg(sceneRect(tree).right()));
        const QString path = name->parentItem()->parentItem()->property("model").value<QObject *>()->property("filePath").toString();
        if (!path.startsWith(root + QLatin1Char('/')))
            wrong.append(QStringLiteral("\"%1\" outside the folder of logs").arg(path));
    }
    // The root's own rows stand at the tree's left edge, as a tree's top rows do.
    const qreal left = sceneRect(rowNamed("race.klo")).left();
    if (qAbs(sceneRect(rowNamed("Long stint folder name")).left() - left) > 0.5)
        wrong.append(QStringLiteral("the root's rows indented unevenly"));
    m_presenter->set_rootUrl(QUrl::fromLocalFile(before));
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return rowNamed("Long stint folder name") == nullptr; }));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
}

void tst_ViewsWindow::colourPickerOverBandSettings_data()
{
    windowSizes();
}

// A band's colour chosen from the lap matrix's settings: the picker stands above both popups it
// was opened from, its wheel and hexadecimal field drawn in sight, and each slider's track shows
// its gradient over the checkerboard.
void tst_ViewsWindow::colourPickerOverBandSettings()
{
    QFETCH(QSize, size);
    resize(size);
    QQuickItem *matrix = shownItem("lapMatrixView");
    QVERIFY(matrix);
    click(shownItem("settingsButton", matrix));
    QQuickItem *detail = nullptr;
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return (detail = shownItem("channelDetailButton")); }));
    click(detail);
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return shownItem("addBandButton") != nullptr; }));
    if (!shownItem("bandSwatch"))
        click(shownItem("addBandButton"));
    QQuickItem *swatch = nullptr;
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return (swatch = shownItem("bandSwatch")); }));
    settle();
    click(swatch);
    QObject *picker = popup("bandColorPicker");
    QVERIFY(picker);
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return picker->property("opened").toBool(); }));
    // A colour of some saturation, so that every track has a run of colours to show.
    picker->setProperty("color", QColor("#c04020"));
    settle();

    QStringList wrong;
    const qreal z = picker->property("z").toReal();
    for (const char *opener : {"lapMatrixSettingsPopup", "lapMatrixDetailPopup"}) {
        QObject *under = popup(opener);
        QVERIFY2(under && under->property("visible").toBool(), opener);
        if (under->property("z").toReal() >= z)
            wrong.append(QStringLiteral("%1 at z %2, the picker at %3").arg(opener).arg(under->property("z").toReal()).arg(z));
    }
    // What is drawn at the wheel's middle and at the hexadecimal field is the picker's own.
    auto *box = picker->property("background").value<QQuickItem *>()->parentItem();
    QQuickItem *wheel = shownItem("wheel", box);
    QQuickItem *hex = shownItem("hexInput", box);
    QVERIFY(wheel && hex);
    // Of the popups in the overlay, the one drawn over the wheel and over the field: the highest
    // z, and of equal ones the later child, as the scene draws them.
    const QList<QQuickItem *> popups = box->parentItem()->childItems();
    const auto topmostAt = [&](const QPointF &scenePoint) {
        QQuickItem *top = nullptr;
        for (QQuickItem *item : popups)
            if (item->isVisible() && item->contains(item->mapFromScene(scenePoint)) && (!top || item->z() >= top->z()))
                top = item;
        return top;
    };
    for (QQuickItem *mine : {wheel, hex}) {
        QQuickItem *top = topmostAt(ProgramWindow::sceneCentre(mine));
        if (top != box)
            wrong.append(QStringLiteral("%1 under a popup at z %2").arg(mine->objectName()).arg(top ? top->z() : 0));
    }
    // The picker keeps its tab from the last time it was open.
    const auto chooseTab = [&](const char *text, const char *group) {
        for (QQuickItem *item : WindowPixels::visibleItems<QQuickItem>(box))
            if (item->inherits("QQuickTabButton") && item->property("text").toString() == QLatin1String(text))
                click(item);
        const bool shown = waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return shownItem(group, box) != nullptr; });
        settle();
        return shown;
    };
    QVERIFY(chooseTab("RGB", "rgbSliders"));
    const QImage rgb = grab(QStringLiteral("colour-picker-rgb-%1x%2").arg(size.width()).arg(size.height()));
    const qsizetype wheelColours = WindowPixels::colourCount(rgb, sceneRect(wheel).toRect());
    if (wheelColours < 200)
        wrong.append(QStringLiteral("the wheel in %1 colours").arg(wheelColours));
    // Each track along its middle, short of the handle: the checkerboard alone is grey.
    const auto trackColours = [&](const QImage &picture, const char *group) {
        QStringList flat;
        QQuickItem *sliders = shownItem(group, box);
        if (!sliders)
            return QStringList{QStringLiteral("no %1").arg(group)};
        for (QQuickItem *track : shownItems("slider", sliders)) {
            const QRectF at = sceneRect(track);
            const qreal handle = at.left() + track->property("visualPosition").toReal() * (at.width() - 2);
            const int y = int(at.center().y());
            qsizetype most = 0;
            for (const QRect part : {QRect(QPoint(int(at.left()) + 1, y), QPoint(int(handle) - 4, y + 1)),
                                     QRect(QPoint(int(handle) + 6, y), QPoint(int(at.right()) - 1, y + 1))})
                most = std::max(most, part.width() > 0 ? WindowPixels::colourCount(picture, part, true) : 0);
            if (most <= 2)
                flat.append(QStringLiteral("%1 %2 in %3 colours").arg(group, track->parentItem()->parentItem()->objectName()).arg(most));
        }
        return flat;
    };
    wrong += trackColours(rgb, "rgbSliders");
    QVERIFY(chooseTab("HSV", "hsvSliders"));
    const QImage hsv = grab(QStringLiteral("colour-picker-hsv-%1x%2").arg(size.width()).arg(size.height()));
    wrong += trackColours(hsv, "hsvSliders");
    press(Qt::Key_Escape);
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return !picker->property("visible").toBool(); }));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
}

void tst_ViewsWindow::colourFieldsQuiet_data()
{
    // The setup of a pane of this type, its colour field of that name, a colour typed and the
    // key that ends the typing; each row a colour of its own, so that each one changes the model.
    QTest::addColumn<int>("plotType");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<int>("key");
    QTest::newRow("scatter point by Return") << 1 << "setupColorPointColor"
                                             << "#ffff00" << int(Qt::Key_Return);
    QTest::newRow("scatter point by Tab") << 1 << "setupColorPointColor"
                                          << "#00ffff" << int(Qt::Key_Tab);
    QTest::newRow("histogram channel by Return") << 6 << "setupChannelColor"
                                                 << "#ffff00" << int(Qt::Key_Return);
    QTest::newRow("histogram channel by Tab") << 6 << "setupChannelColor"
                                              << "#00ffff" << int(Qt::Key_Tab);
}

// A colour typed whole into a setup's colour field and ended by Return or Tab is kept, and the
// program's documents say nothing as the field's row is made anew.
void tst_ViewsWindow::colourFieldsQuiet()
{
    QFETCH(int, plotType);
    QFETCH(QString, field);
    QFETCH(QString, colour);
    QFETCH(int, key);
    if (plotType == 6)
        showHistogram();
    if (QTest::currentTestFailed())
        return;
    QQuickItem *pane = paneOf(plotType);
    QVERIFY(pane);
    QQuickItem *leaf = shownItem("leaf", pane);
    QVERIFY(leaf);
    QTest::mouseMove(m_window, ProgramWindow::sceneCentre(leaf).toPoint());
    QQuickItem *button = nullptr;
    QVERIFY(
        waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return (button = shownItem("paneSetupButton", pane)); }));
    click(button);
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return shownItem("setupClose") != nullptr; }));
    settle();

    QQuickItem *edit = shownItem(field);
    QVERIFY2(edit, qPrintable(field));
    QQuickItem *input = shownItem(QStringLiteral("colorText"), edit);
    QVERIFY(input);
    click(input);
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return input->hasActiveFocus(); }));
    press(Qt::Key_A, Qt::ControlModifier);
    for (const QChar c : colour)
        QTest::keyClick(m_window, c.toLatin1());
    press(Qt::Key(key));
    settle();
    grab(QStringLiteral("colour-typed-%1").arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-')));
    // Kept: the field made anew for its row shows it.
    QVERIFY2(waitFor(m_window, &QQuickWindow::frameSwapped,
                     [&] {
                         QQuickItem *now = shownItem(field);
                         return now && now->property("color").value<QColor>() == QColor(colour);
                     }),
             qPrintable(shownItem(field) ? shownItem(field)->property("color").value<QColor>().name()
                                         : QString("no field")));
    const QStringList said = documentMessages();
    QVERIFY2(said.isEmpty(), qPrintable(said.join(QLatin1Char('\n'))));
    click(shownItem("setupClose"));
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return shownItem("setupClose") == nullptr; }));
}

// Drag markers made at the cursor, the cursor moved on and the markers cleared again: the
// preview strip draws the laps' labels as it did before.
void tst_ViewsWindow::stripKeepsItsLapLabels()
{
    QQuickItem *strip = shownItem("previewStrip");
    QVERIFY(strip);
    const QColor label = strip->property("raceMilestoneNormalTextColor").value<QColor>();
    const auto labelPixels = [&] {
        const QRect area =
            strip->property("raceMilestoneDrawArea").toRect().translated(sceneRect(strip).topLeft().toPoint());
        return WindowPixels::pixelsNear(m_window->grabWindow(), label, area).size();
    };
    settle();
    // The functions before may have left the keys with a control of theirs, which a closing menu
    // gives them back to; the cursor keys below are the data view's.
    QObject *main = nullptr;
    for (QObject *object : m_window->contentItem()->findChildren<QObject *>())
        if (object->metaObject()->indexOfMethod("keysToDataView()") >= 0)
            main = object;
    QVERIFY(main);
    QMetaObject::invokeMethod(main, "keysToDataView");
    const qsizetype before = labelPixels();
    QVERIFY2(before > 50, qPrintable(QString::number(before)));
    for (const char *name : {"dragMarkersAtCursorItem", "clearDragMarkersItem"}) {
        press(Qt::Key_T, Qt::AltModifier);
        QQuickItem *entry = nullptr;
        QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return (entry = shownItem(name)); }));
        QVERIFY(entry->isEnabled());
        click(entry);
        QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return !shownItem(name); }));
        settle();
        grab(QStringLiteral("strip-after-%1").arg(QString::fromLatin1(name)));
        if (QLatin1String(name) != QLatin1String("dragMarkersAtCursorItem"))
            continue;
        const double cursor = m_presenter->cursorPosition();
        press(Qt::Key_Right);
        QVERIFY(
            waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return m_presenter->cursorPosition() != cursor; }));
        settle();
    }
    qsizetype after = 0;
    QVERIFY2(waitFor(m_window, &QQuickWindow::frameSwapped,
                     [&] {
                         after = labelPixels();
                         return after >= before * 9 / 10;
                     }),
             qPrintable(QStringLiteral("%1 label pixels after, %2 before").arg(after).arg(before)));
}

void tst_ViewsWindow::scatterValuesWhole_data()
{
    addSizes();
}

// With its channels shown in other units, the scatter plot's read-out shows every value whole
// inside its data area, and each title keeps some of its letters.
void tst_ViewsWindow::scatterValuesWhole()
{
    QFETCH(QSize, size);
    ChannelManager *channels = m_program->channelManager();
    channels->overrideUnitsByName(QStringLiteral("g"), QStringLiteral("m/s²"));
    channels->overrideUnitsByName(QStringLiteral("km/h"), QStringLiteral("mph"));
    resize(size);
    ScatterPlot *plot = nullptr;
    RecordingPaintDevice device(size.width(), size.height());
    recordScatter(QStringLiteral("scatter-units-%1x%2").arg(size.width()).arg(size.height()), plot, device);
    if (QTest::currentTestFailed())
        return;
    const ScatterPlotChrome *chrome = plot->chrome();
    // Short of the colour guide, inside the plot.
    const LinePlotDrawing::PlotDrawingInformation &info = plot->drawingInformation();
    const QRectF area(0, info.dataArea.y(), info.legendArea.width() > 0 ? info.legendArea.left() : chrome->width(),
                      info.dataArea.height());
    const QRegularExpression number(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
    QStringList values;
    QStringList cut;
    QList<std::pair<QRectF, QString>> drawn;
    for (const PaintOp &op : device.ops(PaintOp::Text)) {
        const QFontMetricsF metrics(op.font);
        const QRectF box(op.textPosition.x(), op.textPosition.y() - metrics.ascent(),
                         metrics.horizontalAdvance(op.text), metrics.height());
        if (!inside(box, area))
            cut.append(QStringLiteral("\"%1\" at %2 past %3").arg(op.text, rectText(box), rectText(area)));
        if (op.text.startsWith(QStringLiteral("\u2026")))
            cut.append(QStringLiteral("a title without its letters"));
        // A glowing text is drawn again a pixel aside: the same text over itself.
        for (const auto &[other, otherText] : std::as_const(drawn))
            if (otherText != op.text && other.intersects(box.adjusted(1, 1, -1, -1)))
                cut.append(QStringLiteral("\"%1\" over \"%2\"").arg(op.text, otherText));
        drawn.append({box, op.text});
        if (number.match(op.text).hasMatch())
            values.append(op.text);
    }
    channels->overrideUnitsByName(QStringLiteral("m/s²"), QStringLiteral("g"));
    channels->overrideUnitsByName(QStringLiteral("mph"), QStringLiteral("km/h"));
    QCOMPARE(values.size(), 3);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
}

// Scrolled to its end by its bar, the lap matrix shows its last lap's row whole, above the bar
// along its bottom.
void tst_ViewsWindow::lapMatrixLastRowAboveItsBar()
{
    QQuickItem *matrix = shownItem("lapMatrixView");
    QVERIFY(matrix);
    QQuickItem *table = shownItem("lapMatrixTable", matrix);
    QQuickItem *across = shownItem("lapMatrixHorizontalBar", matrix);
    QQuickItem *down = shownItem("lapMatrixVerticalBar", matrix);
    QVERIFY2(table && across && down, "at the smallest size the matrix scrolls both ways");
    const QRectF bar = sceneRect(down);
    drag(QPoint(int(bar.center().x()), int(bar.top()) + 4), QPoint(int(bar.center().x()), int(bar.bottom()) + 40));
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] {
        m_window->update();
        return !table->property("moving").toBool() && table->property("contentY").toDouble() > 0;
    }));
    settle();
    grab(QStringLiteral("lap-matrix-end"));
    QQuickItem *last = nullptr;
    for (QQuickItem *cell : shownItems("lapMatrixCellText", table))
        if (cell->property("text").toString() == QLatin1String("In"))
            last = cell->parentItem();
    QVERIFY(last);
    const QRectF row = sceneRect(last);
    QVERIFY2(inside(row, sceneRect(table)), qPrintable(rectText(row) + " outside " + rectText(sceneRect(table))));
    QVERIFY2(row.bottom() <= sceneRect(across).top() + 0.5,
             qPrintable(QStringLiteral("last row ends at %1, the bar starts at %2")
                            .arg(row.bottom())
                            .arg(sceneRect(across).top())));
}

void tst_ViewsWindow::histogramTitleWhole_data()
{
    addSizes();
}

// Each histogram tile's "Percent" stands whole inside its tile, clear of the percent labels.
void tst_ViewsWindow::histogramTitleWhole()
{
    QFETCH(QSize, size);
    showHistogram();
    if (QTest::currentTestFailed())
        return;
    resize(size);
    const QList<HistogramPlot *> plots = WindowPixels::visibleItems<HistogramPlot>(m_window->contentItem());
    QVERIFY(!plots.isEmpty());
    HistogramPlot *plot = plots.first();
    grab(QStringLiteral("histogram-%1x%2").arg(size.width()).arg(size.height()));
    RecordingPaintDevice device(int(plot->width()), int(plot->height()));
    QPainter painter(&device);
    plot->paint(&painter);
    painter.end();
    QList<QRectF> labels;
    QList<PaintOp> titles;
    for (const PaintOp &op : device.ops(PaintOp::Text)) {
        if (op.transform.isRotating())
            titles.append(op);
        else
            labels.append(textBox(op));
    }
    QVERIFY(!titles.isEmpty());
    QStringList wrong;
    for (const PaintOp &title : std::as_const(titles)) {
        const QRectF at = textBox(title);
        if (title.text != QLatin1String("Percent"))
            wrong.append(QStringLiteral("\"%1\"").arg(title.text));
        const QRectF tile = title.clipped ? title.clipRect : plot->boundingRect();
        if (!inside(at, tile))
            wrong.append(QStringLiteral("title at %1 past its tile at %2").arg(rectText(at), rectText(tile)));
        for (const QRectF &label : std::as_const(labels))
            if (label.intersects(at))
                wrong.append(QStringLiteral("title at %1 under a text at %2").arg(rectText(at), rectText(label)));
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
}

void tst_ViewsWindow::splitHeadersReadable_data()
{
    // At the smallest size the time columns narrow, and a header too long for the lines its row
    // holds gives up its end; at the larger one every header is whole.
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("mayElide");
    QTest::newRow("1250x720") << QSize(1250, 720) << true;
    QTest::newRow("1600x1000") << QSize(1600, 1000) << false;
}

// Every header of the split times is drawn at its own size, its lines inside its cell.
void tst_ViewsWindow::splitHeadersReadable()
{
    QFETCH(QSize, size);
    QFETCH(bool, mayElide);
    resize(size);
    QQuickItem *splits = shownItem("splitTimeView");
    QVERIFY(splits);
    grab(QStringLiteral("split-headers-%1x%2").arg(size.width()).arg(size.height()));
    const QList<QQuickItem *> headers = shownItems("lapHeaderText", splits);
    // A lap and the two best laps at least.
    QVERIFY2(headers.size() >= 3, qPrintable(QString::number(headers.size())));
    QStringList wrong;
    for (QQuickItem *header : headers) {
        const QString text = header->property("text").toString().replace(QLatin1Char('\n'), QLatin1Char(' '));
        const int drawnPx = header->property("fontInfo").toMap().value(QStringLiteral("pixelSize")).toInt();
        const int ownPx = header->property("font").value<QFont>().pixelSize();
        if (drawnPx != ownPx)
            wrong.append(QStringLiteral("\"%1\" at %2 px, not %3").arg(text).arg(drawnPx).arg(ownPx));
        const QSizeF content(header->property("contentWidth").toDouble(), header->property("contentHeight").toDouble());
        if (content.width() > header->width() + 0.5 || content.height() > header->height() + 0.5)
            wrong.append(QStringLiteral("\"%1\" of %2x%3 past its cell of %4x%5")
                             .arg(text)
                             .arg(content.width())
                             .arg(content.height())
                             .arg(header->width())
                             .arg(header->height()));
        if (!mayElide && header->property("truncated").toBool())
            wrong.append(QStringLiteral("\"%1\" elided in a column of %2").arg(text).arg(header->width()));
    }
    // Apart: each header's lines, as centred in their cell, and the maximise button in the corner.
    QList<std::pair<QRectF, QString>> drawn;
    for (QQuickItem *header : headers) {
        const QRectF cell = sceneRect(header);
        // A table keeps cells beyond its edge for scrolling; they show nothing.
        QQuickItem *table = header->parentItem();
        while (table && !table->inherits("QQuickTableView"))
            table = table->parentItem();
        if (table && !sceneRect(table).intersects(cell.adjusted(1, 1, -1, -1)))
            continue;
        const QSizeF content(header->property("contentWidth").toDouble(), header->property("contentHeight").toDouble());
        drawn.append({QRectF(cell.center().x() - content.width() / 2, cell.center().y() - content.height() / 2,
                             content.width(), content.height()),
                      header->property("text").toString().replace(QLatin1Char('\n'), QLatin1Char(' '))});
    }
    if (QQuickItem *button = shownItem("maximiseButton", splits))
        drawn.append({sceneRect(button), QStringLiteral("the maximise button")});
    for (qsizetype i = 0; i < drawn.size(); ++i)
        for (qsizetype j = i + 1; j < drawn.size(); ++j)
            if (drawn.at(i).first.intersects(drawn.at(j).first))
                wrong.append(QStringLiteral("\"%1\" at %2 over \"%3\" at %4")
                                 .arg(drawn.at(i).second, rectText(drawn.at(i).first), drawn.at(j).second,
                                      rectText(drawn.at(j).first)));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
}

void tst_ViewsWindow::histogramPageRoomy_data()
{
    addSizes();
}

// The shipped histogram page, shown where the shipped layout keeps it (the auxiliary page, by its
// key): every channel's tile has a plot area of room, its sample count, its name and its labels
// whole and apart.
void tst_ViewsWindow::histogramPageRoomy()
{
    QFETCH(QSize, size);
    resize(size);
    QQuickItem *aux = m_window->contentItem()->findChild<QQuickItem *>(QStringLiteral("subWindow0"));
    QVERIFY(aux);
    const bool shown = aux->isVisible();
    if (!shown)
        press(Qt::Key_QuoteLeft, Qt::ControlModifier);
    const auto hide = qScopeGuard([&] {
        if (!shown && aux->isVisible())
            press(Qt::Key_QuoteLeft, Qt::ControlModifier);
    });
    QList<HistogramPlot *> plots;
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] {
        plots = WindowPixels::visibleItems<HistogramPlot>(aux);
        return plots.size() == 2 && plots.first()->results().size() + plots.last()->results().size() == 3;
    }));
    settle();
    grab(QStringLiteral("histogram-page-%1x%2").arg(size.width()).arg(size.height()));
    // Where the ink of each letter stands, not the line's box: a header's descenders may reach
    // past a label's top between the label's letters without touching them.
    const auto ink = [](const PaintOp &op) {
        const QFontMetricsF metrics(op.font);
        QList<QRectF> letters;
        for (qsizetype i = 0; i < op.text.size(); ++i) {
            const QRectF tight = metrics.tightBoundingRect(op.text.mid(i, 1));
            if (!tight.isEmpty())
                letters.append(op.transform.mapRect(
                    tight.translated(op.textPosition + QPointF(metrics.horizontalAdvance(op.text.left(i)), 0))));
        }
        return letters;
    };
    const auto touch = [](const QList<QRectF> &a, const QList<QRectF> &b) {
        return std::any_of(a.cbegin(), a.cend(), [&](const QRectF &r) {
            return std::any_of(b.cbegin(), b.cend(), [&](const QRectF &q) { return r.intersects(q); });
        });
    };
    QStringList wrong;
    for (HistogramPlot *plot : std::as_const(plots)) {
        RecordingPaintDevice device(int(plot->width()), int(plot->height()));
        QPainter painter(&device);
        plot->paint(&painter);
        painter.end();
        // The frames of the plot areas: one per channel, or a tile drew none.
        QList<QRectF> areas;
        for (const PaintOp &op : device.ops(PaintOp::Rect))
            if (op.brush.style() == Qt::NoBrush && op.pen.color().alpha() == 50)
                areas.append(op.rect);
        if (areas.size() != plot->results().size())
            wrong.append(QStringLiteral("%1 plot areas for %2 channels").arg(areas.size()).arg(plot->results().size()));
        for (const QRectF &area : std::as_const(areas))
            if (area.width() < 80)
                wrong.append(QStringLiteral("a plot area of %1 wide").arg(area.width()));
        QList<PaintOp> texts;
        for (const PaintOp &op : device.ops(PaintOp::Text))
            if (!op.transform.isRotating())
                texts.append(op);
        for (const PaintOp &op : std::as_const(texts)) {
            if (!op.text.endsWith(QLatin1String(" Samples, Zoom Linked")))
                continue;
            const QRectF box = textBox(op);
            const bool within = std::any_of(areas.cbegin(), areas.cend(), [&](const QRectF &area) {
                return inside(box, area) && (!op.clipped || inside(box, op.clipRect));
            });
            if (!within)
                wrong.append(QStringLiteral("\"%1\" at %2 cut").arg(op.text, rectText(box)));
        }
        for (const HistogramPlot::ChannelHistogram &channel : plot->results())
            if (std::none_of(texts.cbegin(), texts.cend(),
                             [&](const PaintOp &op) { return op.text.startsWith(channel.name); }))
                wrong.append(QStringLiteral("%1 without its whole name").arg(channel.name));
        QList<QList<QRectF>> inks;
        for (const PaintOp &op : std::as_const(texts))
            inks.append(ink(op));
        for (qsizetype i = 0; i < texts.size(); ++i)
            for (qsizetype j = i + 1; j < texts.size(); ++j)
                if (touch(inks.at(i), inks.at(j)))
                    wrong.append(QStringLiteral("\"%1\" at %2 runs into \"%3\" at %4")
                                     .arg(texts.at(i).text, rectText(textBox(texts.at(i))), texts.at(j).text,
                                          rectText(textBox(texts.at(j)))));
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
}

void tst_ViewsWindow::scatterRoomBesideItsReadOut_data()
{
    addSizes();
}

// The shipped G-G scatter's data area is at least twice as wide as the read-out drawn in its top
// left corner, and the read-out's titles are whole.
void tst_ViewsWindow::scatterRoomBesideItsReadOut()
{
    QFETCH(QSize, size);
    resize(size);
    ScatterPlot *plot = nullptr;
    RecordingPaintDevice device(size.width(), size.height());
    recordScatter(QStringLiteral("scatter-%1x%2").arg(size.width()).arg(size.height()), plot, device);
    if (QTest::currentTestFailed())
        return;
    // The read-out's rows are its translucent black boxes.
    QRectF readOut;
    for (const PaintOp &op : device.ops(PaintOp::Rect))
        if (op.brush.style() == Qt::SolidPattern && op.brush.color().rgb() == qRgb(0, 0, 0)
            && op.brush.color().alpha() < 255)
            readOut = readOut.united(op.rect);
    const QRect data = plot->drawingInformation().dataArea;
    QVERIFY(!readOut.isEmpty());
    QVERIFY2(data.width() >= 2 * readOut.width(),
             qPrintable(
                 QStringLiteral("data area %1 wide beside a read-out %2 wide").arg(data.width()).arg(readOut.width())));
    QStringList cut;
    for (const PaintOp &op : device.ops(PaintOp::Text))
        if (op.text.contains(QChar(0x2026)) && readOut.intersects(textBox(op)))
            cut.append(op.text);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
}

// Export Log's range list draws "Visible window", when it can be chosen, as the format list draws
// the entries it offers.
void tst_ViewsWindow::exportRangesLookChoosable()
{
    QVERIFY(m_presenter->visibleWindowExportable());
    press(Qt::Key_F, Qt::AltModifier);
    QQuickItem *entry = nullptr;
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return (entry = shownItem("exportLogItem")); }));
    click(entry);
    // The colour of the list's entry that is not the current one, with the list open.
    const auto otherEntryColour = [&](const char *list, const QString &text) {
        QQuickItem *box = nullptr;
        QColor colour;
        [&] {
            QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return (box = shownItem(list)); }));
            click(box);
            QQuickItem *other = nullptr;
            QVERIFY2(waitFor(m_window, &QQuickWindow::frameSwapped,
                             [&] {
                                 for (QQuickItem *item :
                                      WindowPixels::visibleItems<QQuickItem>(m_window->contentItem()))
                                     if (item->inherits("QQuickItemDelegate")
                                         && item->property("entryText").toString() == text)
                                         other = item;
                                 return other != nullptr;
                             }),
                     qPrintable(text));
            settle();
            grab(QStringLiteral("export-%1").arg(QString::fromLatin1(list)));
            QVERIFY(other->isEnabled());
            QVERIFY(!other->property("highlighted").toBool());
            colour = other->property("contentItem").value<QQuickItem *>()->property("color").value<QColor>();
            // The list's entries go with it.
            const QPointer<QQuickItem> shown(other);
            press(Qt::Key_Escape);
            QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return !shown || !shown->isVisible(); }));
        }();
        return colour;
    };
    const QColor format = otherEntryColour("exportFormat", QStringLiteral("Kavori Log (.klo)"));
    const QColor range = otherEntryColour("exportRange", QStringLiteral("Visible window"));
    QVERIFY(format.isValid());
    QCOMPARE(range.name(), format.name());
    press(Qt::Key_Escape);
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return !shownItem("exportRange"); }));
}

void tst_ViewsWindow::drag(const QPoint &from, const QPoint &to)
{
    QTest::mousePress(m_window, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 10; ++i)
        QTest::mouseMove(m_window, from + (to - from) * i / 10);
    QTest::mouseRelease(m_window, Qt::LeftButton, {}, to);
}

void tst_ViewsWindow::addSizes()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("1250x720") << QSize(1250, 720);
    QTest::newRow("1600x1000") << QSize(1600, 1000);
}

void tst_ViewsWindow::recordScatter(const QString &picture, ScatterPlot *&plot, RecordingPaintDevice &device)
{
    const QList<ScatterPlot *> plots = WindowPixels::visibleItems<ScatterPlot>(m_window->contentItem());
    QCOMPARE(plots.size(), 1);
    plot = plots.first();
    QVERIFY(plot->chrome());
    settle();
    grab(picture);
    QPainter painter(&device);
    plot->chrome()->paint(&painter);
}

QQuickItem *tst_ViewsWindow::paneOf(int plotType) const
{
    for (QQuickItem *leaf : shownItems(QStringLiteral("leaf"))) {
        QQuickItem *pane = leaf->parentItem();
        if (pane && pane->property("plotType").toInt() == plotType && !leaf->childItems().isEmpty())
            return pane;
    }
    return nullptr;
}

void tst_ViewsWindow::showHistogram()
{
    if (paneOf(6))
        return;
    QQuickItem *line = paneOf(0);
    QVERIFY(line);
    QObject *plot = line->property("plot").value<QObject *>();
    QVERIFY(plot);
    plot->setProperty("plotType", 6);
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return paneOf(6) != nullptr; }));
    settle();
}

QTEST_MAIN(tst_ViewsWindow)
#include "tst_viewswindow.moc"
