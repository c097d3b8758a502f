// The window by keys alone, and whole at its smallest and its full-screen size, on the race
// session and the shipped layout as a first start shows them: every menu opened by Alt and its
// letter with an entry chosen by Return; Escape closing every popup and giving the keys back to
// the data view; the notification bell keeping the keys Tab gave it; and in layout editing every
// control of a pane's bar inside its pane, the lap views' buttons and values whole, the split
// times' laps scrolling where they do not fit. Key and mouse events go to the window only.
// Pictures go to test-output/.
#include "datafolders.h"
#include "firststart.h"
#include "kaquickview.h"
#include "logsdatapresenter.h"
#include "logsynth.h"
#include "programobjects.h"
#include "programwindow.h"
#include "racesessionfiles.h"
#include "realprogramoptions.h"
#include "settingspresenter.h"
#include "windowpixels.h"
#include "windowkeys.h"
#include "windowset.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QTemporaryDir &home()
{
    static QTemporaryDir dir;
    return dir;
}

using ProgramWindow::inside;
using ProgramWindow::sceneRect;
using ProgramWindow::waitFor;
using WindowKeys::markedEntry;

QString text(const QRectF &r)
{
    return ProgramWindow::rectText(r);
}

} // namespace

class tst_KeysWindow : public QObject
{
    Q_OBJECT

public:
    static void initMain();

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void escapeClosesEveryPopup_data();
    void escapeClosesEveryPopup();
    void bellKeepsItsKeys();
    void titleBarTogglesByKeys();
    void nothingCut_data();
    void nothingCut();
    void lapColumnsScroll();
    void narrowPaneKeepsItsControls();
    void menuEndsByKeys_data();
    void menuEndsByKeys();
    // Last: its Tools entry changes the session's laps.
    void menuEntriesByKeys_data();
    void menuEntriesByKeys();

private:
    QImage grab(const QString &name);
    QList<QQuickItem *> shownItems(const QString &name, QQuickItem *within = nullptr) const;
    QQuickItem *shownItem(const QString &name, QQuickItem *within = nullptr) const;
    // A popup, dialog or item of that name that is shown.
    bool isShown(const QString &name) const;
    bool dataViewHasKeys() const;
    // Presses a key as a keyboard gives it: "Alt" alone is pressed and released, anything else
    // is read as a key sequence ("Alt+F", "Down").
    void press(const QString &key);
    // Alt and the menu's letter; the menu then open, or null.
    QObject *openByKeys(const QString &letter);
    // Alt and the menu's letter, Down until the entry is marked, then Return.
    void chooseByKeys(const QString &letter, const QString &entry);
    // Points at the item and clicks it where it comes to rest.
    void click(QQuickItem *item);
    // Runs one step of a row: "key:F1", "click:name" or "click:within/name", "hover:name",
    // "menu:W/entryName".
    void step(const QString &what);
    void resize(const QSize &size);
    // What of the pane bars is cut: a bar outside its pane, a control outside its bar, a bar
    // without its controls.
    QStringList barsCut(const QList<QQuickItem *> &bars) const;

    QString m_log;
    std::unique_ptr<ProgramObjects> m_program;
    KaQuickView *m_window = nullptr;
    LogsDataPresenter *m_presenter = nullptr;
};

void tst_KeysWindow::initMain()
{
    ProgramWindow::prepare(home());
}

void tst_KeysWindow::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs a display (the test script runs the tests under Xvfb)");
    ProgramWindow::setUpTestCase(PELLARIS_TEST_OUTPUT_DIR);

    // A first start on the race session: the shipped layout, with the lap views and the scatter.
    m_log = home().filePath("race.klo");
    QVERIFY(FirstStart::writeRaceSession(home(), RaceSessionFiles::spec(4), m_log));
    // The layout and pages the build puts beside the program.
    setShippedDataFolder(QCoreApplication::applicationDirPath() + "/..");
    QVERIFY(FirstStart::startOnLog(m_program, home(), m_log, QSize(1250, 720), m_window, m_presenter));
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] {
        return shownItem("splitTimeView") && shownItem("lapMatrixView") && shownItem("sectorLabels");
    }));
    m_window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
}

void tst_KeysWindow::cleanupTestCase()
{
    if (m_program)
        m_program->shutdown();
    m_program.reset();
}

void tst_KeysWindow::init()
{
    QVERIFY(m_window);
    resize(QSize(1250, 720));
}

