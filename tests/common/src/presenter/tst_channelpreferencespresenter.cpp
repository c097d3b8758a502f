/*
 * Runs the channel preferences presenter and the shared channel models against a real
 * ChannelManager on temporary databases. Requests go to the presenter, the manager changes its
 * records, and the effect is read back from the list models by channel id. init() builds the
 * fixture catalogue and loads it before each test, and cleanup() drops the manager and then closes
 * the database, so no override carries over. Models obtained from the manager end with it, which
 * fixes the order of teardown.
 */
#include "channelmanager.h"
#include "channelmanagermodels.h"
#include "channelpreferenceslistmodel.h"
#include "channelpreferencespresenter.h"
#include "messages.pb.h"
#include "src/service/support/channelsfixture.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace ChannelsFixture;

namespace {

// Finds the row by channel id, so tests do not depend on the catalogue order. Returns -1 when the
// id is not listed.
int rowOf(const QAbstractItemModel &model, KavoriId::Raw id)
{
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.index(row, 0).data(ChannelRole::ChannelId).toUInt() == id)
            return row;
    }
    return -1;
}

// For an id that is not listed the row is -1, the index is invalid and the value is empty.
// Converted, that reads as 0, false or an empty list, so an expected zero does not prove that the
// row exists.
QVariant roleOf(const QAbstractItemModel &model, KavoriId::Raw id, int role)
{
    return model.index(rowOf(model, id), 0).data(role);
}

} // namespace

class TestChannelPreferencesPresenter : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void rows();
    void requests();
    void exportFlagOfOneInstance();
    void modelsFollowTheManager();
    void withoutManager();

private:
    // Declared before the manager, so it is destroyed after it and the database files outlive
    // their user.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ChannelManager> m_manager;
};

void TestChannelPreferencesPresenter::init()
{
    // Test mode moves the standard paths away from the user's own data and settings.
    QStandardPaths::setTestModeEnabled(true);
    m_dir = std::make_unique<QTemporaryDir>();
    // The catalogue file must exist before the manager loads it. A failed write ends init() here,
    // and the test is not run.
    QVERIFY(ChannelsFixture::write(m_dir->filePath(QStringLiteral("channels.db"))));
    m_manager = std::make_unique<ChannelManager>(QStringLiteral("display_"));
    // Both paths are set before loading, so the load reads the fixture and preferences go to the
    // temporary directory.
    m_manager->setChannelsDatabaseFilePath(m_dir->filePath(QStringLiteral("channels.db")));
    m_manager->setPreferencesDatabaseFilePath(m_dir->filePath(QStringLiteral("prefs.db")));
    m_manager->loadFixedChannelsFromDatabaseFile();
}

void TestChannelPreferencesPresenter::cleanup()
{
    // The manager is released before the database is closed. The directory stays until the next
    // init() replaces it.
    m_manager.reset();
    ChannelManager::closeChannelDatabase();
}

void TestChannelPreferencesPresenter::rows()
{
    ChannelPreferencesPresenter presenter(m_manager.get());
    QAbstractItemModel &list = *presenter.channels();
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);

    // The placeholder first, then every catalogue channel that is not an event.
    QCOMPARE(list.index(0, 0).data(ChannelRole::Name).toString(), QStringLiteral("UNASSIGNED"));
    // The launch event is in the catalogue but is not offered here, as the list leaves events out.
    QCOMPARE(rowOf(list, launchEvent), -1);
    // The placeholder and eight channels.
    QCOMPARE(list.rowCount(), 9);
    const QHash<int, QByteArray> names = list.roleNames();
    QCOMPARE(names.value(ChannelPreferencesListModel::AvailableUnits), QByteArray("availableUnits"));
    // Literal role numbers are used here and below. Going by the values read, 284 to 287 are the
    // available units, the low-pass frequency, the decimal places and the export flag.
    QCOMPARE(names.value(287), QByteArray("exportEnabled"));
    QCOMPARE(names.value(ChannelRole::Name), QByteArray("name"));

    // The temperature can be shown in one other unit. Engine speed has no conversion, so its list
    // is empty, and its low-pass value is 0.
    QCOMPARE(roleOf(list, cylinderTemp1, 284).toStringList(), QStringList{QStringLiteral("°F")});
    QCOMPARE(roleOf(list, engineSpeed, 284).toStringList(), QStringList());
    QCOMPARE(roleOf(list, cylinderTemp1, 285).toDouble(), 10.0);
    QCOMPARE(roleOf(list, engineSpeed, 285).toDouble(), 0.0);
    QCOMPARE(roleOf(list, cylinderTemp1, 286).toInt(), 1);
    QCOMPARE(roleOf(list, cylinderTemp1, 287).toBool(), false);
}

