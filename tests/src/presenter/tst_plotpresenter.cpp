/*
 * Exercises the tree of plot panes: splitting a pane, removing one, passing changes up to the
 * root, and reading and writing the tree as JSON. A split is queued, so the tests run the event
 * loop before they touch the new children. A removal changes the tree at once and leaves just the
 * deletion of the old panes to the event loop. Changes climb from child to parent, which is why
 * most spies listen on a pane above the one edited. The JSON tests feed small documents to
 * fromJson(), then check the values taken and what toJson() gives back.
 */
#include "channelsetupmodel.h"
#include "histogramsettings.h"
#include "pagepresenter.h"
#include "plotpresenter.h"
#include "privatefolders.h"

#include <QJsonArray>
#include <QMetaProperty>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

class TestPlotPresenter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { PrivateFolders::nameApplication("PellarisPlotPresenterTest"); }

    void addLeftTwiceSplitsOnce();
    void childChangeReachesTheRootOnce_data();
    void childChangeReachesTheRootOnce();
    void splitContent_data();
    void splitContent();
    void canSplitByDepth();
    void removingRootChildPromotesAndSavesThenDeletes();
    void removingLeafLiftsSplitSibling();
    void removingTwiceChangesTheTreeOnce();
    void plotTypeRule_data();
    void plotTypeRule();
    void histogramGatingAddsFullFidelityChannel();
    void gaugeAreaChannelsFromCarriedGauges();
    void splitReadWithoutChildSurvivesRemoval();
    void eventsBelowRootReachTheRoot();

    void minimalLeafTakesDocumentDefaults();
    void refusedDocuments_data();
    void refusedDocuments();
    void unknownChoicesReadAsDefaults_data();
    void unknownChoicesReadAsDefaults();
    void displayedChannelsWinOverChannelSettings();
    void topBitChannelIdRoundTrips();
    void rangeCentresReadVisible();
    void threeLevelTreeRoundTrips();
    void carriedGaugesAndLapMatrixModeRoundTrip();

private:
    // The second entry has a scaling mode set explicitly, so a comparison of whole lists covers
    // more than the channel ids.
    static PlotChannelSettingsList twoChannels()
    {
        PlotChannelSettings a;
        a.channelID = 11;
        PlotChannelSettings b;
        b.channelID = 12;
        b.scalingMode = PlotChannelSettings::ScaleToReferenceAxis;
        return {a, b};
    }
    // Holds just the two keys an unsplit pane needs to be accepted. Entries of extra are inserted
    // last and replace a key of the same name.
    static QJsonObject leaf(const QJsonObject &extra = {})
    {
        QJsonObject json{{"object", "PlotPresenter"}, {"hasChildren", false}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            json.insert(it.key(), it.value());
        return json;
    }
    // An empty child object is left out of the document altogether, which is how a test gets a
    // split that lacks a half. leaf() is never empty, so it always counts as a child. The ratio is
    // fixed at 0.3, which the round trip test looks for again.
    static QJsonObject split(int type, const QJsonObject &child1, const QJsonObject &child2)
    {
        QJsonObject json{{"object", "PlotPresenter"}, {"hasChildren", true}, {"splitType", type}, {"splitRatio", 0.3}};
        if (!child1.isEmpty())
            json.insert("child1", child1);
        if (!child2.isEmpty())
            json.insert("child2", child2);
        return json;
    }
};

// Two requests made before the event loop runs must give one split. If the second also took
// effect, the pane would get more than two direct children or one of its halves would be split in
// turn.
void TestPlotPresenter::addLeftTwiceSplitsOnce()
{
    PlotPresenter pane;
    QSignalSpy layout(&pane, &PlotPresenter::layoutChanged);
    pane.addLeft();
    pane.addLeft();
    QVERIFY(!pane.hasChildren()); // deferred to the event loop
    QCoreApplication::processEvents();
    QVERIFY(pane.hasChildren());
    QCOMPARE(pane.splitDirection(), PlotPresenter::Horizontal);
    QVERIFY(!pane.firstChild()->hasChildren());
    QVERIFY(!pane.secondChild()->hasChildren());
    QCOMPARE(pane.findChildren<PlotPresenter *>(Qt::FindDirectChildrenOnly).size(), 2);
}

