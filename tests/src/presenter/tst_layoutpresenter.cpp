/*
 * Checks the layout presenter against real files: reading and refusing layout documents, saving
 * changes after a delay, first-start seeding, and creating, cloning, importing, renaming and
 * deleting page files. A test writes pages and layouts into private folders, opens a Window over
 * them, acts on the presenter, and then looks at its tabs and at what is on disk. The order
 * matters, since a file written before the Window is there when it starts and one written after is
 * not. Time is moved by hand through the Window's clock, so the save delay is exact and costs no
 * waiting.
 */
#include "layoutpresenter.h"
#include "manualtime.h"
#include "messagecatcher.h"
#include "pagepresenter.h"
#include "pagespresenter.h"
#include "plotpresenter.h"
#include "privatefolders.h"
#include "savefailurenotices.h"
#include "settingspresenter.h"
#include "workspacemanager.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

// A page with a single plot. Its stored name is "ignored" on purpose: the tests expect tabs named
// after the file, so a tab with this text would show that the stored name was used.
QJsonObject leafPage(const QJsonArray &channels = {})
{
    return QJsonObject{
        {"name", "ignored"},
        {"rootPresenter",
         QJsonObject{{"object", "PlotPresenter"}, {"hasChildren", false}, {"channelSettings", channels}}}};
}

QJsonObject channel(int id, bool full)
{
    return QJsonObject{{"channelID", id}, {"fullFidelity", full}};
}

// A document in the current form, version 4, that the reader accepts. The extra keys are inserted
// last, so one with the name of a standard key replaces it.
QJsonObject layoutDoc(const QJsonArray &subwindows, const QJsonObject &extra = {})
{
    QJsonObject json{{"object", "LayoutPresenter"}, {"version", 4}, {"subwindows", subwindows}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        json.insert(it.key(), it.value());
    return json;
}

// One sub-window's entry, without a selected page. By position in the list, entry 0 is the
// auxiliary pane and entries 1 to 4 are the main panes.
QJsonObject sub(const QStringList &pages)
{
    return QJsonObject{{"pages", QJsonArray::fromStringList(pages)}};
}

} // namespace

// One window over a private data folder, with its save timer on a hand-moved clock.
struct Window
{
    // The raw pointer is taken before the timer is moved into the presenter, which owns it from
    // then on. The test keeps it to count starts and to see whether a save is pending.
    explicit Window(SettingsPresenter *settings)
    {
        auto owned = std::make_unique<ManualTimer>(&clock);
        timer = owned.get();
        layout = std::make_unique<LayoutPresenter>(settings, std::move(owned));
    }
    // The index runs from 0 to 4, with 0 for the auxiliary pane.
    PagesPresenter *pages(int i) const { return layout->pagesPresenters().at(i); }
    QStringList tabs(int i) const { return pages(i)->tabNames(); }

    // Declared ahead of the layout so that it is destroyed after it: the presenter's timer holds a
    // pointer to this clock.
    ManualClock clock;
    // Borrowed from the layout, and valid as long as the layout is.
    ManualTimer *timer = nullptr;
    std::unique_ptr<LayoutPresenter> layout;
};

class TestLayoutPresenter : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, ahead of the first init(), so the name is set before a test makes its folders.
    void initTestCase() { PrivateFolders::nameApplication("PellarisLayoutPresenterTest"); }
    void init();
    void cleanup();

    void constructionDefaults();
    void selectionFollowsVisibility();
    void subWindowNextPrevious_data();
    void subWindowNextPrevious();
    void severalChangesWriteOnce();
    void aPendingChangeIsSavedWhenTheWindowGoes();
    void rhsRatioIsNotALayoutChange();
    void readingRaisesNoLayoutStateChanged();
    void refusedDocuments_data();
    void refusedDocuments();
    void selectedPageIndex_data();
    void selectedPageIndex();
    void versionThreeSelectsLastPages();
    void missingKeysTakeReaderDefaults();
    void unknownModesReadAsDefaults_data();
    void unknownModesReadAsDefaults();
    void refusedWorkspaceDocumentKeepsPages();
    void roundTripIntoFreshWindow();
    void firstStartCopiesShippedLayout();
    void firstStartWorkspaceIsTheShippedLayout();
    void firstStartWithoutLayoutsHasNoPages();
    void channelSets();
    void gaugeEditsMarkLayoutAndChannels();
    void layoutNamingUnloadedPageLoadsIt();

    void cleanPageFileName_data();
    void cleanPageFileName();
    void createPageNamesAndPlaces();
    void createPageThatCannotWriteStaysAndTells();
    void clonePage();
    void importPage();
    void seedingHappensOnce();
    void seedingAheadCopiesEveryShippedFile();
    void renamePage_data();
    void renamePage();
    void deletePageFile();
    void changeRootFolderEmptySelectsDefault();

private:
    // Puts a page file in the user's pages folder. A failed check in here marks the test as failed
    // but returns from this helper alone, so the calling test still runs on.
    void writePage(const QString &name, const QJsonObject &json = leafPage())
    {
        QVERIFY(PrivateFolders::writeJson(m_folders->pages() + "/" + name + ".klp", json));
    }

    std::unique_ptr<PrivateFolders> m_folders;
    std::unique_ptr<SettingsPresenter> m_settings;
};

// The folders are made first and removed last, so the settings and the windows of a test exist
// only while their folders do. A failed check here makes Qt Test skip the test function.
void TestLayoutPresenter::init()
{
    m_folders = std::make_unique<PrivateFolders>();
    QVERIFY(m_folders->isValid());
    m_settings = std::make_unique<SettingsPresenter>();
}

