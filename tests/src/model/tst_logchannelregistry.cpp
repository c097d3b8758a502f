/*
 * Checks LogChannelRegistry, which merges what is known about channels from a database snapshot, a
 * serialized user channel message, maths outputs and the headers of open logs. The tests apply
 * these sources in varying order and look at which one names a channel, which ids count as
 * available and which signals are sent. Database and user channels take precedence over log
 * headers, and a channel known only from a log leaves with that log. The last test makes the same
 * calls across threads.
 */
#include "kalog11writer.h"
#include "logchannelregistry.h"
#include "logfile.h"

#include "log.pb.h"
#include "messages.pb.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <limits>

namespace {

constexpr KavoriId::Raw speed = 0x01000001; // in the database, km/h shown as mph
constexpr KavoriId::Raw legacySpeed = 0x00000201; // upgrades to speed
constexpr KavoriId::Raw boost = 0x01000002; // in the database, no conversion
constexpr KavoriId::Raw userOne = 0x11000005;
constexpr KavoriId::Raw userTwo = 0x11000003;
constexpr KavoriId::Raw lambda = 0x01000030; // named by a log header only
constexpr KavoriId::Raw oilPress = 0x00000031; // legacy numbering, named by a log header only
constexpr KavoriId::Raw unnamed = 0x00000032; // logged, named by nothing

// The database holds two channels. speed has a conversion that halves the value, and legacySpeed
// has no entry of its own but is mapped to speed. boost is marked as enumerated and leaves its
// number of decimals at the default.
LogChannelDatabaseSnapshot databaseSnapshot()
{
    LogChannelDatabaseSnapshot snapshot;
    ChannelProperties speedProperties;
    speedProperties.name = QStringLiteral("Speed");
    speedProperties.units = QStringLiteral("mph");
    speedProperties.decPlaces = 1;
    speedProperties.variableName = QStringLiteral("speed");
    ChannelProperties boostProperties;
    boostProperties.name = QStringLiteral("Boost");
    boostProperties.units = QStringLiteral("kPa");
    boostProperties.variableName = QStringLiteral("boost");
    snapshot.channelProperties = {{KavoriId(speed), speedProperties}, {KavoriId(boost), boostProperties}};
    snapshot.databaseIds = {KavoriId(speed), KavoriId(boost)};
    snapshot.unitSymbols = {QStringLiteral("km/h"), QStringLiteral("mph"), QStringLiteral("kPa")};
    snapshot.enumChannels = {KavoriId(boost)};
    snapshot.enumIntToText = {{KavoriId(boost), {{0, QStringLiteral("Off")}}}};
    snapshot.legacyIdUpgrades = {{legacySpeed, speed}};
    snapshot.unitConversions.insert(speed, {1, 2, ConversionFactors{0, 0, 0.5, 0}, true});
    return snapshot;
}

// Entries are added in the order given and repeated ids are kept, so a test can name a channel
// twice in one header.
api::LogFileHeader header(std::initializer_list<std::tuple<KavoriId::Raw, const char *, const char *>> entries)
{
    api::LogFileHeader result;
    for (const auto &[id, name, units] : entries) {
        api::LogChannelInfo *info = result.add_channelinfo();
        info->set_id(id);
        info->set_name(name);
        info->set_units(units);
    }
    return result;
}

// Builds the serialized form that applyUserChannelsSnapshot() takes. Event ids go into their own
// list of the message, and each variable name is the channel name with "Var" added. Interpolation
// is switched on for each entry, which lets a test see when an enumeration text turns it off.
QByteArray userChannelsMessage(std::initializer_list<std::pair<KavoriId::Raw, const char *>> channels,
                               const char *enumerationText = "")
{
    api::Channels message;
    for (const auto &[id, name] : channels) {
        api::ChannelProperties *channel = (KavoriId(id).isEvent() ? message.add_events() : message.add_channels());
        channel->set_id(id);
        channel->set_name(name);
        channel->set_variablename(std::string(name) + "Var");
        channel->set_decplaces(2);
        channel->set_interpolate(true);
        channel->set_enumerationtext(enumerationText);
    }
    return QByteArray::fromStdString(message.SerializeAsString());
}

QList<KavoriId> ids(std::initializer_list<KavoriId::Raw> raw)
{
    QList<KavoriId> list;
    for (KavoriId::Raw id : raw)
        list.append(KavoriId(id));
    return list;
}

} // namespace

