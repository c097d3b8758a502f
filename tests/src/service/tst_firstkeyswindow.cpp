// The window by keys from the first key press after start, with no click anywhere in the run: on
// the race session and the shipped layout as a first start shows them, under a bare X server with
// no window manager, where nothing but the program itself makes its window the one the keys go to.
// The data view's shortcuts act, a menu opened by Alt goes to its ends and round past them, each
// popup closed by Escape gives the keys back to the item that had them, and a page is added from
// the Pages… list by keys alone. Key events go to the window only; pictures go to test-output/.
#include "datafolders.h"
#include "firststart.h"
#include "kaquickview.h"
#include "layoutpresenter.h"
#include "logsdatapresenter.h"
#include "pagespresenter.h"
#include "programobjects.h"
#include "programwindow.h"
#include "racesessionfiles.h"
#include "settingspresenter.h"
#include "windowkeys.h"
#include "windowpixels.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QTemporaryDir &home()
{
    static QTemporaryDir dir;
    return dir;
}

using ProgramWindow::waitFor;
using WindowKeys::markedEntry;

} // namespace

class tst_FirstKeysWindow : public QObject
{
    Q_OBJECT

public:
    static void initMain();

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void windowTakesTheKeys();
    void dataViewShortcuts_data();
    void dataViewShortcuts();
    void menuEndsByKeys_data();
    void menuEndsByKeys();
    void escapeGivesTheKeysBack_data();
    void escapeGivesTheKeysBack();
    // Last: it adds a page to the layout.
    void pageAddedByKeys();

private:
    QObject *root() const { return m_window->rootObject(); }
    QObject *named(const QString &name) const { return root()->findChild<QObject *>(name); }
    QString focusName() const;
    bool dataViewHasKeys() const { return named(QStringLiteral("dataView"))->property("hasKeys").toBool(); }
    // A popup or dialog of that name shown, or an item of that name in view.
    bool isShown(const QString &name) const;
    QObject *openMenu() const { return WindowKeys::openMenu(m_window); }
    void press(const QString &key) { WindowKeys::press(m_window, key); }
    // Presses the keys, then waits until `done` holds; whether it did.
    template<class Done>
    bool pressUntil(const QStringList &keys, Done done);
    // Opens the File menu by Alt and its letter and runs it to its ends and round them by keys,
    // then closes it by Escape.
    void fileMenuEndsByKeys();
    // Alt and the menu's letter, Down to the entry, Return.
    void chooseByKeys(const QString &letter, const QString &entry);

    std::unique_ptr<ProgramObjects> m_program;
    KaQuickView *m_window = nullptr;
    LogsDataPresenter *m_presenter = nullptr;
};

void tst_FirstKeysWindow::initMain()
{
    ProgramWindow::prepare(home());
}

void tst_FirstKeysWindow::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs a display (the test script runs the tests under Xvfb)");
    ProgramWindow::setUpTestCase(PELLARIS_TEST_OUTPUT_DIR);
    const QString log = home().filePath("race.klo");
    QVERIFY(FirstStart::writeRaceSession(home(), RaceSessionFiles::spec(4), log));
    setShippedDataFolder(QCoreApplication::applicationDirPath() + "/..");
    // Shown by the program alone: the test never asks for the window to be activated.
    QVERIFY(FirstStart::startOnLog(m_program, home(), log, QSize(1250, 720), m_window, m_presenter));
}

void tst_FirstKeysWindow::cleanupTestCase()
{
    if (m_program)
        m_program->shutdown();
    m_program.reset();
}

void tst_FirstKeysWindow::cleanup()
{
    if (QTest::currentTestFailed() && m_window)
        m_window->grabWindow().save(QStringLiteral(PELLARIS_TEST_OUTPUT_DIR "/firstkeys-failed-%1.png")
                                        .arg(QString::fromLatin1(QTest::currentTestFunction())));
}

QString tst_FirstKeysWindow::focusName() const
{
    QQuickItem *focused = m_window->activeFocusItem();
    return focused ? QStringLiteral("%1 (%2)").arg(focused->objectName(), QString::fromLatin1(focused->metaObject()->className()))
                   : QStringLiteral("nothing");
}