void TestPlotPresenter::childChangeReachesTheRootOnce_data()
{
    // Picks the branch of the switch in the test: 0 empties the channel list, 1 sets full
    // fidelity, and 2 falls to the default branch and moves the split ratio.
    QTest::addColumn<int>("edit");
    QTest::newRow("channels") << 0;
    QTest::newRow("full fidelity") << 1;
    QTest::newRow("split ratio") << 2;
}

// The page writes its file at each layout change of its root: one edit of a pane two levels
// down is one change there, not one for each road it takes up.
void TestPlotPresenter::childChangeReachesTheRootOnce()
{
    QFETCH(int, edit);
    PlotPresenter root;
    // Each split needs its own run of the event loop, because secondChild() is only there to be
    // split further once the first request has been carried out.
    root.addDown();
    QCoreApplication::processEvents();
    root.secondChild()->addLeft();
    QCoreApplication::processEvents();
    PlotPresenter *pane = root.secondChild()->firstChild();
    QVERIFY(pane);
    // Filled before the spy is attached: the set-up is then not counted, and the first two edits
    // have entries to change.
    pane->setChannelSettings(twoChannels());
    QSignalSpy layout(&root, &PlotPresenter::layoutChanged);
    switch (edit) {
    case 0:
        pane->setChannelSettings({});
        break;
    case 1:
        // Both entries are switched by this one call, and the root still hears of a single change.
        pane->setAllChannelsToFullFidelity();
        break;
    default:
        // This edit is made on the split pane one level below the root, as a ratio belongs to the
        // pane that is split and not to its halves.
        root.secondChild()->set_splitRatio(0.25);
        break;
    }
    QCOMPARE(layout.size(), 1);
}

void TestPlotPresenter::splitContent_data()
{
    QTest::addColumn<QByteArray>("slot");
    QTest::addColumn<int>("direction");
    // Tells which half inherits the old content. The new pane goes to the side named by the slot,
    // so addUp and addLeft put it first and push the content to second place, while addDown and
    // addRight leave the content first.
    QTest::addColumn<bool>("firstHasContent");
    QTest::newRow("addUp") << QByteArray("addUp") << int(PlotPresenter::Vertical) << false;
    QTest::newRow("addDown") << QByteArray("addDown") << int(PlotPresenter::Vertical) << true;
    QTest::newRow("addLeft") << QByteArray("addLeft") << int(PlotPresenter::Horizontal) << false;
    QTest::newRow("addRight") << QByteArray("addRight") << int(PlotPresenter::Horizontal) << true;
}

void TestPlotPresenter::splitContent()
{
    QFETCH(QByteArray, slot);
    QFETCH(int, direction);
    QFETCH(bool, firstHasContent);

    PlotPresenter pane;
    // These settings are chosen to differ from those of a new pane, for instance a falloff radius
    // of 3.5 against the document default of 8.0, so that the checks below can tell the inherited
    // half from the fresh one.
    pane.set_plotType(PlotPresenter::SplitTimeView);
    pane.setChannelSettings(twoChannels());
    pane.set_showXAxis(false);
    pane.set_softFalloffRadius(3.5);
    pane.histogramSettings()->set_binWidth(2.0);
    QSignalSpy layout(&pane, &PlotPresenter::layoutChanged);
    // The slot is called by its name from the data row. invokeMethod() returns false if the name
    // matches nothing invokable, so a renamed slot fails here and not in a later check.
    QVERIFY(QMetaObject::invokeMethod(&pane, slot.constData()));
    QCoreApplication::processEvents();

    QCOMPARE(int(pane.splitDirection()), direction);
    PlotPresenter *content = firstHasContent ? pane.firstChild() : pane.secondChild();
    PlotPresenter *fresh = firstHasContent ? pane.secondChild() : pane.firstChild();
    QCOMPARE(content->plotType(), PlotPresenter::SplitTimeView);
    QCOMPARE(content->channelSettings(), twoChannels());
    QVERIFY(!content->showXAxis());
    QCOMPARE(content->softFalloffRadius(), 3.5);
    QCOMPARE(content->histogramSettings()->binWidth(), 2.0);
    QCOMPARE(fresh->plotType(), PlotPresenter::LinePlot);
    QVERIFY(fresh->channelSettings().isEmpty());
    // The new half is the pane a page document gives, with both axes, not the constructed one.
    QVERIFY(fresh->showXAxis() && fresh->showYAxis());
    QVERIFY(fresh->trackMapCarCentricView());
    // Children report through the split pane; the split itself announces once at the end.
    QVERIFY(layout.size() >= 1);
    // Either half can be removed because it has a parent pane to give its place to the other half.
    // The outer pane has no parent and cannot be.
    QVERIFY(content->canRemove() && fresh->canRemove());
    QVERIFY(!pane.canRemove());
}