class TestLogChannelRegistry : public QObject
{
    Q_OBJECT

private slots:
    void unknownIds_data();
    void unknownIds();
    void knownIds();
    void variableNamesOfLogChannels_data();
    void variableNamesOfLogChannels();
    void logHeaders();
    void openedLogFile();
    void availableData();
    void recomputationSignals();
    void userChannels();
    void mathOutputs();
    void unitPreferenceSnapshot();
    void onlyFileChannels();
    void onWorkerThread();
};

void TestLogChannelRegistry::unknownIds_data()
{
    QTest::addColumn<KavoriId::Raw>("id");
    QTest::addColumn<QString>("name");
    // A channel that nothing describes is named by its id in decimal: 0x01000090 is 16777360. Ids
    // of the legacy numbering get a dagger behind the name.
    QTest::newRow("current numbering") << KavoriId::Raw(0x01000090) << "16777360";
    QTest::newRow("legacy numbering") << KavoriId::Raw(0x90) << "144 \u2020";
}

void TestLogChannelRegistry::unknownIds()
{
    QFETCH(KavoriId::Raw, id);
    LogChannelRegistry registry;
    QTEST(registry.name(id), "name");
    QCOMPARE(registry.units(id), QStringLiteral("---"));
    QCOMPARE(registry.variableName(id), QStringLiteral("---"));
    QCOMPARE(registry.decPlaces(id), 0);
    // An unknown channel has 0 decimals, so 12.3456 is shown as 12. Without a conversion, value()
    // and rawValue() return their argument.
    QCOMPARE(registry.displayValue(id, 12.3456, true), QStringLiteral("12"));
    QCOMPARE(registry.value(id, 4.5), 4.5);
    QCOMPARE(registry.rawValue(id, 4.5), 4.5);
    QCOMPARE(registry.accessLevel(id), AccessLevel::Level::All);
    QVERIFY(!registry.exportEnabled(id));
    QCOMPARE(registry.describeChannel(KavoriId(id)), QStringLiteral("ID : %1 ???").arg(id));
}

void TestLogChannelRegistry::knownIds()
{
    LogChannelRegistry registry;
    // The hard-coded ids are there before any snapshot is applied. hardCodedChannelId() counts
    // from 1 and answers 0 for an index past the last.
    QCOMPARE(registry.hardCodedIds(), ids({0x01010A91, 0x01020A91}));
    QCOMPARE(LogChannelRegistry::hardCodedChannelId(1).raw(), 16845457u);
    QCOMPARE(LogChannelRegistry::hardCodedChannelId(2).raw(), 16910993u);
    QCOMPARE(LogChannelRegistry::hardCodedChannelId(3).raw(), 0u);
    QVERIFY(LogChannelRegistry::isHardCodedChannel(KavoriId(0x01020A91)));
    QVERIFY(!LogChannelRegistry::isHardCodedChannel(KavoriId(speed)));

    registry.applyChannelDatabaseSnapshot(databaseSnapshot());
    QCOMPARE(registry.name(speed), QStringLiteral("Speed"));
    QCOMPARE(registry.units(speed), QStringLiteral("mph"));
    // value() goes from the logged value to the shown one, 100 * 0.5 = 50, and rawValue() is its
    // inverse.
    QCOMPARE(registry.value(speed, 100), 50.0);
    QCOMPARE(registry.rawValue(speed, 50), 100.0);
    // The last argument chooses whether the value is converted before it is formatted; the single
    // decimal comes from the channel's properties in both cases.
    QCOMPARE(registry.displayValue(speed, 100, true), QStringLiteral("50.0"));
    QCOMPARE(registry.displayValue(speed, 100, false), QStringLiteral("100.0"));
    // Spelled as the GUI thread spells them.
    QCOMPARE(registry.displayValue(speed, std::numeric_limits<double>::quiet_NaN(), true), QStringLiteral("NAN"));
    QCOMPARE(registry.displayValue(speed, -std::numeric_limits<double>::infinity(), false), QStringLiteral("-INF"));
    // A legacy id takes its current id's conversion; the registry's text knows no enumerations.
    QCOMPARE(registry.value(legacySpeed, 100), 50.0);
    QCOMPARE(registry.displayValue(boost, 0, true), QStringLiteral("0.000"));
    QCOMPARE(registry.describeChannel(KavoriId(speed)), QStringLiteral("ID : 16777217 Speed"));
    QVERIFY(registry.hasUnitConversions());
    QVERIFY(registry.hasUnitConversion(KavoriId(legacySpeed)));
    QVERIFY(!registry.hasUnitConversion(KavoriId(boost)));
    QCOMPARE(registry.legacyIdUpgrades().value(legacySpeed), speed);
    QCOMPARE(registry.units(), databaseSnapshot().unitSymbols);
    QCOMPARE(registry.enumIntToText().value(KavoriId(boost)).value(0), QStringLiteral("Off"));
    // A name that is not found gives id 0 in its place, so the result stays aligned with the names
    // asked for.
    QCOMPARE(registry.channelIdsForVariableNames({"boost", "nothing", "speed"}), ids({boost, 0, speed}));
    // The ids come in ascending order, with the hard-coded ones among them.
    QCOMPARE(registry.allIds(), ids({speed, boost, 0x01010A91, 0x01020A91}));

    // The value source of QML asks through the base class and by name.
    QString text;
    // The call passes two of the three arguments; the answer 5.0 for 10 shows that conversion is
    // on by default.
    QVERIFY(QMetaObject::invokeMethod(&registry, "displayValue", Q_RETURN_ARG(QString, text),
                                      Q_ARG(KavoriId::Raw, speed), Q_ARG(QVariant, QVariant(10))));
    QCOMPARE(text, QStringLiteral("5.0"));
}