void tst_KeysWindow::cleanup()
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
    QObject *root = m_window->rootObject();
    if (QObject *layout = root->property("layout").value<QObject *>())
        layout->setProperty("layoutEditing", false);
    if (QObject *help = root->property("help").value<QObject *>())
        QMetaObject::invokeMethod(help, "close");
    if (QObject *gauges = root->property("floatingGauges").value<QObject *>()) {
        const QVariantList list = gauges->property("gauges").toList();
        for (const QVariant &gauge : list)
            QMetaObject::invokeMethod(gauges, "removeGauge", Q_ARG(int, gauge.toMap().value("gaugeId").toInt()));
    }
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] {
        m_window->update();
        return !isShown("helpPanel") && !isShown("logPanel");
    }));
}

QImage tst_KeysWindow::grab(const QString &name)
{
    const QImage picture = m_window->grabWindow();
    picture.save(QStringLiteral(PELLARIS_TEST_OUTPUT_DIR "/keys-%1.png").arg(name));
    return picture;
}

QList<QQuickItem *> tst_KeysWindow::shownItems(const QString &name, QQuickItem *within) const
{
    return WindowPixels::named(within ? within : m_window->contentItem(), name);
}

QQuickItem *tst_KeysWindow::shownItem(const QString &name, QQuickItem *within) const
{
    const QList<QQuickItem *> items = shownItems(name, within);
    return items.isEmpty() ? nullptr : items.first();
}

bool tst_KeysWindow::isShown(const QString &name) const
{
    if (shownItem(name))
        return true;
    for (QObject *object : m_window->contentItem()->findChildren<QObject *>(name))
        if (object->inherits("QQuickPopup") && object->property("visible").toBool())
            return true;
    return false;
}

bool tst_KeysWindow::dataViewHasKeys() const
{
    QObject *view = m_window->rootObject()->findChild<QObject *>(QStringLiteral("dataView"));
    return view && view->property("hasKeys").toBool();
}

void tst_KeysWindow::press(const QString &key)
{
    WindowKeys::press(m_window, key);
    QTest::qWait(20); // a menu's or popup's transition
}

QObject *tst_KeysWindow::openByKeys(const QString &letter)
{
    press(QStringLiteral("Alt+") + letter);
    QObject *menu = nullptr;
    waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return (menu = WindowKeys::openMenu(m_window)) != nullptr; });
    return menu;
}

void tst_KeysWindow::chooseByKeys(const QString &letter, const QString &entry)
{
    QObject *menu = openByKeys(letter);
    QVERIFY2(menu, qPrintable("no menu opened by Alt+" + letter));
    // The menu opens where it was left, and Down goes round past its end.
    for (int downs = 0; markedEntry(menu) != entry && downs < 20; ++downs)
        press(QStringLiteral("Down"));
    QCOMPARE(markedEntry(menu), entry);
    press(QStringLiteral("Return"));
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return !menu->property("visible").toBool(); }));
}

void tst_KeysWindow::click(QQuickItem *item)
{
    QVERIFY(ProgramWindow::clickWhereStill(m_window, item));
}

void tst_KeysWindow::step(const QString &what)
{
    const QString kind = what.section(':', 0, 0);
    const QString target = what.section(':', 1);
    if (kind == QLatin1String("key")) {
        press(target);
    } else if (kind == QLatin1String("menu")) {
        chooseByKeys(target.section('/', 0, 0), target.section('/', 1));
    } else {
        QQuickItem *item = nullptr;
        QVERIFY2(waitFor(m_window, &QQuickWindow::frameSwapped,
                         [&] {
                             QQuickItem *within = target.contains('/') ? shownItem(target.section('/', 0, 0)) : nullptr;
                             item = within || !target.contains('/') ? shownItem(target.section('/', -1), within)
                                                                    : nullptr;
                             return item != nullptr;
                         }),
                 qPrintable(what));
        if (kind == QLatin1String("hover"))
            QTest::mouseMove(m_window, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        else
            click(item);
    }
}

void tst_KeysWindow::resize(const QSize &size)
{
    m_window->resize(size);
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] {
        m_window->update();
        return m_window->contentItem()->size() == QSizeF(size);
    }));
    // The panes follow the window within a frame or two.
    QTest::qWait(0);
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] {
        QQuickItem *splits = shownItem("splitTimeView");
        return splits && splits->width() > 0;
    }));
}

