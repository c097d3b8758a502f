/*
 * Checks the import of DBC files into transmit and receive groups, the binding of signals to
 * channels, and the user enumerations taken from value tables. Most tests write a short DBC text
 * into a temporary directory, import it and compare a one-line-per-item summary of the result,
 * often together with the log lines. Binding tries a kavori_id tag in the signal's comment first
 * and then the signal's name, so it depends on the channel fixture created in initTestCase() and
 * shared by the tests. Without a manager nothing is bound.
 */
#include "dbcconfigsupport.h"
#include "dbcgroups.h"
#include "dbcimport.h"
#include "messagecatcher.h"

#include <QTest>

#undef signals // DbcMessage::signals

using DbcConfigSupport::Channels;
using DbcGroups::summary;

namespace {

QByteArray dbc(const QByteArray &body)
{
    return "VERSION \"\"\nBU_: ECU\n" + body;
}

// A file with one message whose one signal, Rpm, carries the given comment.
QByteArray rpmWithComment(const QByteArray &comment)
{
    // The comment goes in without escaping, so it must not contain a double quote.
    return dbc("BO_ 256 Engine: 8 ECU\n SG_ Rpm : 0|16@1+ (1,0) [0|0] \"rpm\" ECU\n\nCM_ SG_ 256 Rpm \"" + comment
               + "\";\n");
}

// Writes one line for each enumeration, such as "5 Gear: 0=Neutral 1=First". A value with a short
// name gets /short, so the expected texts without it also show that the import sets none.
QString enumsText(const api::UserEnums &enums)
{
    QStringList lines;
    for (const api::UserEnum &e : enums.enums()) {
        QString line = QStringLiteral("%1 %2:").arg(e.id()).arg(QString::fromStdString(e.name()));
        for (const api::EnumValue &v : e.values()) {
            line += QStringLiteral(" %1=%2").arg(v.value()).arg(QString::fromStdString(v.name()));
            if (!v.shortname().empty())
                line += QStringLiteral("/short");
        }
        lines += line;
    }
    return lines.join(u'\n');
}

} // namespace

// Qt Test runs each _data slot before the slot it is named after and then runs that slot once for
// each row. Q_OBJECT in a source file needs the moc include at the end.
class TestDbcImport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { m_channels.reset(); }
    void groups_data();
    void groups();
    void receiveGroup();
    void resolutionLogLines_data();
    void resolutionLogLines();
    void enumerations();
    void enumIdsFollowTheFile();
    void windows1252File();
    void independentSignalsSkipped();

private:
    // Returns the path even when writing fails, after a warning: QVERIFY contains a plain return
    // and does not compile in a function with a result. Rows that use the same name overwrite each
    // other's file.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        if (!DbcConfigSupport::writeFile(path, bytes))
            qWarning() << "cannot write" << path;
        return path;
    }

    QTemporaryDir m_dir;
    // Lives from initTestCase() to cleanupTestCase(), so the tests share one manager.
    std::unique_ptr<Channels> m_channels;
};

void TestDbcImport::initTestCase()
{
    m_channels = std::make_unique<Channels>();
    // When this fails, Qt Test runs none of the test functions, which spares them a null manager.
    QVERIFY(m_channels->manager());
}