void TestLogChannelRegistry::variableNamesOfLogChannels_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    // The whole marker "(-/+)" has to go before single signs are handled. Otherwise its plus would
    // become "Pos", as it does in the row for "Accel +/- G".
    QTest::newRow("sign marker") << "Lambda 1 (-/+)"
                                 << "UserLambda1";
    QTest::newRow("symbols") << "Throttle % & Gear #"
                             << "UserThrottlePercentAndGearNum";
    QTest::newRow("punctuation") << "Exh. Temp (C)"
                                 << "UserExhTempC";
    QTest::newRow("plus and minus") << "Accel +/- G"
                                    << "UserAccelPosG";
    QTest::newRow("dagger and letters stay") << "Öl Press \u2020"
                                             << "UserÖlPress\u2020";
    QTest::newRow("every removed sign") << "a*b.c/d(e)f:g<h>i\\j k"
                                        << "Userabcdefghijk";
    QTest::newRow("empty") << ""
                           << "User";
}

void TestLogChannelRegistry::variableNamesOfLogChannels()
{
    QFETCH(QString, name);
    QTEST(LogChannelRegistry::makeChannelVariableName(name), "expected");
}

void TestLogChannelRegistry::logHeaders()
{
    LogChannelRegistry registry;
    registry.applyChannelDatabaseSnapshot(databaseSnapshot());
    registry.applyUserChannelsSnapshot(userChannelsMessage({{userOne, "Mine"}}));
    QSignalSpy refreshed(&registry, &LogChannelRegistry::channelsRefreshedFromFile);

    const QString path = QStringLiteral("/logs/a.kalog");
    // One header covers the cases side by side: a database channel, a user channel, padded texts,
    // a legacy id, an empty name and an id that is named twice.
    registry.setLogFileHeader(header({{speed, "Header Speed", "x"},
                                      {userOne, "Header Mine", ""},
                                      {lambda, " Lambda 1 (-/+) ", " AFR "},
                                      {oilPress, "Oil Press", "kPa"},
                                      {0x00000040, "", ""},
                                      {0x01000041, "First", ""},
                                      {0x01000041, "Later", ""}}),
                              ids({speed, lambda, unnamed, userOne}), path);
    QCOMPARE(refreshed.size(), 1);
    // Database and user channels keep their own properties.
    QCOMPARE(registry.name(speed), QStringLiteral("Speed"));
    QCOMPARE(registry.name(userOne), QStringLiteral("Mine"));
    // The log's own channels are those of the header without the database and user channels. They
    // are sorted by id, and 0x01000041 appears once; the later of its two names is kept.
    QCOMPARE(registry.allLogsSpecificlIds().value(path), ids({oilPress, 0x40, lambda, 0x01000041}));
    QCOMPARE(registry.allLogsLoggedlIds().value(path), ids({speed, lambda, unnamed, userOne}));
    QCOMPARE(registry.name(lambda), QStringLiteral("Lambda 1 (-/+)"));
    QCOMPARE(registry.units(lambda), QStringLiteral("AFR"));
    QCOMPARE(registry.variableName(lambda), QStringLiteral("UserLambda1"));
    // The variable name is made from the name with the dagger, so both carry it. For the empty
    // name of 0x40 that leaves " †" and "User†".
    QCOMPARE(registry.name(oilPress), QStringLiteral("Oil Press \u2020"));
    QCOMPARE(registry.variableName(oilPress), QStringLiteral("UserOilPress\u2020"));
    QCOMPARE(registry.name(0x40), QStringLiteral(" \u2020"));
    QCOMPARE(registry.variableName(0x40), QStringLiteral("User\u2020"));
    QCOMPARE(registry.name(0x01000041), QStringLiteral("Later"));
    // This channel was logged but not named by the header. It gets its decimal id, 0x32 = 50, as a
    // name, an empty variable name, and interpolation switched on.
    QCOMPARE(registry.name(unnamed), QStringLiteral("50 \u2020"));
    QCOMPARE(registry.variableName(unnamed), QString());
    QVERIFY(registry.channelProperties().value(KavoriId(unnamed)).interpolate);

    // Another log names the same variable: the greater id wins the index.
    registry.setLogFileHeader(header({{0x01000050, "Lambda 1", ""}}), {}, QStringLiteral("/logs/b.kalog"));
    QCOMPARE(registry.channelIdsForVariableNames({"UserLambda1"}), ids({0x01000050}));
    QVERIFY(registry.variableNames().count(std::string()) == 1); // the unnamed channel
    registry.removeLog(QStringLiteral("/logs/b.kalog"));
    QCOMPARE(registry.channelIdsForVariableNames({"UserLambda1"}), ids({lambda}));

    // Closing the only log that knew a channel drops it.
    registry.removeLog(path);
    // Removing a path that was never added is harmless. The channels of the database and of the
    // user stay, since they do not depend on a log.
    registry.removeLog(QStringLiteral("/never/opened"));
    QVERIFY(!registry.allIds().contains(KavoriId(lambda)));
    QVERIFY(!registry.channelProperties().contains(KavoriId(unnamed)));
    QCOMPARE(registry.name(speed), QStringLiteral("Speed"));
    QVERIFY(registry.allIds().contains(KavoriId(userOne)));

    registry.setLogFileHeader(nullptr, path);
    QCOMPARE(refreshed.size(), 2); // the null log file changed nothing
}