void TestLayoutPresenter::cleanup()
{
    m_settings.reset();
    m_folders.reset();
}

// Pins what a window has with no files to read: three main panes showing, the first of them
// selected, and the settings' page folder set to the user's folder.
void TestLayoutPresenter::constructionDefaults()
{
    Window w(m_settings.get());
    LayoutPresenter &l = *w.layout;
    QCOMPARE(l.selectedSubWindowIndex(), 1);
    QCOMPARE(l.pagesPresenters().size(), 5);
    QVERIFY(l.pagesPresenters().at(0)->singlePageOnly());
    QVERIFY(!l.pagesPresenters().at(1)->singlePageOnly());
    QCOMPARE(l.layoutMode(), 3);
    QCOMPARE(l.pageFilesFolder(), m_folders->pages());
    QCOMPARE(m_settings->rootPageLayoutPath(), m_folders->pages());
    QCOMPARE(l.layoutFullPathAndFilename(), m_folders->appData() + "/layout.json");
    QCOMPARE(l.getPageFileFilter(), QString("*.klp"));
    QVERIFY(l.floatingGaugesPresenter());
    QCOMPARE(l.floatingGaugesPresenter()->parent(), &l);
    QVERIFY(l.floatingGaugesPresenter()->gauges().isEmpty());
    QVERIFY(l.pageFileSystemModel());
    QVERIFY(!w.timer->isActive()); // construction is no layout change
}

// Hiding the selected pane moves the selection to one that shows. From the auxiliary pane it goes
// to 1. From main pane 3, when the mode drops to two panes, it goes to 2, the last one left.
void TestLayoutPresenter::selectionFollowsVisibility()
{
    Window w(m_settings.get());
    LayoutPresenter &l = *w.layout;
    l.set_auxPageVisible(true);
    l.set_selectedSubWindowIndex(0);
    l.set_auxPageVisible(false);
    QCOMPARE(l.selectedSubWindowIndex(), 1);
    l.set_selectedSubWindowIndex(3);
    l.set_layoutMode(2);
    QCOMPARE(l.selectedSubWindowIndex(), 2);
}

// Two main panes show, so with the auxiliary pane hidden the cycle is 1, 2 and next and previous
// give the same pane. With it shown the cycle is 0, 1, 2, and next from 2 wraps to 0.
void TestLayoutPresenter::subWindowNextPrevious_data()
{
    QTest::addColumn<bool>("aux");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("next");
    QTest::addColumn<int>("previous");
    QTest::newRow("aux hidden, from 2") << false << 2 << 1 << 1;
    QTest::newRow("aux hidden, from 1") << false << 1 << 2 << 2;
    QTest::newRow("aux shown, from 2") << true << 2 << 0 << 1;
    QTest::newRow("aux shown, from 0") << true << 0 << 1 << 2;
}

// The selection is put back to the starting pane between the two steps, so that previous is tested
// from there and not from where next ended.
void TestLayoutPresenter::subWindowNextPrevious()
{
    QFETCH(bool, aux);
    QFETCH(int, from);
    QFETCH(int, next);
    QFETCH(int, previous);
    Window w(m_settings.get());
    LayoutPresenter &l = *w.layout;
    l.set_layoutMode(2);
    l.set_auxPageVisible(aux);
    l.set_selectedSubWindowIndex(from);
    l.selectNextSubwindow();
    QCOMPARE(l.selectedSubWindowIndex(), next);
    l.set_selectedSubWindowIndex(from);
    l.selectPreviousSubwindow();
    QCOMPARE(l.selectedSubWindowIndex(), previous);
}

// A change restarts the 500 ms save timer instead of saving at once. The changes come at 0, 300
// and 600 ms, so the one write is due at 1100 ms.
void TestLayoutPresenter::severalChangesWriteOnce()
{
    Window w(m_settings.get());
    LayoutPresenter &l = *w.layout;
    const QString file = l.layoutFullPathAndFilename();
    QSignalSpy state(&l, &LayoutPresenter::layoutStateChanged);
    QVERIFY(l.set_horisontalSplitRatio(0.2));
    // Setting the same value again returns false and must not count, which is why three signals
    // and three timer starts are expected from four calls.
    QVERIFY(!l.set_horisontalSplitRatio(0.2));
    w.clock.advance(300ms);
    l.set_auxPageSplitRatio(0.3);
    w.clock.advance(300ms);
    l.set_layoutMode(4);
    QCOMPARE(state.size(), 3);
    QCOMPARE(w.timer->starts(), 3);
    // At 1099 ms there is still no file, although the first two changes are more than 500 ms old.
    // The next millisecond writes all three together.
    w.clock.advance(499ms);
    QVERIFY(!QFile::exists(file));
    w.clock.advance(1ms);
    QVERIFY(QFile::exists(file));
    QCOMPARE(PrivateFolders::readJson(file).value("horisontalSplitRatio").toDouble(), 0.2);
    QCOMPARE(PrivateFolders::readJson(file).value("layoutMode").toInt(), 4);
    QVERIFY(!w.timer->isActive());
}

// The delay must not lose a change when the window closes within it: destroying the presenter
// writes what is pending.
void TestLayoutPresenter::aPendingChangeIsSavedWhenTheWindowGoes()
{
    QString file;
    {
        // The inner scope ends the window's life, and the path is copied out because it is needed
        // after that.
        Window w(m_settings.get());
        file = w.layout->layoutFullPathAndFilename();
        w.layout->set_layoutMode(2);
        w.clock.advance(100ms);
        QVERIFY(!QFile::exists(file));
    }
    QCOMPARE(PrivateFolders::readJson(file).value("layoutMode").toInt(), 2);
    // Nothing pending, nothing written.
    QVERIFY(QFile::remove(file));
    {
        Window w(m_settings.get());
    }
    QVERIFY(!QFile::exists(file));
}