QStringList tst_KeysWindow::barsCut(const QList<QQuickItem *> &bars) const
{
    QStringList cut;
    const auto within = [&](QQuickItem *item, QQuickItem *outer, const QString &what) {
        if (!outer || !inside(sceneRect(item), sceneRect(outer)))
            cut.append(QStringLiteral("%1 at %2 outside %3")
                           .arg(what, text(sceneRect(item)), outer ? text(sceneRect(outer)) : QString()));
    };
    for (QQuickItem *bar : bars) {
        QQuickItem *pane = bar->parentItem() ? bar->parentItem()->parentItem() : nullptr;
        within(bar, pane, QStringLiteral("pane bar"));
        int controls = 0;
        for (const char *control : {"plotTypeChooser", "channelsButton", "addUpButton", "addDownButton",
                                    "addLeftButton", "addRightButton", "deletePanelButton", "paneMoreButton"})
            for (QQuickItem *item : shownItems(QString::fromLatin1(control), bar)) {
                within(item, bar, QString::fromLatin1(control));
                ++controls;
            }
        // A bar with no room for them all keeps the chooser and Delete Panel and a menu of the rest.
        const int wanted = shownItem(QStringLiteral("paneMoreButton"), bar) ? 3 : 6;
        if (controls < wanted)
            cut.append(QStringLiteral("a bar with %1 controls").arg(controls));
    }
    return cut;
}

// A pane split beside itself at the smallest window, down to the narrowest the dividers allow:
// its bar and its new neighbour's show every control whole, in as many lines as they take.
void tst_KeysWindow::narrowPaneKeepsItsControls()
{
    step(QStringLiteral("click:layoutEditingButton"));
    QQuickItem *scatterBar = nullptr;
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] {
        for (QQuickItem *bar : shownItems("paneControls")) {
            QQuickItem *chooser = shownItem("plotTypeChooser", bar);
            if (chooser && chooser->property("currentIndex").toInt() == 1)
                scatterBar = bar;
        }
        return scatterBar != nullptr;
    }));
    const QRectF before = sceneRect(scatterBar);
    click(shownItem("addRightButton", scatterBar));
    QList<QQuickItem *> bars;
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] {
        // The two halves of the pane: its bar and its new neighbour's, where its bar was.
        bars = shownItems("paneControls");
        bars.removeIf([&](QQuickItem *bar) {
            const QRectF at = sceneRect(bar);
            return at.width() > before.width() * 0.75 || std::abs(at.top() - before.top()) > 2
                || at.left() < before.left() - 1 || at.right() > before.right() + 1;
        });
        m_window->update();
        return bars.size() == 2;
    }));
    // The new pane's divider dragged as far left as it goes, the scatter narrowest.
    QQuickItem *divider = nullptr;
    for (QQuickItem *candidate : shownItems("paneDivider")) {
        const QRectF at = sceneRect(candidate);
        // Beside the bars, not another split's divider above or below them.
        if (at.top() > before.center().y() || at.bottom() < before.center().y())
            continue;
        if (std::abs(at.center().x() - sceneRect(bars.last()).left()) < 8
            || std::abs(at.center().x() - sceneRect(bars.first()).right()) < 8)
            divider = candidate;
    }
    QVERIFY(divider);
    const QPoint from = divider->mapToScene(QPointF(divider->width() / 2, divider->height() / 2)).toPoint();
    const QPoint to = from - QPoint(400, 0);
    QTest::mousePress(m_window, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 10; ++i)
        QTest::mouseMove(m_window, from + (to - from) * i / 10);
    QTest::mouseRelease(m_window, Qt::LeftButton, {}, to);
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] {
        m_window->update();
        return std::any_of(bars.begin(), bars.end(), [](QQuickItem *bar) { return bar->width() < 90; });
    }));
    QTest::qWait(0);
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return true; }));
    grab(QStringLiteral("narrow-pane"));
    const QStringList cut = barsCut(bars);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
    // The scatter's bar, too narrow and low for its controls, has the rest in its menu, every
    // entry inside the window; the menu's Add Down splits the pane.
    QQuickItem *more = nullptr;
    for (QQuickItem *bar : bars)
        if (QQuickItem *chooser = shownItem("plotTypeChooser", bar);
            chooser && chooser->property("currentIndex").toInt() == 1)
            more = shownItem(QStringLiteral("paneMoreButton"), bar);
    QVERIFY(more);
    click(more);
    QStringList entries;
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] {
        entries.clear();
        for (const char *entry : {"channelsEntry", "addUpEntry", "addDownEntry", "addLeftEntry", "addRightEntry"})
            for (QQuickItem *item : shownItems(QString::fromLatin1(entry)))
                if (inside(sceneRect(item), QRectF(QPointF(0, 0), m_window->size())))
                    entries.append(QString::fromLatin1(entry));
        return entries.size() == 5;
    }));
    grab(QStringLiteral("narrow-pane-more"));
    press(QStringLiteral("Escape"));
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return !isShown("paneMoreMenu"); }));
    // By keys: Tab to the button, Space opens the menu, Down to Add Down, Return splits the pane.
    for (int tabs = 0; m_window->activeFocusItem() != more && tabs < 100; ++tabs)
        press(QStringLiteral("Tab"));
    QCOMPARE(m_window->activeFocusItem(), more);
    const qsizetype panes = shownItems(QStringLiteral("paneControls")).size();
    press(QStringLiteral("Space"));
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return isShown("paneMoreMenu"); }));
    QQuickItem *addDown = shownItem(QStringLiteral("addDownEntry"));
    QVERIFY(addDown);
    for (int downs = 0; !addDown->property("highlighted").toBool() && downs < 8; ++downs)
        press(QStringLiteral("Down"));
    QVERIFY(addDown->property("highlighted").toBool());
    press(QStringLiteral("Return"));
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] {
        return shownItems(QStringLiteral("paneControls")).size() == panes + 1 && !isShown("paneMoreMenu");
    }));
}