// Takes the same path as the header tests but with a real file: two series are written, opened
// again and handed over as a LogFile, whose header and channel ids the registry reads itself.
void TestLogChannelRegistry::openedLogFile()
{
    QTemporaryDir dir;
    LogSeriesStore store;
    const SharedTimes times = std::make_shared<QList<double>>(QList<double>{1000, 2000});
    store.addSeries(9, times, {1, 2});
    store.addSeries(0x01000004, times, {3, 4});
    const QString path = dir.filePath(QStringLiteral("a.kalog"));
    QCOMPARE(writeKalog11File(path, store), LogFileNoError);
    LogFile log;
    QCOMPARE(log.open(path), LogFileNoError);

    LogChannelRegistry registry;
    registry.setLogFileHeader(&log, path);
    QCOMPARE(registry.allLogsLoggedlIds().value(path), log.channelIds());
    // No database is applied, so both channels count as the log's own. The dagger goes to id 9
    // alone, which is in the legacy numbering.
    QCOMPARE(registry.allLogsSpecificlIds().value(path), ids({9, 0x01000004}));
    QVERIFY(registry.name(9).endsWith(QStringLiteral(" \u2020")));
    QVERIFY(!registry.name(0x01000004).endsWith(QStringLiteral(" \u2020")));
}

