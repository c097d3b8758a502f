/*
 * Runs ChannelManager against small SQLite catalogues in temporary folders and checks its records,
 * signals, stored preferences and user messages. Most tests build a Files object, take a manager
 * from load(), change something and load again to see what reached the disk. The managers work
 * through one process-wide channel connection, which is why tests drop a manager or close that
 * connection before they imitate a restart, and why they can inspect tables through the default
 * QSqlDatabase. Failure tests take away permissions or inject I/O errors for a short block, then
 * compare file bytes with those read beforehand.
 */
#include "channelmanager.h"
#include "channelsfixture.h"
#include "iofaults.h"
#include "messages.pb.h"
#include "permissionsbindroot.h"
#include "savefailurenotices.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QLocale>
#include <QLockFile>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Lets the kind of failing call be a column in the refused-write test's data.
Q_DECLARE_METATYPE(IoFaults::Call)

#include <sys/stat.h>
#include <unistd.h>

using namespace ChannelsFixture;

namespace {

// Every message of the process while it lives.
class MessageLog
{
public:
    // The previous handler is kept and put back by the destructor, so objects of this type must
    // end in the reverse order of their creation. Messages caught meanwhile are not passed on to
    // it.
    MessageLog() { m_previous = qInstallMessageHandler(&MessageLog::handle); }
    ~MessageLog() { qInstallMessageHandler(m_previous); }
    // Static because a Qt message handler is a plain function with no object to write to. The
    // constructor does not empty it, so a test clears it before it starts to listen.
    static inline QStringList lines;

private:
    static void handle(QtMsgType, const QMessageLogContext &, const QString &text) { lines.append(text); }
    QtMessageHandler m_previous = nullptr;
};

// Expected word for word by two tests: a load whose preferences cannot be attached, and a
// catalogue replacement in a read-only folder.
const QString unableToLoad = QStringLiteral(
    "Unable to load channels. Please try writing to a device, reading back and then saving.");

// A channel database and a preference file in a temporary folder, and managers that load them.
class Files
{
public:
    explicit Files(const QString &folderName = QStringLiteral("data"), bool translated = false)
    {
        // SQLite creates a missing database file but not its folder. The folder name is a
        // parameter so that a test can put a quote into the path.
        QDir(m_dir.path()).mkpath(folderName);
        channels = m_dir.filePath(folderName + QStringLiteral("/channels.db"));
        prefs = m_dir.filePath(folderName + QStringLiteral("/channels-prefs.db"));
        QVERIFY(ChannelsFixture::write(channels, translated));
    }

    // Each call builds a new manager over the same two files, so loading again shows what was
    // stored. The manager is returned whether or not the load succeeded.
    std::unique_ptr<ChannelManager> load(const QString &language = QStringLiteral("en")) const
    {
        auto manager = std::make_unique<ChannelManager>(QStringLiteral("display_"), language);
        manager->setChannelsDatabaseFilePath(channels);
        manager->setPreferencesDatabaseFilePath(prefs);
        manager->loadFixedChannelsFromDatabaseFile();
        return manager;
    }

    // Resolves against the temporary root, not the data folder, so files named here lie outside
    // the folder whose permissions some tests remove.
    QString path(const QString &name) const { return m_dir.filePath(name); }