// The right-hand ratio, the selected pane and the editing mode neither signal a layout change nor
// start the timer. The ratio is also left out of the document. The selection is stored, as the
// round trip shows, but does not cause a save by itself.
void TestLayoutPresenter::rhsRatioIsNotALayoutChange()
{
    Window w(m_settings.get());
    QSignalSpy state(w.layout.get(), &LayoutPresenter::layoutStateChanged);
    QVERIFY(w.layout->set_rhsDoubleDeckerPlotsSplitRatio(0.1));
    w.layout->set_selectedSubWindowIndex(2);
    w.layout->set_layoutEditing(true);
    QCOMPARE(state.size(), 0);
    QCOMPARE(w.timer->starts(), 0);
    QVERIFY(!w.layout->writeLayoutJson().contains("rhsDoubleDeckerPlotsSplitRatio"));
}

// Applying a document changes the same properties as the user's edits do, yet must not count as a
// change. Otherwise loading a layout would at once schedule a write of it.
void TestLayoutPresenter::readingRaisesNoLayoutStateChanged()
{
    writePage("A");
    Window w(m_settings.get());
    QSignalSpy state(w.layout.get(), &LayoutPresenter::layoutStateChanged);
    QVERIFY(w.layout->applyLayoutJson(
        layoutDoc({sub({}), sub({"A"})}, {{"layoutMode", 2}, {"horisontalSplitRatio", 0.7}})));
    QCOMPARE(w.tabs(1), QStringList{"A"});
    QCOMPARE(w.layout->layoutMode(), 2);
    QCOMPARE(state.size(), 0);
    QCOMPARE(w.timer->starts(), 0);
}

// The object name is compared with its case, and the version must be the number 3 or 4. The rows
// cover one too new, one too old, a text and a fraction.
void TestLayoutPresenter::refusedDocuments_data()
{
    QTest::addColumn<QJsonObject>("json");
    QJsonObject base = layoutDoc({sub({}), sub({"A"})}, {{"layoutMode", 1}});
    QJsonObject lower = base;
    lower["object"] = "layoutpresenter";
    QTest::newRow("object in lower case") << lower;
    // The version is printed as JSON in the row name, so the text "4" keeps its quotes and cannot
    // be mistaken for the number.
    for (const QJsonValue &version : {QJsonValue(5), QJsonValue(2), QJsonValue("4"), QJsonValue(3.5)}) {
        QJsonObject doc = base;
        doc["version"] = version;
        QTest::newRow(qPrintable("version " + QJsonDocument(QJsonArray{version}).toJson(QJsonDocument::Compact)))
            << doc;
    }
}

// Both ways of reading must turn the document down before they touch anything: the base document
// asks for layout mode 1, so a mode still at 3 shows that nothing of it was applied. The refusal
// also has to come with a reason.
void TestLayoutPresenter::refusedDocuments()
{
    QFETCH(QJsonObject, json);
    writePage("A");
    Window w(m_settings.get());
    QVERIFY(!w.layout->readLayoutJson(json));
    QVERIFY(!w.layout->applyLayoutJson(json));
    QVERIFY(w.tabs(1).isEmpty());
    QCOMPARE(w.layout->layoutMode(), 3);
    QVERIFY(!LayoutPresenter::layoutRefusalReason(json).isEmpty());
}

// A missing index and an unusable one are handled differently. Without the key the last page is
// selected, here 2 of three pages. A value out of range, a fraction or a text selects the first.
void TestLayoutPresenter::selectedPageIndex_data()
{
    QTest::addColumn<QJsonValue>("selected");
    QTest::addColumn<int>("expected");
    QTest::newRow("7 of three") << QJsonValue(7) << 0;
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << 2;
    QTest::newRow("not an integer") << QJsonValue(1.5) << 0;
    QTest::newRow("text") << QJsonValue("1") << 0;
    QTest::newRow("1") << QJsonValue(1) << 1;
}

void TestLayoutPresenter::selectedPageIndex()
{
    QFETCH(QJsonValue, selected);
    QFETCH(int, expected);
    for (const char *name : {"A", "B", "C"})
        writePage(name);
    Window w(m_settings.get());
    QJsonObject second = sub({"A", "B", "C"});
    // Undefined stands for a document without the key, so nothing is inserted for that row.
    if (!selected.isUndefined())
        second.insert("selectedPageIndex", selected);
    QVERIFY(w.layout->readLayoutJson(layoutDoc({sub({}), second})));
    QCOMPARE(w.pages(1)->selectedPageIndex(), expected);
    QCOMPARE(w.pages(1)->currentPage(), w.pages(1)->pagePresenters().at(expected));
}

// Version 3 stores a sub-window as a plain list of page names, with no place for a selected index,
// so the last page is selected. "Gone" has no file and is dropped before that choice, which leaves
// "C" selected and not an index past the end.
void TestLayoutPresenter::versionThreeSelectsLastPages()
{
    for (const char *name : {"A", "B", "C"})
        writePage(name);
    Window w(m_settings.get());
    const QJsonObject doc{{"object", "LayoutPresenter"},
                          {"version", 3},
                          {"subwindows", QJsonArray{QJsonArray{}, QJsonArray{"A", "B"}, QJsonArray{"C", "Gone"}}}};
    QVERIFY(w.layout->readLayoutJson(doc));
    QCOMPARE(w.tabs(1), (QStringList{"A", "B"}));
    QCOMPARE(w.pages(1)->currentPage()->name(), QString("B"));
    QCOMPARE(w.tabs(2), QStringList{"C"});
    QCOMPARE(w.pages(2)->currentPage()->name(), QString("C"));
}