void TestLogChannelRegistry::availableData()
{
    LogChannelRegistry registry;
    registry.applyUserChannelsSnapshot(userChannelsMessage({{userOne, "Mine"}}));
    // The headers are empty, so the available channels come from the logged ids alone.
    registry.setLogFileHeader(header({}), ids({oilPress, userOne, lambda}), QStringLiteral("/a"));
    registry.setLogFileHeader(header({}), ids({unnamed}), QStringLiteral("/b"));

    // Without a selected log, the hard-coded and the configured user channels remain available.
    const QList<KavoriId> withoutLogs = ids({0x01010A91, 0x01020A91, userOne});
    QCOMPARE(registry.channelsWithAvailableDataInSelectedLog(), withoutLogs);
    QVERIFY(registry.selectedLogLoggedIds().isEmpty());
    registry.setSelectedLogPath(QStringLiteral("/a"));
    QCOMPARE(registry.selectedLogLoggedIds(), ids({oilPress, userOne, lambda}));
    // Current numbering first, each group ascending; the user id both logged and configured twice.
    QCOMPARE(registry.channelsWithAvailableDataInSelectedLog(),
             ids({lambda, 0x01010A91, 0x01020A91, userOne, userOne, oilPress}));
    // Over the open logs together userOne is listed once, unlike in the list for the selected log.
    // unnamed joins from the second log and is placed with the legacy ids at the end.
    QCOMPARE(registry.channelsWithAvailableDataInAtLeastOneLog(),
             ids({lambda, 0x01010A91, 0x01020A91, userOne, oilPress, unnamed}));
    // A path that is not open behaves like no selection at all.
    registry.setSelectedLogPath(QStringLiteral("/not/open"));
    QCOMPARE(registry.channelsWithAvailableDataInSelectedLog(), withoutLogs);
    QVERIFY(registry.selectedLogSpecificlIds().isEmpty());
    QVERIFY(registry.atLeastOneLogLoggedIds().isEmpty());
}

void TestLogChannelRegistry::recomputationSignals()
{
    LogChannelRegistry registry;
    QStringList order;
    // Each connected slot appends its own label, so one list shows which signals came and in what
    // order. Sender and receiver live in the same thread, so the slots run directly and the list
    // is complete when a call returns.
    const auto record = [&](const char *name) { return [&order, name] { order << QString::fromLatin1(name); }; };
    connect(&registry, &LogChannelRegistry::channelsWithAvailableDataInSelectedLogChanged, this, record("selected"));
    connect(&registry, &LogChannelRegistry::channelsWithAvailableDataInAtLeastOneLogChanged, this, record("any"));
    connect(&registry, &LogChannelRegistry::selectedLogLoggedIdsChanged, this, record("logged"));
    connect(&registry, &LogChannelRegistry::selectedLogSpecificlIdsChanged, this, record("specific"));
    connect(&registry, &LogChannelRegistry::allIdsChanged, this, record("all"));
    connect(&registry, &LogChannelRegistry::channelPropertiesChanged, this, record("properties"));
    connect(&registry, &LogChannelRegistry::userIdsChanged, this, record("users"));
    connect(&registry, &LogChannelRegistry::unitsChanged, this, record("units"));

    // The first recomputation fills the id list with the hard-coded ids, so "all" is announced
    // even though no log or channel was added.
    registry.setSelectedLogPath(QString());
    QCOMPARE(order, (QStringList{"selected", "any", "logged", "specific", "all", "properties"}));
    order.clear();
    registry.setSelectedLogPath(QString()); // nothing changed: all but the id list are announced
    QCOMPARE(order, (QStringList{"selected", "any", "logged", "specific", "properties"}));

    order.clear();
    // These bytes do not parse as a message. The call then leaves the registry alone and sends no
    // signal.
    registry.applyUserChannelsSnapshot(QByteArrayLiteral("\xff\xff\xff"));
    QVERIFY(order.isEmpty());
    registry.applyUserChannelsSnapshot(userChannelsMessage({{userOne, "Mine"}}));
    // The recomputed lists are announced first, including "all" because of the new id, and the
    // user channels follow. channelPropertiesChanged is sent twice in one call.
    QCOMPARE(order, (QStringList{"selected", "any", "logged", "specific", "all", "properties", "users", "properties"}));

    order.clear();
    LogChannelDatabaseSnapshot preferences;
    preferences.unitSymbols = {QStringLiteral("mph")};
    registry.applyUnitPreferenceSnapshot(preferences);
    // The units come first and "all" is missing, because a change of units does not alter the set
    // of ids.
    QCOMPARE(order, (QStringList{"units", "selected", "any", "logged", "specific", "properties", "properties"}));
}