void TestDbcImport::groups_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("asUrl");
    QTest::addColumn<bool>("withManager");
    QTest::addColumn<QString>("groupName");
    QTest::addColumn<QString>("expected"); // summary of the transmit group, empty for none
    QTest::addColumn<QStringList>("warnings"); // %1 is the path text

    // The tag is not the channel id itself: the manager turns 1234 into 0x100078c. A bound signal
    // carries no units from the file, while an unbound one keeps both name and units.
    const QString bound = QStringLiteral("Engine\nEngine 256 8\n  #100078c 0|16 le+ i");
    const QString unbound = QStringLiteral("Engine\nEngine 256 8\n  Rpm[rpm] 0|16 le+ i");
    const auto row = [](const char *name) -> QTestData & { return QTest::newRow(name); };
    row("tag in its own form") << "Engine.dbc" << rpmWithComment("kavori_id=1234") << false << true << QString()
                               << bound << QStringList();
    // Neither letter case nor blanks around the equals sign matter.
    row("tag in capitals with blanks") << "Engine.dbc" << rpmWithComment("KAVORI_ID = 1234") << false << true
                                       << QString() << bound << QStringList();
    row("tag inside a sentence") << "Engine.dbc" << rpmWithComment("Engine speed, kavori_id=1234 (measured)") << false
                                 << true << QString() << bound << QStringList();
    // Without digits there is no tag. The name is tried next, and as no channel is called Rpm the
    // signal stays unbound.
    row("tag of letters") << "Engine.dbc" << rpmWithComment("kavori_id=abc") << false << true << QString() << unbound
                          << QStringList();
    row("tag 0") << "Engine.dbc" << rpmWithComment("kavori_id=0") << false << true << QString() << unbound
                 << QStringList();
    // 12345678901 exceeds the 32-bit maximum of 4294967295. It must neither wrap round nor be cut
    // to its first digits, as either could bind a wrong channel.
    row("tag of 11 digits") << "Engine.dbc" << rpmWithComment("kavori_id=12345678901") << false << true << QString()
                            << unbound << QStringList();
    // Tag 999 belongs to no channel, so the name egt decides and the signal is bound after all.
    row("name fallback after a tag of no channel")
        << "Engine.dbc"
        << dbc("BO_ 256 Engine: 8 ECU\n SG_ egt : 0|16@1+ (1,0) [0|0] \"K\" ECU\n\nCM_ SG_ 256 egt "
               "\"kavori_id=999\";\n")
        << false << true << QString() << QStringLiteral("Engine\nEngine 256 8\n  #100006a 0|16 le+ i") << QStringList();
    row("no manager") << "Engine.dbc" << rpmWithComment("kavori_id=1234") << false << false << QString() << unbound
                      << QStringList();
    // The group name ends at the first dot, giving gt3 and not gt3.race.
    row("group named after the file") << "gt3.race.dbc" << rpmWithComment("") << false << true << QString()
                                      << QStringLiteral("gt3\nEngine 256 8\n  Rpm[rpm] 0|16 le+ i") << QStringList();
    row("group name handed in") << "gt3.race.dbc" << rpmWithComment("") << false << true << QStringLiteral("My group")
                                << QStringLiteral("My group\nEngine 256 8\n  Rpm[rpm] 0|16 le+ i") << QStringList();
    row("file URL") << "Engine.dbc" << rpmWithComment("kavori_id=1234") << true << true << QString() << bound
                    << QStringList();
    // 2147483905 is 2147483648 + 257: the top bit marks an extended frame and 257 is the id. Wide
    // starts at its highest bit, 7, and runs down to 0, then from 15 down to 8, so its lowest bit
    // 8 becomes the bitStart; the single bit One stays at 7. Marked is declared as value type 1
    // like Single, but its 64 bits make it f64.
    row("extended, Motorola, multiplexed, floats")
        << "Mixed.dbc"
        << dbc("BO_ 2147483905 Mixed: 6 ECU\n"
               " SG_ Sel M : 0|8@1+ (1,0) [0|0] \"\" ECU\n"
               " SG_ Wide m3 : 7|16@0- (0.5,-40) [0|0] \"\" ECU\n"
               " SG_ One : 7|1@0+ (1,0) [0|0] \"\" ECU\n"
               " SG_ Intel : 12|4@1+ (1,0) [0|0] \"\" ECU\n"
               " SG_ Single : 0|32@1- (1,0) [0|0] \"\" ECU\n"
               " SG_ Double : 0|64@1- (1,0) [0|0] \"\" ECU\n"
               " SG_ Marked : 0|64@1- (1,0) [0|0] \"\" ECU\n"
               "SIG_VALTYPE_ 2147483905 Single : 1;\nSIG_VALTYPE_ 2147483905 Double : 2;\n"
               "SIG_VALTYPE_ 2147483905 Marked : 1;\n")
        << false << true << QString()
        << QStringLiteral("Mixed\nMixed 257x 6 mux\n  Sel 0|8 le+ M i\n  Wide 8|16 be- m3 i\n  One 7|1 be+ i\n"
                          "  Intel 12|4 le+ i\n  Single 0|32 le+ f32\n  Double 0|64 le+ f64\n  Marked 0|64 le+ f64")
        << QStringList();
    // The text parses but has no messages, so only the importer warns and there is no group.
    row("only a version and nodes") << "Empty.dbc" << dbc("") << false << true << QString() << QString()
                                    << QStringList{QStringLiteral("warning: Failed to parse DBC file: \"%1\"")};
    row("empty file") << "Void.dbc" << QByteArray() << false << true << QString() << QString()
                      << QStringList{QStringLiteral("warning: Cannot parse DBC file: \"%1\" line: 0 "
                                                    "error: \"no DBC content found\""),
                                     QStringLiteral("warning: Failed to parse DBC file: \"%1\"")};
    row("malformed signal") << "Bad.dbc" << dbc("BO_ 1 M: 8 ECU\n SG_ Oil mix : 0|8@1+ (1,0) [0|0] \"\" ECU\n") << false
                            << true << QString() << QString()
                            << QStringList{QStringLiteral("warning: Cannot parse DBC file: \"%1\" line: 4 "
                                                          "error: \"failed to parse signal line\""),
                                           QStringLiteral("warning: Failed to parse DBC file: \"%1\"")};
}

