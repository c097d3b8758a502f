/*
 * Checks how an output channel conflict presenter turns a configuration into a conflict list, Qt
 * signals and toasts, and how its list model hands out the result. The presenter tests build a
 * configuration with mathConfig, give it to a presenter by scanConfig or scheduleScan, then read
 * counts, model rows and signal spies. Time and names are in the test's hands: a ManualTimer is
 * fired by hand, and NamedChannels answers name lookups from a hash. Toasts go through one shared
 * ToastManager, so a test counts them with a spy made before the step it checks; toasts requested
 * earlier are not in it.
 */
#include <channelmanagercommon.h>
#include <outputchannelconflictlistmodel.h>
#include <outputchannelconflictpresenter.h>
#include <outputchanneldocuments.h>
#include <toastmanager.h>

#include "manualtime.h"
#include "outputchannel_test.pb.h"
#include "stubchannelmanager.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using pellaris::test::DashFunctionConfig;
using pellaris::test::DynoFunctionConfig;
using Config = std::shared_ptr<google::protobuf::Message>;

namespace {

// Must equal the separator in the presenter's location texts, because the expected locations are
// compared character by character.
const QString arrow = QStringLiteral(" \u2192 ");

// Channel names as the GUI thread's channel manager gives them: "Unknown - …" for ids it lacks.
class NamedChannels : public StubChannelManager
{
public:
    // A test may add a name while the presenter lives; the presenter looks again when
    // channelPropertiesChanged is emitted.
    QHash<KavoriId::Raw, QString> names;

    QString name(KavoriId::Raw id) override
    {
        // An id without an entry is split into its low 16 bits and the rest: 0x10000ab gives
        // "Unknown - 171 256". The tests expect the presenter to show the id in hexadecimal
        // instead of such a text.
        return names.value(id, QStringLiteral("Unknown - %1 %2").arg(id & 0xFFFF).arg(id >> 16));
    }
};

// A dash configuration whose maths expressions i (0-based, group 0) write the given channels.
std::shared_ptr<DashFunctionConfig> mathConfig(const QList<uint32_t> &channels)
{
    auto config = std::make_shared<DashFunctionConfig>();
    auto *group = config->mutable_math()->add_groups();
    // The position in the list is the expression index. A 0 can therefore hold a place open: the
    // expression exists, but 0 is no valid channel, so it does not count as a writer.
    for (const uint32_t id : channels)
        group->add_expressions()->set_outputchannelid(id);
    return config;
}

// The index counts from 0 as in field paths, the title from 1: index 6 gives "Math 7". This
// wording holds for expressions without a name, as mathConfig makes them.
QString mathLocation(int index)
{
    return QStringLiteral("Math Channel") + arrow + QStringLiteral("Math %1").arg(index + 1);
}

// Members are destroyed in reverse order, so the presenter goes before the channel manager whose
// address it was given. Keep the presenter declared after channels.
struct Fixture
{
    NamedChannels channels;
    // Not owned here: ownership passes to the presenter, and this pointer lets the test inspect
    // and fire the timer while the presenter lives.
    ManualTimer *timer = nullptr;
    std::unique_ptr<OutputChannelConflictPresenter> presenter;

    explicit Fixture(const QString &messageType = QStringLiteral("DashFunctionConfig"))
    {
        // Conflicts on ids 1 to 9 have names and are announced at once; a test that needs an
        // unnamed channel must take an id outside this range.
        for (KavoriId::Raw id = 1; id <= 9; ++id)
            channels.names.insert(id, QStringLiteral("Channel %1").arg(id));
        auto manual = std::make_unique<ManualTimer>();
        // The plain pointer has to be taken before the move below, which leaves manual empty.
        timer = manual.get();
        presenter = std::make_unique<OutputChannelConflictPresenter>(
            &channels, outputChannelProfilesPath(), outputChannelWritersDashPath(), messageType, std::move(manual));
    }
};

// Builds a conflict by hand for the model tests. The writers get made-up field paths p0, p1 and so
// on, one per location; an empty list gives a conflict without writers.
OutputChannelConflict conflict(KavoriId::Raw id, const QString &name, const QStringList &locations)
{
    OutputChannelConflict result{id, name, {}};
    for (int i = 0; i < locations.size(); ++i)
        result.writers.append({id, QStringLiteral("p%1").arg(i), locations.at(i)});
    return result;
}

} // namespace

