/*
 * Checks two list models that read their data from a LogsDataPresenter: one with all channel ids,
 * one with the channels that have data, including their values at the cursor. A model double on a
 * worker thread reports to the presenter, which updates its state and signals the models. The
 * tests then read roles, count notifications and look at the two proxies that split channels from
 * events. fill() supplies the common data set, and reports take effect only once deliver() has
 * run.
 */
#include "channellistmodelold.h"
#include "channelvaluelistmodel.h"
#include "logsdatamodeldouble.h"
#include "logsdatapresenter.h"
#include "settingspresenter.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <cmath>

namespace {

constexpr KavoriId::Raw kOldNumbering = 1932; // version bit clear
// This is 16777216 + 1932, the same number as the old id with bit 0x01000000 set, so only the
// version bit tells the two apart.
constexpr KavoriId::Raw kNewNumbering = 16779148; // version bit set
constexpr KavoriId::Raw kBoost = 0x01000010;
// Bit 0x20000000 marks an event and is what the proxies split on; the ids above have it clear.
constexpr KavoriId::Raw kEvent = 0x20000001;
constexpr KavoriId::Raw kPresentEvent = 0x20000002;

ChannelProperties properties(const QString &name, const QString &units, int decPlaces, const QString &variable = {})
{
    ChannelProperties p;
    p.name = name;
    p.units = units;
    p.decPlaces = decPlaces;
    p.variableName = variable;
    return p;
}

} // namespace

class TestChannelValueListModels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void listRoles_data();
    void listRoles();
    void valueRoles_data();
    void valueRoles();
    void formatting_data();
    void formatting();
    void invalidRowsAndRoles();
    void notifications_data();
    void notifications();
    void proxiesSplitOnEventBit();
    void emptyLists();

private:
    void fill();

    std::unique_ptr<WorkerModelDouble> m_worker;
    std::unique_ptr<SettingsPresenter> m_settings;
    std::unique_ptr<LogsDataPresenter> m_presenter;
    QAbstractItemModel *m_list = nullptr;
    QAbstractItemModel *m_values = nullptr;
};

// Runs once before any presenter exists. Test mode moves the QStandardPaths locations away from
// the user's own, and the names keep application-specific folders apart too.
void TestChannelValueListModels::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("PellarisTests"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_channelvaluelistmodels"));
    registerPresenterTestTypes();
}

void TestChannelValueListModels::init()
{
    m_worker = std::make_unique<WorkerModelDouble>();
    m_settings = std::make_unique<SettingsPresenter>();
    m_presenter = std::make_unique<LogsDataPresenter>(m_settings.get(), m_worker->model());
    // The presenter is the parent of both models and so owns them. The plain pointers are valid
    // only until cleanup() resets the presenter, and init() sets them again for the next test.
    m_list = m_presenter->findChild<ChannelListModelOLD *>();
    m_values = m_presenter->channelValueListModel();
    QVERIFY(m_list && m_values);
    QCOMPARE(m_values->parent(), m_presenter.get());
    QCOMPARE(m_list->parent(), m_presenter.get());
}

// The presenter goes first because it was built on the settings and the worker's model, which must
// outlive it.
void TestChannelValueListModels::cleanup()
{
    m_presenter.reset();
    m_settings.reset();
    m_worker.reset();
}

void TestChannelValueListModels::fill()
{
    LogsDataModelDouble *model = m_worker->model();
    // The signals are emitted on the worker thread and reach the presenter through its event
    // queue. Without the deliver() at the end, the tests would read the lists before the report
    // arrived.
    model->emitReport([model] {
        emit model->logOpenChanged(true);
        // Only two ids get properties, so the other three cover the case of a channel known by id
        // alone.
        emit model->channelPropertiesChanged({
            {KavoriId(kBoost), properties("Boost", "kPa", 2, "boost")},
            {KavoriId(kPresentEvent), properties("Shift", "", 0)},
        });
        // This order gives the rows of the full list: five ids, two of them events.
        emit model->allIdsChanged({KavoriId(kOldNumbering), KavoriId(kBoost), KavoriId(kEvent), KavoriId(kNewNumbering),
                                   KavoriId(kPresentEvent)});
        emit model->channelsWithAvailableDataInSelectedLogChanged({KavoriId(kBoost), KavoriId(kPresentEvent)});
        // This order gives the three rows of the value model: old numbering, new numbering, Boost.
        // It differs from the order above, so a row number means another channel in each model.
        emit model->channelsWithAvailableDataInAtLeastOneLogChanged(
            {KavoriId(kOldNumbering), KavoriId(kNewNumbering), KavoriId(kBoost)});
    });
    LogsDataModelDouble::deliver();
}