void TestDbcImport::groups()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);
    QFETCH(bool, asUrl);
    QFETCH(bool, withManager);
    QFETCH(QString, groupName);
    QFETCH(QString, expected);
    QFETCH(QStringList, warnings);
    const QString file = write(fileName, content);
    const QString path = asUrl ? DbcConfigSupport::fileUrl(file) : file;

    MessageCatcher catcher;
    const auto group = txMessageGroupFromDbc(path, withManager ? m_channels->manager() : nullptr, groupName);
    QCOMPARE(group ? summary(*group) : QString(), expected);
    // Binding signals also logs info lines, which resolutionLogLines() checks; this test looks at
    // warnings alone.
    QStringList logged = catcher.messages().filter(QRegularExpression(QStringLiteral("^warning: ")));
    // The warnings quote the path as it was handed in, so a URL would appear as a URL.
    for (QString &w : warnings)
        w = w.arg(path);
    QCOMPARE(logged, warnings);
}

void TestDbcImport::receiveGroup()
{
    const QString path = write(QStringLiteral("rx.dbc"),
                               dbc("BO_ 2147483905 Ext: 6 ECU\n SG_ S : 0|8@1+ (1,0) [0|0] \"\" ECU\n"));
    const auto group = rxMessageGroupFromDbc(path, m_channels->manager(), QString());
    QVERIFY(group);
    QCOMPARE(group->name(), std::string("rx"));
    QCOMPARE(group->configs_size(), 1);
    const api::CanRxConfig &config = group->configs(0);
    // The extended bit is taken off the id for receive groups too: 2147483905 becomes 257.
    QCOMPARE(config.canid(), 257);
    QCOMPARE(config.canidmask(), 0);
    QCOMPARE(config.name(), std::string("Ext"));
    QCOMPARE(config.signalconfigs_size(), 1);
    QCOMPARE(config.signalconfigs(0).dbcsignalname(), std::string("S"));
    // A file that does not exist gives no group, and the null manager does no harm on that way.
    QVERIFY(!rxMessageGroupFromDbc(m_dir.filePath(QStringLiteral("missing.dbc")), nullptr, QString()));
}

void TestDbcImport::resolutionLogLines_data()
{
    QTest::addColumn<QByteArray>("comment");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("withManager");
    QTest::addColumn<uint>("channel");
    QTest::addColumn<QStringList>("lines");

    // The lines are compared in full and in order, so a reworded log text has to be changed here
    // as well.
    QTest::newRow("tag") << QByteArray("kavori_id=502") << QByteArray("Ct2") << true << ChannelsFixture::cylinderTemp2
                         << QStringList{"info: Resolver",
                                        "info: Resolved channel ID for signal \"Ct2\" from DBC tag 502 to 16842852"};
    // Success by name adds no line of its own; the log ends with the failed tag although a channel
    // is returned.
    QTest::newRow("tag of no channel, then the name")
        << QByteArray("kavori_id=999") << QByteArray("egt") << true << ChannelsFixture::exhaustTemp
        << QStringList{"info: Resolver", "info: Failed to resolve channel ID for signal \"egt\" from DBC tag 999"};
    // No channel is called Boost, so the result is 0, the value for an unbound signal.
    QTest::newRow("comment without a tag")
        << QByteArray("measured") << QByteArray("Boost") << true << 0u
        << QStringList{"info: Resolver", "info: No kavori_id tag found in comment via regex: \"measured\"",
                       "info: No kavori_id tag found in comment for signal \"Boost\""};
    QTest::newRow("no comment") << QByteArray() << QByteArray("gear") << true << ChannelsFixture::gear
                                << QStringList{"info: Resolver",
                                               "info: No comment found for signal, cannot parse kavori_id",
                                               "info: No kavori_id tag found in comment for signal \"gear\""};
    // Without a manager the search stops after its first line, even though the comment holds a
    // usable tag and gear is a known name.
    QTest::newRow("no manager") << QByteArray("kavori_id=502") << QByteArray("gear") << false << 0u
                                << QStringList{"info: Resolver"};
}