    QString channels;
    QString prefs;

private:
    QTemporaryDir m_dir;
};

// Reads the first argument of each emission, so it suits signals that start with a KavoriId.
// Sorting removes the order of emission from the comparison, while repeated ids stay and can be
// counted.
QList<KavoriId::Raw> idsOf(const QSignalSpy &spy)
{
    QList<KavoriId::Raw> ids;
    for (const QList<QVariant> &arguments : spy)
        ids.append(arguments.at(0).value<KavoriId>().raw());
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Finds duplicates that findChannel() hides, since that answers with a single record per id. The
// oil temperature, for example, has two rows.
QList<int> rowsWithId(const ChannelManager &manager, KavoriId::Raw id)
{
    QList<int> rows;
    for (int row = 0; row < manager.fixedChannelRecords().size(); ++row) {
        if (manager.fixedChannelRecords().at(row).channelId == id)
            rows.append(row);
    }
    return rows;
}

// 0x51000001 is 0x40000000 for text, 0x10000000 for user and 0x01000000 for the current numbering,
// plus identifier 1.
constexpr quint32 userText = 0x51000001; // user and text bits
constexpr quint32 userSpeed = 0x11000002;
constexpr quint32 userCopy = 0x11000003;

// The protobuf list owns the returned entry; the pointer is for setting further fields at once.
// The same helper serves the channel list and the event list.
api::ChannelProperties *addUserChannel(google::protobuf::RepeatedPtrField<api::ChannelProperties> *list, quint32 id,
                                       const char *name)
{
    api::ChannelProperties *channel = list->Add();
    channel->set_id(id);
    channel->set_name(name);
    return channel;
}

// A user text channel with enumeration texts, a user enumeration and associations to it.
void addUserSetup(ChannelManager &manager)
{
    // Call this after a load. Its pieces are chosen so that questions, display texts, enumerations
    // and lookups can share them, and changing one shifts the expected values of several tests.
    auto channels = std::make_shared<api::Channels>();
    addUserChannel(channels->mutable_channels(), userText, "Note")->set_enumerationtext("1=On");
    addUserChannel(channels->mutable_channels(), userSpeed, "User Speed")->set_variablename("userSpeed");
    // The catalogue's channel of the same variable name wins.
    addUserChannel(channels->mutable_channels(), userCopy, "Copy")->set_variablename("cylTemp1");
    manager.setUserChannelsFromProtobuf(channels);

    auto userEnums = std::make_shared<api::UserEnums>();
    api::UserEnum *userEnum = userEnums->add_enums();
    // Id 5 is also the id of the catalogue's Gear enumeration. User enumerations are keyed with
    // 0x100000 added, so this one answers to 0x100005 and both can exist.
    userEnum->set_id(5);
    userEnum->set_name("Mine");
    for (const auto &[value, text] : {std::pair{1, "Uno"}, std::pair{2, "Dos"}}) {
        api::EnumValue *entry = userEnum->add_values();
        entry->set_value(value);
        entry->set_name(text);
        // Just value 2 has a short name, which lets the enumeration test see both a filled and an
        // empty one.
        entry->set_shortname(value == 2 ? "2" : "");
    }
    manager.setUserEnumsFromProtobuf(userEnums);

    auto associations = std::make_shared<api::EnumAssociations>();
    // Three cases: the launch event points at the user enumeration, the exhaust temperature at key
    // 0x100009 that no enumeration has, and the engine speed at the catalogue's key 5.
    for (const auto &[channel, key] :
         {std::pair{launchEvent, 0x100005u}, std::pair{exhaustTemp, 0x100009u}, std::pair{engineSpeed, 5u}}) {
        api::EnumAssociation *association = associations->add_associations();
        association->set_channelid(channel);
        association->set_enumid(key);
    }
    manager.setEnumAssociations(associations);
}

// A file that cannot be opened gives empty bytes, the same as an empty file, so callers that
// depend on the content check that it is not empty.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The flush brings a buffered write error into the result; without it a full disk could show up
// after the function had already returned true.
bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

// What a kill in the middle of a preference write leaves: the database as the write had it when
// its cache spilled into the file (the units override already changed there), and the journal
// that holds the pages as they were. The write itself is then rolled back and its connection closed.
bool writeUntilKilled(const QString &prefs, QByteArray *database, QByteArray *journal)
{
    // The two files are read while the transaction is still open, because the rollback restores
    // the database and ends the journal. The caller must write the copies back to recreate the
    // killed state.
    const QString name = QStringLiteral("killed-write");
    bool ok = false;
    {
        // About 200 * 2000 = 400,000 bytes of filler go through a cache of 10 pages, so SQLite has
        // to write changed pages to the file before any commit.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(prefs);
        // A cache this small spills the first page changed, the override's, at the filler's pages.
        ok = db.open()
            && ChannelsFixture::runScript(db,
                                          QStringLiteral("PRAGMA cache_size = 10;\n"
                                                         "BEGIN;\n"
                                                         "UPDATE units_override SET units_id = units_id + 1;\n"
                                                         "CREATE TABLE filler (bytes BLOB);\n"
                                                         "INSERT INTO filler WITH RECURSIVE n(i) AS (SELECT 1 "
                                                         "UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
                                                         "SELECT randomblob(2000) FROM n;\n"));
        *database = readAll(prefs);
        *journal = readAll(prefs + QStringLiteral("-journal"));
        // An empty journal copy would mean that the wanted state was not caught, so it counts as
        // failure. The rollback needs the connection still open.
        ok = ok && !journal->isEmpty() && ChannelsFixture::runScript(db, QStringLiteral("ROLLBACK;\n"));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

} // namespace

// Qt Test runs the slots in the order declared here, each with its _data slot first. Each test
// makes its own files, but the channel connection outlives a test, so one that needs it closed has
// to close it itself.
class TestChannelManager_ : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void catalogueLoad();
    void catalogueVariants_data();
    void catalogueVariants();
    void loadFailures();
    void preferredUnits();
    void decimalPlaces();
    void lowpassOverrides();
    void exportFlags();
    void preferenceFiles();
    void preferenceImportRefusesBadFiles_data();
    void preferenceImportRefusesBadFiles();
    void failedReplaceKeepsTheOldDatabase_data();
    void failedReplaceKeepsTheOldDatabase();
    void interruptedWritesSettleAtStart_data();
    void interruptedWritesSettleAtStart();
    void preferenceFileFailures_data();
    void preferenceFileFailures();
    void readOnlyPreferencesTellOnce();
    void refusedPreferenceWritesTellOnce_data();
    void refusedPreferenceWritesTellOnce();
    void missingCatalogueIsNotCreated();
    void channelPayload();
    void snapshot();
    void userChannels();
    void channelsFromProperties();
    void logChannelsFollowTheOpenLogs();
    void fixedEnums();
    void userEnumsAndAssociations();
    void catalogueFile();
    void snapshotTypeKnownByName();
    void managerFromQmlContext();
    void questions_data();
    void questions();
    void displayValue_data();
    void displayValue();
    void unitQuestions();
    void enumQuestions();
    void lookups();
    void sqlConsole();
};

void TestChannelManager_::initTestCase()
{
    // Sends QStandardPaths to its test locations for the whole run, so that code asking it for a
    // writable folder does not get the user's own.
    QStandardPaths::setTestModeEnabled(true);
}

void TestChannelManager_::catalogueLoad()
{
    Files files;
    ChannelManager manager(QStringLiteral("display_"));
    // Attached before the first load so that the model's change signals are checked during both
    // loads, not just its final state.
    QAbstractItemModelTester unitsTester(manager.allUnits(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    manager.setChannelsDatabaseFilePath(files.channels);
    manager.setPreferencesDatabaseFilePath(files.prefs);

    // One list for four signals records their order relative to each other, which separate spies
    // could not show.
    QStringList order;
    connect(&manager, &ChannelManager::readyChanged, this,
            [&](bool ready) { order << QStringLiteral("ready %1").arg(ready); });
    connect(&manager, &ChannelManager::fixedChannelRecordsReset, this, [&] { order << QStringLiteral("records"); });
    connect(&manager, &ChannelManager::channelPropertiesChanged, this, [&] { order << QStringLiteral("properties"); });
    connect(&manager, &ChannelManager::channelUnitsChanged, this,
            [&](KavoriId id) { order << QStringLiteral("units %1").arg(id.raw()); });
    manager.loadFixedChannelsFromDatabaseFile();
    // Ready comes last, so a listener to it finds the records already in place. The units signal
    // comes once with id 0 instead of once per channel.
    QCOMPARE(order, (QStringList{"records", "properties", "units 0", "ready 1"}));
    order.clear();
    manager.loadFixedChannelsFromDatabaseFile(); // a reload first leaves the ready state
    QCOMPARE(order, (QStringList{"ready 0", "records", "properties", "units 0", "ready 1"}));

    const QList<ChannelRecord> &records = manager.fixedChannelRecords();
    QCOMPARE(records.first().name, QStringLiteral("UNASSIGNED"));
    QCOMPARE(manager.findChannel(0), &records.first());
    // The script has 11 rows; leaving out the one with id 0 gives 10, and the placeholder makes 11
    // again.
    QCOMPARE(records.size(), 11); // UNASSIGNED and every row but the one with id 0
    QVERIFY(std::none_of(records.cbegin(), records.cend(),
                         [](const ChannelRecord &r) { return r.name == QLatin1String("Zero Row"); }));

    // Both instances of a parameter; the later of two rows with one id answers.
    QVERIFY(manager.findChannel(cylinderTemp1) && manager.findChannel(cylinderTemp2));
    // Both rows stay in the list although an id lookup reaches just the later one.
    QCOMPARE(rowsWithId(manager, oilTemp).size(), 2);
    QCOMPARE(manager.findChannel(oilTemp)->name, QStringLiteral("Oil Temp Later"));
    // A unit given only as text gets its id from the unit table.
    QCOMPARE(manager.findChannel(oilTemp)->baseUnitsId, uint32_t(celsius));
    QCOMPARE(manager.findChannel(oilTemp)->typeId, 2);

    const ChannelRecord *engine = manager.findChannel(engineSpeed);
    // The row holds ' Engine Speed ' with spaces, so this also checks that names are trimmed.
    QCOMPARE(engine->name, QStringLiteral("Engine Speed"));
    QCOMPARE(engine->units, QStringLiteral("rpm"));
    QVERIFY(engine->neverStale);
    QVERIFY(manager.isNeverStale(engineSpeed));
    QVERIFY(!manager.isNeverStale(gear));

    const ChannelRecord *cylinder = manager.findChannel(cylinderTemp1);
    // The time constant is 1 / (2 * pi * f): for 10 Hz that is about 0.0159 seconds. An id without
    // a record gives 0, which means no filtering.
    QCOMPARE(cylinder->lowpassTimeConstant, 0.015915494309189534);
    QCOMPARE(manager.channelLowpassFrequencyHz(cylinderTemp1), 10.0);
    QCOMPARE(manager.channelLowpassTimeConstant(KavoriId(0x12345)), 0.0);
    QCOMPARE(cylinder->decPlaces, 1);
    QCOMPARE(cylinder->unitsId, uint32_t(celsius));

    QCOMPARE(manager.findChannel(gear)->enumTexts, (QMap<int, QString>{{0, "Neutral"}, {1, "First"}, {2, "Second"}}));
    // An unreadable enumeration text falls back to the legacy parameter's texts.
    QCOMPARE(manager.findChannel(mode)->enumTexts, (QMap<int, QString>{{0, "Auto"}, {1, "Manual"}}));
    QVERIFY(manager.findChannel(launchEvent)->isEvent);
    QCOMPARE(manager.findChannel(hiddenEvent)->accessLevel, 2);

    // The unit list keeps the table's order and its spaces, as ' kPa ' shows; the snapshot gives
    // the same symbol trimmed.
    QCOMPARE(manager.allUnits()->stringList(), (QStringList{"°C", "°F", "K", "rpm", " kPa "}));
    // Legacy id 502 maps to parameter 100, instance 1, which is put together as 0x01000000 + 1 *
    // 65536 + 100. Id 503 maps to parameter 999 in the same way, although no catalogue row has
    // that id.
    QCOMPARE(manager.legacyIdUpgrades().value(legacyCylinder2), cylinderTemp2);
    QCOMPARE(manager.legacyIdUpgrades().value(legacyUnknown), unknownCurrent);
    QCOMPARE(manager.legacyEnumFallback(mode), (QMap<int, QString>{{0, "Auto"}, {1, "Manual"}}));
    QVERIFY(manager.findChannel(0x10000001) == nullptr); // a user id looks in the user list
}

void TestChannelManager_::catalogueVariants_data()
{
    QTest::addColumn<bool>("translated");
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("dropOptionalColumns");
    QTest::addColumn<QString>("engineName");
    QTest::addColumn<int>("hiddenAccessLevel");
    QTest::addColumn<bool>("engineNeverStale");

    // The region is dropped from the language, so de_DE finds the rows for de. English has no
    // translation row and gets the name from the base table.
    QTest::newRow("translated, de_DE") << true << "de_DE" << false << "Motordrehzahl" << 2 << true;
    QTest::newRow("translated, en_GB") << true << "en_GB" << false << "Engine Speed" << 2 << true;
    QTest::newRow("translated, pt falls back to en") << true << "pt" << false << "Engine Speed" << 2 << true;
    // Access level and never-stale flag are optional in a catalogue; without the columns they read
    // as 0 and false, where the full table gives 2 and true.
    QTest::newRow("no optional columns") << false << "en" << true << "Engine Speed" << 0 << false;
}

void TestChannelManager_::catalogueVariants()
{
    QFETCH(bool, translated);
    QFETCH(QString, language);
    QFETCH(bool, dropOptionalColumns);
    QFETCH(QString, engineName);
    QFETCH(int, hiddenAccessLevel);
    QFETCH(bool, engineNeverStale);

    Files files(QStringLiteral("data"), translated);
    if (dropOptionalColumns) {
        // The edit uses a connection of its own and is finished before the manager opens the file,
        // so the manager first sees the table without the columns.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("alter"));
        db.setDatabaseName(files.channels);
        QVERIFY(db.open());
        QVERIFY(ChannelsFixture::runScript(db,
                                           QStringLiteral("ALTER TABLE display_base DROP COLUMN access_level;\n"
                                                          "ALTER TABLE display_base DROP COLUMN never_stale;\n")));
        db.close();
        // Assigning an empty handle releases the last reference in this scope, which
        // removeDatabase() needs.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("alter"));
    }
    const auto manager = files.load(language);
    // The translated view holds each catalogue row twice, 22 in all for two languages. A missing
    // language filter would show up as a larger count here.
    QCOMPARE(manager->fixedChannelRecords().size(), 11); // one language's rows only
    QCOMPARE(manager->findChannel(engineSpeed)->name, engineName);
    QCOMPARE(manager->findChannel(hiddenEvent)->accessLevel, hiddenAccessLevel);
    QCOMPARE(manager->findChannel(engineSpeed)->neverStale, engineNeverStale);
}

void TestChannelManager_::loadFailures()
{
    // Before any load there is no connection: every operation fails quietly and changes nothing.
    ChannelManager::closeChannelDatabase();
    {
        // The connection closed above may have been left by an earlier test, and this manager
        // would otherwise find it. The sum below is 0 just when neither spy saw a signal.
        ChannelManager unloaded;
        QSignalSpy units(&unloaded, &ChannelManagerCommon::channelUnitsChanged);
        QSignalSpy exported(&unloaded, &ChannelManagerCommon::channelExportedChanged);
        unloaded.overrideChannelUnits(100, QStringLiteral("°F"));
        unloaded.setDecimalPlacesOverride(100, 3);
        unloaded.setLowpassFilterOverride(100, 5);
        unloaded.setChannelExportEnabled(cylinderTemp1, true);
        unloaded.loadFixedEnums();
        QCOMPARE(units.size() + exported.size(), 0);
        QVERIFY(!unloaded.ready());
        QVERIFY(unloaded.channelDatabaseSnapshot().channelProperties.isEmpty());
        QVERIFY(unloaded.findChannel(0) == nullptr);
    }

    // A preference path that cannot be attached: the load stops and tells the user.
    Files files;
    // A plain file where a folder is expected makes the preference path impossible to open for
    // root too, which removing permissions would not achieve.
    QFile blocker(files.path(QStringLiteral("blocker")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ChannelManager manager(QStringLiteral("display_"));
    manager.setChannelsDatabaseFilePath(files.channels);
    manager.setPreferencesDatabaseFilePath(files.path(QStringLiteral("blocker/channels-prefs.db")));
    QSignalSpy errors(&manager, &ChannelManager::userErrorMessage);
    manager.loadFixedChannelsFromDatabaseFile();
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.at(0).at(0).toString(), unableToLoad);
    QVERIFY(!manager.ready());
    // A load that fails at the preferences publishes no part of the catalogue, not even the
    // placeholder.
    QVERIFY(manager.fixedChannelRecords().isEmpty());

    // A catalogue that is no database: no crash, no channels, the user is told.
    QFile garbage(files.channels);
    // 4096 bytes of 'x' lack the SQLite header, so opening may seem to work and the first read
    // fails.
    QVERIFY(garbage.open(QIODevice::WriteOnly | QIODevice::Truncate));
    garbage.write(QByteArray(4096, 'x'));
    garbage.close();
    manager.setPreferencesDatabaseFilePath(files.prefs);
    manager.loadFixedChannelsFromDatabaseFile();
    // The same manager and spy are used again, so the count includes the message from the first
    // failure.
    QCOMPARE(errors.size(), 2);
    QVERIFY(manager.findChannel(0) == nullptr);

    // A catalogue without the channel table (an empty database) loads empty but ready.
    QVERIFY(garbage.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // SQLite takes a file of zero length for a valid database without tables. That separates this
    // case, which gets ready, from the unreadable file above.
    garbage.close();
    ChannelManager empty(QStringLiteral("display_"));
    empty.setChannelsDatabaseFilePath(files.channels);
    empty.setPreferencesDatabaseFilePath(files.prefs);
    empty.loadFixedChannelsFromDatabaseFile();
    QVERIFY(empty.ready());
    QVERIFY(empty.fixedChannelRecords().isEmpty());
    QVERIFY(empty.channelDatabaseSnapshot().channelProperties.isEmpty());
}

void TestChannelManager_::preferredUnits()
{
    Files files;
    auto manager = files.load();
    QSignalSpy unitsChanged(manager.get(), &ChannelManagerCommon::channelUnitsChanged);
    QSignalSpy rowsChanged(manager.get(), &ChannelManager::fixedChannelRecordChanged);

    // Every instance of the base identifier follows; one signal per record that changed.
    manager->overrideChannelUnits(KavoriId(cylinderTemp1).baseId(), QStringLiteral("°F"));
    // The override is given for base 100 and reaches index 0 and index 1 alike.
    QCOMPARE(idsOf(unitsChanged), (QList<KavoriId::Raw>{cylinderTemp1, cylinderTemp2}));
    QCOMPARE(rowsChanged.size(), 2);
    for (quint32 id : {cylinderTemp1, cylinderTemp2}) {
        const ChannelRecord *record = manager->findChannel(id);
        QCOMPARE(record->units, QStringLiteral("°F"));
        QCOMPARE(record->unitsId, uint32_t(fahrenheit));
        // One place in °C plus the conversion row's precision_adjust of 1 makes 2.
        QCOMPARE(record->decPlaces, 2); // the conversion adds a place
    }

    // K has no usable conversion from °C: the preference is stored, the channel keeps its unit.
    unitsChanged.clear();
    // The table does have a row from °C to K, but its multiplier is NULL, and such a row does not
    // count as a conversion.
    manager->overrideChannelUnits(100, QStringLiteral("K"));
    // Both channels are announced even though the unit they show stays °C, because the stored
    // preference itself changed.
    QCOMPARE(unitsChanged.size(), 2);
    QCOMPARE(manager->findChannel(cylinderTemp1)->overrideUnitsId, uint32_t(kelvin));
    QCOMPARE(manager->findChannel(cylinderTemp1)->units, QStringLiteral("°C"));
    QCOMPARE(manager->findChannel(cylinderTemp1)->decPlaces, 1);

    // A symbol no unit has stores nothing; the base unit's own symbol puts the channel back.
    unitsChanged.clear();
    // An unknown symbol must leave the earlier preference in place, so K is still the override
    // afterwards.
    manager->overrideChannelUnits(100, QStringLiteral("psi"));
    QCOMPARE(unitsChanged.size(), 0);
    QCOMPARE(manager->findChannel(cylinderTemp1)->overrideUnitsId, uint32_t(kelvin));
    manager->overrideChannelUnits(100, QStringLiteral("°C"));
    QCOMPARE(manager->findChannel(cylinderTemp1)->units, QStringLiteral("°C"));

    // Bulk change by unit name, and the preference survives a restart.
    manager->overrideUnitsByName(QStringLiteral("°C"), QStringLiteral("°F"));
    // The oil temperature has no unit id in its row, so the bulk change reaches it through the id
    // found from its unit text.
    for (quint32 id : {cylinderTemp1, cylinderTemp2, oilTemp})
        QCOMPARE(manager->findChannel(id)->units, QStringLiteral("°F"));
    // Looks at the earlier of the two oil rows, which findChannel() does not return: duplicates
    // must all follow the preference.
    QCOMPARE(manager->fixedChannelRecords().at(rowsWithId(*manager, oilTemp).first()).units, QStringLiteral("°F"));
    // The manager goes first and then the shared connection, so the next load has to read the
    // preference from disk.
    manager.reset();
    ChannelManager::closeChannelDatabase();
    manager = files.load();
    for (quint32 id : {cylinderTemp1, cylinderTemp2, oilTemp})
        QCOMPARE(manager->findChannel(id)->units, QStringLiteral("°F"));
    // This channel's own unit is K, so a change from °C to °F must pass it by.
    QCOMPARE(manager->findChannel(exhaustTemp)->units, QStringLiteral("K"));
}

void TestChannelManager_::decimalPlaces()
{
    Files files;
    auto manager = files.load();
    QSignalSpy changed(manager.get(), &ChannelManagerCommon::channelDecimalPlacesChanged);
    // The places shown to the user are the sum of those that go with the unit and the stored
    // offset.
    const auto shown = [&](quint32 id) {
        const ChannelRecord *record = manager->findChannel(id);
        return record->decPlaces + record->decPlacesOffset;
    };

    manager->setDecimalPlacesOverride(100, 4); // 1 place in °C: the offset is 3
    // The offset is stored, not the requested total: 4 wanted minus 1 from the catalogue is 3. It
    // applies to both instances.
    QCOMPARE(manager->findChannel(cylinderTemp2)->decPlacesOffset, 3);
    QCOMPARE(shown(cylinderTemp1), 4);
    QCOMPARE(idsOf(changed), (QList<KavoriId::Raw>{cylinderTemp1, cylinderTemp2}));
    manager->overrideChannelUnits(100, QStringLiteral("°F")); // +1 place
    // In °F the channel has 2 places and the offset stays 3, so 5 are shown; a stored total would
    // have stayed at 4.
    QCOMPARE(shown(cylinderTemp1), 5);

    manager.reset();
    manager = files.load();
    QCOMPARE(shown(cylinderTemp1), 5);
    // A new spy is needed because the first one watched the manager that has been destroyed.
    QSignalSpy cleared(manager.get(), &ChannelManagerCommon::channelDecimalPlacesChanged);
    manager->clearDecimalPlacesOverride(100);
    // Clearing takes away the offset alone. The °F preference stays, so 1 + 1 = 2 places remain.
    QCOMPARE(shown(cylinderTemp1), 2);
    QCOMPARE(cleared.size(), 2);

    // Without a record of the base identifier the requested places are the offset; no count is negative.
    manager->setDecimalPlacesOverride(4242, 3);
    // The engine speed has 0 places, so a request for -2 must still show 0.
    manager->setDecimalPlacesOverride(1932, -2);
    QCOMPARE(shown(engineSpeed), 0);
    // The default connection is the one the manager uses, with the preference file attached under
    // the name prefs.
    QSqlQuery query(QSqlDatabase::database());
    QVERIFY(query.exec(QStringLiteral("SELECT dec_places_offset FROM prefs.decimal_places_override "
                                      "WHERE channel_base_id = 4242")));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toInt(), 3);
}

void TestChannelManager_::lowpassOverrides()
{
    Files files;
    auto manager = files.load();
    QSignalSpy changed(manager.get(), &ChannelManagerCommon::channelLowpassFilterChanged);

    manager->setLowpassFilterOverride(100, 5);
    QCOMPARE(manager->channelLowpassFrequencyHz(cylinderTemp1), 5.0);
    // One signal for each of the two channels with base 100.
    QCOMPARE(changed.size(), 2);

    // A stored 0 switches the filter off now ...
    manager->setLowpassFilterOverride(100, 0);
    QCOMPARE(manager->channelLowpassTimeConstant(cylinderTemp2), 0.0);
    // ... but reads like no override at the next load.
    manager.reset();
    manager = files.load();
    // Back to the 10 Hz of the catalogue, although the 0 had been stored.
    QCOMPARE(manager->channelLowpassFrequencyHz(cylinderTemp1), 10.0);

    // Clearing an override of 0 restores the catalogue frequency without a signal.
    manager->setLowpassFilterOverride(100, 0);
    // Created after the override of 0 was set, so that its signals are not counted here.
    QSignalSpy clearedZero(manager.get(), &ChannelManagerCommon::channelLowpassFilterChanged);
    manager->clearLowpassFilterOverride(100);
    QCOMPARE(manager->channelLowpassTimeConstant(cylinderTemp1), 0.015915494309189534);
    // The frequency does change, but no signal says so; a view that depends on the signal keeps
    // its old value.
    QCOMPARE(clearedZero.size(), 0);

    manager->setLowpassFilterOverride(1932, 2);
    manager->clearAllLowpassFilterOverrides();
    // The engine speed's catalogue frequency is 0, so losing the override of 2 Hz leaves it
    // unfiltered.
    QCOMPARE(manager->channelLowpassFrequencyHz(engineSpeed), 0.0);
}

void TestChannelManager_::exportFlags()
{
    Files files;
    auto manager = files.load();
    QSignalSpy exported(manager.get(), &ChannelManagerCommon::channelExportedChanged);
    QSignalSpy properties(manager.get(), &ChannelManagerCommon::channelPropertiesChanged);

    manager->setChannelExportEnabled(cylinderTemp2, true);
    manager->setChannelExportEnabled(cylinderTemp2, true); // already there: still a success
    QVERIFY(manager->exportEnabled(cylinderTemp2));
    QVERIFY(!manager->exportEnabled(cylinderTemp1)); // per full id, not per base identifier
    // Setting a flag that is already set still announces the channel, so listeners must accept a
    // signal without a change.
    QCOMPARE(idsOf(exported), (QList<KavoriId::Raw>{cylinderTemp2, cylinderTemp2}));
    QCOMPARE(properties.size(), 2);

    manager.reset();
    manager = files.load();
    // The flags are stored in the preference file and come back as a set of full ids.
    QCOMPARE(manager->exportEnabledChannels(), QSet<uint>{cylinderTemp2});
    manager->setChannelExportEnabled(cylinderTemp2, false);
    QVERIFY(manager->exportEnabledChannels().isEmpty());
}

void TestChannelManager_::preferenceFiles()
{
    // A folder name with a quote must still attach.
    Files files(QStringLiteral("O'Brien"));
    auto manager = files.load();
    QVERIFY(manager->ready());
    // Two kinds of preference are changed so that the saved file can show that both come back.
    manager->overrideChannelUnits(100, QStringLiteral("°F"));
    manager->setChannelExportEnabled(engineSpeed, true);

    const QUrl saved = QUrl::fromLocalFile(files.path(QStringLiteral("saved.kpref")));
    manager->writePreferencesToFile(saved);
    // The bytes handed out for a backup and the exported file must be the same, since either may
    // be imported later.
    QCOMPARE(manager->getPreferencesDatabaseAsBytes(), [&] {
        QFile file(saved.toLocalFile());
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }());

    // Empty bytes clear every preference and leave four empty tables.
    QSignalSpy ready(manager.get(), &ChannelManager::readyChanged);
    manager->setPreferencesDatabaseFromBytes(QByteArray());
    // The two signals are leaving the ready state and entering it again.
    QCOMPARE(ready.size(), 2);
    QCOMPARE(manager->findChannel(cylinderTemp1)->units, QStringLiteral("°C"));
    QVERIFY(manager->exportEnabledChannels().isEmpty());
    // Counts tables in the attached preference file, not in the catalogue. Clearing recreates the
    // tables, so later preference writes find them.
    QSqlQuery query(QSqlDatabase::database());
    QVERIFY(query.exec(QStringLiteral("SELECT count(*) FROM prefs.sqlite_master WHERE type = 'table'")));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toInt(), 4);
    // Ends the SELECT, which would otherwise keep a read open on the preference database while the
    // next step loads another one into it.
    query.finish();

    manager->readPreferencesFromFile(saved);
    QCOMPARE(manager->findChannel(cylinderTemp1)->units, QStringLiteral("°F"));
    QCOMPARE(manager->exportEnabledChannels(), QSet<uint>{engineSpeed});

    // A file that cannot be read loads nothing.
    manager->readPreferencesFromFile(QUrl::fromLocalFile(files.path(QStringLiteral("missing.kpref"))));
    // The failed read comes after a good import, and °F shows that the imported preference was not
    // cleared on the way.
    QCOMPARE(manager->findChannel(cylinderTemp1)->units, QStringLiteral("°F"));
}

void TestChannelManager_::preferenceImportRefusesBadFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Long enough to fill a header, yet without SQLite's signature.
    QTest::newRow("not a database") << QByteArray("this is not a database at all").repeated(200);
    // The 16 signature bytes are right, closing zero included, and what follows is junk. A check
    // of the signature alone would let this through.
    QTest::newRow("truncated database") << QByteArray("SQLite format 3").append('\0').append(QByteArray(100, '\x01'));
    // A valid SQLite file whose units_override table has the wrong column, so the refusal must
    // come from looking at the table's layout. Its bytes are read before the temporary folder
    // goes.
    QByteArray otherTables;
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("other.db"));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QVERIFY(ChannelsFixture::runScript(db, QStringLiteral("CREATE TABLE units_override (x INTEGER);\n")));
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        otherTables = file.readAll();
    }
    QTest::newRow("tables of other columns") << otherTables;
}

void TestChannelManager_::preferenceImportRefusesBadFiles()
{
    QFETCH(QByteArray, bytes);
    Files files;
    auto manager = files.load();
    manager->overrideChannelUnits(100, QStringLiteral("°F"));
    // Taken after the override, so the comparison below covers a preference file with something in
    // it to lose.
    const QByteArray before = manager->getPreferencesDatabaseAsBytes();

    QSignalSpy errors(manager.get(), &ChannelManager::userErrorMessage);
    QSignalSpy ready(manager.get(), &ChannelManager::readyChanged);
    manager->loadPreferencesFromDatabaseData(bytes);
    QCOMPARE(errors.size(), 1);
    // The ready state is never left: the bytes are judged before the preferences in use are let
    // go.
    QCOMPARE(ready.size(), 0);
    QCOMPARE(manager->getPreferencesDatabaseAsBytes(), before);
    // The staged copy beside the preference file must be gone after a refusal.
    QVERIFY(!QFile::exists(files.prefs + QStringLiteral(".import")));

    // The preferences in use still work, and so does the next start.
    manager->setChannelExportEnabled(gear, true);
    // A write after the refusal proves that the old file is still attached and can be changed.
    QCOMPARE(manager->exportEnabledChannels(), QSet<uint>{gear});
    manager.reset();
    manager = files.load();
    QVERIFY(manager->ready());
    QCOMPARE(manager->findChannel(cylinderTemp1)->units, QStringLiteral("°F"));
}

void TestChannelManager_::failedReplaceKeepsTheOldDatabase_data()
{
    QTest::addColumn<bool>("channels"); // the channel database, else the preferences
    QTest::addColumn<bool>("stickyFolder");
    QTest::addColumn<QString>("message"); // %1 the file
    // Nothing can be written beside the database.
    QTest::newRow("preferences, folder read-only")
        << false << false << "Unable to load preferences into %1: Permission denied.";
    // The new file is written beside it, but may not take its name: the folder is sticky and
    // another user owns both it and the database.
    QTest::newRow("preferences, rename refused")
        << false << true << "Unable to load preferences into %1: Operation not permitted.";
    // This text has no place for a file name, and QString::arg() returns it unchanged, so the
    // shared comparison below works for it too.
    QTest::newRow("channels, folder read-only") << true << false << QString(unableToLoad);
    QTest::newRow("channels, rename refused")
        << true << true << "Unable to replace the channel database %1: Operation not permitted.";
}

void TestChannelManager_::failedReplaceKeepsTheOldDatabase()
{
    QFETCH(bool, channels);
    QFETCH(bool, stickyFolder);
    QFETCH(QString, message);
    // Without root the chown() calls below cannot succeed, so the two sticky rows are skipped and
    // the read-only ones still run.
    if (stickyFolder && ::geteuid() != 0)
        QSKIP("giving the files to another user needs root");
    Files files;
    auto manager = files.load();
    manager->overrideChannelUnits(100, QStringLiteral("°F"));
    const QString target = channels ? files.channels : files.prefs;
    // The bytes come from the manager, so after the failure the same question shows whether its
    // answer has changed.
    const QByteArray before = channels ? manager->readChannelsDatabaseFile() : manager->getPreferencesDatabaseAsBytes();
    Files other(QStringLiteral("other"));
    // Preferences of a second folder without an override. If they were taken over by mistake, the
    // cylinder temperature would show °C.
    QByteArray incoming = other.load()->getPreferencesDatabaseAsBytes();
    if (channels) {
        // A catalogue without the engine speed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("edit"));
        db.setDatabaseName(other.channels);
        QVERIFY(db.open());
        // Removing the engine speed makes the incoming catalogue both different and easy to
        // recognise: if it were loaded, the lookup at the end would fail.
        QVERIFY(ChannelsFixture::runScript(db, QStringLiteral("DELETE FROM display_base WHERE base_id = 1932;\n")));
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("edit"));
        QFile file(other.channels);
        QVERIFY(file.open(QIODevice::ReadOnly));
        incoming = file.readAll();
    }
    // The other folder's manager loaded through the shared connection, so the manager under test
    // is loaded anew over its own files.
    manager = files.load();
    QVERIFY(manager->ready());
    QVERIFY(manager->findChannel(engineSpeed));

