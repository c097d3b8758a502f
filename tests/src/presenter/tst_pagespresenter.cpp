/*
 * Checks how a pane keeps its list of pages, its tab names and its selection, and how a page
 * loads, saves and reports changes. The data-driven part runs short scripts of steps against a
 * pane, then compares its end state and the messages logged. The other tests build their own
 * pages, in memory from JSON or from a file under a PrivateFolders root. Signal spies are attached
 * after the set-up, so that their counts cover just the action under test.
 */
#include "messagecatcher.h"
#include "pagepresenter.h"
#include "pagespresenter.h"
#include "plotpresenter.h"
#include "privatefolders.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <vector>

namespace {

// Script steps over a pane of pages A, B, C (and D, not yet added).
enum Step {
    // AddA to AddD must stay consecutive and in this order: edgeCases() derives each page's letter
    // from its distance to AddA.
    AddA,
    AddB,
    AddC,
    AddD,
    AddBElsewhere,
    SelectNext,
    SelectPrevious,
    Close0,
    Close1,
    Close5,
    CloseAll,
    Select0,
    Select1,
    Select2,
    Select7,
    SelectMinus5,
    RenameB
};

} // namespace

class TestPagesPresenter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { PrivateFolders::nameApplication("PellarisPagesPresenterTest"); }
    void edgeCases_data();
    void edgeCases();
    void singlePageOnlyReplacesThePage();
    void renamedPageChangesItsTabOnce();
    void closedPageNoLongerRenamesTabs();

    void loadedPageTakesFileBaseName();
    void pageObjectWithoutNameIsUnknown();
    void refusedRootLeavesPageEmpty();
    void topBitPreviewIdRoundTrips();
    void loadingNeverWrites();
    void previewChange_data();
    void previewChange();
    void pageFromJsonWritesNothingWithoutPath();
    void setRootPlotSignalOrder();
    void unreadableFileIsNeverRewritten();

private:
    // Smallest page document with a root that loads, an unsplit plot pane. A page built from it
    // has no file path, so its edits write nothing until setFilePath() is called.
    static QJsonObject pageJson(const QString &name)
    {
        return QJsonObject{{"name", name},
                           {"rootPresenter", QJsonObject{{"object", "PlotPresenter"}, {"hasChildren", false}}}};
    }
};

void TestPagesPresenter::edgeCases_data()
{
    QTest::addColumn<QList<int>>("steps");
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("warning");

    // Adding a page also selects it, so a script that starts with abc goes on from index 2, page
    // C.
    const QList<int> abc{AddA, AddB, AddC};
    QTest::newRow("next wraps from C to A") << (abc + QList<int>{SelectNext}) << QStringList{"A", "B", "C"} << 0 << "A"
                                            << "";
    QTest::newRow("previous wraps from A to C")
        << (abc + QList<int>{Select0, SelectPrevious}) << QStringList{"A", "B", "C"} << 2 << "C"
        << "";
    QTest::newRow("single page: next") << QList<int>{AddA, SelectNext} << QStringList{"A"} << 0 << "A"
                                       << "";
    QTest::newRow("single page: previous") << QList<int>{AddA, SelectPrevious} << QStringList{"A"} << 0 << "A"
                                           << "";
    QTest::newRow("no pages: next, previous") << QList<int>{SelectNext, SelectPrevious} << QStringList{} << -1 << ""
                                              << "";
    QTest::newRow("fourth page selected") << (abc + QList<int>{AddD}) << QStringList{"A", "B", "C", "D"} << 3 << "D"
                                          << "";
    // A page already in the pane is not added twice: the tabs stay as they are and the selection
    // moves from 2 to 1.
    QTest::newRow("adding B again selects it") << (abc + QList<int>{AddB}) << QStringList{"A", "B", "C"} << 1 << "B"
                                               << "";
    QTest::newRow("another pane's page ignored")
        << (abc + QList<int>{AddBElsewhere, Select2}) << QStringList{"A", "B", "C"} << 2 << "C"
        << "";
    // Closing the selected page selects its left neighbour, here index 1 to 0. The first page has
    // none, so in the next row index 0 stays and now means B.
    QTest::newRow("close selected B") << (abc + QList<int>{Select1, Close1}) << QStringList{"A", "C"} << 0 << "A"
                                      << "";
    QTest::newRow("close selected first A") << (abc + QList<int>{Select0, Close0}) << QStringList{"B", "C"} << 0 << "B"
                                            << "";
    // The selection follows the page and not the number: C was at index 2 and is at 1 once A is
    // gone.
    QTest::newRow("close A while C selected") << (abc + QList<int>{Close0}) << QStringList{"B", "C"} << 1 << "C"
                                              << "";
    QTest::newRow("close the only page") << QList<int>{AddA, Close0} << QStringList{} << -1 << ""
                                         << "";
    QTest::newRow("close 5 of three") << (abc + QList<int>{Close5}) << QStringList{"A", "B", "C"} << 2 << "C"
                                      << "";
    QTest::newRow("close all") << (abc + QList<int>{CloseAll}) << QStringList{} << -1 << ""
                               << "";
    // An index out of range is stored as given and leaves no current page. One that is too high
    // also logs a warning, a negative one does not.
    QTest::newRow("select 7 of three") << (abc + QList<int>{Select7}) << QStringList{"A", "B", "C"} << 7 << ""
                                       << "warning: Selected page index out of bounds: 7";
    QTest::newRow("select -5") << (abc + QList<int>{SelectMinus5}) << QStringList{"A", "B", "C"} << -5 << ""
                               << "";
}