void tst_KeysWindow::menuEndsByKeys_data()
{
    // The menu by Alt and its letter, the entry marked, a key; then the entry marked.
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("to");
    QTest::newRow("File: Up on the first") << "F"
                                           << "openLogItem"
                                           << "Up"
                                           << "quitItem";
    QTest::newRow("File: Down on the last") << "F"
                                            << "quitItem"
                                            << "Down"
                                            << "openLogItem";
    // Close Window is off in the only window.
    QTest::newRow("File: Up past a separator and an entry that is off") << "F"
                                                                        << "quitItem"
                                                                        << "Up"
                                                                        << "createWindowItem";
    QTest::newRow("File: Down past a separator") << "F"
                                                 << "closeLogItem"
                                                 << "Down"
                                                 << "settingsItem";
    QTest::newRow("File: End") << "F"
                               << "settingsItem"
                               << "End"
                               << "quitItem";
    QTest::newRow("File: Home") << "F"
                                << "exportLogItem"
                                << "Home"
                                << "openLogItem";
    QTest::newRow("Tools: Down on the last") << "T"
                                             << "clearDragMarkersItem"
                                             << "Down"
                                             << "dragMarkersAtCursorItem";
    QTest::newRow("Help: Up on the first") << "H"
                                           << "pageHelpItem"
                                           << "Up"
                                           << "releaseNotesItem";
    QTest::newRow("Help: Home from the first") << "H"
                                               << "pageHelpItem"
                                               << "Home"
                                               << "pageHelpItem";
}

// Up and Down go round a menu past its ends, Home and End go to them, and the entry marked is the
// one Return would choose: it has the keys and is drawn marked.
void tst_KeysWindow::menuEndsByKeys()
{
    QFETCH(QString, letter);
    QFETCH(QString, from);
    QFETCH(QString, key);
    QFETCH(QString, to);
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return dataViewHasKeys(); }));
    QObject *menu = openByKeys(letter);
    QVERIFY2(menu, qPrintable("no menu opened by Alt+" + letter));
    const int count = menu->property("count").toInt();
    for (int index = 0; index < count && markedEntry(menu) != from; ++index)
        menu->setProperty("currentIndex", index);
    QCOMPARE(markedEntry(menu), from);
    press(key);
    QCOMPARE(markedEntry(menu), to);
    QQuickItem *marked = m_window->rootObject()->findChild<QQuickItem *>(to);
    QVERIFY(marked && marked->isEnabled() && marked->isVisible());
    QVERIFY(marked->property("highlighted").toBool());
    QVERIFY(marked->hasActiveFocus());
    grab(QStringLiteral("menu-ends-") + QString::fromUtf8(QTest::currentDataTag()).remove(':').replace(' ', '-'));
    press(QStringLiteral("Escape"));
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return !menu->property("visible").toBool(); }));
}

void tst_KeysWindow::menuEntriesByKeys_data()
{
    // Alt and the menu's letter, Down to the entry, Return; then the popup or item of that name
    // shows (empty: none to see, the entry's signal says it was chosen).
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("shows");
    QTest::newRow("File › Settings") << "F"
                                     << "settingsItem"
                                     << "settingsPopup";
    QTest::newRow("File › Session Constants") << "F"
                                              << "sessionConstantsItem"
                                              << "";
    QTest::newRow("Workspace › Add Floating Gauge") << "W"
                                                    << "addFloatingGaugeItem"
                                                    << "gaugeDragArea";
    QTest::newRow("Workspace › Pages") << "W"
                                       << "pagesItem"
                                       << "pageExplorer";
    QTest::newRow("Tools › Generate drag markers at the cursor") << "T"
                                                                 << "dragMarkersAtCursorItem"
                                                                 << "";
    QTest::newRow("Help › Keyboard Shortcuts") << "H"
                                               << "keyboardShortcutsItem"
                                               << "shortcutsPopup";
    QTest::newRow("Help › Help for this page") << "H"
                                               << "pageHelpItem"
                                               << "helpPanel";
}