    const QString folder = QFileInfo(files.prefs).absolutePath();
    const QByteArray folderName = QFile::encodeName(folder);
    const uid_t nobody = 65534;
    // In a sticky folder a file can be replaced by its owner, the folder's owner or a privileged
    // process. Folder and database therefore both change owner, while mode 01777 still lets new
    // files be created beside the database.
    if (stickyFolder) {
        QCOMPARE(::chown(folderName.constData(), nobody, nobody), 0);
        QCOMPARE(::chmod(folderName.constData(), 01777), 0);
        QCOMPARE(::chown(QFile::encodeName(target).constData(), nobody, nobody), 0);
        QCOMPARE(::chmod(QFile::encodeName(target).constData(), 0666), 0);
    } else {
        // Mode 0555 forbids new entries in the folder but leaves the existing files readable, so
        // the failure comes when the new file is created.
        QCOMPARE(::chmod(folderName.constData(), 0555), 0);
    }
    QSignalSpy errors(manager.get(), &ChannelManager::userErrorMessage);
    bool replaced = true;
    {
        // The block limits the guard to the load itself; the folder's mode is put back once it has
        // ended.
        const PermissionsBindRoot bound;
        replaced = channels ? manager->loadFixedChannelsFromDatabaseData(incoming)
                            : manager->loadPreferencesFromDatabaseData(incoming);
    }
    ::chmod(folderName.constData(), 0755);
    // The checks come after the mode is restored, because a failing QVERIFY returns at once and
    // would leave a folder the temporary directory may be unable to delete.
    QVERIFY(!replaced);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.at(0).at(0).toString(), message.arg(target));
    QCOMPARE(channels ? manager->readChannelsDatabaseFile() : manager->getPreferencesDatabaseAsBytes(), before);
    // Both possible staged names are checked in each row, whichever database was being replaced.
    QVERIFY(!QFile::exists(files.prefs + QStringLiteral(".import")));
    QVERIFY(!QFile::exists(files.channels + QStringLiteral(".incoming")));
    // The old catalogue and preferences are still the ones in use.
    QVERIFY(manager->ready());
    QVERIFY(manager->findChannel(engineSpeed));
    QCOMPARE(manager->findChannel(cylinderTemp1)->units, QStringLiteral("°F"));
}