void TestChannelValueListModels::listRoles_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("units");
    QTest::addColumn<uint>("channelID");
    QTest::addColumn<bool>("presentInLog");
    QTest::addColumn<QString>("variableName");
    QTest::addColumn<bool>("event");
    QTest::newRow("unnamed, old numbering") << 0 << ""
                                            << "" << uint(kOldNumbering) << false << "" << false;
    QTest::newRow("named, present") << 1 << "Boost"
                                    << "kPa" << uint(kBoost) << true << "boost" << false;
    QTest::newRow("event") << 2 << ""
                           << "" << uint(kEvent) << false << "" << true;
    QTest::newRow("unnamed, new numbering") << 3 << ""
                                            << "" << uint(kNewNumbering) << false << "" << false;
    QTest::newRow("present event") << 4 << "Shift"
                                   << "" << uint(kPresentEvent) << true << "" << true;
}

void TestChannelValueListModels::listRoles()
{
    QFETCH(int, row);
    QFETCH(QString, name);
    QFETCH(QString, units);
    QFETCH(uint, channelID);
    QFETCH(bool, presentInLog);
    QFETCH(QString, variableName);
    QFETCH(bool, event);
    QAbstractItemModelTester tester(m_list);
    fill();
    QCOMPARE(m_list->rowCount(), 5);
    const QModelIndex index = m_list->index(row, 0);
    const QHash<int, QByteArray> roles = m_list->roleNames();
    // Roles are found by name, as QML does, so a renamed role fails here even if its number is
    // unchanged.
    auto role = [&](const char *roleName) { return index.data(roles.key(roleName)); };
    QCOMPARE(role("name").toString(), name);
    QCOMPARE(index.data(Qt::DisplayRole).toString(), name);
    QCOMPARE(role("units").toString(), units);
    QCOMPARE(role("channelID").toUInt(), channelID);
    QCOMPARE(role("presentInLog").toBool(), presentInLog);
    QCOMPARE(role("variableName").toString(), variableName);
    QCOMPARE(role("event").toBool(), event);
    // The notification cases name roles by number, so these values have to stay in step with them.
    QCOMPARE(roles.key("presentInLog"), 259);
    QCOMPARE(roles.key("event"), 261);
}

// A channel without a name shows its id, with a dagger when the version bit is clear: 1932 is
// marked and 16779148 is not. The difference is written with the channel's decimal places, two for
// Boost and three where no properties are known.
void TestChannelValueListModels::valueRoles_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("units");
    QTest::addColumn<uint>("channelID");
    QTest::addColumn<QString>("formattedDelta");
    QTest::newRow("old numbering is marked") << 0 << "1932 †"
                                             << "" << uint(kOldNumbering) << "0.000";
    QTest::newRow("new numbering is not") << 1 << "16779148"
                                          << "" << uint(kNewNumbering) << "0.000";
    QTest::newRow("named, two decimals") << 2 << "Boost"
                                         << "kPa" << uint(kBoost) << "0.00";
}

void TestChannelValueListModels::valueRoles()
{
    QFETCH(int, row);
    QFETCH(QString, name);
    QFETCH(QString, units);
    QFETCH(uint, channelID);
    QFETCH(QString, formattedDelta);
    QAbstractItemModelTester tester(m_values);
    fill();
    QCOMPARE(m_values->rowCount(), 3);
    const QModelIndex index = m_values->index(row, 0);
    const QHash<int, QByteArray> roles = m_values->roleNames();
    auto role = [&](const char *roleName) { return index.data(roles.key(roleName)); };
    QCOMPARE(role("name").toString(), name);
    QCOMPARE(index.data(Qt::DisplayRole).toString(), name);
    QCOMPARE(role("units").toString(), units);
    QCOMPARE(role("channelID").toUInt(), channelID);
    // No lap marked and no measurement held: no values; one cursor: no difference.
    QCOMPARE(role("values").toList(), QVariantList());
    QCOMPARE(role("formattedValues").toStringList(), QStringList());
    QCOMPARE(role("delta").toDouble(), 0.0);
    QCOMPARE(role("formattedDelta").toString(), formattedDelta);
    QCOMPARE(roles.size(), 7);
}

