/*
 * Crashes a forked child that has the crash handler installed, then judges the handler from the
 * parent by the child's wait status and the dump files it left. A test fills a ChildSetup,
 * runChild() forks and prepares the child, and crash() ends it by a signal or an exit code. Parent
 * and child share nothing but the file system and that status. The handler is installed in the
 * child alone, which the check for a writer with nothing installed relies on.
 */
#include "crashhandler.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdlib>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The values travel through the test table as int and are cast back. WriteOnly calls the dump
// writer directly, with no signal involved.
enum class Crash {
    NullWrite,
    Abort,
    FloatingPoint,
    WriteOnly
};

// The crash is the point: the sanitizers must not stop it before the handler sees the signal.
__attribute__((no_sanitize("undefined", "address"))) void crash(Crash how)
{
    switch (how) {
    case Crash::NullWrite: {
        // The pointer itself is volatile too, so the compiler cannot work out that it is null and
        // drop or replace the store.
        volatile int *volatile target = nullptr;
        *target = 1;
        break;
    }
    case Crash::Abort:
        std::abort();
    case Crash::FloatingPoint:
        // Raised by hand because an integer division by zero does not trap on every processor.
        raise(SIGFPE);
        break;
    case Crash::WriteOnly:
        // The codes 3 and 4 keep the writer's answer apart from the plain 0 below. _exit skips the
        // exit handlers and stream buffers that the child copied from the test process.
        _exit(writeCrashDump(nullptr, nullptr) ? 3 : 4);
    }
    // Reached if the signal did not end the process. The parent then sees a normal exit, and its
    // check for death by signal fails.
    _exit(0);
}

struct ChildSetup
{
    QByteArray prefix;
    QByteArray fullDump; // null: unset
    Crash how = Crash::NullWrite;
    QByteArray removeBeforeCrash;
    rlim_t fileSizeLimit = RLIM_INFINITY;
};