void TestChannelManager_::interruptedWritesSettleAtStart_data()
{
    QTest::addColumn<bool>("importing"); // another instance holds the import lock
    QTest::addColumn<bool>("hot"); // the kill came after the write reached the database
    QTest::newRow("no import under way") << false << false;
    QTest::newRow("another instance importing") << true << false;
    QTest::newRow("write under way") << false << true;
}

// A kill in a preference write leaves the database's journal, one in an import its staged copies:
// the next start has SQLite settle the journal, never removing it by name, and removes the copies
// unless an import of another instance is using them.
void TestChannelManager_::interruptedWritesSettleAtStart()
{
    QFETCH(bool, importing);
    QFETCH(bool, hot);
    Files files;
    // The temporary manager is gone at the end of this statement; what matters is the °F
    // preference it leaves in the file.
    files.load()->overrideChannelUnits(100, QStringLiteral("°F"));
    // The files are rewritten by hand below, which must not happen under an open connection.
    ChannelManager::closeChannelDatabase();
    const QString journal = files.prefs + QStringLiteral("-journal");
    const QStringList staged{files.prefs + QStringLiteral(".import"), files.channels + QStringLiteral(".incoming")};
    // The content is of no importance: leftover copies are judged by their names and the import
    // lock.
    for (const QString &path : staged)
        QVERIFY(writeAll(path, QByteArray(512, '\0')));
    if (hot) {
        // The last complete state, with the override at 2 for °F. The interrupted write has raised
        // it to 3 in the database file.
        const QByteArray committed = readAll(files.prefs);
        QByteArray killedDatabase;
        QByteArray killedJournal;
        QVERIFY(writeUntilKilled(files.prefs, &killedDatabase, &killedJournal));
        // The old units' page was overwritten in place: only the journal brings it back.
        QVERIFY(killedDatabase.left(committed.size()) != committed);
        // The helper rolled its write back, so the damaged pair is written over the good files to
        // get the state after a kill.
        QVERIFY(writeAll(files.prefs, killedDatabase) && writeAll(journal, killedJournal));
    } else {
        // A journal whose header was never written is not hot: SQLite would leave it for good.
        QVERIFY(writeAll(journal, QByteArray(512, '\0')));
    }
    // Plays the other instance by holding the lock beside the preference file. A wait of 0 means
    // that it takes the lock now or fails.
    QLockFile other(files.prefs + QStringLiteral(".lock"));
    if (importing)
        QVERIFY(other.tryLock(0));

    // Built by hand because settling has to happen after the preference path is set and before the
    // load, and Files::load() leaves no room between them.
    ChannelManager manager(QStringLiteral("display_"), QStringLiteral("en"));
    manager.setPreferencesDatabaseFilePath(files.prefs);
    manager.settleInterruptedWrites({files.channels});
    // The journal goes in all three rows, also while another instance holds the import lock; that
    // lock protects just the staged copies.
    QVERIFY(!QFile::exists(journal));
    for (const QString &path : staged)
        QCOMPARE(QFile::exists(path), importing);
    manager.setChannelsDatabaseFilePath(files.channels);
    manager.loadFixedChannelsFromDatabaseFile();
    QVERIFY(manager.ready());
    // In the interrupted row this proves the rollback: with the override left at 3 for K, which
    // has no usable conversion, the channel would show °C.
    QCOMPARE(manager.findChannel(cylinderTemp1)->units, QStringLiteral("°F"));
}

void TestChannelManager_::preferenceFileFailures_data()
{
    QTest::addColumn<bool>("import");
    QTest::addColumn<QString>("file"); // relative to the test folder
    QTest::addColumn<bool>("databaseGone");
    QTest::addColumn<QString>("message");
    QTest::newRow("import, missing file")
        << true << "missing.kpref" << false << "Unable to read preferences from %1: No such file or directory.";
    QTest::newRow("import, unreadable file")
        << true << "locked.kpref" << false << "Unable to read preferences from %1: Permission denied.";
    // Rows ending in a colon and a space leave the system's reason open; the test then asks for
    // some text after it.
    QTest::newRow("export, missing folder")
        << false << "absent/saved.kpref" << false << "Unable to export preferences to %1: ";
    QTest::newRow("export, folder read-only")
        << false << "locked/saved.kpref" << false << "Unable to export preferences to %1: ";
    // The second placeholder is the preference database, which is the file that cannot be read
    // here; the first is still the export target.
    QTest::newRow("export, database unreadable")
        << false << "saved.kpref" << true << "Unable to export preferences to %1: %2 cannot be read: ";
}