void TestLogChannelRegistry::userChannels()
{
    LogChannelRegistry registry;
    // At this point userTwo is known from the log alone and counts as one of its own channels.
    // Once the message below configures it as a user channel, it leaves that list.
    registry.setLogFileHeader(header({{userTwo, "In the log", ""}}), ids({userTwo}), QStringLiteral("/a"));
    QCOMPARE(registry.allLogsSpecificlIds().value(QStringLiteral("/a")), ids({userTwo}));

    // Entries without the user bit are not user channels.
    registry.applyUserChannelsSnapshot(userChannelsMessage(
        {{userOne, "One"}, {0x01000077, "Not mine"}, {userTwo, "Two"}, {0x31000007, "Event"}}, "0=Off"));
    // The order of the message is kept: userOne comes before userTwo although its id is greater.
    // The event channel counts as a user channel too.
    QCOMPARE(registry.userIds(), ids({userOne, userTwo, 0x31000007}));
    QVERIFY(registry.isUserChannel(KavoriId(userTwo)));
    QVERIFY(!registry.channelProperties().contains(KavoriId(0x01000077)));
    QVERIFY(registry.allLogsSpecificlIds().value(QStringLiteral("/a")).isEmpty());
    const ChannelProperties one = registry.channelProperties().value(KavoriId(userOne));
    QCOMPARE(one.name, QStringLiteral("One"));
    QCOMPARE(one.variableName, QStringLiteral("OneVar"));
    QCOMPARE(one.decPlaces, 2);
    // The message asked for interpolation, but the enumeration text "0=Off" turns it off.
    QVERIFY(!one.interpolate); // enumerated

    // New ids continue after the greatest base identifier seen.
    const KavoriId added = registry.addUserChannel(one);
    // The greatest base identifier is 7, from the event 0x31000007 and not from a plain channel,
    // so the next one is 8.
    QCOMPARE(added.raw(), 0x11000008u);
    QCOMPARE(registry.userIds().last(), added);
    registry.setLastUserChannelId(KavoriId(0x1100FFFF));
    // After 0xFFFF the base identifier starts again at 0 and does not run over into the upper half
    // of the id.
    QCOMPARE(registry.nextUserChannelId().raw(), 0x11000000u);

    ChannelProperties renamed = one;
    renamed.name = QStringLiteral("Renamed");
    registry.updateUserChannelProperties(KavoriId(userOne), renamed);
    // An update for an id that is not a user channel adds nothing, so the name below is still the
    // decimal id.
    registry.updateUserChannelProperties(KavoriId(0x11000099), renamed);
    QCOMPARE(registry.name(userOne), QStringLiteral("Renamed"));
    QCOMPARE(registry.name(0x11000099), QStringLiteral("285212825"));
    registry.mergeUserChannels({{renamed, KavoriId(0x11000020)}, {renamed, KavoriId(0x01000020)}});
    // userOne, userTwo, the event and the added channel make four, and 0x11000020 is the fifth.
    // 0x01000020 lacks the user bit and is passed over.
    QCOMPARE(registry.userIds().size(), 5);

    // Channels gone from the next message leave, unless a log still holds them.
    registry.applyUserChannelsSnapshot(userChannelsMessage({{userOne, "One"}}));
    QCOMPARE(registry.userIds(), ids({userOne}));
    QVERIFY(!registry.channelProperties().contains(added));
    // userTwo is no longer configured, but log /a still holds it, so its id stays and it keeps the
    // name it had as a user channel.
    QVERIFY(registry.allIds().contains(KavoriId(userTwo)));
    QCOMPARE(registry.name(userTwo), QStringLiteral("Two"));
    registry.removeUserChannel(KavoriId(userOne));
    QVERIFY(!registry.allIds().contains(KavoriId(userOne)));
}