class TestOutputChannelConflictPresenter : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots in the order declared, except invokables_data: it is no test
    // but fills the table from which invokables runs once per row.
    void listModel();
    void listModelResetsOnEverySet();
    void firstScanAnnouncesFiveConflicts();
    void rescanIsQuiet();
    void changedPathAnnouncesAgain();
    void emptyScanKeepsTheAnnouncedSet();
    void unnamedChannelsWaitForNames();
    void debounce();
    void nullAndOtherTypes();
    void invokables_data();
    void invokables();
};

void TestOutputChannelConflictPresenter::listModel()
{
    OutputChannelConflictListModel model;
    // The tester follows the model's signals and checks its row and index rules on each change; in
    // QtTest mode a broken rule fails the running test.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 0);
    // The first id has its top bit set and does not fit a signed int, so the id role has to keep
    // its unsigned type.
    model.setConflicts({conflict(0x80000001u, "Boost", {"A", "B", "C"}), conflict(7, "Fuel", {})});
    QCOMPARE(model.rowCount(), 2);
    // A flat list must report no rows beneath a valid row, or a view would take it for a tree.
    QCOMPARE(model.rowCount(model.index(0, 0)), 0);

    const QHash<int, QByteArray> roles = model.roleNames();
    // The numbers follow Qt::UserRole, which is 256. QML delegates reach the data through the
    // names, so both are part of the model's contract.
    QCOMPARE(roles,
             (QHash<int, QByteArray>{
                 {257, "channelId"}, {258, "channelName"}, {259, "writerCount"}, {260, "writers"}, {261, "summary"}}));

    const QModelIndex first = model.index(0, 0);
    QCOMPARE(first.data(257).typeId(), QMetaType::UInt);
    QCOMPARE(first.data(257).toUInt(), 0x80000001u);
    QCOMPARE(first.data(258).toString(), QStringLiteral("Boost"));
    QCOMPARE(first.data(259).typeId(), QMetaType::LongLong);
    QCOMPARE(first.data(259).toLongLong(), 3);
    QCOMPARE(first.data(260).toStringList(), QStringList({"A", "B", "C"}));
    QCOMPARE(first.data(261).toString(), QStringLiteral("\u2022 A\n\u2022 B\n\u2022 C"));
    // Roles just outside the range on either side, and the display role, give an invalid QVariant
    // rather than a default text.
    QVERIFY(!first.data(Qt::DisplayRole).isValid());
    QVERIFY(!first.data(262).isValid());
    QVERIFY(!first.data(256).isValid());

    const QModelIndex empty = model.index(1, 0);
    QCOMPARE(empty.data(259).toLongLong(), 0);
    QVERIFY(empty.data(260).toStringList().isEmpty());
    QCOMPARE(empty.data(261).toString(), QString());
    // Row 2 is past the end, so index() returns an invalid index, which data() must answer like a
    // default-made one.
    QVERIFY(!model.data(model.index(2, 0), 257).isValid());
    QVERIFY(!model.data(QModelIndex(), 257).isValid());
}

void TestOutputChannelConflictPresenter::listModelResetsOnEverySet()
{
    OutputChannelConflictListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
    const QList<OutputChannelConflict> list = {conflict(3, "C", {"x", "y"})};
    model.setConflicts(list);
    // Setting an equal list still resets: the model does not compare old and new, so three calls
    // give three resets and no row insertions.
    model.setConflicts(list);
    model.setConflicts({});
    QCOMPARE(resets.size(), 3);
    QCOMPARE(inserts.size(), 0);
    QCOMPARE(model.rowCount(), 0);
}