void TestChannelPreferencesPresenter::requests()
{
    ChannelPreferencesPresenter presenter(m_manager.get());
    QAbstractItemModel &list = *presenter.channels();
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);

    // Instance 1's request changes both instances of the base identifier.
    presenter.overrideChannelUnit(cylinderTemp2, QStringLiteral("°F"));
    QCOMPARE(roleOf(list, cylinderTemp1, ChannelRole::Units).toString(), QStringLiteral("°F"));
    QCOMPARE(roleOf(list, cylinderTemp2, ChannelRole::Units).toString(), QStringLiteral("°F"));
    QCOMPARE(roleOf(list, cylinderTemp1, 284).toStringList(), QStringList()); // no row leaves °F
    // Both cylinder temperature rows must be announced. More signals are allowed, so the count is
    // a lower bound.
    QVERIFY(changed.size() >= 2);

    // Set through one instance and reset through the other, which shows that the value belongs to
    // the shared base identifier.
    presenter.overrideDecimalPlaces(cylinderTemp2, 5);
    QCOMPARE(roleOf(list, cylinderTemp1, 286).toInt(), 5);
    presenter.resetDecimalPlaces(cylinderTemp1);
    // The reset gives 2, not the 1 that rows() reads before any override. The unit is °F by this
    // point.
    QCOMPARE(roleOf(list, cylinderTemp1, 286).toInt(), 2);

    presenter.overrideLowpassFilterHz(cylinderTemp2, 4.5);
    QCOMPARE(roleOf(list, cylinderTemp1, 285).toDouble(), 4.5);
    presenter.clearLowpassFilterHz(cylinderTemp1);
    // Clearing returns to 10.0, the value rows() reads from a fresh catalogue, and not to 0.
    QCOMPARE(roleOf(list, cylinderTemp1, 285).toDouble(), 10.0);
    // A second override on an unrelated channel, so that the reset of all filters has something to
    // undo.
    presenter.overrideLowpassFilterHz(engineSpeed, 2);
    presenter.resetAllFilters();
    QCOMPARE(roleOf(list, engineSpeed, 285).toDouble(), 0.0);

    // This request names a unit, not a channel: what is shown in °F moves to °C, so the
    // temperature overridden earlier is back in °C.
    presenter.overrideUnit(QStringLiteral("°F"), QStringLiteral("°C"));
    QCOMPARE(roleOf(list, cylinderTemp2, ChannelRole::Units).toString(), QStringLiteral("°C"));

    // Conversions have a direction: °C leads to °F, but nothing leads back. A unit without
    // conversions gives an empty list.
    QCOMPARE(presenter.conversionsForUnitName(QStringLiteral("°C")), QStringList{QStringLiteral("°F")});
    QCOMPARE(presenter.conversionsForUnitName(QStringLiteral("°F")), QStringList());
    QCOMPARE(presenter.conversionsForUnitName(QStringLiteral("psi")), QStringList());
}

void TestChannelPreferencesPresenter::exportFlagOfOneInstance()
{
    ChannelPreferencesPresenter presenter(m_manager.get());
    QAbstractItemModel &list = *presenter.channels();
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
    // Unlike units, decimals and filters, the export flag belongs to one instance. The other
    // instance stays off, and exactly one row is announced.
    presenter.setExportEnabled(cylinderTemp2, true);
    QVERIFY(roleOf(list, cylinderTemp2, 287).toBool());
    QVERIFY(!roleOf(list, cylinderTemp1, 287).toBool());
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex().row(), rowOf(list, cylinderTemp2));
}