// Each value gives one text, even NaN, so the texts stay aligned with the values by position.
// Large numbers are written out in full, and rounding -0.4 to no decimals keeps the sign. With
// enumerated texts the decimal places don't matter: 1.5 rounds to 2, -1.5 to -2 and 0.49 to 0, and
// the result is looked up.
void TestChannelValueListModels::formatting_data()
{
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<int>("decPlaces");
    QTest::addColumn<bool>("enumerated");
    QTest::addColumn<QStringList>("texts");
    const double nan = AnalysisTypes::kNaN;
    QTest::newRow("two decimals, a lap without value")
        << QVariantList{12.3456, nan} << 2 << false << QStringList{"12.35", ""};
    QTest::newRow("no decimals, no exponent")
        << QVariantList{1.0e7, -0.4} << 0 << false << QStringList{"10000000", "-0"};
    QTest::newRow("enumerated: nearest integer, half away from zero")
        << QVariantList{1.5, -1.5, 0.49, nan} << 3 << true << QStringList{"Two", "Minus two", "Zero", ""};
    QTest::newRow("enumerated without a text") << QVariantList{7.0} << 3 << true << QStringList{""};
}

void TestChannelValueListModels::formatting()
{
    QFETCH(QVariantList, values);
    QFETCH(int, decPlaces);
    QFETCH(bool, enumerated);
    QFETCH(QStringList, texts);
    const QMap<int, QString> names{{2, "Two"}, {-2, "Minus two"}, {0, "Zero"}};
    // Left unset, this selects number formatting; a callable function selects the lookup of
    // enumerated texts.
    std::function<QString(int)> enumTexts;
    if (enumerated)
        enumTexts = [&names](int v) { return names.value(v); };
    QCOMPARE(ChannelValueListModel::formatValues(values, decPlaces, enumTexts), texts);
    QCOMPARE(ChannelValueListModel::formatNumber(AnalysisTypes::kNaN, 3), QString());
}

void TestChannelValueListModels::invalidRowsAndRoles()
{
    fill();
    for (QAbstractItemModel *model : {m_list, m_values}) {
        // 263 is a role number that neither model answers, and the decoration role is a standard
        // one they leave out.
        QVERIFY(!model->index(0, 0).data(263).isValid());
        QVERIFY(!model->index(0, 0).data(Qt::DecorationRole).isValid());
        // A row equal to the row count reads as nothing.
        auto *list = static_cast<QAbstractListModel *>(model);
        // The cast gives access to the index() overload whose column defaults to 0. Passing the
        // row count asks for the row just past the end.
        QVERIFY(!list->data(list->index(model->rowCount()), 256).isValid());
    }
}

// Pairs a presenter signal with the notification it must cause. A changed set of ids, or a change
// of the open state, alters the number of rows and needs a reset; anything else is a data change.
// An empty role list means, by Qt's convention, that all roles may have changed, while a filled
// one limits what views read again.
void TestChannelValueListModels::notifications_data()
{
    QTest::addColumn<bool>("valueModel");
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<bool>("reset");
    QTest::addColumn<QList<int>>("roles");
    QTest::newRow("list: properties") << false << QByteArray("channelPropertiesChanged") << false << QList<int>{};
    QTest::newRow("list: ids") << false << QByteArray("allIdsChanged") << true << QList<int>{};
    QTest::newRow("list: selected log") << false << QByteArray("channelsWithAvailableDataInSelectedLogChanged") << false
                                        << QList<int>{259};
    QTest::newRow("values: measurements")
        << true << QByteArray("cursorMeasurementsChanged") << false << QList<int>{257, 260, 261, 262};
    QTest::newRow("values: properties") << true << QByteArray("channelPropertiesChanged") << false << QList<int>{};
    QTest::newRow("values: ids") << true << QByteArray("channelsWithAvailableDataInAtLeastOneLogChanged") << true
                                 << QList<int>{};
    QTest::newRow("values: open state") << true << QByteArray("logOpenChanged") << true << QList<int>{};
}