// Conflicts are ordered by channel id, not by expression. The first three get a toast each and the
// rest share one, so five conflicts give 3 + 1 = 4 toasts, the last saying "+2 more".
void TestOutputChannelConflictPresenter::firstScanAnnouncesFiveConflicts()
{
    Fixture f;
    QSignalSpy toasts(&ToastManager::instance(), &ToastManager::toastRequested);
    QSignalSpy hasConflicts(f.presenter.get(), &OutputChannelConflictPresenter::hasConflictsChanged);
    QSignalSpy count(f.presenter.get(), &OutputChannelConflictPresenter::conflictCountChanged);
    // Channels 5, 1, 4, 2, 3 each written twice; expressions 0-4 and 5-9.
    f.presenter->scanConfig(mathConfig({5, 1, 4, 2, 3, 5, 1, 4, 2, 3}));
    QCOMPARE(f.presenter->conflictCount(), 5);
    QVERIFY(f.presenter->hasConflicts());
    // Going from no conflicts to five is a single change of each value, so each signal comes once
    // however many conflicts are found.
    QCOMPARE(hasConflicts.size(), 1);
    QCOMPARE(count.size(), 1);
    QCOMPARE(count.first().first().toInt(), 5);
    QCOMPARE(toasts.size(), 4);
    // The locations follow from the list positions: channel 1 stands at 1 and 6, channel 2 at 3
    // and 8, channel 3 at 4 and 9. Channels 4 and 5 are left for the summary.
    const QStringList expected = {
        "Output channel conflict: \"Channel 1\"\n\u2022 " + mathLocation(1) + "\n\u2022 " + mathLocation(6),
        "Output channel conflict: \"Channel 2\"\n\u2022 " + mathLocation(3) + "\n\u2022 " + mathLocation(8),
        "Output channel conflict: \"Channel 3\"\n\u2022 " + mathLocation(4) + "\n\u2022 " + mathLocation(9),
        "+2 more output channel conflicts. Click the warning indicator to view all.",
    };
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(toasts.at(i).at(0).toString(), expected.at(i));
        QCOMPARE(toasts.at(i).at(1).toInt(), int(ToastManager::Warning));
        QCOMPARE(toasts.at(i).at(2).toInt(), 6000);
    }
    // The limit of three applies to toasts; the model holds the full set.
    QCOMPARE(f.presenter->model()->rowCount(), 5);
    QCOMPARE(f.presenter->model()->index(4, 0).data(258).toString(), QStringLiteral("Channel 5"));
}

// A scan with an unchanged result still counts as a scan: the revision, conflictsChanged and the
// model reset go out again, while toasts and the two value signals stay silent.
void TestOutputChannelConflictPresenter::rescanIsQuiet()
{
    Fixture f;
    const auto config = mathConfig({1, 1, 2, 2});
    f.presenter->scanConfig(config);
    const int revision = f.presenter->scanRevision();
    // Made after the first scan, so the spies see the signals of the second one alone.
    QSignalSpy toasts(&ToastManager::instance(), &ToastManager::toastRequested);
    QSignalSpy hasConflicts(f.presenter.get(), &OutputChannelConflictPresenter::hasConflictsChanged);
    QSignalSpy count(f.presenter.get(), &OutputChannelConflictPresenter::conflictCountChanged);
    QSignalSpy revisions(f.presenter.get(), &OutputChannelConflictPresenter::scanRevisionChanged);
    QSignalSpy changed(f.presenter.get(), &OutputChannelConflictPresenter::conflictsChanged);
    QSignalSpy resets(f.presenter->model(), &QAbstractItemModel::modelReset);
    f.presenter->scanConfig(config);
    QCOMPARE(toasts.size(), 0);
    QCOMPARE(f.presenter->scanRevision(), revision + 1);
    QCOMPARE(revisions.size(), 1);
    QCOMPARE(revisions.first().first().toInt(), revision + 1);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(resets.size(), 1);
    QCOMPARE(hasConflicts.size(), 0);
    QCOMPARE(count.size(), 0);
}