void TestChannelManager_::preferenceFileFailures()
{
    QFETCH(bool, import);
    QFETCH(QString, file);
    QFETCH(bool, databaseGone);
    QFETCH(QString, message);
    Files files;
    auto manager = files.load();
    manager->overrideChannelUnits(100, QStringLiteral("°F"));
    const QString path = files.path(file);
    QFile locked(files.path(QStringLiteral("locked.kpref")));
    QVERIFY(locked.open(QIODevice::WriteOnly));
    // The locked file holds valid preferences, so nothing but its missing read permission can make
    // the import fail.
    locked.write(manager->getPreferencesDatabaseAsBytes());
    locked.close();
    QVERIFY(locked.setPermissions(QFileDevice::WriteOwner));
    // The folder stays readable and searchable but takes no new files. All rows get the same
    // setup, and each uses the part it names.
    QVERIFY(QDir(files.path(QString())).mkpath(QStringLiteral("locked")));
    QVERIFY(
        QFile::setPermissions(files.path(QStringLiteral("locked")), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // The manager has already loaded, so its records remain while the file an export would copy
    // from is gone.
    if (databaseGone)
        QVERIFY(QFile::remove(files.prefs));

    QSignalSpy errors(manager.get(), &ChannelManager::userErrorMessage);
    bool done = true;
    {
        const PermissionsBindRoot bound;
        done = import ? manager->readPreferencesFromFile(QUrl::fromLocalFile(path))
                      : manager->writePreferencesToFile(QUrl::fromLocalFile(path));
    }
    QVERIFY(!done);
    QCOMPARE(errors.size(), 1);
    const QString text = errors.at(0).at(0).toString();
    // Two arguments are passed just where the message has a second placeholder, as QString::arg()
    // warns about one it cannot place.
    const QString expected = message.contains(QStringLiteral("%2")) ? message.arg(path, files.prefs)
                                                                    : message.arg(path);
    QVERIFY2(text.startsWith(expected), qPrintable(text));
    // The reason follows where the row leaves it open.
    QVERIFY2(expected.endsWith(QLatin1Char('.')) || text.size() > expected.size() + 1, qPrintable(text));
    // No empty or half export is left behind, and the preferences in use stay.
    if (!import)
        QVERIFY(!QFile::exists(path));
    // The failed import or export must not touch the records in memory; this also holds for the
    // row whose database file was removed.
    QCOMPARE(manager->findChannel(cylinderTemp1)->units, QStringLiteral("°F"));
}

// A data folder the user may not write: the preference saves fail, the user hears of it once, with
// the reason, and the stored preferences stay.
void TestChannelManager_::readOnlyPreferencesTellOnce()
{
    Files files;
    files.load()->overrideChannelUnits(KavoriId(cylinderTemp1).baseId(), QStringLiteral("°F"));
    // Read straight from disk, not through a manager, because the test is about what the file
    // holds.
    const QByteArray before = [&] {
        QFile file(files.prefs);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    QVERIFY(!before.isEmpty());
    const QByteArray folder = QFileInfo(files.prefs).absolutePath().toLocal8Bit();
    // Both modes are needed: a writable file in a read-only folder would fail for lack of a
    // journal, which is a different error from the one expected below.
    QCOMPARE(::chmod(files.prefs.toLocal8Bit().constData(), 0444), 0);
    QCOMPARE(::chmod(folder.constData(), 0555), 0);
    // The notices belong to the whole process, and an earlier test may already have used up the
    // single notice for this file.
    SaveFailureNotices::instance().reset();
    QSignalSpy notices(&SaveFailureNotices::instance(), &SaveFailureNotices::noticeRaised);
    {
        const PermissionsBindRoot bound;
        auto manager = files.load();
        // Two different kinds of preference fail one after the other, and together they may raise
        // just one notice.
        manager->overrideChannelUnits(KavoriId(cylinderTemp1).baseId(), QStringLiteral("K"));
        manager->setLowpassFilterOverride(KavoriId(cylinderTemp1).baseId(), 5.0);
        // A preference that cannot be stored is not applied either. Had K been taken over, the
        // channel would fall back to showing °C.
        QCOMPARE(manager->findChannel(cylinderTemp1)->units, QStringLiteral("°F"));
    }
    ::chmod(folder.constData(), 0755);
    ::chmod(files.prefs.toLocal8Bit().constData(), 0644);
    QCOMPARE(notices.size(), 1);
    const QString text = notices.at(0).at(0).toString();
    QVERIFY2(text.startsWith(QStringLiteral("Channel preferences cannot be saved to channels-prefs.db: ")),
             qPrintable(text));
    // The word comes from SQLite's own error text, so the notice passes on the real reason.
    QVERIFY2(text.contains(QStringLiteral("readonly")), qPrintable(text));
    QFile file(files.prefs);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
}

void TestChannelManager_::refusedPreferenceWritesTellOnce_data()
{
    QTest::addColumn<IoFaults::Call>("call");
    QTest::addColumn<int>("error");
    // Each row stops SQLite at another stage of a commit: making a file, writing to it, or
    // bringing it safely to disk.
    QTest::newRow("create") << IoFaults::Call::Create << EACCES;
    QTest::newRow("write") << IoFaults::Call::Write << ENOSPC;
    QTest::newRow("sync") << IoFaults::Call::Sync << EIO;
}

// The disk refuses the database's own writes: the stored preferences stay byte for byte, the user
// hears once, and the next change is stored.
void TestChannelManager_::refusedPreferenceWritesTellOnce()
{
    QFETCH(IoFaults::Call, call);
    QFETCH(int, error);
    Files files;
    const KavoriId::Raw base = KavoriId(cylinderTemp1).baseId();
    // Loaded before the fault begins, so the file and its tables exist and the later failures
    // concern changes alone.
    auto manager = files.load();
    manager->overrideChannelUnits(base, QStringLiteral("°F"));
    // Opens the file anew on each call, so both comparisons see what is on disk at that moment.
    const auto stored = [&] {
        QFile file(files.prefs);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = stored();
    QVERIFY(!before.isEmpty());
    SaveFailureNotices::instance().reset();
    QSignalSpy notices(&SaveFailureNotices::instance(), &SaveFailureNotices::noticeRaised);
    {
        // The fault lasts for this block and is limited to the data folder. Two changes are tried
        // under it so that a second notice would be seen.
        const IoFaults::Fault fault(call, error, QFileInfo(files.prefs).absolutePath());
        manager->overrideChannelUnits(base, QStringLiteral("K"));
        manager->setLowpassFilterOverride(base, 5.0);
    }
    // Covers rollback too: after a refused write or sync, the old bytes have to be back in the
    // file.
    QCOMPARE(stored(), before);
    QCOMPARE(notices.size(), 1);
    const QString text = notices.at(0).at(0).toString();
    QVERIFY2(text.startsWith(QStringLiteral("Channel preferences cannot be saved to channels-prefs.db: ")),
             qPrintable(text));
    QCOMPARE(manager->findChannel(cylinderTemp1)->units, QStringLiteral("°F"));

    // The same change as the one refused above. It must go through on the connection that saw the
    // error, without another notice.
    manager->overrideChannelUnits(base, QStringLiteral("K"));
    QCOMPARE(notices.size(), 1);
    // As at the next start.
    manager.reset();
    ChannelManager::closeChannelDatabase();
    // The override id is compared and not the unit shown, since K has no usable conversion and the
    // channel would show °C either way.
    QCOMPARE(files.load()->findChannel(cylinderTemp1)->overrideUnitsId, uint32_t(kelvin));
}

void TestChannelManager_::missingCatalogueIsNotCreated()
{
    // The shared fixture is not used because it would write the very file that has to be missing.
    QTemporaryDir dir;
    const QString channels = dir.filePath(QStringLiteral("channels.db"));
    ChannelManager manager(QStringLiteral("display_"));
    manager.setChannelsDatabaseFilePath(channels);
    manager.setPreferencesDatabaseFilePath(dir.filePath(QStringLiteral("channels-prefs.db")));
    QSignalSpy errors(&manager, &ChannelManager::userErrorMessage);
    // The list is static and may hold lines from before, and the count below must be exact.
    MessageLog::lines.clear();
    {
        const MessageLog log;
        manager.loadFixedChannelsFromDatabaseFile();
    }
    QCOMPARE(MessageLog::lines.size(), 1);
    QVERIFY2(MessageLog::lines.at(0).contains(channels), qPrintable(MessageLog::lines.at(0)));
    // SQLite by default creates a missing file when it opens one, so the manager has to look for
    // the file first.
    QVERIFY(!QFile::exists(channels));
    QVERIFY(!manager.ready());
    QVERIFY(manager.fixedChannelRecords().isEmpty());
    // A missing catalogue is logged but not reported to the user, unlike one that exists and
    // cannot be read.
    QCOMPARE(errors.size(), 0);
    // Nothing is answered from a catalogue, and nothing creates one later.
    QVERIFY(manager.channelDatabaseSnapshot().channelProperties.isEmpty());
    // The console opens its own connection and must not create an empty catalogue on the way
    // either.
    manager.sqlQuery(QStringLiteral("SELECT 1"));
    QVERIFY(!QFile::exists(channels));
}

void TestChannelManager_::channelPayload()
{
    Files files;
    auto manager = files.load();
    // These bytes serve twice: as the unchanged payload, and as the reference after the refused
    // one.
    const QByteArray original = manager->readChannelsDatabaseFile();
    QVERIFY(!original.isEmpty());

    QSignalSpy ready(manager.get(), &ChannelManager::readyChanged);
    QSignalSpy reset(manager.get(), &ChannelManager::fixedChannelRecordsReset);
    manager->loadFixedChannelsFromDatabaseData(original); // unchanged while ready: nothing happens
    manager->loadFixedChannelsFromDatabaseData(QByteArray());
    // Neither the identical nor the empty payload leaves the ready state, so views are not rebuilt
    // for them.
    QCOMPARE(ready.size(), 0);
    QCOMPARE(reset.size(), 0);

    // A payload that is no database is refused and the catalogue stays.
    QSignalSpy errors(manager.get(), &ChannelManager::userErrorMessage);
    manager->loadFixedChannelsFromDatabaseData(QByteArray(8192, 'z'));
    QCOMPARE(errors.size(), 1);
    QCOMPARE(manager->readChannelsDatabaseFile(), original);
    QVERIFY(manager->findChannel(engineSpeed));

    // A different database replaces the file and reloads.
    Files other(QStringLiteral("other"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("edit"));
        db.setDatabaseName(other.channels);
        QVERIFY(db.open());
        // One deleted channel is enough to make the payload differ, and its absence later shows
        // that the new file was loaded.
        QVERIFY(ChannelsFixture::runScript(db, QStringLiteral("DELETE FROM display_base WHERE base_id = 1932;\n")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("edit"));
    QFile file(other.channels);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray replacement = file.readAll();
    manager->loadFixedChannelsFromDatabaseData(replacement);
    // The file has to match the payload byte for byte, or the next identical payload would not be
    // recognised as unchanged.
    QCOMPARE(manager->readChannelsDatabaseFile(), replacement);
    QVERIFY(manager->ready());
    QVERIFY(!manager->findChannel(engineSpeed));
    QVERIFY(manager->findChannel(gear));
}

void TestChannelManager_::snapshot()
{
    Files files;
    auto manager = files.load();
    manager->overrideChannelUnits(100, QStringLiteral("°F"));
    // The engine speed has 0 places, so this stores an offset of 2; unlike the cylinders it has no
    // unit preference, which keeps the two effects apart.
    manager->setDecimalPlacesOverride(1932, 2);

    const LogChannelDatabaseSnapshot snapshot = manager->channelDatabaseSnapshot();
    // The placeholder is a record of the manager, but not a channel a log should know.
    QVERIFY(!snapshot.channelProperties.contains(KavoriId(0)));
    QVERIFY(std::is_sorted(snapshot.databaseIds.cbegin(), snapshot.databaseIds.cend()));
    // The id list repeats the map's keys in ascending order, so the two must be built together.
    QCOMPARE(snapshot.databaseIds, snapshot.channelProperties.keys());
    QCOMPARE(snapshot.unitSymbols, (QStringList{"°C", "°F", "K", "rpm", "kPa"}));

    // Preferred unit: converted limits, adjusted places and a conversion state.
    const ChannelProperties cylinder = snapshot.channelProperties.value(cylinderTemp2);
    QCOMPARE(cylinder.units, QStringLiteral("°F"));
    QCOMPARE(cylinder.baseUnitsId, celsius);
    QCOMPARE(cylinder.currentUnitsId, fahrenheit);
    // Limits are converted like values: 300 * 1.8 + 32 = 572 and, for the warning, 250 * 1.8 + 32
    // = 482.
    QCOMPARE(cylinder.displayMax, 572.0);
    QCOMPARE(cylinder.warningMax, 482.0);
    QCOMPARE(cylinder.decPlaces, 2);
    QCOMPARE(cylinder.color, QColor(Qt::green));
    const ChannelUnitConversionState state = snapshot.unitConversions.value(cylinderTemp2);
    QVERIFY(state.hasConversion);
    QCOMPARE(state.convert(100), 212.0);
    // A channel shown in its own unit has no entry at all, so readers must take a missing entry to
    // mean no conversion.
    QVERIFY(!snapshot.unitConversions.contains(engineSpeed));
    QCOMPARE(snapshot.channelProperties.value(engineSpeed).decPlaces, 2);

    // Enumerations: table texts, legacy fallback, and never interpolated.
    QCOMPARE(snapshot.enumIntToText.value(gear), (QMap<int, QString>{{0, "Neutral"}, {1, "First"}, {2, "Second"}}));
    // The table asks for interpolation here, but a value between two enumeration entries would
    // have no text.
    QVERIFY(!snapshot.channelProperties.value(gear).interpolate);
    QVERIFY(snapshot.enumChannels.contains(mode));
    // The unreadable channel still counts as an enumeration while its map is empty, so membership
    // and texts have to be asked for separately.
    QCOMPARE(snapshot.enumIntToText.value(mode), (QMap<int, QString>{}));

    // Legacy ids: aliases of current ids, unknown current ids, and legacy-only parameters.
    QCOMPARE(snapshot.legacyIdUpgrades.value(legacyCylinder2Too), cylinderTemp2);
    // The dagger marks a name reached through a legacy id. Such an alias takes name and preferred
    // unit from the current channel, not 'Old Cylinder 2' from the legacy table.
    QCOMPARE(snapshot.channelProperties.value(legacyCylinder2).name, QStringLiteral("Cylinder Temp 2 \u2020"));
    QCOMPARE(snapshot.channelProperties.value(legacyCylinder2).units, QStringLiteral("°F"));
    // Id 503 leads to a current id without a record, so nothing but the mark is left of the name.
    QCOMPARE(snapshot.channelProperties.value(legacyUnknown).name, QStringLiteral(" \u2020"));
    QCOMPARE(snapshot.channelProperties.value(legacyBoost).name, QStringLiteral("Old Boost \u2020"));
    QCOMPARE(snapshot.channelProperties.value(legacyBoost).units, QStringLiteral("kPa"));
    QCOMPARE(snapshot.channelProperties.value(legacyBoost).decPlaces, 1);
    // This parameter exists in the legacy table alone, with no upgrade row, and its texts come
    // from there.
    QCOMPARE(snapshot.enumIntToText.value(legacySwitch), (QMap<int, QString>{{0, "Open"}, {1, "Closed"}}));
    QVERIFY(snapshot.enumChannels.contains(legacyMode));

    // The snapshot is read from the database at the time of the call. The manager still has its
    // records here, yet the result is empty.
    ChannelManager::closeChannelDatabase();
    QVERIFY(manager->channelDatabaseSnapshot().channelProperties.isEmpty());
}

void TestChannelManager_::userChannels()
{
    Files files;
    auto manager = files.load();
    auto channels = std::make_shared<api::Channels>();
    // The second id is the first plus 0x20000000, the event bit. Events come in a list of their
    // own in the message.
    const quint32 userChannel = 0x1100C000, userEvent = 0x3100C000;
    api::ChannelProperties *channel = addUserChannel(channels->mutable_channels(), userChannel, "Boost Target");
    channel->set_units("°C");
    channel->set_decplaces(2);
    channel->set_enumerationtext(" 0=Low;1=High ");
    channel->set_lowpassfrequencyhz(4);
    channel->set_type(2);
    api::ChannelProperties *event = addUserChannel(channels->mutable_events(), userEvent, "Shift");
    event->set_displaymax(50);
    // Both a frequency and an override are given, and the override of 6 must win over 3.
    event->set_lowpassfrequencyhz(3);
    event->set_lowpassfrequencyoverridehz(6);

    QSignalSpy properties(manager.get(), &ChannelManagerCommon::channelPropertiesChanged);
    QSignalSpy reset(manager.get(), &ChannelManager::userChannelRecordsReset);
    manager->setUserChannelsFromProtobuf(channels);
    // The whole set is announced once, however many channels it holds.
    QCOMPARE(properties.size(), 1);
    QCOMPARE(reset.size(), 1);
    QCOMPARE(manager->userChannelRecords().size(), 2);

    const ChannelRecord *record = manager->findChannel(userChannel);
    QVERIFY(record);
    QCOMPARE(record->name, QStringLiteral("Boost Target"));
    QCOMPARE(record->baseUnitsId, uint32_t(celsius)); // resolved from the text
    QCOMPARE(record->decPlaces, 2);
    QCOMPARE(record->typeId, 2);
    QCOMPARE(record->displayMin, 0.0);
    QCOMPARE(record->displayMax, 100.0); // both bounds 0: the defaults stay
    QCOMPARE(record->enumTexts, (QMap<int, QString>{{0, "Low"}, {1, "High"}}));
    QCOMPARE(record->effectiveLowpassFrequencyHz, 4.0);
    QVERIFY(!record->isEvent);

    const ChannelRecord *shift = manager->findChannel(userEvent);
    QVERIFY(shift->isEvent);
    QCOMPARE(shift->displayMax, 50.0);
    QCOMPARE(shift->effectiveLowpassFrequencyHz, 6.0);
    QCOMPARE(shift->lowpassTimeConstant, ChannelManager::lowpassTimeConstant(6));

    // Each entry is a pair of properties and id, with the channels before the events.
    const auto asProperties = manager->userChannelProperties();
    QCOMPARE(asProperties.size(), 2);
    QCOMPARE(asProperties.at(0).second, userChannel);
    QCOMPARE(asProperties.at(0).first.units, QStringLiteral("°C"));

    // A catalogue load keeps the user channels; a missing message clears them.
    manager->loadFixedChannelsFromDatabaseFile();
    QVERIFY(manager->findChannel(userEvent));
    // Null stands for a setup without user channels and clears the list; it does not mean leave as
    // is.
    manager->setUserChannelsFromProtobuf(nullptr);
    QVERIFY(manager->userChannelRecords().isEmpty());
    QVERIFY(!manager->findChannel(userChannel));
}

void TestChannelManager_::channelsFromProperties()
{
    Files files;
    auto manager = files.load();
    auto channels = std::make_shared<api::Channels>();
    addUserChannel(channels->mutable_channels(), 0x1100C001, "User");
    manager->setUserChannelsFromProtobuf(channels);

    ChannelIdToProperties fromLog;
    ChannelProperties logged;
    logged.name = QStringLiteral("Logged Only");
    logged.units = QStringLiteral("bar");
    logged.color = QColor(Qt::red);
    // The id is not taken over, and the record gets 0 instead.
    logged.baseUnitsId = 9;
    // Three cases in one map: an id unknown so far, one from the catalogue and one of the user's.
    // Just the first may add a record.
    fromLog.insert(KavoriId(0x01000777), logged);
    fromLog.insert(KavoriId(engineSpeed), logged);
    fromLog.insert(KavoriId(0x1100C001), logged);

    QSignalSpy properties(manager.get(), &ChannelManagerCommon::channelPropertiesChanged);
    manager->addChannelsFromLogProperties(fromLog);
    QCOMPARE(properties.size(), 1);
    // 11 catalogue records plus the one new channel.
    QCOMPARE(manager->fixedChannelRecords().size(), 12);
    const ChannelRecord *record = manager->findChannel(0x01000777);
    QCOMPARE(record->name, QStringLiteral("Logged Only"));
    QCOMPARE(record->units, QStringLiteral("bar"));
    QCOMPARE(record->color, QStringLiteral("#ff0000"));
    QCOMPARE(record->baseUnitsId, uint32_t(0));
    // The catalogue's description wins over what a log says about the same id.
    QCOMPARE(manager->findChannel(engineSpeed)->name, QStringLiteral("Engine Speed"));

    manager->addChannelsFromLogProperties(fromLog); // known now: nothing added, nothing emitted
    QCOMPARE(properties.size(), 1);

    // The snapshot's legacy aliases become fixed records until the next load.
    manager->addChannelsFromDatabaseProperties(manager->channelDatabaseSnapshot().channelProperties);
    QCOMPARE(manager->findChannel(legacyBoost)->name, QStringLiteral("Old Boost \u2020"));
    manager->loadFixedChannelsFromDatabaseFile();
    QVERIFY(!manager->findChannel(legacyBoost));
    // A catalogue load starts the fixed list afresh, so channels added from logs or from the
    // snapshot go until they are added again.
    QVERIFY(!manager->findChannel(0x01000777));
}

// The logs' map names the channels of every log open now: a channel that only a closed log
// described leaves the fixed list, while the catalogue's and the database's stay.
void TestChannelManager_::logChannelsFollowTheOpenLogs()
{
    Files files;
    auto manager = files.load();
    const qsizetype catalogue = manager->fixedChannelRecords().size();
    const auto logged = [](const QString &name) {
        ChannelProperties properties;
        properties.name = name;
        properties.units = QStringLiteral("bar");
        return properties;
    };
    // One channel for each log and one they share, so that a removal can be told apart from a
    // channel that another log still needs.
    const KavoriId first(0x01000777), second(0x01000888), both(0x01000999);
    QSignalSpy reset(manager.get(), &ChannelManager::fixedChannelRecordsReset);
    QSignalSpy properties(manager.get(), &ChannelManagerCommon::channelPropertiesChanged);

    manager->addChannelsFromLogProperties(
        {{first, logged("First Log")}, {both, logged("Both Logs")}, {KavoriId(engineSpeed), logged("Renamed")}});
    // Two new rows, as the engine speed is already in the catalogue and keeps its name.
    QCOMPARE(manager->fixedChannelRecords().size(), catalogue + 2);
    QCOMPARE(reset.size(), 1);

    // The first log closed and another opened: one reset, the first log's own channel gone.
    manager->addChannelsFromLogProperties({{second, logged("Second Log")}, {both, logged("Both Logs")}});
    // Removing and adding are announced together, so no listener sees the list halfway between the
    // two logs.
    QCOMPARE(reset.size(), 2);
    QCOMPARE(properties.size(), 2);
    QVERIFY(!manager->findChannel(first.raw()));
    QCOMPARE(manager->findChannel(second.raw())->name, QStringLiteral("Second Log"));
    QCOMPARE(manager->findChannel(both.raw())->name, QStringLiteral("Both Logs"));
    QCOMPARE(manager->findChannel(engineSpeed)->name, QStringLiteral("Engine Speed"));
    // Still two more than the catalogue: the shared channel stayed and the second log's took the
    // place of the first's.
    QCOMPARE(manager->fixedChannelRecords().size(), catalogue + 2);
    // The index still answers for every row after the removal in the middle.
    for (const ChannelRecord &record : manager->fixedChannelRecords())
        QCOMPARE(manager->findChannel(record.channelId)->channelId, record.channelId);

    // What the database describes stays when the logs that also had it close.
    manager->addChannelsFromDatabaseProperties(manager->channelDatabaseSnapshot().channelProperties);
    // A second database map adds to the first, whose legacy channels stay, whereas a log map
    // replaces the one before. The shared channel is now described by both sources.
    manager->addChannelsFromDatabaseProperties({{both, logged("Both Logs")}});
    QVERIFY(manager->findChannel(legacyBoost));
    // The database calls above may have emitted resets of their own, so the count is taken here
    // and compared from this point.
    const int beforeClose = int(reset.size());
    // An empty map says that no log is open any more.
    manager->addChannelsFromLogProperties({});
    QCOMPARE(reset.size(), beforeClose + 1);
    QVERIFY(!manager->findChannel(second.raw()));
    // The database also described this channel, so the last log's closing does not remove it.
    QVERIFY(manager->findChannel(both.raw()));
    QVERIFY(manager->findChannel(legacyBoost));
    QVERIFY(manager->findChannel(engineSpeed));

    // Nothing open before and after: nothing changes, nothing is announced.
    manager->addChannelsFromLogProperties({});
    QCOMPARE(reset.size(), beforeClose + 1);
}

void TestChannelManager_::fixedEnums()
{
    Files files;
    // These lines are checks as well: Qt Test fails a test when an announced message does not
    // arrive.
    QTest::ignoreMessage(QtInfoMsg, "Skipping enum with ID 0 (empty definition)");
    QTest::ignoreMessage(QtInfoMsg, "Skipping enum with ID 7 (empty definition)");
    QTest::ignoreMessage(QtInfoMsg, "Loaded 4 fixed enums from database");
    auto manager = files.load();

    // Of the six rows, ids 0 and 7 are skipped. 1048584 is 0x100000 + 8 and is stored as 8, since
    // that bit marks user enumerations.
    QCOMPARE(manager->fixedEnumValueNames().keys(), (QList<uint>{5, 6, 8, 9}));
    QCOMPARE(manager->fixedEnumValueNames().value(5), (QMap<int, QString>{{0, "Neutral"}, {1, "First"}}));
    // Short names come from the JSON form. The form '0=Off;1=On' has no room for them, so its key
    // is absent here.
    QCOMPARE(manager->fixedEnumShortNames().keys(), QList<uint>{5});
    QCOMPARE(manager->fixedEnumShortNames().value(5), (QMap<int, QString>{{0, "N"}, {1, "1"}}));
    QCOMPARE(manager->fixedEnumNames().value(6), QStringLiteral("Enum 6"));
    QCOMPARE(manager->fixedEnumNames().value(8), QStringLiteral("Enum 1048584"));
    QVERIFY(manager->fixedEnumValueNames().value(9).isEmpty()); // unreadable: stored without values

    QSqlQuery query(QSqlDatabase::database());
    // The table is dropped on the manager's own connection, so the next call meets a catalogue
    // without it.
    QVERIFY(query.exec(QStringLiteral("DROP TABLE enums")));
    query.finish();
    QTest::ignoreMessage(QtInfoMsg, "Enums table does not exist in database");
    manager->loadFixedEnums();
    // Loading from a catalogue without the table clears the earlier enumerations instead of
    // keeping them.
    QVERIFY(manager->fixedEnumValueNames().isEmpty());
    QVERIFY(manager->fixedEnumNames().isEmpty());
}

void TestChannelManager_::userEnumsAndAssociations()
{
    Files files;
    auto manager = files.load();
    auto userEnums = std::make_shared<api::UserEnums>();
    const auto addEnum = [&](quint32 id, const char *name,
                             std::initializer_list<std::tuple<int, const char *, const char *>> values) {
        api::UserEnum *userEnum = userEnums->add_enums();
        userEnum->set_id(id);
        userEnum->set_name(name);
        for (const auto &[value, text, shortName] : values) {
            api::EnumValue *entry = userEnum->add_values();
            entry->set_value(value);
            entry->set_name(text);
            entry->set_shortname(shortName);
        }
    };
    // Value 1 appears twice and the later text wins, giving 'Uno'. Enumerations without an id or
    // without values, as added below, are left out.
    addEnum(5, "Mine", {{1, "One", ""}, {2, "Two", "2"}, {1, "Uno", ""}});
    addEnum(6, "", {{0, "Zero", ""}});
    addEnum(0, "No id", {{0, "x", ""}});
    addEnum(7, "No values", {});

    QSignalSpy reset(manager.get(), &ChannelManager::userEnumsReset);
    manager->setUserEnumsFromProtobuf(userEnums);
    QCOMPARE(reset.size(), 1);
    // User key 0x100005 does not collide with the catalogue's key 5.
    QCOMPARE(manager->userEnumValueNames().keys(), (QList<uint>{0x100005, 0x100006}));
    QCOMPARE(manager->userEnumValueNames().value(0x100005), (QMap<int, QString>{{1, "Uno"}, {2, "Two"}}));
    // Just the first enumeration has a short name that is not empty; the other gets no entry in
    // this map.
    QCOMPARE(manager->userEnumShortNames().keys(), QList<uint>{0x100005});
    // A missing name stays empty for user enumerations, while the catalogue's get one made from
    // the id.
    QCOMPARE(manager->userEnumNames().value(0x100006), QString());
    QVERIFY(manager->fixedEnumValueNames().contains(5));
    manager->setUserEnumsFromProtobuf(nullptr);
    QVERIFY(manager->userEnumValueNames().isEmpty());
    QCOMPARE(reset.size(), 2);

    auto associations = std::make_shared<api::EnumAssociations>();
    const auto associate = [&](quint32 channel, quint32 key) {
        api::EnumAssociation *association = associations->add_associations();
        association->set_channelid(channel);
        association->set_enumid(key);
    };
    // The gear is associated twice, and the later key 6 replaces 5.
    associate(gear, 5);
    // The user enumerations were cleared just above, so this key has no target. Associations are
    // stored without looking for one.
    associate(mode, 0x100005);
    associate(gear, 6);
    manager->setEnumAssociations(associations);
    QCOMPARE(manager->enumAssociations(), (QMap<uint, uint>{{gear, 6}, {mode, 0x100005}}));
    manager->setEnumAssociations(nullptr);
    QVERIFY(manager->enumAssociations().isEmpty());
}

void TestChannelManager_::catalogueFile()
{
    QTemporaryDir dir;
    // The shared path is built from an environment variable, which lets the test put its own
    // folder in place of the system's.
    const QString programFolder = dir.filePath(QStringLiteral("Kavori/Pellaris"));
    QVERIFY(QDir().mkpath(programFolder));
    const QString shared = programFolder + QStringLiteral("/channels.db");
    qputenv("PROGRAMDATA", dir.path().toLocal8Bit());
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/channels.db");
    // The folder exists but the file does not, and the path beside the program is the fallback.
    QCOMPARE(channelsDatabasePath(), beside); // the file is missing
    QVERIFY(ChannelsFixture::write(shared));
    QCOMPARE(channelsDatabasePath(), shared);
    // Removed again for the tests that follow, and to check the fallback when the variable is
    // missing.
    qunsetenv("PROGRAMDATA");
    QCOMPARE(channelsDatabasePath(), beside);
    QCOMPARE(ChannelManager::supportedLanguage(QStringLiteral("zh_CN")), QStringLiteral("zh"));
}

void TestChannelManager_::snapshotTypeKnownByName()
{
    // Linking the manager alone must bring the registration that queued calls by name need.
    QVERIFY(QMetaType::fromName("LogChannelDatabaseSnapshot").isValid());
    // fromName() finds just types that have been registered, and nothing in this test registers
    // them.
    QVERIFY(QMetaType::fromName("ChannelIdToProperties").isValid());
}

void TestChannelManager_::managerFromQmlContext()
{
    ChannelManager manager;
    // A plain QObject under the expected property name shows that the lookup checks the type, not
    // just the name.
    QObject notAManager;
    QObject item;
    QVERIFY(channelManagerFromQmlContext(&item) == nullptr); // no context

    // Declared after the manager and the item, so the engine and its context are destroyed before
    // the objects they refer to.
    QQmlEngine engine;
    QQmlEngine::setContextForObject(&item, engine.rootContext());
    QVERIFY(channelManagerFromQmlContext(&item) == nullptr); // no property
    engine.rootContext()->setContextProperty(QStringLiteral("channelManager"), &notAManager);
    QVERIFY(channelManagerFromQmlContext(&item) == nullptr);
    engine.rootContext()->setContextProperty(QStringLiteral("channelManager"), &manager);
    QCOMPARE(channelManagerFromQmlContext(&item), &manager);
}

void TestChannelManager_::questions_data()
{
    QTest::addColumn<quint32>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("variableName");
    QTest::addColumn<QString>("units");
    QTest::addColumn<int>("decPlaces");
    QTest::addColumn<int>("accessLevel");
    QTest::newRow("placeholder") << 0u << "UNASSIGNED"
                                 << ""
                                 << "" << 0 << 0;
    QTest::newRow("catalogue") << cylinderTemp2 << "Cylinder Temp 2"
                               << "cylTemp2"
                               << "°C" << 1 << 0;
    QTest::newRow("access level") << hiddenEvent << "Hidden Event"
                                  << "hidden"
                                  << "" << 0 << 2;
    QTest::newRow("user") << userSpeed << "User Speed"
                          << "userSpeed"
                          << "" << 0 << 0;
    // The text is made from the id: the low 16 bits 0x0123 are 291, and the index in bits 16 to 23
    // is 5.
    QTest::newRow("unknown") << 0x00050123u << "Unknown - 291 5"
                             << ""
                             << "" << 0 << 0;
    // 0x99 is 153 with index 0. The user bit sends the lookup to the user list, and the text for a
    // miss is the same.
    QTest::newRow("unknown user") << 0x11000099u << "Unknown - 153 0"
                                  << ""
                                  << "" << 0 << 0;
}

void TestChannelManager_::questions()
{
    QFETCH(quint32, id);
    Files files;
    auto manager = files.load();
    addUserSetup(*manager);
    // Asked through the base class, the way other code sees the manager, so the overrides are what
    // answers.
    ChannelManagerCommon &common = *manager;
    QTEST(common.name(id), "name");
    QTEST(common.variableName(id), "variableName");
    QTEST(common.units(id), "units");
    QTEST(common.decPlaces(id), "decPlaces");
    QTEST(int(common.accessLevel(id)), "accessLevel");

    // Before any load every id is unknown.
    ChannelManager unloaded;
    // Even id 0 is unknown here, because the placeholder record comes with a load.
    QCOMPARE(unloaded.name(0), QStringLiteral("Unknown - 0 0"));
    QCOMPARE(unloaded.decPlaces(cylinderTemp1), 0);
}

void TestChannelManager_::displayValue_data()
{
    QTest::addColumn<quint32>("id");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("convertUnits");
    QTest::addColumn<QString>("expected");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // 100 * 1.8 + 32 = 212, shown with the 2 places that go with °F.
    QTest::newRow("converted") << cylinderTemp1 << QVariant(100) << true << "212.00";
    // Turning conversion off changes the number but not the places, which still follow the
    // preferred unit.
    QTest::newRow("not converted") << cylinderTemp1 << QVariant(100) << false << "100.00";
    QTest::newRow("NaN") << cylinderTemp1 << QVariant(nan) << true << "NAN";
    QTest::newRow("infinity") << cylinderTemp1 << QVariant(-inf) << true << "-INF";
    QTest::newRow("places with offset") << oilTemp << QVariant(3.14159) << true << "3.142";
    // Text that is no number counts as 0 on a numeric channel and is formatted like any value
    // there.
    QTest::newRow("text not a number") << oilTemp << QVariant("abc") << true << "0.000";
    QTest::newRow("number as text") << oilTemp << QVariant("2.5") << true << "2.500";
    // The places are 0 and the stored offset is -2. The sum is held at 0, so the value is rounded
    // to a whole number.
    QTest::newRow("negative places") << engineSpeed << QVariant(1234.56) << true << "1235";
    QTest::newRow("enum text") << gear << QVariant(1) << true << "First";
    QTest::newRow("enum text of a double") << gear << QVariant(1.0) << true << "First";
    QTest::newRow("enum text missing") << gear << QVariant(7) << true << "Unknown: 7";
    QTest::newRow("user enumeration") << launchEvent << QVariant(2) << true << "Dos";
    // An associated enumeration without the value falls back to the number, where a channel's own
    // texts give 'Unknown: 7'.
    QTest::newRow("user enumeration lacks value") << launchEvent << QVariant(0) << true << "0";
    // The association points at a key that does not exist, so the value is shown as a number with
    // 0 places.
    QTest::newRow("associated, no map, number") << exhaustTemp << QVariant(1.5) << true << "2";
    QTest::newRow("legacy fallback") << mode << QVariant(1) << true << "Manual";
    QTest::newRow("text channel") << userText << QVariant("hello") << true << "hello";
    QTest::newRow("unknown id") << 0x0100BEEFu << QVariant(2.5) << true << "2.5";
}

void TestChannelManager_::displayValue()
{
    QFETCH(quint32, id);
    QFETCH(QVariant, value);
    QFETCH(bool, convertUnits);
    QFETCH(QString, expected);
    Files files;
    auto manager = files.load();
    addUserSetup(*manager);
    manager->overrideChannelUnits(100, QStringLiteral("°F")); // 2 places in °F
    manager->setDecimalPlacesOverride(101, 3); // 2 places and an offset of 1
    // The places do not change, but a row is stored for the engine speed, and the UPDATE below
    // needs one to work on.
    manager->setDecimalPlacesOverride(1932, 0);
    // An offset stored when the catalogue had more places leaves the sum below zero.
    QSqlQuery query(QSqlDatabase::database());
    QVERIFY(query.exec(QStringLiteral("UPDATE prefs.decimal_places_override SET dec_places_offset = -2 "
                                      "WHERE channel_base_id = 1932")));
    // The UPDATE went past the manager, so its records have to be refreshed before the offset
    // takes effect.
    manager->reloadDecimalPlacesOverrides();

    QCOMPARE(manager->displayValue(id, value, convertUnits), expected);
    // Texts are the same whatever the user's number format.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString underGermanLocale = manager->displayValue(id, value, convertUnits);
    // Put back before the comparison, because a failing QCOMPARE returns at once and would leave
    // the German format to later tests.
    QLocale::setDefault(QLocale::c());
    QCOMPARE(underGermanLocale, expected);
    // The form without the third argument converts units, so rows that turn conversion off have no
    // matching short call.
    if (!convertUnits)
        return;
    // QML calls the two-argument form by name.
    QString byName;
    QVERIFY(QMetaObject::invokeMethod(manager.get(), "displayValue", Q_RETURN_ARG(QString, byName),
                                      Q_ARG(KavoriId::Raw, id), Q_ARG(QVariant, value)));
    QCOMPARE(byName, expected);
}

void TestChannelManager_::unitQuestions()
{
    Files files;
    auto manager = files.load();
    manager->setDecimalPlacesOverride(100, 3); // 1 place in °C: offset 2

    QCOMPARE(manager->value(cylinderTemp1, 100), 100.0);
    QCOMPARE(manager->availableUnits(cylinderTemp1), (QStringList{"°C", "°F"})); // K's row has no multiplier
    // A channel without a unit offers one empty entry, while an unknown channel offers none.
    QCOMPARE(manager->availableUnits(gear), QStringList{QString()});
    QCOMPARE(manager->availableUnits(0x0100BEEF), QStringList());
    QCOMPARE(manager->unitsIdFromName(QStringLiteral("°F")), fahrenheit);
    QCOMPARE(manager->unitsIdFromName(QStringLiteral("psi")), -1);
    QCOMPARE(manager->unitNameFromId(99), QString());
    QCOMPARE(manager->unitsForDisplay(cylinderTemp1, fahrenheit), QStringLiteral("°F"));
    // An unknown unit id falls back to the channel's own unit, and without a channel to an empty
    // text.
    QCOMPARE(manager->unitsForDisplay(cylinderTemp1, 99), QStringLiteral("°C"));
    QCOMPARE(manager->unitsForDisplay(0x0100BEEF, fahrenheit), QStringLiteral("°F"));
    QCOMPARE(manager->unitsForDisplay(0x0100BEEF, 0), QString());
    // 1 place plus 1 from the conversion. The user's offset of 2 is not part of this answer,
    // though it is part of decPlaces().
    QCOMPARE(manager->decPlacesForDisplay(cylinderTemp1, fahrenheit), 2);
    QCOMPARE(manager->convertFromPreferred(cylinderTemp1, 100, fahrenheit), 212.0);
    // Without a usable conversion the value passes through unchanged; the caller gets no sign of
    // it.
    QCOMPARE(manager->convertFromPreferred(cylinderTemp1, 100, kelvin), 100.0);
    // No value means that the channel is shown in its own unit and needs no arithmetic.
    QCOMPARE(manager->displayUnitConversion(cylinderTemp1), std::nullopt);
    QCOMPARE(manager->displayUnitConversion(cylinderTemp1, fahrenheit)->multiplier, 1.8);

    manager->overrideChannelUnits(100, QStringLiteral("°F"));
    QCOMPARE(manager->value(cylinderTemp1, 100), 212.0);
    // Back through the table's row for the reverse pair, which the fixture lacks.
    QCOMPARE(manager->rawValue(cylinderTemp1, 212), 212.0);
    QCOMPARE(manager->rawValue(0x0100BEEF, 5), 5.0);
    QCOMPARE(manager->value(0x0100BEEF, 5), 5.0);
    // 2 places in °F plus the offset of 2.
    QCOMPARE(manager->decPlaces(cylinderTemp1), 4);
    // Unit id 0 stands for the unit the channel is shown in now, here °F, again without the
    // offset.
    QCOMPARE(manager->decPlacesForDisplay(cylinderTemp1, 0), 2);
    QCOMPARE(manager->decPlacesForDisplay(cylinderTemp1, celsius), 1);
    QCOMPARE(manager->decPlacesForDisplay(0x0100BEEF, celsius), 0);
    QCOMPARE(manager->displayUnitConversion(cylinderTemp1)->offsetPostMultiply, 32.0);
}

void TestChannelManager_::enumQuestions()
{
    Files files;
    auto manager = files.load();
    addUserSetup(*manager);
    QCOMPARE(manager->enumName(5), QStringLiteral("Gear"));
    // The suffix tells a user enumeration from a catalogue one that may have the same name.
    QCOMPARE(manager->enumName(0x100005), QStringLiteral("Mine (User)"));
    QCOMPARE(manager->enumName(1048585), QStringLiteral("Unknown Enum: 1048585"));

    // Builds the map that the manager returns for each entry. A missing short name is an empty
    // string, not a missing key.
    const auto entry = [](int value, const char *name, const char *shortName) {
        return QVariant(QVariantMap{{"value", value}, {"name", name}, {"shortName", shortName}});
    };
    // Association first, then the record's texts, then the legacy fallback.
    QCOMPARE(manager->enumValuesForChannel(launchEvent), (QVariantList{entry(1, "Uno", ""), entry(2, "Dos", "2")}));
    QCOMPARE(manager->enumValuesForChannel(gear),
             (QVariantList{entry(0, "Neutral", ""), entry(1, "First", ""), entry(2, "Second", "")}));
    // The association leads to the catalogue's Gear enumeration, which brings short names. The
    // gear channel above is not associated and uses its own texts, which have none.
    QCOMPARE(manager->enumValuesForChannel(engineSpeed),
             (QVariantList{entry(0, "Neutral", "N"), entry(1, "First", "1")}));
    QCOMPARE(manager->enumValuesForChannel(mode), (QVariantList{entry(0, "Auto", ""), entry(1, "Manual", "")}));
    QCOMPARE(manager->enumValuesForChannel(exhaustTemp), QVariantList());
    QCOMPARE(manager->enumValuesForChannel(cylinderTemp1), QVariantList());
    QVERIFY(manager->channelHasEnumValues(launchEvent));
    QVERIFY(manager->channelHasEnumValues(gear));
    QVERIFY(manager->channelHasEnumValues(mode));
    // An association alone is not enough: its key has to lead to values.
    QVERIFY(!manager->channelHasEnumValues(exhaustTemp));
    QVERIFY(!manager->channelHasEnumValues(cylinderTemp1));

    manager->setEnumAssociations(nullptr);
    // The launch event has no texts of its own, so everything came from the association.
    QCOMPARE(manager->enumValuesForChannel(launchEvent), QVariantList());
    QCOMPARE(manager->displayValue(launchEvent, 2), QStringLiteral("2"));
}

void TestChannelManager_::lookups()
{
    Files files;
    auto manager = files.load();
    addUserSetup(*manager);
    // An empty name must not match a channel that has no variable name; 0 means not found.
    QCOMPARE(manager->findChannelIdByVariableName(QString()), 0u);
    // The user's copy has the same variable name, and the catalogue is searched first.
    QCOMPARE(manager->findChannelIdByVariableName(QStringLiteral("cylTemp1")), cylinderTemp1);
    QCOMPARE(manager->findChannelIdByVariableName(QStringLiteral("userSpeed")), userSpeed);
    QCOMPARE(manager->findChannelIdByVariableName(QStringLiteral("CYLTEMP1")), 0u);

    QCOMPARE(manager->resolveChannelIdFromDbcTag(0), 0u);
    QCOMPARE(manager->resolveChannelIdFromDbcTag(legacyCylinder2), cylinderTemp2);
    // A legacy id is translated even when no record exists for the current id it leads to.
    QCOMPARE(manager->resolveChannelIdFromDbcTag(legacyUnknown), unknownCurrent);
    QCOMPARE(manager->resolveChannelIdFromDbcTag(cylinderTemp1), cylinderTemp1);
    // A current id without a record gives 0, so not each id that looks well formed is handed back.
    QCOMPARE(manager->resolveChannelIdFromDbcTag(0x0100BEEF), 0u);
    QCOMPARE(manager->dbcKavoriIdForChannel(0), 0u);
    QCOMPARE(manager->dbcKavoriIdForChannel(cylinderTemp2), legacyCylinder2); // 502 before 504
    // With no legacy id to return, the channel's own id is the answer, and that resolves back to
    // the same channel.
    QCOMPARE(manager->dbcKavoriIdForChannel(engineSpeed), engineSpeed);

    QVERIFY(!manager->exportEnabled(cylinderTemp2));
    manager->setChannelExportEnabled(cylinderTemp2, true);
    QVERIFY(manager->exportEnabled(cylinderTemp2));
    QVERIFY(!manager->exportEnabled(cylinderTemp1));
}

void TestChannelManager_::sqlConsole()
{
    Files files;
    auto manager = files.load();
    manager->overrideChannelUnits(100, QStringLiteral("°F"));
    QAbstractItemModelTester tester(manager->queryResult(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy errorChanged(manager.get(), &ChannelManager::sqlErrorChanged);
    QCOMPARE(manager->sqlError(), QString());

    // The join needs catalogue and preferences on one connection, so the console must have both
    // attached.
    manager->sqlQuery(QStringLiteral("SELECT p.units_id FROM display_base b JOIN prefs.units_override p "
                                     "ON p.channel_base_id = b.base_id"));
    QCOMPARE(manager->sqlError(), QStringLiteral("OK"));
    // One stored override joins with the two rows that share base 100.
    QCOMPARE(manager->queryResult()->rowCount(), 2);
    QCOMPARE(manager->queryResult()->index(0, 0).data().toInt(), fahrenheit);
    manager->sqlQuery(QStringLiteral("SELECT 1"));
    // The second query also ends in OK, and the signal follows a change of the text, not each
    // query.
    QCOMPARE(errorChanged.size(), 1);

    // Writes fail on the console's connection and leave the preferences in use alone.
    for (const char *statement : {"DELETE FROM prefs.units_override", "DROP TABLE display_base", "not sql"}) {
        manager->sqlQuery(QString::fromLatin1(statement));
        QVERIFY2(manager->sqlError() != QLatin1String("OK"), statement);
        // A failed statement also empties the result, so rows from an earlier query are not taken
        // for its answer.
        QCOMPARE(manager->queryResult()->rowCount(), 0);
    }
    // A preference write after the failed console statements shows that the manager's own
    // connection can still store.
    manager->overrideChannelUnits(101, QStringLiteral("°F"));
    manager.reset();
    manager = files.load();
    // Read after a new load, so the refused DELETE left the stored override alone; the name below
    // shows the same for the catalogue table.
    QCOMPARE(manager->units(cylinderTemp1), QStringLiteral("°F"));
    QCOMPARE(manager->name(engineSpeed), QStringLiteral("Engine Speed"));
}

// The tests use models and a QML engine but no windows, so a core application without a display is
// enough.
QTEST_GUILESS_MAIN(TestChannelManager_)
#include "tst_channelmanager.moc"