void TestChannelValueListModels::notifications()
{
    QFETCH(bool, valueModel);
    QFETCH(QByteArray, signal);
    QFETCH(bool, reset);
    QFETCH(QList<int>, roles);
    // Filled before the spies are made, so they count only what the invoked signal causes.
    fill();
    QAbstractItemModel *model = valueModel ? m_values : m_list;
    QAbstractItemModelTester tester(model);
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(model, &QAbstractItemModel::dataChanged);
    // The signal is looked up by name at run time because the data rows carry it as text. QVERIFY
    // below catches a name the presenter doesn't have.
    const QMetaObject *meta = m_presenter->metaObject();
    QMetaMethod method;
    for (int i = 0; i < meta->methodCount(); ++i) {
        if (meta->method(i).name() == signal)
            method = meta->method(i);
    }
    QVERIFY(method.isValid());
    // Every argument a default value: the models read the presenter, not the signal.
    QVariantList storage;
    // Stays a default argument for signals without parameters, which invoke() takes as no argument
    // given.
    QGenericArgument args[1];
    if (method.parameterCount() == 1) {
        // Builds a default value of the parameter's type. The argument holds just a pointer into
        // this variant, so storage has to live until invoke() returns.
        storage << QVariant(method.parameterMetaType(0));
        args[0] = QGenericArgument(method.parameterTypeName(0).constData(), storage.first().constData());
    }
    // Invoking a signal's method emits it. The direct connection type makes this happen before the
    // call returns, so the counts can be checked at once.
    QVERIFY(method.invoke(m_presenter.get(), Qt::DirectConnection, args[0]));
    QCOMPARE(resets.count(), reset ? 1 : 0);
    QCOMPARE(changes.count(), reset ? 0 : 1);
    if (!reset) {
        // One data change has to span the whole list, from row 0 to the last row, rather than one
        // signal per row.
        QCOMPARE(changes.at(0).at(0).toModelIndex(), model->index(0, 0));
        QCOMPARE(changes.at(0).at(1).toModelIndex(), model->index(model->rowCount() - 1, 0));
        QCOMPARE(changes.at(0).at(2).value<QList<int>>(), roles);
    }
}

void TestChannelValueListModels::proxiesSplitOnEventBit()
{
    // The testers are attached while the lists are empty, so they also watch how the proxies
    // handle the reset and sorting during fill().
    QAbstractItemModelTester channelTester(m_presenter->channelListModel());
    QAbstractItemModelTester eventTester(m_presenter->eventListModel());
    fill();
    // Reads role 258, the channel id, row by row in the proxy's own order.
    auto ids = [](QAbstractItemModel *model) {
        QList<uint> found;
        for (int row = 0; row < model->rowCount(); ++row)
            found << model->index(row, 0).data(258).toUInt();
        return found;
    };
    // Present channels first, the rest in the order the presenter lists them.
    QCOMPARE(ids(m_presenter->channelListModel()), (QList<uint>{kBoost, kOldNumbering, kNewNumbering}));
    QCOMPARE(ids(m_presenter->eventListModel()), (QList<uint>{kPresentEvent, kEvent}));

    // A new selected log re-sorts both.
    LogsDataModelDouble *model = m_worker->model();
    // Presence moves to one channel and one event that were not present before, so both must rise
    // to the top of their lists without any change to the ids.
    model->emitReport([model] {
        emit model->channelsWithAvailableDataInSelectedLogChanged({KavoriId(kNewNumbering), KavoriId(kEvent)});
    });
    LogsDataModelDouble::deliver();
    QCOMPARE(ids(m_presenter->channelListModel()).first(), kNewNumbering);
    QCOMPARE(ids(m_presenter->eventListModel()).first(), kEvent);
}

void TestChannelValueListModels::emptyLists()
{
    QAbstractItemModelTester listTester(m_list);
    QAbstractItemModelTester valueTester(m_values);
    QSignalSpy changes(m_values, &QAbstractItemModel::dataChanged);
    QCOMPARE(m_list->rowCount(), 0);
    QCOMPARE(m_values->rowCount(), 0);
    // Without rows there is no valid first or last index, so the model must stay silent instead of
    // announcing an empty range.
    emit m_presenter->cursorMeasurementsChanged();
    QCOMPARE(changes.count(), 0);
    // Once the last log is closed, the channels still available (the variance channels, say)
    // have nothing to show.
    fill();
    QCOMPARE(m_values->rowCount(), 3);
    LogsDataModelDouble *model = m_worker->model();
    model->emitReport([model] { emit model->logOpenChanged(false); });
    LogsDataModelDouble::deliver();
    // The presenter still lists three channels; the model itself reports no rows while no log is
    // open, so the two counts differ on purpose.
    QCOMPARE(m_presenter->channelsWithAvailableDataInAtLeastOneLog().size(), 3);
    QCOMPARE(m_values->rowCount(), 0);
}

// QTEST_MAIN creates a full application object where the GUI modules are in use, unlike the
// guiless variant, which makes only a QCoreApplication.
QTEST_MAIN(TestChannelValueListModels)
#include "tst_channelvaluelistmodels.moc"