// The first document sets values that differ from the defaults, and the second leaves the keys
// out. A missing key has to reset its value, not keep the one from the document before.
void TestLayoutPresenter::missingKeysTakeReaderDefaults()
{
    Window w(m_settings.get());
    LayoutPresenter &l = *w.layout;
    QVERIFY(l.readLayoutJson(layoutDoc({},
                                       {{"floatingGauges", QJsonArray{QJsonObject{{"channelId", 4}}}},
                                        {"showLaps", false},
                                        {"selectedSubWindowIndex", 2}})));
    QCOMPARE(l.floatingGauges().size(), 1);
    QVERIFY(l.readLayoutJson(layoutDoc({})));
    QVERIFY(l.showLaps());
    QVERIFY(l.floatingGauges().isEmpty());
    QCOMPARE(l.selectedSubWindowIndex(), 1);
}

// The layout mode is the number of main panes, 1 to 4, and the sub-window index runs from 0 to 4.
// A stored value outside these falls back to 3 or 1 while the rest of the document is still read.
void TestLayoutPresenter::unknownModesReadAsDefaults_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("expected");
    QTest::newRow("no main pane") << "layoutMode" << 0 << 3;
    QTest::newRow("five main panes") << "layoutMode" << 5 << 3;
    QTest::newRow("sub-window past the last") << "selectedSubWindowIndex" << 5 << 1;
    QTest::newRow("sub-window negative") << "selectedSubWindowIndex" << -1 << 1;
}

void TestLayoutPresenter::unknownModesReadAsDefaults()
{
    QFETCH(QString, key);
    QFETCH(int, stored);
    QFETCH(int, expected);
    Window w(m_settings.get());
    // An expected message that does not arrive fails the test, so this line also requires the
    // warning to be logged.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Unknown value .*" + key));
    QVERIFY(w.layout->readLayoutJson(layoutDoc({sub({}), sub({"A"})}, {{key, stored}})));
    // The JSON key is also the name of the property, which lets one test body serve both.
    QCOMPARE(w.layout->property(key.toLatin1()).toInt(), expected);
    QVERIFY(w.layout->isSubWindowVisible(1));
}

// The version is checked before the open pages are cleared, so a refused document leaves the
// window as it was.
void TestLayoutPresenter::refusedWorkspaceDocumentKeepsPages()
{
    writePage("A");
    Window w(m_settings.get());
    QVERIFY(w.layout->applyLayoutJson(layoutDoc({sub({}), sub({"A"})})));
    QJsonObject bad = layoutDoc({});
    bad["version"] = 9;
    QVERIFY(!w.layout->applyLayoutJson(bad));
    QCOMPARE(w.tabs(1), QStringList{"A"});
    // The window still saves on changes: the loading mark did not stick.
    QSignalSpy state(w.layout.get(), &LayoutPresenter::layoutStateChanged);
    w.layout->set_layoutMode(1);
    QCOMPARE(state.size(), 1);
}

// Sets values that differ from the defaults, writes them out, and reads them into a second window
// made after the first is gone. What matches can then only have travelled through the files and
// the document.
void TestLayoutPresenter::roundTripIntoFreshWindow()
{
    for (const char *name : {"A", "B", "C", "D"})
        writePage(name);
    QJsonObject written;
    QVariantList gauges;
    {
        Window w(m_settings.get());
        LayoutPresenter &l = *w.layout;
        QVERIFY(l.readLayoutJson(layoutDoc({sub({"D"}), sub({"A", "B"}), sub({}), sub({"C"}), sub({"A"})},
                                           {{"floatingGauges", QJsonArray{QJsonObject{{"channelId", 8}}}}})));
        FloatingGaugesPresenter *floating = l.floatingGaugesPresenter();
        const int added = floating->addGauge();
        // The gauge gets a force type, a fractional position and a custom flag, so that text,
        // number and boolean properties all make the trip.
        floating->setGaugeProperties(added, {{"gaugeType", "force"}, {"label", "G"}, {"x", 12.5}, {"custom", true}});
        gauges = floating->gauges();
        l.set_layoutMode(4);
        l.set_auxPageVisible(true);
        l.set_showLaps(false);
        l.set_auxPageSplitRatio(0.1);
        l.set_doubleDeckerPlotsSplitRatio(0.2);
        l.set_horisontalSplitRatio(0.3);
        l.set_rhsDoubleDeckerPlotsSplitRatio(0.4);
        // Index 0 is chosen because a missing index would select the last page, 1. Getting 0 back
        // shows that the index was really stored.
        w.pages(1)->set_selectedPageIndex(0);
        l.set_selectedSubWindowIndex(3);
        written = l.writeLayoutJson();
    }
    Window fresh(m_settings.get());
    LayoutPresenter &l = *fresh.layout;
    QVERIFY(l.readLayoutJson(written));
    QCOMPARE(fresh.tabs(0), QStringList{"D"});
    QCOMPARE(fresh.tabs(1), (QStringList{"A", "B"}));
    QCOMPARE(fresh.pages(1)->selectedPageIndex(), 0);
    QCOMPARE(fresh.tabs(3), QStringList{"C"});
    QCOMPARE(fresh.tabs(4), QStringList{"A"});
    // A sub-window without pages has no selection, which is -1 and not 0.
    QCOMPARE(fresh.pages(2)->selectedPageIndex(), -1);
    QCOMPARE(l.layoutMode(), 4);
    QVERIFY(l.auxPageVisible() && !l.showLaps());
    QCOMPARE(l.auxPageSplitRatio(), 0.1);
    QCOMPARE(l.doubleDeckerPlotsSplitRatio(), 0.2);
    QCOMPARE(l.horisontalSplitRatio(), 0.3);
    // Set to 0.4 above but not part of the document, so the fresh window has its default of 0.5.
    QCOMPARE(l.rhsDoubleDeckerPlotsSplitRatio(), 0.5);
    QCOMPARE(l.selectedSubWindowIndex(), 3);
    QCOMPARE(l.floatingGaugesPresenter()->gauges(), gauges);
    QCOMPARE(gauges.size(), 2);
    QCOMPARE(gauges.at(0).toMap().value("channelId").toInt(), 8);
    // Both windows' pages of one file are one page each: the same tab opened twice is one page.
    QCOMPARE(fresh.pages(1)->pagePresenters().at(0), fresh.pages(4)->pagePresenters().at(0));
}