void TestPlotPresenter::canSplitByDepth()
{
    PlotPresenter root;
    QVERIFY(root.canSplit());
    QVERIFY(!root.canRemove());
    PlotPresenter *pane = &root;
    QList<bool> canSplit;
    // Goes down the second child each time. The root is depth 0; panes at depths 1 to 3 may be
    // split again, and the one at depth 4 may not, which gives true, true, true, false.
    for (int depth = 1; depth <= 4; ++depth) {
        pane->addDown();
        QCoreApplication::processEvents();
        pane = pane->secondChild();
        canSplit.append(pane->canSplit());
        QVERIFY(pane->canRemove());
    }
    QCOMPARE(canSplit, (QList<bool>{true, true, true, false}));
}

void TestPlotPresenter::removingRootChildPromotesAndSavesThenDeletes()
{
    PrivateFolders folders;
    const QString path = folders.root() + "/P.klp";
    // The file does not exist, so the page starts with a default root that has a parent page and a
    // path to save to.
    PagePresenter page(nullptr, path);
    PlotPresenter *root = page.rootPlot();
    root->addRight();
    QCoreApplication::processEvents();
    QPointer<PlotPresenter> oldRoot = root;
    QPointer<PlotPresenter> removed = root->firstChild();
    PlotPresenter *survivor = root->secondChild();
    // Marks the survivor, so that the plot type found in the saved file shows which pane was
    // written as the root.
    survivor->set_plotType(PlotPresenter::TrackMap);
    // The edits so far may have saved the page. With the file gone, whatever is read below must
    // have been written by remove().
    QFile::remove(path);

    removed->remove();
    QCOMPARE(page.rootPlot(), survivor);
    QCOMPARE(survivor->parent(), &page);
    QVERIFY(!survivor->canRemove());
    const QJsonObject saved = PrivateFolders::readJson(path).value("rootPresenter").toObject();
    // The fallback is true, so a missing key or a missing file fails the check instead of passing
    // as false.
    QCOMPARE(saved.value("hasChildren").toBool(true), false);
    QCOMPARE(saved.value("plotType").toInt(), int(PlotPresenter::TrackMap));
    QVERIFY(oldRoot && removed); // deletion waits for the event loop
    // Deferred deletions are posted events that processEvents() does not deliver when no event
    // loop is running, so they are sent explicitly. The QPointers turn null once the objects are
    // gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!oldRoot && !removed);
}

void TestPlotPresenter::removingLeafLiftsSplitSibling()
{
    PlotPresenter root;
    PlotPresenter *pane = &root;
    // Builds a chain of splits down the second child. After the loop, pane is the leaf at depth 4,
    // the deepest place canSplit() allows for.
    for (int depth = 1; depth <= 4; ++depth) {
        pane->addDown();
        QCoreApplication::processEvents();
        pane = pane->secondChild();
    }
    PlotPresenter *parentPane = qobject_cast<PlotPresenter *>(pane->parent()); // depth 3
    PlotPresenter *grandparent = qobject_cast<PlotPresenter *>(parentPane->parent());
    PlotPresenter *sibling = pane; // depth 4, to be split
    // canSplit() is false for this pane, yet addLeft() still splits it: the limit is reported to
    // the caller and not enforced by the slot.
    sibling->addLeft();
    QCoreApplication::processEvents();
    sibling->set_splitRatio(0.25);
    QVERIFY(!sibling->canSplit());
    // Noted before the move, as lifting a pane recalculates canSplit() for that pane alone and
    // leaves the panes below it unchanged.
    const bool belowBefore = sibling->firstChild()->canSplit();
    QSignalSpy layout(grandparent, &PlotPresenter::layoutChanged);

    // With its first half removed, the pane at depth 3 has one half left, so that half takes its
    // place under the grandparent. The sibling moves from depth 4 to 3 as a whole, with its
    // direction, ratio and children.
    parentPane->firstChild()->remove();
    QCOMPARE(grandparent->secondChild(), sibling);
    QCOMPARE(sibling->parent(), grandparent);
    QCOMPARE(sibling->splitDirection(), PlotPresenter::Horizontal);
    QCOMPARE(sibling->splitRatio(), 0.25);
    QVERIFY(sibling->canSplit()); // now at depth 3
    QCOMPARE(sibling->firstChild()->canSplit(), belowBefore); // panes below keep theirs
    QCOMPARE(layout.size(), 1);
}