// Whether a set is new depends on the writers' field paths, not just on the channels. Both scans
// find channels 1 to 4, yet one moved writer makes the whole set count as new, and the unchanged
// channels are announced again: three toasts and "+1 more".
void TestOutputChannelConflictPresenter::changedPathAnnouncesAgain()
{
    Fixture f;
    f.presenter->scanConfig(mathConfig({1, 1, 2, 2, 3, 3, 4, 4}));
    QSignalSpy toasts(&ToastManager::instance(), &ToastManager::toastRequested);
    // Channel 4's second writer moves from expression 7 to expression 8.
    f.presenter->scanConfig(mathConfig({1, 1, 2, 2, 3, 3, 4, 0, 4}));
    QCOMPARE(toasts.size(), 4);
    QVERIFY(toasts.first().first().toString().contains(QStringLiteral("\"Channel 1\"")));
    QCOMPARE(toasts.last().first().toString(),
             QStringLiteral("+1 more output channel conflicts. Click the warning indicator to view all."));
}

// The presenter remembers the set it last announced. A scan without conflicts empties the list but
// not this memory, so bringing the same conflict back is quiet; clearConflicts drops the memory
// too.
void TestOutputChannelConflictPresenter::emptyScanKeepsTheAnnouncedSet()
{
    Fixture f;
    const auto config = mathConfig({1, 1});
    QSignalSpy toasts(&ToastManager::instance(), &ToastManager::toastRequested);
    f.presenter->scanConfig(config);
    QCOMPARE(toasts.size(), 1);
    // One writer is no conflict, so this scan comes out empty.
    f.presenter->scanConfig(mathConfig({1}));
    QVERIFY(!f.presenter->hasConflicts());
    f.presenter->scanConfig(config);
    QCOMPARE(toasts.size(), 1);

    QSignalSpy revisions(f.presenter.get(), &OutputChannelConflictPresenter::scanRevisionChanged);
    QSignalSpy count(f.presenter.get(), &OutputChannelConflictPresenter::conflictCountChanged);
    // Clearing raises a revision of its own and takes the count from 1 to 0, without a toast.
    f.presenter->clearConflicts();
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(revisions.size(), 1);
    QCOMPARE(count.size(), 1);
    QCOMPARE(f.presenter->model()->rowCount(), 0);
    f.presenter->scanConfig(config);
    QCOMPARE(toasts.size(), 2);
}

// One unnamed channel holds back the whole announcement, the named Channel 1 included, until the
// channel manager reports its properties. The list does not wait: conflictsChanged comes with the
// scan, showing the id in hexadecimal.
void TestOutputChannelConflictPresenter::unnamedChannelsWaitForNames()
{
    Fixture f;
    QSignalSpy toasts(&ToastManager::instance(), &ToastManager::toastRequested);
    QSignalSpy changed(f.presenter.get(), &OutputChannelConflictPresenter::conflictsChanged);
    f.presenter->scanConfig(mathConfig({1, 1, 0x10000ab, 0x10000ab}));
    QCOMPARE(toasts.size(), 0);
    QCOMPARE(f.presenter->model()->index(1, 0).data(258).toString(), QStringLiteral("0x10000ab"));
    QCOMPARE(changed.size(), 1);

    // The names arrive without this one: the announcement comes now, with the hexadecimal form.
    emit f.channels.channelPropertiesChanged();
    // The first such signal ends the wait whether or not it brought the name. No row changed its
    // text, so conflictsChanged is not sent again.
    QCOMPARE(toasts.size(), 2);
    QVERIFY(toasts.at(1).first().toString().startsWith(QStringLiteral("Output channel conflict: \"0x10000ab\"\n")));
    QCOMPARE(changed.size(), 1);

    // A name arriving later renames the row without another toast or revision.
    const int revision = f.presenter->scanRevision();
    f.channels.names.insert(0x10000ab, QStringLiteral("Oil Pressure"));
    emit f.channels.channelPropertiesChanged();
    QCOMPARE(changed.size(), 2);
    QCOMPARE(toasts.size(), 2);
    QCOMPARE(f.presenter->scanRevision(), revision);
    QCOMPARE(f.presenter->model()->index(1, 0).data(258).toString(), QStringLiteral("Oil Pressure"));
    // A report that changes no name must not raise another conflictsChanged.
    emit f.channels.channelPropertiesChanged();
    QCOMPARE(changed.size(), 2);
}