void TestChannelPreferencesPresenter::modelsFollowTheManager()
{
    // Asking twice for the same manager gives the same set of models, and asking with null gives
    // null.
    ChannelManagerModels *models = ChannelManagerModels::of(m_manager.get());
    QCOMPARE(ChannelManagerModels::of(m_manager.get()), models);
    QCOMPARE(ChannelManagerModels::of(nullptr), nullptr);
    // Kept in a vector so that the testers can be destroyed before the models they watch.
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
    for (QAbstractItemModel *model : std::initializer_list<QAbstractItemModel *>{
             models->fixedChannelsAndEvents(), models->allChannelsAndEvents(), models->allEvents(),
             models->writableChannels(), models->userChannels(), models->fixedEnums(), models->userEnums()})
        testers.push_back(
            std::make_unique<QAbstractItemModelTester>(model, QAbstractItemModelTester::FailureReportingMode::QtTest));

    QCOMPARE(models->fixedChannelsAndEvents()->rowCount(), 11);
    QCOMPARE(models->fixedEvents()->rowCount(), 2); // the placeholder and the event not kept back by its level
    QCOMPARE(models->persistentChannels()->rowCount(), 0);
    QCOMPARE(models->fixedEnums()->rowCount(), int(m_manager->fixedEnumValueNames().size()));

    // One message carries a user channel and a user event. Both ids have bit 28 set, the bit that
    // marks user ids.
    auto channels = std::make_shared<api::Channels>();
    api::ChannelProperties *user = channels->add_channels();
    user->set_id(0x11000001);
    user->set_name("Mine");
    api::ChannelProperties *event = channels->add_events();
    event->set_id(0x31000002);
    event->set_name("My event");
    m_manager->setUserChannelsFromProtobuf(channels);
    // The event is not counted among the user channels.
    QCOMPARE(models->userChannels()->rowCount(), 1);
    // The 11 catalogue rows plus the new channel and the new event.
    QCOMPARE(models->allChannelsAndEvents()->rowCount(), 13);
    // The two fixed events rows plus the user event.
    QCOMPARE(models->allEvents()->rowCount(), 3);

    auto userEnums = std::make_shared<api::UserEnums>();
    api::UserEnum *userEnum = userEnums->add_enums();
    userEnum->set_id(3);
    api::EnumValue *value = userEnum->add_values();
    value->set_value(1);
    value->set_name("One");
    m_manager->setUserEnumsFromProtobuf(userEnums);
    QCOMPARE(models->userEnums()->rowCount(), 1);

    // A catalogue reload resets the lists.
    QSignalSpy reset(models->fixedChannels(), &QAbstractItemModel::modelReset);
    // The model objects stay the same across a reload; their content is replaced with a single
    // reset.
    m_manager->loadFixedChannelsFromDatabaseFile();
    QCOMPARE(reset.size(), 1);

    // The models let go of the records before the manager's lists are gone.
    QPointer<ChannelListModel> list = models->fixedChannelsAndEvents();
    // The testers go first because they still watch the models. Resetting the manager then
    // destroys the models, and the guarded pointer turns null to prove it.
    testers.clear();
    m_manager.reset();
    QVERIFY(list.isNull());
}

void TestChannelPreferencesPresenter::withoutManager()
{
    ChannelPreferencesPresenter presenter(nullptr);
    QAbstractItemModelTester tester(presenter.channels(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // With no manager the presenter still supplies a list model, so a view can bind to it and
    // simply finds no rows.
    QCOMPARE(presenter.channels()->rowCount(), 0);
    QCOMPARE(presenter.channels()->data(QModelIndex(), 284), QVariant());
    QCOMPARE(presenter.conversionsForUnitName(QStringLiteral("°C")), QStringList());
    // There is no result to compare: the check is that a request without a manager returns
    // normally.
    presenter.overrideChannelUnit(cylinderTemp1, QStringLiteral("°F"));
}

// No GUI application is needed. The moc include that follows is required by the Q_OBJECT class in
// this file.
QTEST_GUILESS_MAIN(TestChannelPreferencesPresenter)
#include "tst_channelpreferencespresenter.moc"