void TestPagesPresenter::edgeCases()
{
    QFETCH(QList<int>, steps);
    QFETCH(QStringList, tabs);
    QFETCH(int, selected);
    QFETCH(QString, current);
    QFETCH(QString, warning);

    PrivateFolders folders;
    // Parent of the pages, so it deletes them, including those the row never adds. Declared before
    // the pane, it is destroyed after it, and the pane does not outlive its pages.
    QObject owner;
    QMap<int, PagePresenter *> pages;
    // The letter comes from the step's distance to AddA: AddC is 2 further on, and 'A' + 2 gives
    // page C.
    for (int step : {AddA, AddB, AddC, AddD})
        pages[step] = new PagePresenter(&owner, pageJson(QString(QChar('A' + step - AddA))));
    PagesPresenter pane(nullptr, 1, false);
    MessageCatcher messages;
    for (int step : steps) {
        switch (step) {
        case AddA:
        case AddB:
        case AddC:
        case AddD:
            pane.addPage(pages[step], 1);
            break;
        case AddBElsewhere:
            pane.addPage(pages[AddB], 2);
            break;
        case SelectNext:
            pane.selectNextPage();
            break;
        case SelectPrevious:
            pane.selectPreviousPage();
            break;
        case Close0:
            pane.closePage(0);
            break;
        case Close1:
            pane.closePage(1);
            break;
        case Close5:
            pane.closePage(5);
            break;
        case CloseAll:
            pane.closeAllPages();
            break;
        case Select0:
            pane.set_selectedPageIndex(0);
            break;
        case Select1:
            pane.set_selectedPageIndex(1);
            break;
        case Select2:
            pane.set_selectedPageIndex(2);
            break;
        case Select7:
            pane.set_selectedPageIndex(7);
            break;
        case SelectMinus5:
            pane.set_selectedPageIndex(-5);
            break;
        }
    }
    QCOMPARE(pane.tabNames(), tabs);
    QCOMPARE(pane.selectedPageIndex(), selected);
    QCOMPARE(pane.currentPage() ? pane.currentPage()->name() : QString(), current);
    QCOMPARE(messages.messages(), warning.isEmpty() ? QStringList() : QStringList{warning});
}

void TestPagesPresenter::singlePageOnlyReplacesThePage()
{
    PrivateFolders folders;
    PagePresenter a(nullptr, pageJson("A"));
    PagePresenter b(nullptr, pageJson("B"));
    PagesPresenter aux(nullptr, 0, true);
    aux.addPage(&a, 0);
    // Connected after A was added, so the list holds just what adding B causes: null when A is
    // closed, then B. Receivers of this signal therefore have to accept a null page.
    QList<PagePresenter *> currents;
    connect(&aux, &PagesPresenter::currentPageChanged, this, [&](PagePresenter *page) { currents << page; });
    QSignalSpy visible(&aux, &PagesPresenter::visiblePagesChanged);
    aux.addPage(&b, 0);
    QCOMPARE(aux.pagePresenters(), (QList<PagePresenter *>{&b}));
    QCOMPARE(aux.selectedPageIndex(), 0);
    QCOMPARE(currents, (QList<PagePresenter *>{nullptr, &b}));
    QCOMPARE(visible.size(), 2); // the close, then the add
}