// Each scheduleScan replaces the waiting configuration and restarts the 300 ms timer, so a burst
// of three calls ends in one scan, of the last configuration.
void TestOutputChannelConflictPresenter::debounce()
{
    Fixture f;
    QSignalSpy revisions(f.presenter.get(), &OutputChannelConflictPresenter::scanRevisionChanged);
    f.presenter->scheduleScan(mathConfig({1, 1}));
    f.presenter->scheduleScan(mathConfig({2, 2}));
    f.presenter->scheduleScan(mathConfig({3, 3}));
    QCOMPARE(revisions.size(), 0);
    QCOMPARE(f.timer->interval(), std::chrono::milliseconds(300));
    QCOMPARE(f.timer->starts(), 3);
    QVERIFY(f.timer->fire());
    QCOMPARE(revisions.size(), 1);
    QVERIFY(f.presenter->isOutputConflict(3));
    QVERIFY(!f.presenter->isOutputConflict(1));
    // Once fired, the timer is no longer pending: firing again reports false and scans nothing.
    QVERIFY(!f.timer->fire());

    // An immediate scan leaves the scheduled one in place.
    f.presenter->scheduleScan(mathConfig({4, 4}));
    f.presenter->scanConfig(mathConfig({5, 5}));
    // Channel 5 was scanned at once; firing now scans the waiting configuration, whose result
    // replaces it.
    QVERIFY(f.timer->fire());
    QVERIFY(f.presenter->isOutputConflict(4));

    f.presenter->scheduleScan(mathConfig({6, 6}));
    // Clearing must also stop the pending scan, or channel 6 would turn up after the clear.
    f.presenter->clearConflicts();
    QVERIFY(!f.timer->isActive());
    QVERIFY(!f.timer->fire());
    QVERIFY(!f.presenter->isOutputConflict(6));
}