// Editing a gauge both schedules a save and changes the channels the window needs. The navigator's
// channel is set to 0 to keep it out of the set, so what remains comes from the gauge.
void TestLayoutPresenter::gaugeEditsMarkLayoutAndChannels()
{
    m_settings->set_navigatorChannelId(0);
    Window w(m_settings.get());
    LayoutPresenter &l = *w.layout;
    FloatingGaugesPresenter *floating = l.floatingGaugesPresenter();
    // Reading gauges in is no edit.
    QVERIFY(l.readLayoutJson(layoutDoc({}, {{"floatingGauges", QJsonArray{QJsonObject{{"id", 4}}}}})));
    QVERIFY(!w.timer->isActive());
    QSignalSpy normal(&l, &LayoutPresenter::normalFidelityPlottedChannelIdsChanged);
    // Two channels change in one call, and the set must be announced once, after both.
    floating->setGaugeProperties(4, {{"channelId", 11}, {"secondaryChannelId", 12}});
    QVERIFY(w.timer->isActive());
    QCOMPARE(normal.size(), 1);
    QCOMPARE(l.normalFidelityPlottedChannelIds(), (QList<KavoriId>{KavoriId(11), KavoriId(12)}));
    floating->removeGauge(4);
    QVERIFY(l.normalFidelityPlottedChannelIds().isEmpty());
}

// With no start-up layout of the user's, the shipped one is copied into place and then read, so
// the window opens with its pages and the copy equals the shipped document.
void TestLayoutPresenter::firstStartCopiesShippedLayout()
{
    writePage("A");
    const QJsonObject shipped = layoutDoc({sub({}), sub({"A"})}, {{"layoutMode", 2}});
    QVERIFY(PrivateFolders::writeJson(m_folders->shipped() + "/default_layout.json", shipped));
    Window w(m_settings.get());
    QCOMPARE(w.tabs(1), QStringList{"A"});
    QCOMPARE(w.layout->layoutMode(), 2);
    QCOMPARE(PrivateFolders::readJson(w.layout->layoutFullPathAndFilename()), shipped);
}

// The program seeds the start-up layout before the workspace store starts: the store's first
// "default" workspace is then the shipped layout, which the window's workspace loads in place of
// an empty new-workspace document.
void TestLayoutPresenter::firstStartWorkspaceIsTheShippedLayout()
{
    const QJsonObject shipped = layoutDoc({sub({}), sub({"A"})}, {{"layoutMode", 3}});
    QVERIFY(PrivateFolders::writeJson(m_folders->shipped() + "/default_layout.json", shipped));
    QVERIFY(LayoutPresenter::seedStartupLayout());
    WorkspaceManager store(m_settings.get());
    QVERIFY(store.initialize());
    QCOMPARE(PrivateFolders::readJson(store.workspaceLayoutPath("default")), shipped);
    // A second start keeps what the user's start-up layout has become.
    const QJsonObject changed = layoutDoc({sub({})}, {{"layoutMode", 1}});
    QVERIFY(PrivateFolders::writeJson(LayoutPresenter::startupLayoutPath(), changed));
    // Returns true here as well, when the file is already there and nothing is copied: true means
    // a start-up layout exists, not that it was just made.
    QVERIFY(LayoutPresenter::seedStartupLayout());
    QCOMPARE(PrivateFolders::readJson(LayoutPresenter::startupLayoutPath()), changed);
}

// A page in the folder is not opened by itself; a layout has to name it. Without one the window
// stays empty and writes no layout file, and loading a missing file gives false.
void TestLayoutPresenter::firstStartWithoutLayoutsHasNoPages()
{
    writePage("A");
    Window w(m_settings.get());
    for (int i = 0; i < 5; ++i)
        QVERIFY(w.tabs(i).isEmpty());
    QVERIFY(!QFile::exists(w.layout->layoutFullPathAndFilename()));
    QVERIFY(!w.layout->loadDefaultLayout());
    QVERIFY(!w.layout->loadLayoutFile(m_folders->root() + "/none.json"));
}