bool tst_FirstKeysWindow::isShown(const QString &name) const
{
    if (!WindowPixels::named(m_window->contentItem(), name).isEmpty())
        return true;
    // A popup or a dialog: neither is an item.
    for (QObject *object : m_window->contentItem()->findChildren<QObject *>(name))
        if (!qobject_cast<QQuickItem *>(object) && object->property("visible").toBool())
            return true;
    return false;
}

template<class Done>
bool tst_FirstKeysWindow::pressUntil(const QStringList &keys, Done done)
{
    for (const QString &key : keys)
        press(key);
    return waitFor(m_window, &QQuickWindow::frameSwapped, [&] {
        m_window->update();
        return done();
    });
}

void tst_FirstKeysWindow::fileMenuEndsByKeys()
{
    QObject *menu = nullptr;
    QVERIFY2(pressUntil({QStringLiteral("Alt+F")}, [&] { return (menu = openMenu()) != nullptr; }), "no menu by Alt+F");
    // Each key, then the entry marked: the ends, and round past them both ways.
    for (const auto &[key, entry] : {std::pair{"Home", "openLogItem"}, {"Up", "quitItem"}, {"Down", "openLogItem"},
                                     {"End", "quitItem"}, {"Home", "openLogItem"}}) {
        press(QString::fromLatin1(key));
        QVERIFY2(markedEntry(menu) == QLatin1String(entry),
                 qPrintable(QStringLiteral("%1 marked %2").arg(QString::fromLatin1(key), markedEntry(menu))));
    }
    QVERIFY(pressUntil({QStringLiteral("Escape")}, [&] { return openMenu() == nullptr; }));
}

void tst_FirstKeysWindow::chooseByKeys(const QString &letter, const QString &entry)
{
    QObject *menu = nullptr;
    QVERIFY2(pressUntil({QStringLiteral("Alt+") + letter}, [&] { return (menu = openMenu()) != nullptr; }),
             qPrintable("no menu by Alt+" + letter));
    for (int downs = 0; markedEntry(menu) != entry && downs < 30; ++downs)
        press(QStringLiteral("Down"));
    QCOMPARE(markedEntry(menu), entry);
    QVERIFY(pressUntil({QStringLiteral("Return")}, [&] { return !menu->property("visible").toBool(); }));
}

// The program's window becomes the one the keys go to as it shows, and the data view has them.
void tst_FirstKeysWindow::windowTakesTheKeys()
{
    QVERIFY(waitFor(qApp, &QGuiApplication::focusWindowChanged, [&] { return QGuiApplication::focusWindow() == m_window; }));
    QVERIFY2(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return dataViewHasKeys(); }), qPrintable(focusName()));
}

void tst_FirstKeysWindow::dataViewShortcuts_data()
{
    // A key of the data view, what it changes, and the key that changes it back.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("back");
    QTest::newRow("F8: the measurements") << "F8" << "measurementsDrawer" << "isClosed" << "F8";
    QTest::newRow("Ctrl+4: four panes") << "Ctrl+4" << "layout" << "layoutMode" << "Ctrl+3";
    QTest::newRow("Ctrl+`: the aux page") << "Ctrl+`" << "layout" << "auxPageVisible" << "Ctrl+`";
}

void tst_FirstKeysWindow::dataViewShortcuts()
{
    QFETCH(QString, key);
    QFETCH(QString, object);
    QFETCH(QString, property);
    QFETCH(QString, back);
    QObject *target = object == QLatin1String("layout") ? root()->property("layout").value<QObject *>() : named(object);
    QVERIFY(target);
    const QVariant before = target->property(qPrintable(property));
    QVERIFY2(pressUntil({key}, [&] { return target->property(qPrintable(property)) != before; }),
             qPrintable(key + " did nothing; the keys are with " + focusName()));
    QVERIFY(pressUntil({back}, [&] { return target->property(qPrintable(property)) == before; }));
}