// Null and a foreign message type are handled differently: a foreign type is ignored and the last
// result stays, null given to scanConfig clears the result, and null given to scheduleScan starts
// no timer.
void TestOutputChannelConflictPresenter::nullAndOtherTypes()
{
    Fixture f;
    f.presenter->scanConfig(mathConfig({1, 1}));
    QSignalSpy changed(f.presenter.get(), &OutputChannelConflictPresenter::conflictsChanged);
    f.presenter->scanConfig(std::make_shared<DynoFunctionConfig>());
    f.presenter->scheduleScan(std::make_shared<DynoFunctionConfig>());
    f.presenter->scheduleScan(nullptr);
    QCOMPARE(changed.size(), 0);
    QVERIFY(!f.timer->isActive());
    QVERIFY(f.presenter->hasConflicts());

    // Invoked by name, as QML and queued callers do.
    QVERIFY(QMetaObject::invokeMethod(f.presenter.get(), "scanConfig",
                                      Q_ARG(std::shared_ptr<google::protobuf::Message>, Config())));
    QCOMPARE(changed.size(), 1);
    QVERIFY(!f.presenter->hasConflicts());
    // Q_ARG records the type as it is spelled, and that text can be used to match the signature,
    // so keep the full type here instead of the alias Config.
    QVERIFY(QMetaObject::invokeMethod(f.presenter.get(), "scanConfig",
                                      Q_ARG(std::shared_ptr<google::protobuf::Message>, mathConfig({2, 2}))));
    QVERIFY(f.presenter->isOutputConflict(2));

    // A presenter for no type, or one whose documents did not load, scans nothing.
    Fixture none{QString()};
    // The braces above matter: with parentheses, the line would declare a function. With an empty
    // message type the scan is turned away before it counts, so the revision stays 0.
    none.presenter->scanConfig(mathConfig({1, 1}));
    QCOMPARE(none.presenter->scanRevision(), 0);
    NamedChannels channels;
    OutputChannelConflictPresenter unloaded(&channels, QStringLiteral("/nonexistent.yaml"),
                                            outputChannelWritersDashPath(), QStringLiteral("DashFunctionConfig"));
    unloaded.scanConfig(mathConfig({1, 1}));
    // Here the type fits, so the scan runs and counts, but against empty tables: it finds no
    // conflict and knows no writer field.
    QCOMPARE(unloaded.scanRevision(), 1);
    QVERIFY(!unloaded.hasConflicts());
    QVERIFY(!unloaded.isWriterField(QStringLiteral("math.groups[0].expressions[0].outputChannelId")));

    // Without a channel manager the names are the hexadecimal form and nothing waits.
    QSignalSpy toasts(&ToastManager::instance(), &ToastManager::toastRequested);
    OutputChannelConflictPresenter nameless(nullptr, outputChannelProfilesPath(), outputChannelWritersDashPath(),
                                            QStringLiteral("DashFunctionConfig"));
    // No later signal could bring a name, so the toast has to come with the scan itself.
    nameless.scanConfig(mathConfig({1, 1}));
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(nameless.conflicts().first().channelName, QStringLiteral("0x1"));
}

// The expected values refer to the configuration scanned in invokables: channel 1 in expressions 0
// and 1, channel 2 in expression 2, and 16777377, which the system writer IMU also writes, in
// expression 3.
void TestOutputChannelConflictPresenter::invokables_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QVariantList>("arguments");
    QTest::addColumn<QVariant>("expected");

    const QString field0 = QStringLiteral("math.groups[0].expressions[0].outputChannelId");
    const QString field2 = QStringLiteral("math.groups[0].expressions[2].outputChannelId");
    QTest::newRow("conflict") << "isOutputConflict" << QVariantList{1u} << QVariant(true);
    QTest::newRow("single writer") << "isOutputConflict" << QVariantList{2u} << QVariant(false);
    QTest::newRow("system conflict") << "isOutputConflict" << QVariantList{16777377u} << QVariant(true);
    QTest::newRow("writers of a conflict")
        << "writersForChannel" << QVariantList{1u} << QVariant(QStringList{mathLocation(0), mathLocation(1)});
    QTest::newRow("writers of a single writer")
        << "writersForChannel" << QVariantList{2u} << QVariant(QStringList{mathLocation(2)});
    // No expression writes this channel; its one writer comes from the system writers and is
    // listed by location alone.
    QTest::newRow("writers of a system channel")
        << "writersForChannel" << QVariantList{16777378u} << QVariant(QStringList{"IMU"});
    QTest::newRow("writers of nothing") << "writersForChannel" << QVariantList{3u} << QVariant(QStringList{});
    QTest::newRow("conflicted field") << "isFieldConflicted" << QVariantList{field0} << QVariant(true);
    QTest::newRow("single field") << "isFieldConflicted" << QVariantList{field2} << QVariant(false);
    QTest::newRow("system field") << "isFieldConflicted" << QVariantList{"#system/IMU/16777377"} << QVariant(true);
    QTest::newRow("unknown field") << "isFieldConflicted" << QVariantList{"x"} << QVariant(false);
    // The path is matched against the writer patterns, so element 9 need not exist in the
    // configuration.
    QTest::newRow("writer field") << "isWriterField" << QVariantList{"analog.voltageConfigs[9].channelId"}
                                  << QVariant(true);
    QTest::newRow("not a writer field") << "isWriterField" << QVariantList{"analog.voltageConfigs[9]"}
                                        << QVariant(false);
    // Asks whether the id is valid, not whether it is in use: no expression writes channel 3, and
    // it still passes.
    QTest::newRow("configured") << "isConfiguredChannel" << QVariantList{3u} << QVariant(true);
    QTest::newRow("zero") << "isConfiguredChannel" << QVariantList{0u} << QVariant(false);
    QTest::newRow("idNone") << "isConfiguredChannel" << QVariantList{553648130u} << QVariant(false);
    // The second argument is the field being edited and is left out of the count. Channel 2
    // belongs to field2, so picking it for field0 would clash, while field2 may keep it.
    QTest::newRow("would conflict elsewhere") << "wouldConflict" << QVariantList{2u, field0} << QVariant(true);
    QTest::newRow("own field") << "wouldConflict" << QVariantList{2u, field2} << QVariant(false);
    QTest::newRow("free channel") << "wouldConflict" << QVariantList{3u, field0} << QVariant(false);
    QTest::newRow("no channel") << "wouldConflict" << QVariantList{0u, field0} << QVariant(false);
    QTest::newRow("system channel") << "wouldConflict" << QVariantList{16777378u, field0} << QVariant(true);
}