void TestPlotPresenter::removingTwiceChangesTheTreeOnce()
{
    PlotPresenter root;
    root.addDown();
    QCoreApplication::processEvents();
    PlotPresenter *kept = root.firstChild();
    PlotPresenter *middle = root.secondChild();
    middle->addLeft();
    QCoreApplication::processEvents();
    PlotPresenter *removed = middle->firstChild();
    PlotPresenter *survivor = middle->secondChild();
    removed->remove();
    // The first call has already put the survivor in the place of the middle pane. The removed
    // pane still exists, so the second call is possible, and it must not alter the tree again, for
    // example by taking the survivor or the kept pane away.
    removed->remove(); // before the deferred deletion runs
    QCOMPARE(root.firstChild(), kept);
    QCOMPARE(root.secondChild(), survivor);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(root.firstChild(), kept);
    QVERIFY(!kept->hasChildren());
}

void TestPlotPresenter::plotTypeRule_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("flagsBefore");
    QTest::addColumn<bool>("flagsAfter");
    QTest::addColumn<int>("settingsSignals");
    // The flags are already false here, yet the change to a line plot still emits once. A change
    // to a histogram emits only if a flag really changes, as the two rows below show.
    QTest::newRow("scatter to line clears and always emits")
        << int(PlotPresenter::ScatterPlot) << int(PlotPresenter::LinePlot) << false << false << 1;
    QTest::newRow("line to histogram sets and emits")
        << int(PlotPresenter::LinePlot) << int(PlotPresenter::Histogram) << false << true << 1;
    QTest::newRow("scatter to histogram, all set, emits nothing")
        << int(PlotPresenter::ScatterPlot) << int(PlotPresenter::Histogram) << true << true << 0;
}

void TestPlotPresenter::plotTypeRule()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, flagsBefore);
    QFETCH(bool, flagsAfter);
    QFETCH(int, settingsSignals);

    PlotPresenter pane;
    // The starting type is set before the list, since a type change may rewrite the flags of
    // entries already there. The spy comes after both, so it counts just the second type change.
    pane.set_plotType(PlotPresenter::PlotType(from));
    PlotChannelSettingsList list = twoChannels();
    for (PlotChannelSettings &entry : list)
        entry.fullFidelity = flagsBefore;
    pane.setChannelSettings(list);
    QSignalSpy settings(&pane, &PlotPresenter::channelSettingsChanged);
    pane.set_plotType(PlotPresenter::PlotType(to));
    QCOMPARE(settings.size(), settingsSignals);
    for (const PlotChannelSettings &entry : pane.channelSettings())
        QCOMPARE(entry.fullFidelity, flagsAfter);
}

void TestPlotPresenter::histogramGatingAddsFullFidelityChannel()
{
    PlotPresenter pane;
    pane.set_plotType(PlotPresenter::Histogram);
    pane.addChannel(7);
    QStringList order;
    connect(&pane, &PlotPresenter::layoutChanged, this, [&] { order << "layout"; });
    connect(&pane, &PlotPresenter::childPlottedChannelIdsChanged, this, [&] { order << "plotted"; });
    // Each of the two edits gives a layout change followed by a change of the plotted channels,
    // even this one, made while gating is still off. That makes four entries in a fixed order.
    pane.histogramSettings()->set_gatingChannelId(9);
    pane.histogramSettings()->set_gatingEnabled(true);
    QCOMPARE(order, (QStringList{"layout", "plotted", "layout", "plotted"}));
    // Channel 7 comes from the pane's list and 9 from the gating setting. Both need full fidelity
    // in a histogram.
    const QList<PlotPresenter::PlottedChannel> expected{{KavoriId(7), true}, {KavoriId(9), true}};
    QCOMPARE(pane.childPlottedChannelIds(), expected);
    // As a line plot the pane ignores the gating channel, although the setting was not cleared,
    // and channel 7 loses its full fidelity flag.
    pane.set_plotType(PlotPresenter::LinePlot);
    QCOMPARE(pane.childPlottedChannelIds(), (QList<PlotPresenter::PlottedChannel>{{KavoriId(7), false}}));
}