void tst_KeysWindow::menuEntriesByKeys()
{
    QFETCH(QString, letter);
    QFETCH(QString, entry);
    QFETCH(QString, shows);
    QObject *item = m_window->rootObject()->findChild<QObject *>(entry);
    QVERIFY(item);
    QSignalSpy chosen(item, SIGNAL(triggered()));
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return dataViewHasKeys(); }));
    chooseByKeys(letter, entry);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(chosen.count(), 1);
    if (!shows.isEmpty())
        QVERIFY2(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return isShown(shows); }), qPrintable(shows));
    grab(QStringLiteral("menu-") + entry);
}

void tst_KeysWindow::escapeClosesEveryPopup_data()
{
    // The steps that open it, by mouse or keys, and the popup or panel then shown; Escape closes
    // it, and the data view has the keys.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("popup");
    QTest::newRow("help panel") << QStringList{"key:F1"} << "helpPanel";
    QTest::newRow("help panel from its menu") << QStringList{"menu:H/pageHelpItem"} << "helpPanel";
    QTest::newRow("lap matrix channels") << QStringList{"click:lapMatrixView/settingsButton"}
                                         << "lapMatrixSettingsPopup";
    QTest::newRow("lap matrix channels by keys")
        << QStringList{"click:lapMatrixView/settingsButton", "key:Escape", "click:lapMatrixView/settingsButton"}
        << "lapMatrixSettingsPopup";
    QTest::newRow("pane channels") << QStringList{"click:layoutEditingButton", "click:channelsButton"}
                                   << "paneChannelsPopup";
    QTest::newRow("plot type list") << QStringList{"click:layoutEditingButton", "click:plotTypeChooser"} << "comboList";
    QTest::newRow("floating gauge setup")
        << QStringList{"menu:W/addFloatingGaugeItem", "hover:gaugeDragArea", "click:configureButton"}
        << "floatingGaugeSetup";
    QTest::newRow("notification log") << QStringList{"click:logButton"} << "logPanel";
    QTest::newRow("keyboard shortcuts") << QStringList{"menu:H/keyboardShortcutsItem"} << "shortcutsPopup";
}

void tst_KeysWindow::escapeClosesEveryPopup()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, popup);
    for (const QString &what : std::as_const(steps)) {
        step(what);
        if (QTest::currentTestFailed())
            return;
    }
    QVERIFY2(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return isShown(popup); }), "not opened");
    grab(QStringLiteral("open-") + popup);
    press(QStringLiteral("Escape"));
    QVERIFY2(waitFor(m_window, &QQuickWindow::frameSwapped,
                     [&] {
                         m_window->update();
                         return !isShown(popup);
                     }),
             "not closed by Escape");
    QVERIFY2(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return dataViewHasKeys(); }),
             qPrintable("the keys are with "
                        + (m_window->activeFocusItem() ? m_window->activeFocusItem()->objectName() : QString("none"))));
    // And the data view's own keys work: F9 turns the axis mode over and back.
    const int mode = m_program->settings()->xAxisMode();
    press(QStringLiteral("F9"));
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return m_program->settings()->xAxisMode() != mode; }));
    press(QStringLiteral("F9"));
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return m_program->settings()->xAxisMode() == mode; }));
}

// Shift+Tab from the data view reaches the bell: the arrows stay with it rather than moving the
// plots, Return opens its log, Escape closes the log and then hands the keys back.
void tst_KeysWindow::bellKeepsItsKeys()
{
    QQuickItem *bell = shownItem("logButton");
    QVERIFY(bell);
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return dataViewHasKeys(); }));
    for (int tabs = 0; !bell->hasActiveFocus() && tabs < 4; ++tabs)
        press(QStringLiteral("Shift+Tab"));
    QVERIFY(bell->hasActiveFocus());
    const double left = m_presenter->navigationLeftX(), right = m_presenter->navigationRightX();
    const double cursor = m_presenter->cursorPosition();
    for (const char *key : {"Left", "Right", "Up", "Down"})
        press(QString::fromLatin1(key));
    QTest::qWait(50);
    QVERIFY(bell->hasActiveFocus());
    QCOMPARE(m_presenter->navigationLeftX(), left);
    QCOMPARE(m_presenter->navigationRightX(), right);
    QCOMPARE(m_presenter->cursorPosition(), cursor);
    press(QStringLiteral("Return"));
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return isShown("logPanel"); }));
    press(QStringLiteral("Escape"));
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return !isShown("logPanel"); }));
    QVERIFY(bell->hasActiveFocus());
    press(QStringLiteral("Escape"));
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return dataViewHasKeys(); }));
}