// Runs the crash in a child so the test process survives; returns the child's wait status.
int runChild(const ChildSetup &setup)
{
    const pid_t pid = fork();
    if (pid == 0) {
        // Keeps the deliberate crashes from leaving core files. The full dump reports this limit
        // as 0, which crashWritesDump() looks for.
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        // isNull() and not isEmpty(): a null array removes the variable, while a non-null one
        // without characters still sets it.
        if (setup.fullDump.isNull())
            unsetenv("KAVORI_FULL_CRASH_DUMP");
        else
            setenv("KAVORI_FULL_CRASH_DUMP", setup.fullDump.constData(), 1);
        // The environment is settled first, so the handler finds the right value whether it reads
        // it now or during the crash.
        installCrashHandler(setup.prefix.constData());
        if (!setup.removeBeforeCrash.isEmpty())
            rmdir(setup.removeBeforeCrash.constData());
        if (setup.fileSizeLimit != RLIM_INFINITY) {
            // Going over the file size limit would by default kill the child with SIGXFSZ.
            // Ignored, it makes the write fail with an error, and the child still dies from the
            // crash under test.
            signal(SIGXFSZ, SIG_IGN);
            const rlimit size{setup.fileSizeLimit, setup.fileSizeLimit};
            setrlimit(RLIMIT_FSIZE, &size);
        }
        crash(setup.how);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// A folder that does not exist gives an empty list, so callers need not check for it first.
QStringList dumps(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.dmp")}, QDir::Files);
}

} // namespace

class TestCrashHandler : public QObject
{
    Q_OBJECT

private slots:
    void crashWritesDump_data();
    void crashWritesDump();
    void failedDumpLeavesNoFile();
    void writerWithoutFault();
};

void TestCrashHandler::crashWritesDump_data()
{
    QTest::addColumn<QByteArray>("fullDump");
    QTest::addColumn<int>("how");
    QTest::addColumn<bool>("removeFolder");
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("kind");

    QTest::newRow("unset") << QByteArray() << int(Crash::NullWrite) << false << SIGSEGV << "normal";
    QTest::newRow("yes") << QByteArray("yes") << int(Crash::NullWrite) << false << SIGSEGV << "full";
    QTest::newRow("1") << QByteArray("1") << int(Crash::Abort) << false << SIGABRT << "full";
    QTest::newRow("True") << QByteArray("True") << int(Crash::FloatingPoint) << false << SIGFPE << "full";
    QTest::newRow("other letter") << QByteArray("no") << int(Crash::Abort) << false << SIGABRT << "normal";
    // Starts with the same letter as an accepted word but is too long to count as one, so the dump
    // stays normal.
    QTest::newRow("8 characters") << QByteArray("tttttttt") << int(Crash::NullWrite) << false << SIGSEGV << "normal";
    QTest::newRow("empty") << QByteArray("") << int(Crash::NullWrite) << false << SIGSEGV << "normal";
    // The folder is removed after the handler is installed and a dump is still expected, so it has
    // to be made again at crash time.
    QTest::newRow("folder removed") << QByteArray() << int(Crash::NullWrite) << true << SIGSEGV << "normal";
}

void TestCrashHandler::crashWritesDump()
{
    QFETCH(QByteArray, fullDump);
    QFETCH(int, how);
    QFETCH(bool, removeFolder);
    QFETCH(int, signal);
    QFETCH(QString, kind);

    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("data/Kavori"));
    ChildSetup setup;
    // Neither data nor Kavori exists yet, so both levels have to be created. The handler appends
    // the time stamp and the extension to this prefix.
    setup.prefix = QFile::encodeName(folder + QStringLiteral("/pellaris_1.1.1"));
    setup.fullDump = fullDump;
    setup.how = Crash(how);
    if (removeFolder)
        setup.removeBeforeCrash = QFile::encodeName(folder);

    const int status = runChild(setup);
    QVERIFY2(WIFSIGNALED(status), qPrintable(QString::number(status, 16)));
    // The child has to die from the original signal: a handler that wrote its dump and then exited
    // would hide the crash from whoever waits for the process.
    QCOMPARE(WTERMSIG(status), signal);

    const QStringList files = dumps(folder);
    QCOMPARE(files.size(), 1);
    const QRegularExpressionMatch name =
        QRegularExpression(QStringLiteral("^pellaris_1\\.1\\.1_(\\d{8}_\\d{6})\\.dmp$")).match(files.first());
    QVERIFY2(name.hasMatch(), qPrintable(files.first()));
    const QDateTime stamp = QDateTime::fromString(name.captured(1), QStringLiteral("yyyyMMdd_HHmmss"));
    QVERIFY(stamp.isValid());
    // One day of slack covers a midnight that falls between the dump and this check.
    QVERIFY(qAbs(stamp.daysTo(QDateTime::currentDateTimeUtc())) <= 1);

    QFile dump(folder + QLatin1Char('/') + files.first());
    QVERIFY(dump.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(dump.readAll());
    QVERIFY(text.startsWith(QStringLiteral("Pellaris crash dump\nkind: %1\n").arg(kind)));
    QVERIFY(text.contains(QStringLiteral("signal: %1 ").arg(signal)));
    QVERIFY(text.contains(QStringLiteral("fault address: 0x")));
    // The program counter is called rip on x86-64 and pc on ARM.
    QVERIFY(text.contains(QStringLiteral("\nrip 0x")) || text.contains(QStringLiteral("\npc 0x")));
    QVERIFY(text.contains(QStringLiteral("[backtrace]\n")));
    QVERIFY(text.contains(QStringLiteral("tst_crashhandler")));
    // Comparing two booleans checks both directions: the section is there in a full dump and
    // absent from a normal one.
    QCOMPARE(text.contains(QStringLiteral("[status]\n")), kind == QLatin1String("full"));
    QCOMPARE(text.contains(QStringLiteral("core file limit: 0\n")), kind == QLatin1String("full"));
    if (Crash(how) == Crash::NullWrite)
        QVERIFY(text.contains(QStringLiteral("fault address: 0x0000000000000000")));
}

void TestCrashHandler::failedDumpLeavesNoFile()
{
    QTemporaryDir dir;
    ChildSetup setup;
    setup.prefix = QFile::encodeName(dir.filePath(QStringLiteral("pellaris")));
    // Too small for a dump: the title and kind lines take 33 bytes and the fault address another
    // 33. The write fails partway, and the file begun must be removed.
    setup.fileSizeLimit = 64;
    const int status = runChild(setup);
    QVERIFY(WIFSIGNALED(status));
    QCOMPARE(WTERMSIG(status), SIGSEGV);
    QVERIFY(dumps(dir.path()).isEmpty());

    // A folder that cannot be made (a file stands in its place) gives no dump and still the default action.
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    setup.prefix = QFile::encodeName(dir.filePath(QStringLiteral("blocker/pellaris")));
    // The setup is used again, so the limit is lifted: this time the folder has to be the one
    // cause of failure.
    setup.fileSizeLimit = RLIM_INFINITY;
    QCOMPARE(WTERMSIG(runChild(setup)), SIGSEGV);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("blocker")});
}

void TestCrashHandler::writerWithoutFault()
{
    // Nothing installed in this process yet: nowhere to write.
    QVERIFY(!writeCrashDump(nullptr, nullptr));

    QTemporaryDir dir;
    ChildSetup setup;
    setup.prefix = QFile::encodeName(dir.filePath(QStringLiteral("pellaris")));
    setup.how = Crash::WriteOnly;
    const int status = runChild(setup);
    QVERIFY(WIFEXITED(status));
    // 3 is the code crash() gives when writeCrashDump() returned true.
    QCOMPARE(WEXITSTATUS(status), 3);
    const QStringList files = dumps(dir.path());
    QCOMPARE(files.size(), 1);
    QFile dump(dir.filePath(files.first()));
    QVERIFY(dump.open(QIODevice::ReadOnly));
    const QByteArray text = dump.readAll();
    // With null arguments the writer has no signal and no registers to report. It says so in their
    // sections and still writes the memory map.
    QVERIFY(text.contains("signal: none\n"));
    QVERIFY(text.contains("[registers]\n(none)\n"));
    QVERIFY(text.contains("[memory map]\n"));
}

QTEST_GUILESS_MAIN(TestCrashHandler)
#include "tst_crashhandler.moc"