void TestPlotPresenter::gaugeAreaChannelsFromCarriedGauges()
{
    PlotPresenter pane;
    QVERIFY(pane.fromJson(leaf({{"plotType", int(PlotPresenter::GaugeArea)},
                                {"floatingGauges", QJsonArray{QJsonObject{{"channelId", 5}}}},
                                {"channelSettings", QJsonArray{QJsonObject{{"channelID", 0}}}}})));
    // The pane's own channels come first, then those of its gauges. Channel 0 is a valid id here
    // and is not skipped as if it were unset.
    const QList<PlotPresenter::PlottedChannel> expected{{KavoriId(0), false}, {KavoriId(5), false}};
    QCOMPARE(pane.childPlottedChannelIds(), expected);
    // An edit of a gauge is the pane's layout change and a change of its plotted channels.
    QStringList order;
    connect(&pane, &PlotPresenter::layoutChanged, [&order] { order << "layout"; });
    connect(&pane, &PlotPresenter::childPlottedChannelIdsChanged, [&order] { order << "plotted"; });
    // The returned id addresses the new gauge in the edit that follows. Adding it gives one layout
    // and plotted pair, and setting its secondary channel gives the next.
    const int id = pane.floatingGaugesPresenter()->addGauge();
    pane.floatingGaugesPresenter()->setGaugeProperty(id, "secondaryChannelId", 6);
    QCOMPARE(order, (QStringList{"layout", "plotted", "layout", "plotted"}));
    QCOMPARE(pane.childPlottedChannelIds().last(), (PlotPresenter::PlottedChannel{KavoriId(6), false}));
}

void TestPlotPresenter::splitReadWithoutChildSurvivesRemoval()
{
    PrivateFolders folders;
    // The first half is missing from the document. The split is still accepted, with a null first
    // child, so code that walks the tree has to check each half.
    PagePresenter page(nullptr, QJsonObject{{"name", "N"}, {"rootPresenter", split(0, {}, leaf())}});
    PlotPresenter *root = page.rootPlot();
    QVERIFY(root && root->hasChildren());
    QVERIFY(!root->firstChild());
    root->secondChild()->remove();
    // There is no other half to promote, so the page gets a new unsplit root instead of being left
    // without one. It has to be there at once and still be there after the old panes are deleted.
    QVERIFY(page.rootPlot() && page.rootPlot() != root);
    QVERIFY(!page.rootPlot()->hasChildren());
    QVERIFY(!page.rootPlot()->canRemove());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(page.rootPlot());
}

void TestPlotPresenter::eventsBelowRootReachTheRoot()
{
    PlotPresenter root;
    root.addDown();
    QCoreApplication::processEvents();
    root.secondChild()->addLeft();
    QCoreApplication::processEvents();
    QSignalSpy drawn(&root, &PlotPresenter::childDrawnEventIdsChanged);
    // The pane edited is two levels down. The root emits once and lists the ids in the order they
    // were set, without sorting.
    root.secondChild()->secondChild()->set_events({0x20000001, 3});
    QCOMPARE(drawn.size(), 1);
    QCOMPARE(root.childDrawnEventIds(), (QList<KavoriId>{KavoriId(0x20000001), KavoriId(3)}));
}

void TestPlotPresenter::minimalLeafTakesDocumentDefaults()
{
    PlotPresenter pane;
    // Missing keys take the document's defaults, which are not the constructed values: both axes
    // are shown here, while a pane that has read nothing has its X axis off.
    QVERIFY(pane.fromJson(leaf()));
    QCOMPARE(pane.plotType(), PlotPresenter::LinePlot);
    QVERIFY(pane.showXAxis() && pane.showYAxis() && pane.trackMapCarCentricView());
    QCOMPARE(pane.trackMapCameraRotation(), 270.0);
    QCOMPARE(pane.trackMapCameraZoom(), 0.9);
    QCOMPARE(pane.firstCompareMarkerType(), PlotPresenter::circleMarker);
    QCOMPARE(pane.secondCompareMarkerType(), PlotPresenter::squareMarker);
    QCOMPARE(pane.softFalloffRadius(), 8.0);
    QVERIFY(pane.events().isEmpty() && pane.channelSettings().isEmpty());
}