// The window's channel sets are gathered from its visible pages, its gauges and the navigator.
// Mode 2 shows panes 1 and 2, so channel 9 on the page in pane 4 is left out.
void TestLayoutPresenter::channelSets()
{
    writePage("One", leafPage({channel(5, false), channel(6, false)}));
    writePage("Two", leafPage({channel(5, true)}));
    writePage("Hidden", leafPage({channel(9, true)}));
    m_settings->set_navigatorChannelId(0);
    Window w(m_settings.get());
    LayoutPresenter &l = *w.layout;
    QVERIFY(l.readLayoutJson(layoutDoc(
        {sub({}), sub({"One"}), sub({"Two"}), sub({}), sub({"Hidden"})},
        {{"layoutMode", 2},
         {"floatingGauges", QJsonArray{QJsonObject{{"channelId", 0}}, QJsonObject{{"secondaryChannelId", 3}}}}})));
    // Channels 5 and 6 come from page "One" and 3 from a gauge, in ascending order. The gauge with
    // channel 0 adds nothing, as 0 means no channel.
    QCOMPARE(l.normalFidelityPlottedChannelIds(), (QList<KavoriId>{KavoriId(3), KavoriId(5), KavoriId(6)}));
    // Channel 5 is in both sets: page "One" plots it at normal fidelity and page "Two" at full,
    // and neither set removes it from the other.
    QCOMPARE(l.fullFidelityPlottedChannelIds(), QList<KavoriId>{KavoriId(5)});
    QSignalSpy normal(&l, &LayoutPresenter::normalFidelityPlottedChannelIdsChanged);
    m_settings->set_navigatorChannelId(7);
    QCOMPARE(normal.size(), 1);
    QVERIFY(l.normalFidelityPlottedChannelIds().contains(KavoriId(7)));
    // A channel added on a visible page reaches the window's sets at once.
    w.pages(2)->currentPage()->rootPlot()->set_events({0x20000010});
    QCOMPARE(l.drawnEventChannelIds(), QList<KavoriId>{KavoriId(0x20000010)});
}

// A named page that is not in the window's list is looked for on disk before it is given up.
// "Later" is found there and joins the list, and "Never" has no file and is skipped without
// refusing the document.
void TestLayoutPresenter::layoutNamingUnloadedPageLoadsIt()
{
    Window w(m_settings.get());
    writePage("Later"); // made after the window listed its folder, as another window would
    QVERIFY(w.layout->readLayoutJson(layoutDoc({sub({}), sub({"Later", "Never"})})));
    QCOMPARE(w.tabs(1), QStringList{"Later"});
    QVERIFY(w.layout->availablePages()->stringList().contains("Later"));
}

// Brackets, dots, slashes, asterisks and dollar signs are removed and ".klp" is added at the end.
// "Lap (1) v2.5/B*" thus becomes "Lap 1 v25B.klp". As dots go too, a typed extension turns into
// part of the name.
void TestLayoutPresenter::cleanPageFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("file");
    QTest::newRow("plain") << "Laps"
                           << "Laps.klp";
    QTest::newRow("every cleaned character") << "Lap (1) v2.5/B*"
                                             << "Lap 1 v25B.klp";
    QTest::newRow("dollar") << "$Cost"
                            << "Cost.klp";
    QTest::newRow("backslash stays") << "a\\b"
                                     << "a\\b.klp";
    QTest::newRow("extension cleaned") << "Laps.klp"
                                       << "Lapsklp.klp";
    // Nothing is left of this name, so the result is the bare extension. renamePage() has to
    // refuse such a name.
    QTest::newRow("parent folder") << ".."
                                   << ".klp";
    QTest::newRow("climbing path") << "../../x"
                                   << "x.klp";
}

void TestLayoutPresenter::cleanPageFileName()
{
    QFETCH(QString, name);
    QFETCH(QString, file);
    QCOMPARE(LayoutPresenter::cleanPageFileName(name), file);
}

// The second and third page must not overwrite the first, so the free names "New Page Copy" and
// "New Page Copy 2" are used. The pages are placed in the selected pane, 1 in a new window.
void TestLayoutPresenter::createPageNamesAndPlaces()
{
    Window w(m_settings.get());
    for (int i = 0; i < 3; ++i)
        QVERIFY(w.layout->createPage());
    for (const char *file : {"New Page.klp", "New Page Copy.klp", "New Page Copy 2.klp"})
        QVERIFY2(QFile::exists(m_folders->pages() + "/" + file), file);
    QCOMPARE(w.tabs(1), (QStringList{"New Page", "New Page Copy", "New Page Copy 2"}));
    // The search list follows the map's order of paths, where " " sorts before ".".
    QCOMPARE(w.layout->availablePages()->stringList(), (QStringList{"New Page Copy 2", "New Page Copy", "New Page"}));
    // The file is written with an empty name, which fits the rule that the tab takes its name from
    // the file.
    const QJsonObject page = PrivateFolders::readJson(m_folders->pages() + "/New Page.klp");
    QCOMPARE(page.value("name").toString(), QString());
    QCOMPARE(page.value("rootPresenter").toObject().value("object").toString(), QString("PlotPresenter"));
}

// A new page the disk refuses stays in the window, for its next change to write, and the user
// hears why.
void TestLayoutPresenter::createPageThatCannotWriteStaysAndTells()
{
    m_settings->set_rootPageLayoutPath(m_folders->root() + "/missing/folder");
    Window w(m_settings.get());
    // The notices object is shared by the whole process, so it is reset for the count below to
    // start from nothing.
    SaveFailureNotices::instance().reset();
    QSignalSpy notices(&SaveFailureNotices::instance(), &SaveFailureNotices::noticeRaised);
    MessageCatcher messages;
    // False reports the failed write, not a missing page: the page is open in the window all the
    // same.
    QVERIFY(!w.layout->createPage());
    QCOMPARE(w.tabs(1), QStringList{"New Page"});
    QCOMPARE(w.layout->openPages().size(), 1);
    QVERIFY(!QFile::exists(m_folders->root() + "/missing/folder/New Page.klp"));
    QVERIFY(!messages.messages().isEmpty());
    QCOMPARE(notices.size(), 1);
    const QString text = notices.at(0).at(0).toString();
    QVERIFY2(text.startsWith("The new page cannot be saved to New Page.klp: No such file or directory."),
             qPrintable(text));
}