// Calls go through the meta-object, as from QML, so a method that loses its Q_INVOKABLE mark fails
// here even though C++ callers still compile.
void TestOutputChannelConflictPresenter::invokables()
{
    QFETCH(QString, method);
    QFETCH(QVariantList, arguments);
    QFETCH(QVariant, expected);
    Fixture f;
    f.presenter->scanConfig(mathConfig({1, 1, 2, 16777377}));
    const QMetaObject *meta = f.presenter->metaObject();
    int found = -1;
    // Starts at the presenter's own methods, past the inherited ones. The method type leaves out
    // signals and slots.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        if (meta->method(i).name() == method.toLatin1() && meta->method(i).methodType() == QMetaMethod::Method)
            found = i;
    }
    QVERIFY(found >= 0);
    const QMetaMethod invokable = meta->method(found);
    // Holds a default value of the return type, so that invoke has storage of the right type to
    // write into.
    QVariant result(invokable.returnMetaType());
    bool ok = false;
    if (arguments.size() == 1) {
        QVariant argument = arguments.at(0);
        // invoke gets an untyped pointer, so the variant must first hold exactly the parameter's
        // type.
        QVERIFY(argument.convert(invokable.parameterMetaType(0)));
        // A return value needs the call to finish before invoke returns, hence the direct
        // connection. The list from parameterTypes() is temporary, but it lives to the end of the
        // statement, which covers the call.
        ok = invokable.invoke(f.presenter.get(), Qt::DirectConnection,
                              QGenericReturnArgument(invokable.typeName(), result.data()),
                              QGenericArgument(invokable.parameterTypes().at(0).constData(), argument.constData()));
    } else {
        QVariant first = arguments.at(0);
        QVariant second = arguments.at(1);
        QVERIFY(first.convert(invokable.parameterMetaType(0)));
        QVERIFY(second.convert(invokable.parameterMetaType(1)));
        ok = invokable.invoke(f.presenter.get(), Qt::DirectConnection,
                              QGenericReturnArgument(invokable.typeName(), result.data()),
                              QGenericArgument(invokable.parameterTypes().at(0).constData(), first.constData()),
                              QGenericArgument(invokable.parameterTypes().at(1).constData(), second.constData()));
    }
    QVERIFY(ok);
    QCOMPARE(result, expected);
}

// The .moc include below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestOutputChannelConflictPresenter)
#include "tst_outputchannelconflictpresenter.moc"