void TestPlotPresenter::refusedDocuments_data()
{
    // Each row breaks one requirement: "object" must be present and match in case, "hasChildren"
    // must be a real boolean, so 0 does not pass for false, and a split needs a numeric
    // "splitType".
    QTest::addColumn<QJsonObject>("json");
    QTest::newRow("no object") << QJsonObject{{"hasChildren", false}};
    QTest::newRow("object in other case") << QJsonObject{{"object", "plotpresenter"}, {"hasChildren", false}};
    QTest::newRow("hasChildren a number") << QJsonObject{{"object", "PlotPresenter"}, {"hasChildren", 0}};
    QTest::newRow("splitType as text") << QJsonObject{
        {"object", "PlotPresenter"}, {"hasChildren", true}, {"splitType", "1"}};
    QTest::newRow("split without splitType") << QJsonObject{{"object", "PlotPresenter"}, {"hasChildren", true}};
}

void TestPlotPresenter::refusedDocuments()
{
    QFETCH(QJsonObject, json);
    PlotPresenter pane;
    // A refusal has to come before anything is changed, so there is neither a signal nor a
    // half-read pane.
    QSignalSpy children(&pane, &PlotPresenter::hasChildrenChanged);
    QVERIFY(!pane.fromJson(json));
    QVERIFY(!pane.hasChildren());
    QCOMPARE(children.size(), 0);
    QVERIFY(!pane.showXAxis()); // constructed values untouched
}

void TestPlotPresenter::unknownChoicesReadAsDefaults_data()
{
    QTest::addColumn<QJsonObject>("pane");
    // Says where the test reads the result: a plain name is a property of the pane, "channel." one
    // of its first channel entry, and "histogram." one of its histogram settings. The lap matrix
    // mode has a case of its own.
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("warns");
    const auto channel = [](const QJsonObject &entry) { return leaf({{"channelSettings", QJsonArray{entry}}}); };
    const auto histogram = [](const QJsonObject &settings) { return leaf({{"histogram", settings}}); };
    QTest::newRow("plotType above") << leaf({{"plotType", 99}}) << "plotType" << 0 << true;
    QTest::newRow("plotType negative") << leaf({{"plotType", -1}}) << "plotType" << 0 << true;
    // Rows ending in "kept" hold the highest accepted value: plot type 6 and marker 7 are read as
    // they are, while marker 8 in the row above falls back to 0.
    QTest::newRow("plotType last kept") << leaf({{"plotType", 6}}) << "plotType" << 6 << false;
    QTest::newRow("markerType") << leaf({{"markerType", 8}}) << "markerType" << 0 << true;
    QTest::newRow("noMarker kept") << leaf({{"markerType", 7}}) << "markerType" << 7 << false;
    // The fallback is the default of that setting and not simply 0: 3 for the first compare
    // marker, 4 for the second, and 1 for the histogram's tile and label modes.
    QTest::newRow("first compare marker")
        << leaf({{"firstCompareMarkerType", 42}}) << "firstCompareMarkerType" << 3 << true;
    QTest::newRow("second compare marker")
        << leaf({{"secondCompareMarkerType", -3}}) << "secondCompareMarkerType" << 4 << true;
    // A number out of range is replaced and the split is kept. A "splitType" of the wrong JSON
    // type has the whole document refused, as refusedDocuments() shows.
    QTest::newRow("splitType") << split(2, leaf(), leaf()) << "splitDirection" << 0 << true;
    QTest::newRow("lap matrix mode") << leaf({{"lapMatrixDisplayMode", 4}}) << "lapMatrixDisplayMode" << 0 << true;
    QTest::newRow("scalingMode") << channel({{"scalingMode", 3}}) << "channel.scalingMode" << 0 << true;
    QTest::newRow("lapStatMode") << channel({{"lapStatMode", 6}}) << "channel.lapStatMode" << 0 << true;
    QTest::newRow("lapStatMode Q3 kept") << channel({{"lapStatMode", 5}}) << "channel.lapStatMode" << 5 << false;
    QTest::newRow("histogram drawStyle") << histogram({{"drawStyle", 2}}) << "histogram.drawStyle" << 0 << true;
    QTest::newRow("histogram tileMode") << histogram({{"tileMode", -1}}) << "histogram.tileMode" << 1 << true;
    QTest::newRow("histogram binLabelMode")
        << histogram({{"binLabelMode", 9}}) << "histogram.binLabelMode" << 1 << true;
}