void TestDbcImport::resolutionLogLines()
{
    QFETCH(QByteArray, comment);
    QFETCH(QByteArray, name);
    QFETCH(bool, withManager);
    QFETCH(uint, channel);
    QFETCH(QStringList, lines);
    DbcSignal signal;
    signal.name = name.toStdString();
    signal.comment = comment.toStdString();
    MessageCatcher catcher;
    QCOMPARE(resolveSignalChannel(signal, withManager ? m_channels->manager() : nullptr), channel);
    QCOMPARE(catcher.messages(), lines);
}

void TestDbcImport::enumerations()
{
    // Enumerations are keyed by signal name alone, with letter case: the table of Mode in message
    // 2 replaces the one in message 1, and mode stays separate. Plain has no table and takes no
    // id. Values are stored as signed 32-bit numbers, so 4294967295 becomes -1, while -3 stays as
    // it is.
    const QString path = write(
        QStringLiteral("enums.dbc"),
        dbc("BO_ 1 A: 8 ECU\n SG_ Gear : 0|8@1+ (1,0) [0|0] \"\" ECU\n"
            " SG_ Mode : 8|8@1+ (1,0) [0|0] \"\" ECU\n SG_ Plain : 16|8@1+ (1,0) [0|0] \"\" ECU\n"
            "BO_ 2 B: 8 ECU\n SG_ Mode : 0|8@1+ (1,0) [0|0] \"\" ECU\n"
            " SG_ mode : 8|8@1+ (1,0) [0|0] \"\" ECU\n\n"
            "VAL_ 1 Gear 0 \"Neutral\" 1 \"First\";\nVAL_ 1 Mode 0 \"Old\";\n"
            "VAL_ 2 Mode 4294967295 \"All\" -3 \"Minus\";\nVAL_ 2 mode 1 \"Lower\";\n"));
    MessageCatcher catcher;
    QCOMPARE(enumsText(userEnumsFromDbc(path, 5)),
             QStringLiteral("5 Gear: 0=Neutral 1=First\n6 Mode: -1=All -3=Minus\n7 mode: 1=Lower"));
    // The replaced table is not logged. The parentheses keep the commas inside the braces from
    // splitting the macro's arguments.
    QCOMPARE(catcher.messages(),
             (QStringList{"info: Extracted enum: \"Gear\" with 2 values (ID: 5 )",
                          "info: Extracted enum: \"Mode\" with 2 values (ID: 6 )",
                          "info: Extracted enum: \"mode\" with 1 values (ID: 7 )"}));

    const QString none = write(QStringLiteral("noenums.dbc"),
                               dbc("BO_ 1 A: 8 ECU\n SG_ S : 0|8@1+ (1,0) [0|0] \"\" ECU\n"));
    MessageCatcher quiet;
    QCOMPARE(userEnumsFromDbc(none, 1).enums_size(), 0);
    QCOMPARE(quiet.messages(), QStringList());
    QCOMPARE(userEnumsFromDbc(m_dir.filePath(QStringLiteral("missing.dbc")), 1).enums_size(), 0);
}

// Run again by CTest under fixed hash seeds: the ids never follow a hash's order.
void TestDbcImport::enumIdsFollowTheFile()
{
    // The names are in neither alphabetical nor reverse order, so ids given out after sorting
    // would fail too.
    const QStringList names{"Kappa", "Alpha", "Zeta", "Mu", "Beta", "Omega", "Eta", "Delta", "Iota", "Gamma"};
    QByteArray body = "BO_ 1 A: 8 ECU\n";
    QByteArray values;
    for (const QString &n : names) {
        body += " SG_ " + n.toLatin1() + " : 0|8@1+ (1,0) [0|0] \"\" ECU\n";
        values += "VAL_ 1 " + n.toLatin1() + " 0 \"x\";\n";
    }
    const QString path = write(QStringLiteral("order.dbc"), dbc(body + '\n' + values));
    const api::UserEnums enums = userEnumsFromDbc(path, 10);
    QStringList got;
    for (const api::UserEnum &e : enums.enums())
        got += QStringLiteral("%1 %2").arg(e.id()).arg(QString::fromStdString(e.name()));
    QStringList expected;
    // With a first id of 10, Kappa gets 10 and Gamma 19.
    for (int i = 0; i < names.size(); ++i)
        expected += QStringLiteral("%1 %2").arg(10 + i).arg(names.at(i));
    QCOMPARE(got, expected);
}