// The layout's editing and the laps on the plots are the title bar's buttons alone, not entries of
// the Workspace menu: Tab reaches them in the title bar's order, Space and Return press them, and
// the button keeps the keys for the next press.
void tst_KeysWindow::titleBarTogglesByKeys()
{
    QObject *workspaceMenu = m_window->rootObject()->findChild<QObject *>(QStringLiteral("workspaceMenu"));
    QVERIFY(workspaceMenu);
    press(QStringLiteral("Alt+W"));
    QVERIFY(
        waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return workspaceMenu->property("visible").toBool(); }));
    QStringList entries;
    const int count = workspaceMenu->property("count").toInt();
    for (int i = 0; i < count; ++i) {
        QQuickItem *item = nullptr;
        QMetaObject::invokeMethod(workspaceMenu, "itemAt", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, i));
        if (item && !item->property("text").toString().isEmpty())
            entries.append(item->property("text").toString());
    }
    grab(QStringLiteral("workspace-menu"));
    press(QStringLiteral("Escape"));
    QVERIFY(
        waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return !workspaceMenu->property("visible").toBool(); }));
    for (const char *entry : {"Add Floating Gauge", "Pages…", "Manage Workspaces…"})
        QVERIFY2(entries.contains(QString::fromUtf8(entry)), qPrintable(entries.join(", ")));
    for (const QString &entry : std::as_const(entries))
        QVERIFY2(!entry.contains(QLatin1String("Layout")) && !entry.contains(QLatin1String("Laps")), qPrintable(entry));

    QQuickItem *editing = shownItem(QStringLiteral("layoutEditingButton"));
    QQuickItem *laps = shownItem(QStringLiteral("lapsButton"));
    QVERIFY(editing && laps);
    QObject *layout = m_window->rootObject()->property("layout").value<QObject *>();
    QVERIFY(layout);
    const bool lapsShown = layout->property("showLaps").toBool();
    QVERIFY(!layout->property("layoutEditing").toBool());
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return dataViewHasKeys(); }));
    QStringList path;
    for (int tabs = 0; m_window->activeFocusItem() != editing && tabs < 100; ++tabs) {
        press(QStringLiteral("Tab"));
        path.append(m_window->activeFocusItem() ? m_window->activeFocusItem()->objectName() : QString());
    }
    QVERIFY2(editing->hasActiveFocus(), qPrintable(path.join(", ")));
    grab(QStringLiteral("title-edit-focused"));
    press(QStringLiteral("Space"));
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return layout->property("layoutEditing").toBool(); }));
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return !shownItems("paneControls").isEmpty(); }));
    QVERIFY(editing->hasActiveFocus());
    press(QStringLiteral("Tab"));
    QVERIFY2(
        laps->hasActiveFocus(),
        qPrintable(m_window->activeFocusItem() ? m_window->activeFocusItem()->objectName() : QStringLiteral("none")));
    press(QStringLiteral("Space"));
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped,
                    [&] { return layout->property("showLaps").toBool() != lapsShown; }));
    grab(QStringLiteral("title-laps-pressed"));
    press(QStringLiteral("Return"));
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped,
                    [&] { return layout->property("showLaps").toBool() == lapsShown; }));
    QVERIFY(laps->hasActiveFocus());
    press(QStringLiteral("Shift+Tab"));
    QVERIFY(editing->hasActiveFocus());
    press(QStringLiteral("Return"));
    QVERIFY(
        waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return !layout->property("layoutEditing").toBool(); }));
    // A click hands the keys to the data view, as before.
    click(laps);
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped,
                    [&] { return layout->property("showLaps").toBool() != lapsShown; }));
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return dataViewHasKeys(); }));
    click(laps);
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped,
                    [&] { return layout->property("showLaps").toBool() == lapsShown; }));
}

void tst_KeysWindow::nothingCut_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("1250x720") << QSize(1250, 720);
    QTest::newRow("1920x1080") << QSize(1920, 1080);
}