// A damaged or newer page names a value this program does not know; the page still shows, with
// the default in its place.
void TestPlotPresenter::unknownChoicesReadAsDefaults()
{
    QFETCH(QJsonObject, pane);
    QFETCH(QString, what);
    QFETCH(int, expected);
    QFETCH(bool, warns);
    // An expected message that never arrives also fails the test, so a row that warns proves the
    // warning as well as the value. For the other rows a single warning is a failure.
    if (warns)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Unknown value .* read as "));
    else
        QTest::failOnWarning(QRegularExpression(".*"));
    PagePresenter page(nullptr, QJsonObject{{"name", "P"}, {"rootPresenter", pane}});
    QVERIFY(page.rootPlot());
    const PlotPresenter &root = *page.rootPlot();
    int value = 0;
    // The prefix is cut off by its length, 8 characters for "channel." and 10 for "histogram.",
    // which leaves the bare property name.
    if (what.startsWith("channel.")) {
        QCOMPARE(root.channelSettings().size(), 1);
        const QMetaObject &meta = PlotChannelSettings::staticMetaObject;
        const QMetaProperty property = meta.property(meta.indexOfProperty(what.mid(8).toLatin1()));
        // A channel entry is a gadget and not a QObject, so it has no property() and is read
        // through its meta-object.
        value = property.readOnGadget(&root.channelSettings().first()).toInt();
    } else if (what.startsWith("histogram.")) {
        value = root.histogramSettings()->property(what.mid(10).toLatin1()).toInt();
    } else if (what == "lapMatrixDisplayMode") {
        value = root.lapMatrixPresenter()->displayMode();
    } else {
        value = root.property(what.toLatin1()).toInt();
    }
    QCOMPARE(value, expected);
}

void TestPlotPresenter::displayedChannelsWinOverChannelSettings()
{
    PlotPresenter pane;
    // With both keys present, "displayedChannels" is used alone: one entry with id 1, and nothing
    // merged from the two in "channelSettings". A key missing from the entry takes its default,
    // here 1.0 for maxOverride.
    QVERIFY(pane.fromJson(leaf({{"displayedChannels", QJsonArray{QJsonObject{{"channelID", 1}}}},
                                {"channelSettings", QJsonArray{QJsonObject{{"channelID", 2}}, QJsonObject{}}}})));
    QCOMPARE(pane.channelSettings().size(), 1);
    QCOMPARE(pane.channelSettings().at(0).channelID, 1u);
    QCOMPARE(pane.channelSettings().at(0).maxOverride, 1.0);
}

void TestPlotPresenter::topBitChannelIdRoundTrips()
{
    PlotPresenter pane;
    // Ids are unsigned, but this call and the document carry them as signed 32-bit numbers:
    // 0x80000005 is written as -2147483643 and read back as the same id.
    pane.addChannel(int(0x80000005u));
    const QJsonObject json = pane.toJson();
    QCOMPARE(json.value("channelSettings").toArray().at(0).toObject().value("channelID").toInteger(),
             qint64(int32_t(0x80000005u)));
    PlotPresenter back;
    QVERIFY(back.fromJson(json));
    QCOMPARE(back.channelSettings().at(0).channelID, 0x80000005u);
}

