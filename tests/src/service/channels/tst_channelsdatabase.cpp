// The channel database the build places beside the program, read through the program's own
// connection and catalogue load: it loads without an SQL error, names the fixed channels the
// program relies on and every channel of the sample session, and the tool that writes it refuses a
// broken table without leaving a file behind.
#include "channelmanager.h"
#include "racesession.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The manager is loaded once in initTestCase() and then only read, so the tests on it can run in
// any order. The broken table tests do not use it; they run the tool in a folder of their own.
class tst_ChannelsDatabase : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void loadsWithoutSqlErrors();
    void namesTheFixedChannels_data();
    void namesTheFixedChannels();
    void namesTheSampleChannels();
    void brokenTableWritesNothing_data();
    void brokenTableWritesNothing();

private:
    // Declared before the manager so that it is destroyed after it: the folder with both databases
    // goes only once the manager is gone.
    QTemporaryDir m_dir;
    std::unique_ptr<ChannelManager> m_manager;
    // Holds what was logged during the load, not during the tests.
    QStringList m_messages;
};

namespace {

// A Qt message handler is a plain function with no user data, so its target is passed through this
// pointer. Null means that messages are dropped.
QStringList *capturedMessages = nullptr;

// Keeps the text and ignores the type, so messages of every level are collected. While installed
// it replaces the previous handler, and nothing is passed on to that.
void capture(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (capturedMessages)
        capturedMessages->append(message);
}

} // namespace

void tst_ChannelsDatabase::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    const QString database = m_dir.filePath(QStringLiteral("channels.db"));
    // Works on a copy, so that the database made by the build is not touched.
    QVERIFY(QFile::copy(QStringLiteral(PELLARIS_CHANNELS_DB), database));
    m_manager = std::make_unique<ChannelManager>(QStringLiteral("display_"), QStringLiteral("en"));
    m_manager->setChannelsDatabaseFilePath(database);
    m_manager->setPreferencesDatabaseFilePath(m_dir.filePath(QStringLiteral("channels-prefs.db")));
    capturedMessages = &m_messages;
    // Covers only the load and the snapshot. The old handler is put back before the checks below,
    // since a failing check returns at once and would otherwise leave this one installed.
    const QtMessageHandler previous = qInstallMessageHandler(capture);
    m_manager->loadFixedChannelsFromDatabaseFile();
    const LogChannelDatabaseSnapshot snapshot = m_manager->channelDatabaseSnapshot();
    qInstallMessageHandler(previous);
    capturedMessages = nullptr;
    QVERIFY(m_manager->ready());
    QVERIFY(snapshot.channelProperties.size() > 40);
}

void tst_ChannelsDatabase::loadsWithoutSqlErrors()
{
    // Without any message the loop below would pass without having checked anything.
    QVERIFY(!m_messages.isEmpty());
    for (const QString &message : std::as_const(m_messages)) {
        // "ailed" matches both "Failed" and "failed".
        QVERIFY2(!message.contains(QLatin1String("QSqlError")) && !message.contains(QLatin1String("ailed")),
                 qPrintable(message));
    }
}

// Ids appear in hex or decimal, whichever form the row uses: 16777316 is 0x01000064, the Engine
// Speed id that also stands in the broken tables below. The event rows have no units.
void tst_ChannelsDatabase::namesTheFixedChannels_data()
{
    QTest::addColumn<quint32>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("units");
    QTest::addColumn<bool>("event");
    // The speed channels, drag trigger and navigator channel the settings start with.
    QTest::newRow("circuit speed") << 0x0100078Cu << "Vehicle Speed" << "km/h" << false;
    QTest::newRow("drag speed, navigator") << 0x01000090u << "Ground Speed" << "km/h" << false;
    QTest::newRow("drag trigger, split beacon") << 0x21010A83u << "Split Beacon" << "" << true;
    QTest::newRow("lap beacon") << 0x21010A82u << "Lap Beacon" << "" << true;
    // The GPS channels a log falls back to.
    QTest::newRow("latitude") << 8100u << "GPS Latitude" << "deg" << false;
    QTest::newRow("longitude") << 8101u << "GPS Longitude" << "deg" << false;
    QTest::newRow("heading") << 8102u << "GPS Heading" << "deg" << false;
    QTest::newRow("altitude") << 8103u << "GPS Altitude" << "m" << false;
    QTest::newRow("local north") << 0x01960A87u << "Local Position North" << "m" << false;
    QTest::newRow("variance 1") << 16845457u << "Variance 1" << "s" << false;
    // Identities the generated constants name.
    QTest::newRow("zero") << 16777217u << "Zero" << "" << false;
    QTest::newRow("none") << 553648130u << "None" << "" << true;
    QTest::newRow("engine speed") << 16777316u << "Engine Speed" << "rpm" << false;
    QTest::newRow("throttle 2") << 16908394u << "Throttle Position 2" << "%" << false;
    QTest::newRow("lateral g") << 16777377u << "G Force Lateral" << "g" << false;
    QTest::newRow("drag state") << 16780961u << "Drag State" << "" << false;
    QTest::newRow("maths error") << 1090587733u << "Math Compile Error 1" << "" << false;
}