// Every control of every pane's bar in layout editing lies inside its bar and pane, the lap
// views' buttons inside their views, every sector of the split times in its table, the help
// panel's buttons inside it, the shortcut keys clear of the scroll bar and the last measurement
// clear of the bell.
void tst_KeysWindow::nothingCut()
{
    QFETCH(QSize, size);
    resize(size);
    const QString name = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
    QStringList cut;
    const auto within = [&](QQuickItem *item, QQuickItem *outer, const QString &what) {
        if (!item || !outer)
            cut.append(what + QStringLiteral(" missing"));
        else if (!inside(sceneRect(item), sceneRect(outer)))
            cut.append(QStringLiteral("%1 at %2 outside %3").arg(what, text(sceneRect(item)), text(sceneRect(outer))));
    };

    // The split times: each sector row and the totals inside the table's boundary.
    QQuickItem *splits = shownItem("splitTimeView");
    QQuickItem *boundary = shownItem("splitTimesBoundary", splits);
    within(shownItem("maximiseButton", splits), splits, "split times' maximise");
    for (const char *table : {"sectorLabels", "lapHeaders", "lapTotals", "specialTimes"})
        within(shownItem(table, boundary), boundary, QString::fromLatin1(table));
    QQuickItem *labels = shownItem("sectorLabels", boundary);
    if (labels && labels->property("contentHeight").toDouble() > labels->height() + 0.5)
        cut.append(QStringLiteral("sector rows %1 high in %2")
                       .arg(labels->property("contentHeight").toDouble())
                       .arg(labels->height()));
    // The lap matrix's toolbar.
    QQuickItem *matrix = shownItem("lapMatrixView");
    for (const char *control : {"modeCombo", "settingsButton", "maximiseButton"})
        within(shownItem(control, matrix), matrix, QStringLiteral("lap matrix's ") + control);
    // The last measurement, scrolled to, clear of the bell.
    QQuickItem *measurements = shownItem("measurements");
    QQuickItem *bell = shownItem("logButton");
    QVERIFY(measurements && bell);
    QMetaObject::invokeMethod(measurements, "positionViewAtEnd");
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] {
        m_window->update();
        return !measurements->property("moving").toBool();
    }));
    QQuickItem *lastRow = nullptr;
    QMetaObject::invokeMethod(measurements, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, lastRow),
                              Q_ARG(int, measurements->property("count").toInt() - 1));
    QVERIFY(lastRow);
    if (sceneRect(lastRow).intersects(sceneRect(bell)))
        cut.append(QStringLiteral("last measurement at %1 under the bell at %2")
                       .arg(text(sceneRect(lastRow)), text(sceneRect(bell))));
    grab(name);

    // Layout editing: each pane's bar inside its pane, each control inside its bar.
    step(QStringLiteral("click:layoutEditingButton"));
    QList<QQuickItem *> bars;
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] {
        bars = shownItems("paneControls");
        return bars.size() >= 7
            && std::all_of(bars.begin(), bars.end(), [](QQuickItem *bar) { return bar->height() > 0; });
    }));
    QTest::qWait(0);
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return true; }));
    grab(name + QStringLiteral("-editing"));
    cut += barsCut(bars);
    step(QStringLiteral("click:layoutEditingButton"));

    // The help panel's buttons.
    press(QStringLiteral("F1"));
    QQuickItem *panel = nullptr;
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] {
        panel = shownItem("helpPanel");
        m_window->update();
        return panel && std::abs(sceneRect(panel).right() - (size.width() - 12)) < 1;
    }));
    within(shownItem("helpOpenInBrowser", panel), panel, "help's Open in browser");
    within(shownItem("helpClose", panel), panel, "help's close");
    // The button of the veil shown while the page cannot show, with its whole text.
    if (QQuickItem *veilButton = shownItem("helpVeilOpenInBrowser", panel)) {
        within(veilButton, panel, "help veil's Open in browser");
        for (const QQuickItem *label : veilButton->findChildren<QQuickItem *>())
            if (label->property("truncated").toBool())
                cut.append(QStringLiteral("help veil's Open in browser elided"));
    }
    press(QStringLiteral("Escape"));

    // The keyboard shortcuts: every key clear of the scroll bar.
    chooseByKeys(QStringLiteral("H"), QStringLiteral("keyboardShortcutsItem"));
    QQuickItem *list = nullptr;
    QVERIFY(
        waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return (list = shownItem("shortcutList")) != nullptr; }));
    QQuickItem *scrollBar = shownItem("shortcutScrollBar", list);
    const qreal keysEnd = scrollBar ? sceneRect(scrollBar).left() : sceneRect(list).right();
    const QList<QQuickItem *> keys = shownItems("shortcutKey", list);
    if (keys.isEmpty())
        cut.append(QStringLiteral("no shortcut keys shown"));
    for (QQuickItem *key : keys)
        if (sceneRect(key).left() + key->property("contentWidth").toDouble() > keysEnd + 0.5)
            cut.append(QStringLiteral("key %1 past %2").arg(key->property("text").toString()).arg(keysEnd));
    grab(name + QStringLiteral("-shortcuts"));
    // Where the list is taller than its room, the rest is read by keys: End shows its last row,
    // Page Up a page above, Home the first row.
    const auto contentY = [&] { return list->property("contentY").toDouble() - list->property("originY").toDouble(); };
    const qreal lastY = list->property("contentHeight").toDouble() - list->height();
    QVERIFY2(lastY > 0 || size.height() > 720, "the shortcut list fits without scrolling");
    if (lastY > 0) {
        press(QStringLiteral("End"));
        QVERIFY2(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return std::abs(contentY() - lastY) < 1; }),
                 qPrintable(QString::number(contentY())));
        press(QStringLiteral("PgUp"));
        QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped,
                        [&] { return std::abs(contentY() - std::max(0.0, lastY - list->height() + 20)) < 1; }));
        press(QStringLiteral("Home"));
        QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return std::abs(contentY()) < 1; }));
    }
    press(QStringLiteral("Escape"));
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
}