void TestPlotPresenter::rangeCentresReadVisible()
{
    PlotPresenter pane;
    QVERIFY(pane.fromJson(
        leaf({{"channelSettings",
               QJsonArray{
                   QJsonObject{{"rangeCentres", QJsonArray{5.0, "x", 2.0}},
                               {"colorPoints", QJsonArray{QJsonObject{{"value", 9}}, QJsonObject{{"value", 1}}}}}}}})));
    const PlotChannelSettings entry = pane.channelSettings().at(0);
    // The text "x" is not a number, so it reads as 0.0 and keeps its place in the list instead of
    // being dropped. Visibility is not part of the document, so it starts as true for each centre.
    QCOMPARE(entry.rangeCentres, (RangeCentreList{{5.0, true}, {0.0, true}, {2.0, true}}));
    // Colour points keep document order on reading.
    QCOMPARE(entry.colorPoints.at(0).value, 9.0);
    // Only the values are written back.
    QCOMPARE(entry.toJson().value("rangeCentres").toArray(), (QJsonArray{5.0, 0.0, 2.0}));
}

void TestPlotPresenter::threeLevelTreeRoundTrips()
{
    // An event id must be a whole number: 2.5 is read as 0, which the check on events() below
    // expects.
    const QJsonObject deepLeaf = leaf({{"plotType", 1}, {"events", QJsonArray{4, 2.5}}, {"showXAxis", false}});
    const QJsonObject doc = split(1, split(0, leaf(), deepLeaf), leaf({{"plotType", 6}}));
    PlotPresenter pane;
    QVERIFY(pane.fromJson(doc));
    QCOMPARE(pane.firstChild()->secondChild()->events(), (QList<int>{4, 0}));
    // The pane is at depth 2, below the limit of 4. This shows that reading a document links
    // parents and depths as splitting by hand does.
    QVERIFY(pane.firstChild()->secondChild()->canRemove());
    QVERIFY(pane.firstChild()->secondChild()->canSplit());
    const QJsonObject written = pane.toJson();
    PlotPresenter again;
    QVERIFY(again.fromJson(written));
    // The two written forms are compared, not the input, because writing adds the defaults that
    // the short input leaves out.
    QCOMPARE(again.toJson(), written);
    QCOMPARE(written.value("splitType").toInt(), 1);
    QCOMPARE(written.value("splitRatio").toDouble(), 0.3);
    // A split pane writes no plot settings, and a leaf writes no split settings.
    QVERIFY(!written.contains("plotType"));
    QVERIFY(!written.value("child1").toObject().value("child1").toObject().contains("splitType"));
}

void TestPlotPresenter::carriedGaugesAndLapMatrixModeRoundTrip()
{
    const QJsonArray gauges{QJsonObject{{"channelId", 3}, {"x", 0.25}}};
    PlotPresenter pane;
    QVERIFY(pane.fromJson(leaf({{"floatingGauges", gauges}, {"lapMatrixDisplayMode", 2}})));
    QVERIFY(pane.floatingGaugesPresenter());
    QVERIFY(pane.lapMatrixPresenter());
    QCOMPARE(pane.lapMatrixPresenter()->displayMode(), 2);
    // Read back, a gauge carries the keys its presenter fills in beside its own.
    const QJsonArray written = pane.toJson().value("floatingGauges").toArray();
    QCOMPARE(written.size(), 1);
    QCOMPARE(written.at(0)["channelId"].toInt(), 3);
    QCOMPARE(written.at(0)["x"].toDouble(), 0.25);
    QCOMPARE(written.at(0)["gaugeType"].toString(), QString("bar"));
    PlotPresenter again;
    QVERIFY(again.fromJson(pane.toJson()));
    QCOMPARE(again.floatingGaugesPresenter()->gauges(), pane.floatingGaugesPresenter()->gauges());
    QCOMPARE(pane.toJson().value("lapMatrixDisplayMode").toInt(), 2);
    // The view's mode edit is the pane's to save.
    QSignalSpy layout(&pane, &PlotPresenter::layoutChanged);
    // The mode was 2, so setting 1 is a real change and returns true. The presenter holds the
    // value, and the pane passes the edit on as one layout change and reads the mode back in
    // toJson().
    QVERIFY(pane.lapMatrixPresenter()->set_displayMode(1));
    QCOMPARE(layout.size(), 1);
    QCOMPARE(pane.toJson().value("lapMatrixDisplayMode").toInt(), 1);
}

// The QCoreApplication made here is needed by the tests that call processEvents() to carry out
// queued splits.
QTEST_GUILESS_MAIN(TestPlotPresenter)
#include "tst_plotpresenter.moc"