void tst_FirstKeysWindow::menuEndsByKeys_data()
{
    // The keys that open a menu, an entry marked, a key; then the entry marked.
    QTest::addColumn<QStringList>("open");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("to");
    QTest::newRow("File: End") << QStringList{"Alt+F"} << "openLogItem" << "End" << "quitItem";
    QTest::newRow("File: Home") << QStringList{"Alt+F"} << "quitItem" << "Home" << "openLogItem";
    QTest::newRow("File: Up on the first") << QStringList{"Alt+F"} << "openLogItem" << "Up" << "quitItem";
    QTest::newRow("Help: Up on the first") << QStringList{"Alt+H"} << "pageHelpItem" << "Up" << "releaseNotesItem";
    // Alt alone gives the bar the keys, and Down opens its first menu.
    QTest::newRow("Alt, Down: End") << QStringList{"Alt", "Down"} << "openLogItem" << "End" << "quitItem";
}

// A menu opened by keys before any click answers every key it answers after one.
void tst_FirstKeysWindow::menuEndsByKeys()
{
    QFETCH(QStringList, open);
    QFETCH(QString, from);
    QFETCH(QString, key);
    QFETCH(QString, to);
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return dataViewHasKeys(); }));
    QObject *menu = nullptr;
    QVERIFY2(pressUntil(open, [&] { return (menu = openMenu()) != nullptr; }), qPrintable(open.join(", ")));
    for (int index = 0; index < menu->property("count").toInt() && markedEntry(menu) != from; ++index)
        menu->setProperty("currentIndex", index);
    QCOMPARE(markedEntry(menu), from);
    press(key);
    QCOMPARE(markedEntry(menu), to);
    QQuickItem *marked = root()->findChild<QQuickItem *>(to);
    QVERIFY(marked && marked->hasActiveFocus() && marked->property("highlighted").toBool());
    QVERIFY(pressUntil({QStringLiteral("Escape")}, [&] { return openMenu() == nullptr; }));
    QVERIFY2(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return dataViewHasKeys(); }), qPrintable(focusName()));
}

void tst_FirstKeysWindow::escapeGivesTheKeysBack_data()
{
    // What has the keys first ("" the data view), the menu entry or the key that opens the popup
    // or dialog, and its name; Escape closes it and the keys go back to where they were.
    QTest::addColumn<QString>("holder");
    QTest::addColumn<QString>("opens");
    QTest::addColumn<QString>("popup");
    QTest::newRow("page search") << "" << "Ctrl+P" << "pageSearch";
    QTest::newRow("keyboard shortcuts") << "" << "H/keyboardShortcutsItem" << "shortcutsPopup";
    QTest::newRow("open-log dialog") << "" << "F/openLogItem" << "openLogDialog";
    QTest::newRow("session constants dialog") << "" << "F/sessionConstantsItem" << "sessionConstantsPopup";
    QTest::newRow("pages") << "" << "W/pagesItem" << "pageExplorer";
    QTest::newRow("keyboard shortcuts from the measurements")
        << "measurements" << "H/keyboardShortcutsItem" << "shortcutsPopup";
    QTest::newRow("pages from the measurements") << "measurements" << "W/pagesItem" << "pageExplorer";
}

