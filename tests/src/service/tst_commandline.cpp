// What a second start sends, and which file the first instance opens.
#include "commandline.h"

#include <QDir>
#include <QtTest>

// Checks the two results CommandLine derives from its arguments: the command text for an instance
// already running, and the path a first instance opens itself. commands() runs once for each row
// of commands_data(); unknownOptions() covers names the parser does not know.
class tst_CommandLine : public QObject
{
    Q_OBJECT

private slots:
    void commands_data();
    void commands();
    void unknownOptions();
};

void tst_CommandLine::commands_data()
{
    // Arguments without the program name, which commands() puts in front. In the expected command
    // a tab separates the verb from its path.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("startupFile");
    QTest::newRow("plain start") << QStringList{} << "FOCUS"
                                 << "";
    QTest::newRow("file only") << QStringList{"/logs/a.klo"} << "OPEN_FOCUS\t/logs/a.klo"
                               << "/logs/a.klo";
    QTest::newRow("open and focus") << QStringList{"-o", "/p.klo", "--focus"} << "OPEN_FOCUS\t/p.klo"
                                    << "/p.klo";
    QTest::newRow("open") << QStringList{"--open", "/p.klo"} << "OPEN\t/p.klo"
                          << "/p.klo";
    QTest::newRow("replace") << QStringList{"-r", "/p.klo"} << "REPLACE\t/p.klo"
                             << "/p.klo";
    QTest::newRow("replace focus") << QStringList{"--replace", "/p.klo", "--focus"} << "REPLACE_FOCUS\t/p.klo"
                                   << "/p.klo";
    QTest::newRow("first match wins") << QStringList{"--list-logs", "--close-logs"} << "LIST_LOGS"
                                      << "";
    QTest::newRow("list log") << QStringList{"--list-log"} << "LIST_LOG"
                              << "";
    QTest::newRow("close") << QStringList{"--close-logs"} << "CLOSE_LOGS"
                           << "";
    QTest::newRow("focus") << QStringList{"--focus"} << "FOCUS"
                           << "";
    // The option's file takes the place of the positional one, which appears in neither result,
    // and without --focus the verb stays plain OPEN.
    QTest::newRow("open beats positional") << QStringList{"-o", "/a.klo", "/b.klo"} << "OPEN\t/a.klo"
                                           << "/a.klo";
    // An empty name is no file: sent bare, the command would be unknown to the instance.
    QTest::newRow("open without its value") << QStringList{"--open"} << "FOCUS"
                                            << "";
    // An empty value does not end the search: -o is passed over and -r decides.
    QTest::newRow("empty open, replace") << QStringList{"-o", "", "-r", "/p.klo"} << "REPLACE\t/p.klo"
                                         << "/p.klo";
    // The form with "=" gives the option an empty value without consuming the next argument, so
    // /b.klo stays positional.
    QTest::newRow("empty replace, file") << QStringList{"--replace=", "/b.klo"} << "OPEN_FOCUS\t/b.klo"
                                         << "/b.klo";
    QTest::newRow("empty file") << QStringList{""} << "FOCUS"
                                << "";
    // The running instance resolves paths in its own folder: a second start sends them absolute.
    const QString here = QDir::currentPath();
    // The startup file stays as typed, since a first instance opens it from its own folder.
    QTest::newRow("relative open") << QStringList{"--open", "logs/a.klo"} << "OPEN\t" + here + "/logs/a.klo"
                                   << "logs/a.klo";
    QTest::newRow("relative file") << QStringList{"a.klo"} << "OPEN_FOCUS\t" + here + "/a.klo"
                                   << "a.klo";
}

void tst_CommandLine::commands()
{
    QFETCH(QStringList, args);
    CommandLine line;
    line.process(QStringList{"pellaris"} + args);
    // Catches a row whose option is not recognised but whose results happen to match.
    QVERIFY(line.unknownOptions().isEmpty());
    QTEST(line.clientCommand(), "command");
    QTEST(line.startupFile(), "startupFile");
}

void tst_CommandLine::unknownOptions()
{
    CommandLine line;
    // Names are reported without their dashes, in the order given.
    line.process({"pellaris", "--bogus", "-z"});
    QCOMPARE(line.unknownOptionsText(), QStringLiteral("Unknown option(s): bogus, z\n"));
    const QString help = line.parser().helpText();
    QVERIFY(help.indexOf("--list-logs") < help.indexOf("--replace"));
    QVERIFY(help.contains("Bring the Pellaris window into focus"));
}

QTEST_GUILESS_MAIN(tst_CommandLine)
#include "tst_commandline.moc"