void TestLogChannelRegistry::mathOutputs()
{
    LogChannelRegistry registry;
    QSignalSpy users(&registry, &LogChannelRegistry::userIdsChanged);
    ChannelProperties maths;
    maths.name = QStringLiteral("Maths");
    // An entry with id 0 is skipped. The other id has no user bit, so the user channels stay as
    // they are and their signal is not sent.
    registry.setMathOutputChannels({{maths, KavoriId(0)}, {maths, KavoriId(0x01000100)}});
    QCOMPARE(registry.mathOutputIds(), ids({0x01000100}));
    QVERIFY(!registry.channelProperties().contains(KavoriId(0)));
    QCOMPARE(users.size(), 0);

    // The call replaces the earlier set of outputs: 0x01000100 is dropped and goes back to its
    // decimal name. The new id has the user bit and is therefore listed among the user ids as
    // well.
    registry.setMathOutputChannels({{maths, KavoriId(0x11000010)}});
    QCOMPARE(users.size(), 1);
    QCOMPARE(registry.userIds(), ids({0x11000010}));
    QVERIFY(!registry.allIds().contains(KavoriId(0x01000100)));
    QCOMPARE(registry.name(0x01000100), QStringLiteral("16777472"));
    // New user ids also continue after the ids of maths outputs, so the two cannot collide: 0x10
    // is taken and 0x11 follows.
    QCOMPARE(registry.addUserChannel(maths).raw(), 0x11000011u);

    // A log header names a maths output's id anew.
    registry.setLogFileHeader(header({{0x11000010, "From the log", ""}}), {}, QStringLiteral("/a"));
    QCOMPARE(registry.name(0x11000010), QStringLiteral("Maths")); // user ids are skipped
    registry.setMathOutputChannels({{maths, KavoriId(0x01000200)}});
    registry.setLogFileHeader(header({{0x01000200, "From the log", ""}}), {}, QStringLiteral("/b"));
    // Unlike a user id, a maths output without the user bit takes the name that the log header
    // gives it.
    QCOMPARE(registry.name(0x01000200), QStringLiteral("From the log"));
}

void TestLogChannelRegistry::unitPreferenceSnapshot()
{
    LogChannelRegistry registry;
    registry.applyChannelDatabaseSnapshot(databaseSnapshot());
    QSignalSpy properties(&registry, &LogChannelRegistry::channelPropertiesChanged);

    LogChannelDatabaseSnapshot preferences;
    ChannelProperties boostInPsi;
    boostInPsi.name = QStringLiteral("Ignored name");
    boostInPsi.units = QStringLiteral("psi");
    boostInPsi.decPlaces = 2;
    boostInPsi.currentUnitsId = 7;
    preferences.channelProperties = {{KavoriId(boost), boostInPsi}, {KavoriId(0x01000300), boostInPsi}};
    preferences.unitConversions.insert(boost, {5, 7, ConversionFactors{0, 0, 0, 0}, true});
    preferences.unitConversions.insert(legacySpeed, {1, 3, ConversionFactors{0, 1, 2, 0}, true});
    registry.applyUnitPreferenceSnapshot(preferences);
    QCOMPARE(properties.size(), 2);
    // For a channel already known, the preferences replace the units and what goes with them; name
    // and variable name stay, so "Ignored name" does not appear.
    QCOMPARE(registry.name(boost), QStringLiteral("Boost"));
    QCOMPARE(registry.variableName(boost), QStringLiteral("boost"));
    QCOMPARE(registry.units(boost), QStringLiteral("psi"));
    QCOMPARE(registry.channelProperties().value(KavoriId(boost)).currentUnitsId, 7);
    // The preferences bring no unit symbols, and an empty list does not replace the one from the
    // database.
    QCOMPARE(registry.units(), databaseSnapshot().unitSymbols);
    // A zero multiplier cannot be undone: the value passes back unchanged.
    QCOMPARE(registry.rawValue(boost, 3), 3.0);
    // The legacy id keeps its own state; speed's own state is gone with the new conversions.
    QCOMPARE(registry.value(legacySpeed, 10), 21.0);
    QCOMPARE(registry.value(speed, 10), 10.0);

    // An empty snapshot clears the conversions but leaves the channel properties, so boost still
    // shows psi.
    registry.applyUnitPreferenceSnapshot({});
    QCOMPARE(registry.units(boost), QStringLiteral("psi"));
    QVERIFY(!registry.hasUnitConversions());
    QCOMPARE(registry.value(legacySpeed, 10), 10.0);
}