void TestPagesPresenter::renamedPageChangesItsTabOnce()
{
    PrivateFolders folders;
    PagePresenter a(nullptr, pageJson("A"));
    PagesPresenter pane(nullptr, 1, false);
    pane.addPage(&a, 1);
    QSignalSpy tabs(&pane, &PagesPresenter::tabNamesChanged);
    a.set_name("Z");
    QCOMPARE(tabs.size(), 1);
    QCOMPARE(pane.tabNames(), QStringList{"Z"});
    // The tab already reads Z, because the pane follows the page's name by itself. Reporting the
    // same name again emits nothing.
    pane.renamePage(&a);
    QCOMPARE(tabs.size(), 1);
}

void TestPagesPresenter::closedPageNoLongerRenamesTabs()
{
    PrivateFolders folders;
    PagePresenter a(nullptr, pageJson("A"));
    PagesPresenter pane(nullptr, 1, false);
    pane.addPage(&a, 1);
    pane.closeAllPages();
    QSignalSpy tabs(&pane, &PagesPresenter::tabNamesChanged);
    // The page outlives the close, being a local of this test, but the pane has let go of it, so
    // the new name reaches no tab.
    a.set_name("Z");
    QCOMPARE(tabs.size(), 0);
    QVERIFY(!pane.currentPage());
}

void TestPagesPresenter::loadedPageTakesFileBaseName()
{
    PrivateFolders folders;
    // The name is cut at the first dot, so A.b.klp gives A, and it wins over the name stored
    // inside the file.
    const QString path = folders.root() + "/A.b.klp";
    QVERIFY(PrivateFolders::writeJson(path, pageJson("Inside")));
    PagePresenter page(nullptr, path);
    QCOMPARE(page.name(), QString("A"));
    QVERIFY(page.rootPlot());
}

void TestPagesPresenter::pageObjectWithoutNameIsUnknown()
{
    PrivateFolders folders;
    QJsonObject json = pageJson("x");
    json.remove("name");
    PagePresenter page(nullptr, json);
    QCOMPARE(page.name(), QString("unknown"));
}

void TestPagesPresenter::refusedRootLeavesPageEmpty()
{
    PrivateFolders folders;
    // The root has no "object" key and is refused. The page then takes nothing else from the
    // document either: the name stays empty instead of N, and the preview id is 0 instead of 5.
    PagePresenter page(
        nullptr, QJsonObject{{"name", "N"}, {"previewId", 5}, {"rootPresenter", QJsonObject{{"hasChildren", false}}}});
    QVERIFY(!page.rootPlot());
    QCOMPARE(page.name(), QString());
    QCOMPARE(page.previewChannelId(), 0u);
}

void TestPagesPresenter::topBitPreviewIdRoundTrips()
{
    PrivateFolders folders;
    PagePresenter page(nullptr, pageJson("P"));
    page.set_previewChannelId(0x80000001u);
    const QJsonObject json = page.toJson();
    // The id is written as a signed 32-bit number, here -2147483647 for 0x80000001, and has to
    // come back as the same unsigned value.
    QCOMPARE(json.value("previewId").toInteger(), qint64(int32_t(0x80000001u)));
    PagePresenter back(nullptr, json);
    QCOMPARE(back.previewChannelId(), 0x80000001u);
}

void TestPagesPresenter::loadingNeverWrites()
{
    PrivateFolders folders;
    const QString path = folders.root() + "/Kept.klp";
    // A document in its own spelling: a re-write would come out different.
    const QByteArray original =
        R"({"name":"Other","previewId":3,"rootPresenter":{"object":"PlotPresenter","hasChildren":false,"plotType":2}})";
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(original);
    file.close();
    {
        // The inner block destroys the page before the bytes are compared, so a write on loading
        // or on destruction would show.
        PagePresenter page(nullptr, path);
        QCOMPARE(page.rootPlot()->plotType(), PlotPresenter::TrackMap);
        QCOMPARE(page.previewChannelId(), 3u);
    }
    QCOMPARE(PrivateFolders::readAll(path), original);
}