void tst_ChannelsDatabase::namesTheFixedChannels()
{
    QFETCH(quint32, id);
    QFETCH(QString, name);
    QFETCH(QString, units);
    QFETCH(bool, event);
    const ChannelRecord *record = m_manager->findChannel(id);
    // Stops the row here if the channel is unknown, before the record is dereferenced below.
    QVERIFY(record);
    QCOMPARE(m_manager->name(id), name);
    QCOMPARE(m_manager->units(id), units);
    QCOMPARE(record->isEvent, event);
}

// The sample session's own channel list is the reference, so a name or unit changed on one side
// alone fails here. The first mismatch ends the test.
void tst_ChannelsDatabase::namesTheSampleChannels()
{
    for (const LogSynth::Channel &c : LogSynth::RaceSession::channels()) {
        QVERIFY2(m_manager->findChannel(c.id.raw()), qPrintable(c.name));
        QCOMPARE(m_manager->name(c.id.raw()), c.name);
        QCOMPARE(m_manager->units(c.id.raw()), c.units);
    }
}

void tst_ChannelsDatabase::brokenTableWritesNothing_data()
{
    QTest::addColumn<QByteArray>("table");
    // A complete line has nine fields separated by tabs. Most rows start with this valid line, so
    // they also show that one good channel does not lead to a partly filled database.
    const QByteArray good = "0x01000064\tEngine Speed\tRPM\trpm\t0\t0\t9000\tEngine\tengineSpeed\n";
    QTest::newRow("too few fields") << good + "0x01000065\tOil\tOIL\n";
    QTest::newRow("id not a number") << good + "speed\tSpeed\tS\tkm/h\t1\t0\t300\tChassis\tspeed\n";
    // Each line is valid by itself; only the repeated id is wrong.
    QTest::newRow("same id twice") << good + good;
    QTest::newRow("unknown units") << good + "0x01000065\tOil Level\tOIL\tquarts\t1\t0\t9\tEngine\toilLevel\n";
    // Holds nothing but a comment line, and a table without channels is refused too.
    QTest::newRow("no channels") << QByteArray("# nothing\n");
}

void tst_ChannelsDatabase::brokenTableWritesNothing()
{
    QFETCH(QByteArray, table);
    QTemporaryDir dir;
    QFile tableFile(dir.filePath(QStringLiteral("channels.tsv")));
    QVERIFY(tableFile.open(QIODevice::WriteOnly) && tableFile.write(table) == table.size());
    // Closing flushes the table to disk before the tool reads it.
    tableFile.close();
    // A database from an earlier build stays as it was.
    const QString output = dir.filePath(QStringLiteral("channels.db"));
    QFile earlier(output);
    QVERIFY(earlier.open(QIODevice::WriteOnly) && earlier.write("earlier") == 7);
    earlier.close();
    QProcess tool;
    tool.start(QStringLiteral(PELLARIS_CHANNELS_DB_TOOL), {tableFile.fileName(), output});
    // Also false if the tool could not be started, so a missing program is not taken for a
    // refusal.
    QVERIFY(tool.waitForFinished(20000));
    QCOMPARE(tool.exitCode(), 1);
    QVERIFY(!tool.readAllStandardError().isEmpty());
    // The seven bytes written before the run must still be there, which shows that the tool did
    // not empty or replace the file before it found the error.
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QCOMPARE(earlier.readAll(), QByteArray("earlier"));
    // The listing is sorted by name, and a temporary file left by the tool would show up as an
    // extra entry.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), (QStringList{QStringLiteral("channels.db"), QStringLiteral("channels.tsv")}));
}

QTEST_GUILESS_MAIN(tst_ChannelsDatabase)
#include "tst_channelsdatabase.moc"