void TestLogChannelRegistry::onlyFileChannels()
{
    // The variable has to hold text to count: set but empty is the same as not set.
    qputenv("KAVORI_ONLY_FILE_CHANNELS", "");
    QVERIFY(!LogChannelRegistry::onlyFileChannels());
    qputenv("KAVORI_ONLY_FILE_CHANNELS", "1");
    QVERIFY(LogChannelRegistry::onlyFileChannels());
    // The environment belongs to the whole process, so the variable is removed before other tests
    // run.
    qunsetenv("KAVORI_ONLY_FILE_CHANNELS");

    // Without the database every header channel is named by the log, and nothing converts.
    LogChannelRegistry registry;
    registry.setLogFileHeader(header({{speed, " Log Speed ", "km/h"}}), ids({speed, boost}), QStringLiteral("/a"));
    QCOMPARE(registry.name(speed), QStringLiteral("Log Speed"));
    QCOMPARE(registry.units(speed), QStringLiteral("km/h"));
    QCOMPARE(registry.value(speed, 100), 100.0);
    // boost was logged but not named by the header. With no database to ask, it falls back to its
    // decimal id.
    QCOMPARE(registry.name(boost), QStringLiteral("16777218"));
    QVERIFY(registry.databaseIds().isEmpty());
    QVERIFY(registry.units().isEmpty());
}

void TestLogChannelRegistry::onWorkerThread()
{
    QThread worker;
    // The registry is created without a parent, because an object with a parent cannot be moved to
    // another thread.
    auto *registry = new LogChannelRegistry;
    registry->moveToThread(&worker);
    // Deletion is left to the worker: the registry lives there, and deferred deletes are still
    // carried out when the thread finishes.
    connect(&worker, &QThread::finished, registry, &QObject::deleteLater);
    worker.start();

    // The blocking call returns after the slot has run in the worker, so the next step can rely on
    // the snapshot. It would deadlock if the registry lived in the calling thread.
    QVERIFY(QMetaObject::invokeMethod(registry, "applyChannelDatabaseSnapshot", Qt::BlockingQueuedConnection,
                                      Q_ARG(LogChannelDatabaseSnapshot, databaseSnapshot())));
    // The preference snapshot builds on the database snapshot that came first.
    LogChannelDatabaseSnapshot preferences;
    ChannelProperties speedInKmh;
    speedInKmh.units = QStringLiteral("km/h");
    preferences.channelProperties = {{KavoriId(speed), speedInKmh}};
    preferences.unitConversions.insert(speed, {1, 1, ConversionFactors{0, 0, 2, 0}, true});
    QVERIFY(QMetaObject::invokeMethod(registry, "applyUnitPreferenceSnapshot", Qt::BlockingQueuedConnection,
                                      Q_ARG(LogChannelDatabaseSnapshot, preferences)));
    // This call just posts an event and returns. Events for one object are delivered in order, so
    // the blocking questions below are answered after it has been applied.
    QVERIFY(QMetaObject::invokeMethod(registry, "applyUserChannelsSnapshot", Qt::QueuedConnection,
                                      Q_ARG(QByteArray, userChannelsMessage({{userOne, "Mine"}}))));

    const auto ask = [&](const char *question, KavoriId::Raw id) {
        QString answer;
        // QVERIFY leaves the enclosing function with a plain return, which does not compile in one
        // that returns a QString. The inner lambda returns nothing and takes that return.
        [&] {
            QVERIFY(QMetaObject::invokeMethod(registry, question, Qt::BlockingQueuedConnection,
                                              Q_RETURN_ARG(QString, answer), Q_ARG(KavoriId::Raw, id)));
        }();
        return answer;
    };
    // The preferences held units and no name, and the name from the database is still there.
    QCOMPARE(ask("name", speed), QStringLiteral("Speed"));
    QCOMPARE(ask("units", speed), QStringLiteral("km/h"));
    QCOMPARE(ask("name", userOne), QStringLiteral("Mine")); // the queued call ran first
    double converted = 0;
    QVERIFY(QMetaObject::invokeMethod(registry, "value", Qt::BlockingQueuedConnection, Q_RETURN_ARG(double, converted),
                                      Q_ARG(KavoriId::Raw, speed), Q_ARG(double, 10.0)));
    // The factor 2 from the preferences has replaced the 0.5 of the database: 10 * 2 = 20.
    QCOMPARE(converted, 20.0);

    // quit() ends the event loop and wait() blocks until the thread is done; a QThread must not be
    // destroyed while it is still running.
    worker.quit();
    QVERIFY(worker.wait());
}

QTEST_GUILESS_MAIN(TestLogChannelRegistry)
#include "tst_logchannelregistry.moc"