void TestPagesPresenter::previewChange_data()
{
    QTest::addColumn<uint>("value");
    QTest::addColumn<bool>("saves");
    QTest::newRow("same value") << 0u << false;
    QTest::newRow("new value") << 42u << true;
}

void TestPagesPresenter::previewChange()
{
    QFETCH(uint, value);
    // Serves as the expected return value, as the count of each signal (false is 0, true is 1) and
    // as whether the file exists. A page from a missing file starts with id 0, so setting 0
    // changes nothing.
    QFETCH(bool, saves);
    PrivateFolders folders;
    const QString path = folders.root() + "/P.klp";
    PagePresenter page(nullptr, path); // missing file: default tree, nothing written yet
    QVERIFY(!QFile::exists(path));
    QSignalSpy id(&page, &PagePresenter::previewChannelIdChanged);
    QSignalSpy settings(&page, &PagePresenter::previewSettingsChanged);
    QCOMPARE(page.set_previewChannelId(value), saves);
    QCOMPARE(id.size(), int(saves));
    QCOMPARE(settings.size(), int(saves));
    QCOMPARE(QFile::exists(path), saves);
    if (saves)
        QCOMPARE(PrivateFolders::readJson(path).value("previewId").toInt(), int(value));
}

void TestPagesPresenter::pageFromJsonWritesNothingWithoutPath()
{
    PrivateFolders folders;
    PagePresenter page(nullptr, pageJson("P"));
    QVERIFY(!page.saveToDisk());
    const QString path = folders.root() + "/P.klp";
    page.setFilePath(path);
    // An edit in the root pane makes the page save itself once it has a path; no call of
    // saveToDisk() is needed.
    page.rootPlot()->set_showXAxis(false); // document default is true
    QVERIFY(QFile::exists(path));
}

void TestPagesPresenter::setRootPlotSignalOrder()
{
    PrivateFolders folders;
    PagePresenter page(nullptr, pageJson("P"));
    // Kept to show that the replaced pane is cut off: it still exists after setRootPlot(), but
    // adding a channel to it raises none of the page's signals.
    PlotPresenter *old = page.rootPlot();
    auto *root = new PlotPresenter(&page);
    QStringList order;
    connect(&page, &PagePresenter::rootPlotChanged, this, [&] { order << "root"; });
    connect(&page, &PagePresenter::childPlottedChannelIdsChanged, this, [&] { order << "plotted"; });
    connect(&page, &PagePresenter::childDrawnEventIdsChanged, this, [&] { order << "drawn"; });
    connect(&page, &PagePresenter::layoutChanged, this, [&] { order << "layout"; });
    page.setRootPlot(root);
    QCOMPARE(order, (QStringList{"root", "plotted", "drawn", "layout"}));
    order.clear();
    old->addChannel(4);
    QVERIFY(order.isEmpty());
}

void TestPagesPresenter::unreadableFileIsNeverRewritten()
{
    PrivateFolders folders;
    const QString path = folders.root() + "/Broken.klp";
    const QByteArray broken = "{ not json";
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(broken);
    file.close();
    MessageCatcher messages;
    PagePresenter page(nullptr, path);
    QCOMPARE(messages.messages(),
             QStringList{"info: Page file refused, it holds no valid \"rootPresenter\": \"" + path + "\""});
    QCOMPARE(page.name(), QString("Broken"));
    QVERIFY(!page.rootPlot());
    // An edit normally triggers a save. After a refused file neither the edit nor a direct
    // saveToDisk() may write, or the user's damaged document would be replaced by an empty page.
    page.set_previewChannelId(9);
    QVERIFY(!page.saveToDisk());
    QCOMPARE(PrivateFolders::readAll(path), broken);
}

// Runs with a QCoreApplication and no GUI. The .moc include below is needed because the Q_OBJECT
// class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestPagesPresenter)
#include "tst_pagespresenter.moc"