// A clone is a new file beside the original, with its own name stored in it and the plot's
// channels kept. It is neither placed in a pane nor added to the window's list of pages.
void TestLayoutPresenter::clonePage()
{
    writePage("Laps", leafPage({channel(5, false)}));
    Window w(m_settings.get());
    w.layout->clonePage("Laps");
    w.layout->clonePage("Laps");
    // Pages are found by name without the extension, so this call finds nothing and adds no third
    // copy.
    w.layout->clonePage("Laps.klp");
    QCOMPARE(QDir(m_folders->pages()).entryList({"*.klp"}),
             (QStringList{"Laps Copy 2.klp", "Laps Copy.klp", "Laps.klp"}));
    const QJsonObject copy = PrivateFolders::readJson(m_folders->pages() + "/Laps Copy.klp");
    QCOMPARE(copy.value("name").toString(), QString("Laps Copy"));
    QCOMPARE(copy.value("rootPresenter").toObject().value("channelSettings").toArray().size(), 1);
    QVERIFY(w.tabs(1).isEmpty()); // copies are not placed
    QCOMPARE(w.layout->availablePages()->stringList(), QStringList{"Laps"});
}

// Only the part before the first dot of the file name is kept, so "My.Page.klp" is imported as "My
// imported" and the user's own page "My" is left alone. A source that does not exist leaves a
// message in the log and nothing else.
void TestLayoutPresenter::importPage()
{
    writePage("My");
    QVERIFY(PrivateFolders::writeJson(m_folders->root() + "/x/My.Page.klp", leafPage()));
    Window w(m_settings.get());
    w.layout->importPage(m_folders->root() + "/x/My.Page.klp");
    QVERIFY(QFile::exists(m_folders->pages() + "/My imported.klp"));
    QVERIFY(w.layout->openPages().contains(m_folders->pages() + "/My imported.klp"));
    MessageCatcher messages;
    w.layout->importPage(m_folders->root() + "/x/None.klp");
    QVERIFY(messages.messages().contains("info: failed to import :  \"" + m_folders->root() + "/x/None.klp\""));
}

// Shipped pages are copied on the first start. A page the user deletes afterwards must not come
// back with the next window.
void TestLayoutPresenter::seedingHappensOnce()
{
    QVERIFY(PrivateFolders::writeJson(m_folders->shipped() + "/pages/Shipped.klp", leafPage()));
    {
        Window w(m_settings.get());
        QCOMPARE(w.layout->availablePages()->stringList(), QStringList{"Shipped"});
    }
    QVERIFY(QFile::remove(m_folders->pages() + "/Shipped.klp"));
    Window again(m_settings.get());
    QVERIFY(again.layout->availablePages()->stringList().isEmpty());
    QVERIFY(!QFile::exists(m_folders->pages() + "/Shipped.klp"));
}

// The program's seeding ahead, its copies made side by side on other threads: once the task
// ends, the start-up layout and every shipped page are there byte for byte, and the window reads
// them; a later start, whose files exist, copies nothing over them.
void TestLayoutPresenter::seedingAheadCopiesEveryShippedFile()
{
    // In alphabetical order, because the list is also compared with the window's available pages,
    // which are sorted by path. The pages get different channel numbers, so copies that ended up
    // under each other's names would be noticed.
    const QStringList names{"Four", "One", "Three", "Two"};
    for (int i = 0; i < names.size(); ++i)
        QVERIFY(PrivateFolders::writeJson(m_folders->shipped() + "/pages/" + names[i] + ".klp",
                                          leafPage({channel(i + 1, false)})));
    const QJsonObject shipped = layoutDoc({sub({}), sub({"One", "Two"})}, {{"layoutMode", 2}});
    QVERIFY(PrivateFolders::writeJson(m_folders->shipped() + "/default_layout.json", shipped));
    // The seeding has to start without a pages folder, as on a first start, or the test would
    // check nothing.
    QVERIFY(!QFileInfo::exists(m_folders->pages()));

    // The copying runs on other threads, so the files may be read only after this wait.
    LayoutPresenter::seedShippedFiles().wait();
    for (const QString &name : names) {
        const QByteArray copy = PrivateFolders::readAll(m_folders->pages() + "/" + name + ".klp");
        // Checked apart from the comparison: two unreadable files would both give empty bytes and
        // compare as equal.
        QVERIFY2(!copy.isEmpty(), qPrintable(name));
        QCOMPARE(copy, PrivateFolders::readAll(m_folders->shipped() + "/pages/" + name + ".klp"));
    }
    QCOMPARE(PrivateFolders::readAll(LayoutPresenter::startupLayoutPath()),
             PrivateFolders::readAll(m_folders->shipped() + "/default_layout.json"));
    {
        Window w(m_settings.get());
        QCOMPARE(w.layout->availablePages()->stringList(), names);
        QCOMPARE(w.tabs(1), (QStringList{"One", "Two"}));
    }

    // One page is edited, one deleted and the layout replaced, after the window has closed. The
    // second seeding must respect all three, the deleted page included.
    const QJsonObject changedPage = leafPage({channel(9, true)});
    QVERIFY(PrivateFolders::writeJson(m_folders->pages() + "/One.klp", changedPage));
    QVERIFY(QFile::remove(m_folders->pages() + "/Two.klp"));
    const QJsonObject changedLayout = layoutDoc({sub({"One"})}, {{"layoutMode", 1}});
    QVERIFY(PrivateFolders::writeJson(LayoutPresenter::startupLayoutPath(), changedLayout));
    LayoutPresenter::seedShippedFiles().wait();
    QCOMPARE(PrivateFolders::readJson(m_folders->pages() + "/One.klp"), changedPage);
    QVERIFY(!QFile::exists(m_folders->pages() + "/Two.klp"));
    QCOMPARE(PrivateFolders::readJson(LayoutPresenter::startupLayoutPath()), changedLayout);
}