void tst_FirstKeysWindow::escapeGivesTheKeysBack()
{
    QFETCH(QString, holder);
    QFETCH(QString, opens);
    QFETCH(QString, popup);
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return dataViewHasKeys(); }));
    QQuickItem *held = nullptr;
    if (!holder.isEmpty()) {
        held = root()->findChild<QQuickItem *>(holder);
        QVERIFY(held);
        for (int tabs = 0; !held->hasActiveFocus() && tabs < 100; ++tabs)
            press(QStringLiteral("Tab"));
        QVERIFY2(held->hasActiveFocus(), qPrintable(focusName()));
    }
    if (opens.contains('/'))
        chooseByKeys(opens.section('/', 0, 0), opens.section('/', 1));
    else
        press(opens);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return isShown(popup); }), "not opened");
    QVERIFY2(waitFor(m_window, &QQuickWindow::frameSwapped, [&] {
        return !dataViewHasKeys() && (!held || !held->hasActiveFocus());
    }), "the popup has not taken the keys");
    QVERIFY2(pressUntil({QStringLiteral("Escape")}, [&] { return !isShown(popup); }), "not closed by Escape");
    QVERIFY2(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return held ? held->hasActiveFocus() : dataViewHasKeys(); }),
             qPrintable("the keys are with " + focusName()));
    // The item the keys went back to gives them on to the data view as it does, and the data
    // view's keys and the menus' work as before the popup.
    if (held)
        QVERIFY(pressUntil({QStringLiteral("Escape")}, [&] { return dataViewHasKeys(); }));
    QObject *drawer = named(QStringLiteral("measurementsDrawer"));
    const bool closed = drawer->property("isClosed").toBool();
    QVERIFY(pressUntil({QStringLiteral("F8")}, [&] { return drawer->property("isClosed").toBool() != closed; }));
    QVERIFY(pressUntil({QStringLiteral("F8")}, [&] { return drawer->property("isClosed").toBool() == closed; }));
    fileMenuEndsByKeys();
}

// Alt and W, Down to Pages…, Return: the list has the keys and marks the row they act on; End,
// Home and Down choose, and Return adds the chosen page to the selected sub-window.
void tst_FirstKeysWindow::pageAddedByKeys()
{
    auto *layout = qobject_cast<LayoutPresenter *>(root()->property("layout").value<QObject *>());
    QVERIFY(layout);
    PagesPresenter *pages = layout->pagesPresenters().value(layout->selectedSubWindowIndex());
    QVERIFY(pages);
    const QStringList tabsBefore = pages->tabNames();
    chooseByKeys(QStringLiteral("W"), QStringLiteral("pagesItem"));
    if (QTest::currentTestFailed())
        return;
    QObject *explorer = nullptr;
    QQuickItem *list = nullptr;
    QVERIFY(waitFor(m_window, &QQuickWindow::frameSwapped, [&] {
        explorer = named(QStringLiteral("pageExplorer"));
        list = explorer ? explorer->findChild<QQuickItem *>(QStringLiteral("pageList")) : nullptr;
        return list && list->hasActiveFocus() && explorer->property("opened").toBool();
    }));
    const QStringList names = explorer->property("names").toStringList();
    QVERIFY2(names.size() >= 3, qPrintable(names.join(", ")));
    // The row the keys are on is drawn so, and only it.
    const auto keyedRow = [&] {
        QStringList keyed;
        for (QQuickItem *row : WindowPixels::named(list, QStringLiteral("pageRow")))
            if (row->property("keyed").toBool())
                keyed.append(row->property("pageName").toString());
        return keyed;
    };
    for (const auto &[key, row] : {std::pair{"End", names.size() - 1}, {"Home", qsizetype(0)}, {"Down", qsizetype(1)}}) {
        QVERIFY2(pressUntil({QString::fromLatin1(key)}, [&] { return keyedRow() == QStringList{names.at(row)}; }),
                 qPrintable(QStringLiteral("%1: %2").arg(QString::fromLatin1(key), keyedRow().join(", "))));
        QCOMPARE(explorer->property("selectedName").toString(), names.at(row));
    }
    m_window->grabWindow().save(QStringLiteral(PELLARIS_TEST_OUTPUT_DIR "/firstkeys-pages.png"));
    QVERIFY(pressUntil({QStringLiteral("Return")}, [&] { return !explorer->property("visible").toBool(); }));
    // Added once, or selected where it was already, and shown.
    const QStringList tabs = pages->tabNames();
    QCOMPARE(tabs.count(names.at(1)), 1);
    QCOMPARE(tabs.size(), tabsBefore.size() + (tabsBefore.contains(names.at(1)) ? 0 : 1));
    QCOMPARE(tabs.value(pages->selectedPageIndex()), names.at(1));
    QVERIFY2(waitFor(m_window, &QQuickWindow::frameSwapped, [&] { return dataViewHasKeys(); }), qPrintable(focusName()));
}

QTEST_MAIN(tst_FirstKeysWindow)
#include "tst_firstkeyswindow.moc"