// A split times pane narrower than its laps, too narrow even for one lap column of full width
// beside the sectors and the best laps: the time columns narrow so that one lap shows whole, and
// the laps scroll through the room there is, by the bar under them, the headers and totals with
// them.
void tst_KeysWindow::lapColumnsScroll()
{
    QQuickItem *splits = shownItem("splitTimeView");
    QVERIFY(splits);
    QQuickItem *lapTimes = shownItem("lapTimes", splits);
    QVERIFY(lapTimes);
    const qreal contentWidth = lapTimes->property("contentWidth").toDouble();
    const qreal column = splits->property("timeColumnWidth").toDouble();
    QVERIFY2(column < 90 && contentWidth >= 4 * column,
             qPrintable(QStringLiteral("%1 of %2").arg(contentWidth).arg(column)));
    QVERIFY2(lapTimes->width() >= column, qPrintable(QStringLiteral("lap times %1 wide").arg(lapTimes->width())));
    // At the window's smallest size the shipped layout's split times are narrower than the laps.
    QQuickItem *scrollBar = nullptr;
    const auto scrolls = [&] {
        scrollBar = shownItem("lapScrollBar", splits);
        return scrollBar && lapTimes->width() > 0 && contentWidth > lapTimes->width();
    };
    QVERIFY2(waitFor(m_window, &QQuickWindow::frameSwapped, scrolls),
             qPrintable(QStringLiteral("lap times %1 wide of %2, split times %3 wide")
                            .arg(lapTimes->width())
                            .arg(contentWidth)
                            .arg(splits->width())));
    grab(QStringLiteral("lap-columns-narrow"));
    // The scroll bar dragged to its end shows the last lap; the headers and totals go with it.
    const QRectF bar = sceneRect(scrollBar);
    const QPoint start(int(bar.left()) + 4, int(bar.center().y()));
    const QPoint end(int(bar.right()) + 40, start.y());
    QTest::mousePress(m_window, Qt::LeftButton, {}, start);
    for (int i = 1; i <= 10; ++i)
        QTest::mouseMove(m_window, start + (end - start) * i / 10);
    QTest::mouseRelease(m_window, Qt::LeftButton, {}, end);
    QQuickItem *headers = shownItem("lapHeaders", splits);
    QQuickItem *totals = shownItem("lapTotals", splits);
    QVERIFY(headers && totals);
    QVERIFY2(waitFor(m_window, &QQuickWindow::frameSwapped,
                     [&] {
                         const qreal x = lapTimes->property("contentX").toDouble();
                         return x > 0 && std::abs(x + lapTimes->width() - contentWidth) < 1
                             && headers->property("contentX").toDouble() == x
                             && totals->property("contentX").toDouble() == x;
                     }),
             qPrintable(QString::number(lapTimes->property("contentX").toDouble())));
    grab(QStringLiteral("lap-columns-scrolled"));
}

QTEST_MAIN(tst_KeysWindow)
#include "tst_keyswindow.moc"