// A name is refused if it belongs to a loaded page, if a file on disk has it, or if nothing is
// left after cleaning. A name with a path in it is accepted, since cleaning turns "../../Up" into
// "Up.klp" in the pages folder.
void TestLayoutPresenter::renamePage_data()
{
    QTest::addColumn<QString>("newName");
    QTest::addColumn<bool>("renamed");
    QTest::newRow("free name") << "Fresh" << true;
    QTest::newRow("onto a loaded page") << "B" << false;
    QTest::newRow("onto a file not loaded") << "Stray" << false;
    QTest::newRow("cleans to nothing") << "./" << false;
    QTest::newRow("climbing path stays inside") << "../../Up" << true;
}

void TestLayoutPresenter::renamePage()
{
    QFETCH(QString, newName);
    QFETCH(bool, renamed);
    writePage("A");
    writePage("B");
    Window w(m_settings.get());
    QVERIFY(w.layout->readLayoutJson(layoutDoc({sub({}), sub({"A"})})));
    // Written after the window has listed its folder, so the page is on disk but unknown to the
    // window. The rename has to look at the disk as well as at its loaded pages.
    QVERIFY(PrivateFolders::writeJson(m_folders->pages() + "/Stray.klp", leafPage()));
    const QByteArray bBefore = PrivateFolders::readAll(m_folders->pages() + "/B.klp");
    QCOMPARE(w.layout->renamePage("A", newName), renamed);
    // Gives the path after cleaning, so the check below holds for the refused names too: none of
    // them leads out of the pages folder.
    const QString newPath = w.layout->pageFilePath(newName);
    QCOMPARE(QFileInfo(newPath).absolutePath(), m_folders->pages());
    if (renamed) {
        QVERIFY(QFile::exists(newPath));
        QVERIFY(!QFile::exists(m_folders->pages() + "/A.klp"));
        // The tab shows the name as it was typed, even where cleaning has changed the file name.
        QCOMPARE(w.tabs(1), QStringList{newName});
        QVERIFY(w.layout->openPages().contains(newPath));
    } else {
        QVERIFY(QFile::exists(m_folders->pages() + "/A.klp"));
        QCOMPARE(w.tabs(1), QStringList{"A"});
        QCOMPARE(w.layout->findPageByName("B")->filePath(), m_folders->pages() + "/B.klp");
    }
    // Compared byte for byte, because a refused rename onto "B" must not even rewrite that page.
    QCOMPARE(PrivateFolders::readAll(m_folders->pages() + "/B.klp"), bBefore);
    QVERIFY(!QFile::exists(m_folders->pages() + "/.klp"));
}

// Deleting a page closes it in each pane that has it, here two, before the file is gone for good.
// Were a page left open, its next change could write the file again.
void TestLayoutPresenter::deletePageFile()
{
    writePage("A");
    Window w(m_settings.get());
    QVERIFY(w.layout->readLayoutJson(layoutDoc({sub({}), sub({"A"}), sub({"A"})}, {{"layoutMode", 2}})));
    w.layout->deletePageFile("A");
    QVERIFY(w.tabs(1).isEmpty() && w.tabs(2).isEmpty());
    QVERIFY(!QFile::exists(m_folders->pages() + "/A.klp"));
    QVERIFY(w.layout->openPages().isEmpty());

    // A file the window has not loaded is deleted as well. The log then says that no open page was
    // found for it, which is information and not a failure.
    QVERIFY(PrivateFolders::writeJson(m_folders->pages() + "/Unloaded.klp", leafPage()));
    MessageCatcher messages;
    w.layout->deletePageFile("Unloaded");
    QVERIFY(!QFile::exists(m_folders->pages() + "/Unloaded.klp"));
    QCOMPARE(messages.messages(),
             QStringList{"info: failed to find page :  \"" + m_folders->pages() + "/Unloaded.klp\""});
}

// An empty URL stands for the default folder. The settings follow the window's folder, so the
// choice holds for the next window too.
void TestLayoutPresenter::changeRootFolderEmptySelectsDefault()
{
    Window w(m_settings.get());
    QSignalSpy folder(w.layout.get(), &LayoutPresenter::pageFilesFolderChanged);
    w.layout->changeRootFolder(QUrl::fromLocalFile(m_folders->root() + "/other"));
    QCOMPARE(w.layout->pageFilesFolder(), m_folders->root() + "/other");
    w.layout->changeRootFolder(QUrl());
    QCOMPARE(w.layout->pageFilesFolder(), m_folders->pages());
    QCOMPARE(m_settings->rootPageLayoutPath(), m_folders->pages());
    // One signal for the move to the other folder and one for the way back.
    QCOMPARE(folder.size(), 2);
}

// Presenters, files and signals need no GUI, so a core application is enough and the test runs
// without a display.
QTEST_GUILESS_MAIN(TestLayoutPresenter)
#include "tst_layoutpresenter.moc"