// A configuration holding invalid UTF-8 no longer parses; a file of another code page must not
// get that far.
void TestDbcImport::windows1252File()
{
    // The literals are split where a hex escape is followed by a letter that is also a hex digit:
    // \xdf directly before e would be read as one longer escape. The degree sign in front of the
    // tag checks that a byte outside ASCII does not hide the tag from the search.
    const QString path = write(QStringLiteral("cp1252.dbc"),
                               dbc("BO_ 256 Gr\xfc\xdf"
                                   "e: 8 ECU\n SG_ \xc4l : 0|16@1+ (1,0) [0|0] \"\xb0"
                                   "C\" ECU\n"
                                   " SG_ Rpm : 16|16@1+ (1,0) [0|0] \"U/min\" ECU\n\n"
                                   "CM_ SG_ 256 Rpm \"Drehzahl \xb0 kavori_id=1234\";\n"
                                   "VAL_ 256 \xc4l 0 \"k\xe4lt\" 1 \"\x80\x81\";\n"));
    const auto group = txMessageGroupFromDbc(path, m_channels->manager(), QString());
    QVERIFY(group);
    QCOMPARE(summary(*group),
             QStringLiteral("cp1252\nGr\u00fc\u00dfe 256 8\n  \u00c4l[\u00b0C] 0|16 le+ i\n  #100078c 16|16 le+ i"));
    api::CanTxMessageGroup back;
    QVERIFY(back.ParseFromString(group->SerializeAsString()));

    const api::UserEnums enums = userEnumsFromDbc(path, 1);
    // Byte 0x80 is the euro sign in this code page. 0x81 has no character there and turns into
    // U+FFFD, which is still valid UTF-8.
    QCOMPARE(enumsText(enums), QStringLiteral("1 \u00c4l: 0=k\u00e4lt 1=\u20ac\ufffd"));
    api::UserEnums enumsBack;
    QVERIFY(enumsBack.ParseFromString(enums.SerializeAsString()));

    // UTF-8 stays as it is, not read twice.
    const QString utf8 = write(QStringLiteral("utf8.dbc"),
                               dbc("BO_ 1 M: 8 ECU\n SG_ S : 0|8@1+ (1,0) [0|0] \"\xc2\xb0"
                                   "C\" ECU\n"));
    const auto utf8Group = txMessageGroupFromDbc(utf8, nullptr, QString());
    QVERIFY(utf8Group);
    // Compared as bytes: c2 b0 is one degree sign in UTF-8, and converting it from Windows-1252
    // would make two characters of it.
    QCOMPARE(utf8Group->configs(0).signalconfigs(0).dbcunits(),
             std::string("\xc2\xb0"
                         "C"));
}

void TestDbcImport::independentSignalsSkipped()
{
    // Both ids have the extended bit set, and in their low 29 bits both are 0: 3221225472 is
    // 2147483648 + 1073741824. The id part alone cannot tell the two messages apart, so the test
    // needs both in one file.
    const QString path = write(QStringLiteral("independent.dbc"),
                               dbc("BO_ 3221225472 VECTOR__INDEPENDENT_SIG_MSG: 0 Vector__XXX\n"
                                   " SG_ Lonely : 0|1@1+ (1,0) [0|0] \"\" Vector__XXX\n\n"
                                   "BO_ 2147483648 Zero: 0 ECU\n\n"
                                   "VAL_ 3221225472 Lonely 0 \"Off\" 1 \"On\";\n"));
    MessageCatcher catcher;
    const auto group = txMessageGroupFromDbc(path, nullptr, QString());
    QVERIFY(group);
    // The real extended message 0 without payload stays; only the named pseudo-message goes.
    QCOMPARE(summary(*group), QStringLiteral("independent\nZero 0x 0"));
    // The filter is case-sensitive and matches the word in the log text, not the capitals in the
    // message's name.
    QCOMPARE(catcher.messages().filter(QStringLiteral("independent")),
             QStringList{"info: Skipped the message of independent signals: \"VECTOR__INDEPENDENT_SIG_MSG\""});
    // Skipping the message does not drop its value table: Lonely still yields an enumeration.
    QCOMPARE(enumsText(userEnumsFromDbc(path, 1)), QStringLiteral("1 Lonely: 0=Off 1=On"));
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestDbcImport)
#include "tst_dbcimport.moc"
