// The program itself: the first start serves, a second start prints the reply and leaves the
// first instance's files alone, and the first exits cleanly when asked to stop, also while it is
// still starting.
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "localfilename.h"
#include "logsynth.h"

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Stands in for a running instance: takes one command per connection and answers it with
// `reply`, or hangs up without a word when `reply` is empty.
class FakeInstance : public QObject
{
public:
    // Only functor connections are used here, so the class needs no Q_OBJECT. Everything runs in
    // the creating thread, so a test must keep its event loop turning or no connection is ever
    // accepted.
    FakeInstance(const QString &name, const QByteArray &reply) : m_reply(reply)
    {
        // On Unix a leftover socket file makes listen() fail, so the name is cleared first.
        // Whether listening worked is not reported here; callers check listening().
        QLocalServer::removeServer(name);
        m_server.listen(name);
        connect(&m_server, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket *socket = m_server.nextPendingConnection()) {
                // The socket is the context object as well as the sender, so the handler goes away
                // with it.
                connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                    // A command may arrive in several pieces. They are collected until a line feed
                    // shows up, and only then is the reply sent.
                    m_received += socket->readAll();
                    if (!m_received.contains('\n'))
                        return;
                    // With an empty reply nothing is written and the connection just closes, which
                    // the "no answer" rows rely on. With a reply, disconnectFromServer() still
                    // lets the pending bytes go out before it closes.
                    socket->write(m_reply);
                    socket->flush();
                    socket->disconnectFromServer();
                });
                // The server owns its pending sockets until it is destroyed itself; this frees
                // each one as soon as its client has gone.
                connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    bool listening() const { return m_server.isListening(); }
    QByteArray received() const { return m_received; }

private:
    QLocalServer m_server;
    QByteArray m_reply;
    // Gathered over the whole life of the object and not reset per connection, so a test can
    // compare it with everything a client has sent.
    QByteArray m_received;
};

// A first instance, its messages on this test's standard error.
bool startFirst(QProcess &first, const QProcessEnvironment &env)
{
    // Environment and channel mode only count when set before start(). A true result means that
    // the process exists, not that it serves yet: callers go on to poll for its log or its socket
    // file.
    first.setProcessEnvironment(env);
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.start(PELLARIS_BINARY, {});
    return first.waitForStarted();
}

// Works on its own copy, so the caller's environment keeps its display. QT_QPA_PLATFORM goes too,
// since a platform named there could let the program start without any display server.
QProcessEnvironment withoutDisplay(QProcessEnvironment env)
{
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    return env;
}

} // namespace

// Qt Test runs the private slots in the order declared, calling each one's _data slot first for
// its rows. Most tests make their own home and process; the rows of secondStartOpens share
// m_serving, which starts at the first row that needs it and stops in cleanupTestCase.
class tst_Program : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void helpVersionAndUnknownOptions_data();
    void helpVersionAndUnknownOptions();
    void secondStartTalksToTheFirst();
    void stopWhileStarting();
    void clientReportsTheOutcome_data();
    void clientReportsTheOutcome();
    void firstStartWithoutDisplay_data();
    void firstStartWithoutDisplay();
    void socketFolderOfOthersRefused_data();
    void socketFolderOfOthersRefused();
    void secondStartOpens_data();
    void secondStartOpens();
    void openWhileTheFirstIsWiring();
    void firstStartOpensTheNamedLog_data();
    void firstStartOpensTheNamedLog();
    void cleanupTestCase();

private:
    QProcessEnvironment environment(const QTemporaryDir &home) const;
    // The environment of a first instance on the display, with a home of its own.
    QProcessEnvironment firstInstanceEnvironment(const QTemporaryDir &home) const;
    // Starts the first instance of secondStartOpens once, with a log and the channel database.
    bool startServingInstance();
    // The home for the option tests, in which no instance is meant to leave any file.
    QTemporaryDir m_home;
    // Declared before m_serving so that it is destroyed after it: a process still running then is
    // killed by QProcess before its home folder is removed.
    QTemporaryDir m_servingHome;
    QProcess m_serving;
    QString m_logs; // the folder of that instance's test files
    QString m_log; // a log it can open
};

QProcessEnvironment tst_Program::environment(const QTemporaryDir &home) const
{
    // Starting from the system's environment keeps PATH and DISPLAY. The entries below move the
    // home and the XDG folders into the temporary folder, so that tests touch neither the user's
    // files nor a real running instance.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    // Only names the folder. Callers create it with access for the owner alone before they start
    // the program, whose socket then appears as "Pellaris" inside it.
    env.insert("XDG_RUNTIME_DIR", home.filePath("run"));
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("XDG_CACHE_HOME", home.filePath("cache"));
    // Nothing listens there: the release notes' request fails at once, off the network.
    env.insert("PELLARIS_RELEASE_SERVICE_URL", "http://127.0.0.1:9");
    return env;
}

void tst_Program::initTestCase()
{
    // A failure in initTestCase keeps Qt Test from running the other tests, so a binary that was
    // not built gives one clear message instead of many timeouts.
    QVERIFY(QFile::exists(PELLARIS_BINARY));
    QDir(m_home.path()).mkpath("run");
    QFile::setPermissions(m_home.filePath("run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void tst_Program::helpVersionAndUnknownOptions_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::newRow("help") << QStringList{"--help"} << 0 << "--list-logs"
                          << "";
    QTest::newRow("version") << QStringList{"--version"} << 0 << "1.1.1"
                             << "";
    // This row expects text on both channels: the help with --replace on standard output, and the
    // complaint, naming the option without its dashes, on standard error.
    QTest::newRow("unknown") << QStringList{"--bogus"} << 1 << "--replace"
                             << "Unknown option(s): bogus";
}

void tst_Program::helpVersionAndUnknownOptions()
{
    QFETCH(QStringList, args);
    QProcess p;
    // None of them needs a display.
    p.setProcessEnvironment(withoutDisplay(environment(m_home)));
    p.start(PELLARIS_BINARY, args);
    QVERIFY(p.waitForFinished(20000));
    // QTEST compares with the value of the named data column in the current row, so that column
    // needs no QFETCH.
    QTEST(p.exitCode(), "exitCode");
    QFETCH(QString, out);
    QFETCH(QString, err);
    QVERIFY2(QString::fromUtf8(p.readAllStandardOutput()).contains(out), qPrintable(out));
    QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains(err));
    // Nothing but the reply: no socket was opened, no log written.
    QVERIFY(!QFile::exists(m_home.filePath("data/Kavori/Pellaris/app.log")));
}

QProcessEnvironment tst_Program::firstInstanceEnvironment(const QTemporaryDir &home) const
{
    // Besides building the environment this creates the runtime folder, with mode 0700. Repeating
    // it for the same home does no harm, and the serving instance's rows do so.
    QDir(home.path()).mkpath("run");
    QFile::setPermissions(home.filePath("run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = environment(home);
    // Pins the X11 platform, so that DISPLAY decides where the window goes even in a Wayland
    // session.
    env.insert("QT_QPA_PLATFORM", "xcb");
    return env;
}

void tst_Program::secondStartTalksToTheFirst()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs a display (the test script runs the tests under Xvfb)");
    QTemporaryDir home;
    const QProcessEnvironment env = firstInstanceEnvironment(home);

    QProcess first;
    QVERIFY(startFirst(first, env));
    const QString log = home.filePath("data/Kavori/Pellaris/app.log");
    // The log is written by a first instance only, so its presence shows that the process took
    // that role. Starting the second one earlier could let it win the race and become the first.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(log), 20000);

    QProcess second;
    second.setProcessEnvironment(env);
    QString reply;
    // The first instance listens before it writes its log, but give its event loop a moment.
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                 // The lambda is called anew for each attempt, so every attempt
                                 // runs a complete client. It waits for the end of that client
                                 // because a QProcess cannot be started again while it is still
                                 // running.
                                 second.start(PELLARIS_BINARY, {"--list-logs"});
                                 second.waitForFinished(15000);
                                 reply = QString::fromUtf8(second.readAllStandardOutput());
                                 return reply.contains("(no logs loaded)");
                             }()),
                             20000);
    // Belongs to the last attempt, the one whose output ended the polling.
    QCOMPARE(second.exitCode(), 0);
    // The whole output is compared: an empty line, then the answer. The protocol's closing END
    // line must not reach the user.
    QCOMPARE(reply, QStringLiteral("\n(no logs loaded)\n"));
    // An app.log.old would mean that the second start had moved the first instance's log aside to
    // begin its own.
    QVERIFY(!QFile::exists(home.filePath("data/Kavori/Pellaris/app.log.old")));

    // On Unix terminate() sends SIGTERM. A process that dies of the signal is reported as
    // CrashExit, so NormalExit with code 0 proves that the program caught it and left its event
    // loop in order.
    first.terminate();
    QVERIFY(first.waitForFinished(20000));
    QCOMPARE(first.exitStatus(), QProcess::NormalExit);
    QCOMPARE(first.exitCode(), 0);
    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Read once the instance has ended. The start line still being the first one shows that the
    // client did not replace the file in the meantime.
    QVERIFY(file.readLine().contains("=== App Start === \"1.1.1\""));
}

void tst_Program::stopWhileStarting()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs a display (the test script runs the tests under Xvfb)");
    QTemporaryDir home;
    QProcess first;
    QVERIFY(startFirst(first, firstInstanceEnvironment(home)));
    // The log is open before the window is made: the stop comes while the window is being built.
    const QString log = home.filePath("data/Kavori/Pellaris/app.log");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(log), 20000);
    // Sent as soon as the log is seen, with no wait for a window or for a reply on the socket; a
    // wait here would miss the moment under test.
    first.terminate();
    QVERIFY2(first.waitForFinished(20000), "a stop during the start was lost");
    QCOMPARE(first.exitStatus(), QProcess::NormalExit);
    QCOMPARE(first.exitCode(), 0);
}

void tst_Program::clientReportsTheOutcome_data()
{
    // "sent" is the exact request the fake instance must receive and "reply" is what it answers.
    // "out" must match the client's output in full, while "err" only has to occur in it.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("display");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    const QStringList listLogs{"--list-logs"};
    const QByteArray listed("LIST_LOGS\n");
    // The client drops the END line and puts an empty line in front: "/logs/a.klo\nEND\n" is
    // printed as "\n/logs/a.klo\n".
    QTest::newRow("answer") << listLogs << listed << QByteArray("/logs/a.klo\nEND\n") << true << 0 << "\n/logs/a.klo\n"
                            << "";
    QTest::newRow("answer, no display") << listLogs << listed << QByteArray("/logs/a.klo\nEND\n") << false << 0
                                        << "\n/logs/a.klo\n"
                                        << "";
    // An answer beginning with ERROR goes to standard error and turns the exit code to 1; standard
    // output stays empty, so a script reading it gets no false log names.
    QTest::newRow("error reply") << listLogs << listed << QByteArray("ERROR: unknown command\nEND\n") << true << 1 << ""
                                 << "ERROR: unknown command\n";
    QTest::newRow("no answer") << listLogs << listed << QByteArray() << true << 1 << ""
                               << "The running Pellaris instance did not answer.\n";
    QTest::newRow("no answer, no display") << listLogs << listed << QByteArray() << false << 1 << ""
                                           << "The running Pellaris instance did not answer.\n";
    // An instance that knows only the plain commands refuses a name they cannot carry.
    QTest::newRow("odd name, older instance")
        << QStringList{"--open", "/logs/two\nlines.klo"} << QByteArray("OPEN_ENCODED\t%2Flogs%2Ftwo%0Alines.klo\n")
        << QByteArray("ERROR: unknown command\nEND\n") << false << 1 << ""
        << "ERROR: unknown command\n";
}

void tst_Program::clientReportsTheOutcome()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, reply);
    QFETCH(bool, display);
    QTemporaryDir home;
    QDir(home.path()).mkpath("run");
    QFile::setPermissions(home.filePath("run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Takes the name the client will look for under XDG_RUNTIME_DIR. It has to listen before the
    // client starts, or the client would find nobody and act as a first instance.
    FakeInstance instance(home.filePath("run/Pellaris"), reply);
    QVERIFY(instance.listening());
    QProcess client;
    client.setProcessEnvironment(display ? environment(home) : withoutDisplay(environment(home)));
    // The end is awaited by polling and not by waitForFinished(), which would block this thread's
    // event loop: the fake instance could then never answer, and both sides would wait for each
    // other.
    client.start(PELLARIS_BINARY, args);
    // The fake instance answers from this thread's event loop while the client waits.
    QTRY_VERIFY_WITH_TIMEOUT(client.state() == QProcess::NotRunning, 20000);
    QTEST(instance.received(), "sent");
    QCOMPARE(client.exitStatus(), QProcess::NormalExit);
    QTEST(client.exitCode(), "exitCode");
    QTEST(QString::fromUtf8(client.readAllStandardOutput()), "out");
    QFETCH(QString, err);
    const QString errors = QString::fromUtf8(client.readAllStandardError());
    QVERIFY2(errors.contains(err), qPrintable(errors));
    // No log means that the client stayed a client, also when it got no answer: it must not step
    // in for an instance that keeps silent.
    QVERIFY(!QFile::exists(home.filePath("data/Kavori/Pellaris/app.log")));
}

void tst_Program::firstStartWithoutDisplay_data()
{
    QTest::addColumn<QString>("display"); // empty: not set
    QTest::addColumn<QString>("message");
    QTest::newRow("DISPLAY not set") << QString()
                                     << "Pellaris cannot open a display: DISPLAY is not set. Start it in a graphical "
                                        "session; commands to a running instance work without one.\n";
    // A display is named here but no server is expected behind it, so the failure comes from the
    // platform plugin. The message therefore names xcb and not the missing variable.
    QTest::newRow("no server on DISPLAY") << ":4321"
                                          << "Pellaris cannot open a display (xcb). Start it in a graphical session; "
                                             "commands to a running instance work without one.\n";
}

void tst_Program::firstStartWithoutDisplay()
{
    QFETCH(QString, display);
    QFETCH(QString, message);
    QTemporaryDir home;
    QDir(home.path()).mkpath("run");
    QFile::setPermissions(home.filePath("run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcess first;
    QProcessEnvironment env = withoutDisplay(environment(home));
    if (!display.isEmpty())
        env.insert("DISPLAY", display);
    first.setProcessEnvironment(env);
    first.start(PELLARIS_BINARY, {});
    QVERIFY(first.waitForFinished(20000));
    QCOMPARE(first.exitStatus(), QProcess::NormalExit);
    // Code 1 together with a normal exit tells a deliberate refusal from the abort with which Qt
    // ends a program that has no usable platform.
    QCOMPARE(first.exitCode(), 1);
    const QString errors = QString::fromUtf8(first.readAllStandardError());
    // Only the end is compared, since other messages may come before it; the program's own
    // explanation has to be the last thing the user reads.
    QVERIFY2(errors.endsWith(message), qPrintable(errors));
    QVERIFY(!QFile::exists(home.filePath("data/Kavori/Pellaris/app.log")));
}

// How the fallback socket folder in the shared temporary folder was found.
enum class SocketFolder {
    Missing,
    OtherOwner,
    OpenToAll,
    Symlink,
    File
};
// Lets the enum travel in a QVariant, which addColumn and QFETCH need for a type of one's own.
Q_DECLARE_METATYPE(SocketFolder)

void tst_Program::socketFolderOfOthersRefused_data()
{
    QTest::addColumn<SocketFolder>("folder");
    QTest::addColumn<QString>("reason"); // empty: the folder is made and used
    QTest::newRow("missing, made private") << SocketFolder::Missing << QString();
    QTest::newRow("another user's") << SocketFolder::OtherOwner << "it belongs to another user";
    QTest::newRow("mode 0777") << SocketFolder::OpenToAll << "other users can reach it (mode 0777)";
    QTest::newRow("symbolic link") << SocketFolder::Symlink << "it is a symbolic link";
    QTest::newRow("a file") << SocketFolder::File << "it is not a folder";
}

void tst_Program::socketFolderOfOthersRefused()
{
    QFETCH(SocketFolder, folder);
    QFETCH(QString, reason);
    QTemporaryDir home;
    QTemporaryDir tmp;
    // The name is built from "pellaris-" and the USER value set below, inside the folder given as
    // TMPDIR. The two have to change together.
    const QString path = tmp.filePath("pellaris-pellaristest");
    // Each planted folder holds a listener, as a squatter's would: no command may reach it.
    std::unique_ptr<FakeInstance> squatter;
    const auto plant = [&](const QString &at) {
        QVERIFY(QDir().mkdir(at));
        // The folder starts out private and owned by the test's user, so each case differs from an
        // acceptable folder only in the one property it changes afterwards.
        QVERIFY(QFile::setPermissions(at, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        squatter = std::make_unique<FakeInstance>(at + "/Pellaris", QByteArray("OK\nEND\n"));
        QVERIFY(squatter->listening());
    };
    switch (folder) {
    case SocketFolder::Missing:
        break;
    case SocketFolder::OtherOwner:
        // Planted first and given away afterwards, because the listener must already sit inside
        // when the owner changes.
        plant(path);
        // Only root can give a folder away; CI runs as root.
        if (::chown(QFile::encodeName(path).constData(), 65534, 65534) != 0)
            QSKIP("giving the folder to another user needs root");
        break;
    case SocketFolder::OpenToAll:
        plant(path);
        // chmod() is not subject to the umask, so the mode is exactly the 0777 quoted in the
        // expected message.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0777) == 0);
        break;
    case SocketFolder::Symlink:
        // The link's target is a private folder of the right owner, so the link itself is the only
        // reason left to refuse it.
        plant(tmp.filePath("elsewhere"));
        QVERIFY(QFile::link(tmp.filePath("elsewhere"), path));
        break;
    case SocketFolder::File: {
        QFile file(path);
        // Opening for writing creates the empty file; it is closed when the block ends.
        QVERIFY(file.open(QIODevice::WriteOnly));
        break;
    }
    }
    QProcessEnvironment env = withoutDisplay(environment(home));
    // Without a runtime folder the program has to fall back to the shared temporary folder, which
    // is the path under test.
    env.remove("XDG_RUNTIME_DIR");
    env.insert("TMPDIR", tmp.path());
    env.insert("USER", "pellaristest");
    QProcess client;
    client.setProcessEnvironment(env);
    client.start(PELLARIS_BINARY, {"--list-logs"});
    // Polling keeps the event loop running, so a planted listener would really accept a connection
    // and record its bytes. Without that, the check for no received bytes would prove nothing.
    QTRY_VERIFY_WITH_TIMEOUT(client.state() == QProcess::NotRunning, 20000);
    // Every row ends with 1, for different reasons: a bad folder is refused, while with the
    // missing one the program gets past the folder check and then fails for want of a display.
    QCOMPARE(client.exitCode(), 1);
    QCOMPARE(client.readAllStandardOutput(), QByteArray());
    const QString errors = QString::fromUtf8(client.readAllStandardError());
    if (reason.isEmpty()) {
        QCOMPARE(QFileInfo(path).isDir(), true);
        struct stat info = {};
        // lstat() looks at the path itself, so a link to a private folder would not pass for one.
        QCOMPARE(::lstat(QFile::encodeName(path).constData(), &info), 0);
        // The mask removes the file type bits and keeps the permission and special bits, so 0700
        // must match exactly.
        QCOMPARE(info.st_mode & 07777, mode_t(0700));
        QVERIFY2(errors.contains("cannot open a display"), qPrintable(errors));
    } else {
        QVERIFY2(errors.contains("The folder " + path + " for the instance socket cannot be used: " + reason + "."),
                 qPrintable(errors));
        // The missing folder and the plain file have no listener, so there is nothing to ask
        // there.
        if (squatter)
            QCOMPARE(squatter->received(), QByteArray());
    }
}

namespace {

// A second start's outcome, as the user's shell sees it.
struct Outcome
{
    // The value kept when a run does not finish in time, so that it cannot be taken for success.
    int exitCode = -1;
    QString out;
    QString err;
};

// Blocks this thread until the program ends. That suits an instance in a process of its own, but a
// FakeInstance living in this thread could not answer meanwhile.
Outcome runSecondWith(const QProcessEnvironment &env, const QString &program, const QStringList &args)
{
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(program, args);
    if (!second.waitForFinished(20000))
        return {};
    // As the bytes printed, also where a file name in them is not UTF-8.
    return {second.exitCode(), decodeLocalFileName(second.readAllStandardOutput()),
            decodeLocalFileName(second.readAllStandardError())};
}

Outcome runSecond(const QProcessEnvironment &env, const QStringList &args)
{
    return runSecondWith(env, QStringLiteral(PELLARIS_BINARY), args);
}

// The program started by the shell with args expanded there: a way to pass bytes that are not text.
QStringList throughShell(const QStringList &args)
{
    // With "sh -c", the argument after the command line becomes $0, here the program's path. exec
    // replaces the shell, so exit code, output and a later terminate() belong to the program
    // itself. {"--open", "x"} gives: exec "$0" "--open" "x".
    QString line = QStringLiteral("exec \"$0\"");
    for (const QString &arg : args)
        line += QStringLiteral(" \"") + arg + QLatin1Char('"');
    return {QStringLiteral("-c"), line, QStringLiteral(PELLARIS_BINARY)};
}

Outcome runThroughShell(const QProcessEnvironment &env, const QStringList &args)
{
    return runSecondWith(env, QStringLiteral("/bin/sh"), throughShell(args));
}

// Written by the name's own bytes, which Qt's file classes would turn into another name.
bool writeNamed(const QString &path, const QByteArray &bytes)
{
    // The file is opened by its encoded bytes and the descriptor handed to QFile, which closes it
    // on return because of AutoCloseHandle.
    const int fd = ::open(encodeLocalFileName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    QFile file;
    if (fd < 0 || !file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    return file.write(bytes) == bytes.size();
}

bool writeSampleLog(const QString &path)
{
    LogSynth::Spec spec;
    spec.durationSeconds = 20;
    spec.channelCount = 4;
    return writeNamed(path, LogSynth::framedLz4(LogSynth::Generator(spec)));
}

// QFile::copy() would pass the target through Qt's own name encoding, so the bytes are read here
// and written by writeNamed(). Only the target may have a name that is not text.
bool copySampleLog(const QString &from, const QString &to)
{
    QFile file(from);
    return file.open(QIODevice::ReadOnly) && writeNamed(to, file.readAll());
}

// The program beside which the build writes the channel database, in the instance's data folder.
bool copyChannelDatabase(const QTemporaryDir &home)
{
    const QString database = QFileInfo(QStringLiteral(PELLARIS_BINARY)).absolutePath() + "/channels.db";
    // QFile::copy() does not overwrite, so this succeeds once per home and returns false when the
    // database is already there.
    return QDir().mkpath(home.filePath("data/Kavori/Pellaris"))
        && QFile::copy(database, home.filePath("data/Kavori/Pellaris/channels.db"));
}

bool isRoot()
{
    return ::geteuid() == 0;
}

} // namespace

bool tst_Program::startServingInstance()
{
    // Later rows reuse the running instance together with the logs that earlier rows opened in it.
    // Should it have ended, the start below fails at the existing database copy, so a crash shows
    // up instead of being hidden by a restart.
    if (m_serving.state() == QProcess::Running)
        return true;
    m_logs = m_servingHome.filePath("logs");
    m_log = m_logs + "/sample.klo";
    if (!QDir().mkpath(m_logs) || !writeSampleLog(m_log) || !copyChannelDatabase(m_servingHome))
        return false;
    m_serving.setProcessEnvironment(firstInstanceEnvironment(m_servingHome));
    m_serving.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Root reads every file; this instance meets file permissions as any other user would.
    if (isRoot() && !QStandardPaths::findExecutable("setpriv").isEmpty())
        m_serving.start("setpriv",
                        {"--inh-caps=-dac_override,-dac_read_search", "--bounding-set=-dac_override,-dac_read_search",
                         "--", PELLARIS_BINARY});
    else
        m_serving.start(PELLARIS_BINARY, {});
    if (!m_serving.waitForStarted())
        return false;
    const QProcessEnvironment env = firstInstanceEnvironment(m_servingHome);
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        // The socket file is checked first because a client started before it exists would itself
        // become the first instance. The answer then proves that commands are served.
        if (QFile::exists(m_servingHome.filePath("run/Pellaris"))
            && runSecond(env, {"--list-logs"}).out.contains("(no logs loaded)"))
            return true;
        QTest::qWait(100);
    }
    return false;
}

void tst_Program::cleanupTestCase()
{
    // Nothing runs when the rows were skipped or not selected, so there is nothing to stop then.
    if (m_serving.state() == QProcess::Running) {
        m_serving.terminate();
        QVERIFY(m_serving.waitForFinished(20000));
        QCOMPARE(m_serving.exitCode(), 0);
    }
}

void tst_Program::secondStartOpens_data()
{
    // "{logs}" stands for the instance's folder of test files, which holds "sample.klo".
    QTest::addColumn<QStringList>("args"); // empty: `raw` goes to the socket as it stands
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QString>("logFile"); // copied from the sample log, then opened
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("err");
    QTest::newRow("missing file") << QStringList{"--open", "{logs}/none.klo"} << QByteArray() << QString() << 1
                                  << "ERROR: the file does not exist: {logs}/none.klo\n";
    QTest::newRow("a folder") << QStringList{"--open", "{logs}"} << QByteArray() << QString() << 1
                              << "ERROR: not a file: {logs}\n";
    QTest::newRow("replace by a folder") << QStringList{"--replace", "{logs}"} << QByteArray() << QString() << 1
                                         << "ERROR: not a file: {logs}\n";
    // The test recognises this row by its name and creates locked.klo for it, so a new name has to
    // be changed there too.
    QTest::newRow("unreadable file") << QStringList{"--open", "{logs}/locked.klo"} << QByteArray() << QString() << 1
                                     << "ERROR: the file cannot be read: {logs}/locked.klo (Permission denied)\n";
    QTest::newRow("line feed in the name")
        << QStringList{"--open", "{logs}/two\nlines.klo"} << QByteArray() << "two\nlines.klo" << 0 << "";
    QTest::newRow("blank at the end of the name")
        << QStringList{"{logs}/blank.klo "} << QByteArray() << "blank.klo " << 0 << "";
    // Spelt for the shell, which hands the byte 0xFF on as it stands.
    QTest::newRow("name not UTF-8") << QStringList{"--sh", "--open", "{logs}/bad$(printf '\\377').klo"} << QByteArray()
                                    << decodeLocalFileName("bad\xff.klo") << 0 << "";
    QTest::newRow("missing, name not UTF-8")
        << QStringList{"--sh", "{logs}/none$(printf '\\377').klo"} << QByteArray() << QString() << 1
        << "ERROR: the file does not exist: {logs}/none" + decodeLocalFileName("\xff") + ".klo\n";
    // An empty argument list makes the test write these bytes straight to the socket, which checks
    // the unencoded command without a client in between.
    QTest::newRow("plain command on the socket")
        << QStringList() << QByteArray("OPEN\t{logs}/raw.klo\n") << "raw.klo" << 0 << "";
    QTest::newRow("plain command on the socket, name not UTF-8")
        << QStringList() << QByteArray("OPEN\t{logs}/raw\xfe.klo\n") << decodeLocalFileName("raw\xfe.klo") << 0
        << "";
}

void tst_Program::secondStartOpens()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs a display (the test script runs the tests under Xvfb)");
    QVERIFY(startServingInstance());
    QFETCH(QStringList, args);
    QFETCH(QByteArray, raw);
    QFETCH(QString, logFile);
    QFETCH(QString, err);
    // The placeholder is filled in here because the instance's folder is only known once it has
    // been started. The raw command gets it as encoded bytes, the texts as a string.
    args.replaceInStrings("{logs}", m_logs);
    raw.replace("{logs}", QFile::encodeName(m_logs));
    err.replace("{logs}", m_logs);
    if (QTest::currentDataTag() == QByteArray("unreadable file")) {
        const QString locked = m_logs + "/locked.klo";
        // The copy is made only if it is not there yet, since QFile::copy() would refuse to
        // overwrite it. Afterwards the owner may write but not read.
        QVERIFY(QFile::exists(locked) || QFile::copy(m_log, locked));
        QVERIFY(QFile::setPermissions(locked, QFileDevice::WriteOwner));
        if (isRoot() && QStandardPaths::findExecutable("setpriv").isEmpty())
            QSKIP("the instance runs as root and setpriv, which drops its file access, is not installed");
    }
    const QString path = m_logs + '/' + logFile;
    if (!logFile.isEmpty())
        QVERIFY(copySampleLog(m_log, path));
    // The serving home's cleanup goes by Qt's names, which miss these.
    const auto removed = qScopeGuard([&] {
        if (holdsRawBytes(path))
            ::unlink(encodeLocalFileName(path).constData());
    });

    const QProcessEnvironment env = firstInstanceEnvironment(m_servingHome);
    if (args.isEmpty()) {
        QLocalSocket socket;
        socket.connectToServer(m_servingHome.filePath("run/Pellaris"));
        QVERIFY(socket.waitForConnected(5000));
        socket.write(raw);
        QByteArray reply;
        // The reply may come in pieces. Each attempt adds what has arrived to the same buffer,
        // until the END line closes the answer.
        QTRY_VERIFY_WITH_TIMEOUT((reply += socket.readAll()).endsWith("END\n"), 10000);
        QCOMPARE(reply, QByteArray("OK\nEND\n"));
    } else {
        // mid(1) drops the "--sh" mark, so that the shell gets only the program's real arguments.
        const Outcome outcome = args.first() == "--sh" ? runThroughShell(env, args.mid(1)) : runSecond(env, args);
        QTEST(outcome.exitCode, "exitCode");
        // Nothing but the answer: no warnings of the log readers, which a client does not install.
        QCOMPARE(outcome.err, err);
        QCOMPARE(outcome.out, outcome.exitCode == 0 ? QStringLiteral("\nOK\n") : QString());
    }
    // The log is polled for, as it need not be listed the moment OK is answered. The line feed
    // after the path rules out a longer name that merely begins the same way, and other rows' logs
    // may stand beside it.
    if (!logFile.isEmpty())
        QTRY_VERIFY_WITH_TIMEOUT(runSecond(env, {"--list-logs"}).out.contains(path + '\n'), 30000);
}

void tst_Program::openWhileTheFirstIsWiring()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs a display (the test script runs the tests under Xvfb)");
    QTemporaryDir home;
    const QString log = home.filePath("early.klo");
    QVERIFY(writeSampleLog(log));
    QVERIFY(copyChannelDatabase(home));
    const QProcessEnvironment env = firstInstanceEnvironment(home);
    QProcess first;
    QVERIFY(startFirst(first, env));
    // The name is taken before the windows are made: the open comes while they are.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(home.filePath("run/Pellaris")), 20000);
    // Answered with success although the windows may not be ready yet. The check after it makes
    // sure that the early request was kept and the log really opened.
    const Outcome opened = runSecond(env, {"--open", log});
    QCOMPARE(opened.err, QString());
    QCOMPARE(opened.exitCode, 0);
    QTRY_VERIFY_WITH_TIMEOUT(runSecond(env, {"--list-logs"}).out.contains(log + '\n'), 30000);
    first.terminate();
    QVERIFY(first.waitForFinished(20000));
    QCOMPARE(first.exitCode(), 0);
}

void tst_Program::firstStartOpensTheNamedLog_data()
{
    // "{dir}" stands for the instance's home, where the log `name` is written; the shell expands
    // the arguments.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("--open, name not UTF-8") << QStringList{"--open", "{dir}/first$(printf '\\377').klo"}
                                            << QByteArray("first\xff.klo");
    // The shell receives \374, octal for 252, which is the 0xFC in the expected name. The C++
    // escape ends before the "r" because that is no hexadecimal digit.
    QTest::newRow("as the argument, name not UTF-8")
        << QStringList{"{dir}/Z$(printf '\\374')rich.klo"} << QByteArray("Z\xfcrich.klo");
}

void tst_Program::firstStartOpensTheNamedLog()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs a display (the test script runs the tests under Xvfb)");
    QFETCH(QStringList, args);
    QFETCH(QByteArray, name);
    QTemporaryDir home;
    const QString log = home.path() + '/' + decodeLocalFileName(name);
    QVERIFY(writeSampleLog(log));
    // Qt's cleanup of the temporary folder cannot address a name with raw bytes, so the file is
    // removed by its bytes, also after a failed check.
    const auto removed = qScopeGuard([&] { ::unlink(encodeLocalFileName(log).constData()); });
    QVERIFY(copyChannelDatabase(home));
    const QProcessEnvironment env = firstInstanceEnvironment(home);
    args.replaceInStrings("{dir}", home.path());
    QProcess first;
    first.setProcessEnvironment(env);
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Started through the shell because QProcess takes its arguments as QString, which cannot
    // carry these bytes. As the shell is replaced by exec, terminate() below reaches the program.
    first.start("/bin/sh", throughShell(args));
    QVERIFY(first.waitForStarted());
    // Asked only once it serves: a start before that would become the first instance itself.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(home.filePath("run/Pellaris")), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(runSecond(env, {"--list-logs"}).out.contains(log + '\n'), 30000);
    first.terminate();
    QVERIFY(first.waitForFinished(20000));
    QCOMPARE(first.exitCode(), 0);
}

// Gives the tests a QCoreApplication: enough event loop for processes and local sockets, with no
// display needed by the test program itself.
QTEST_GUILESS_MAIN(tst_Program)
#include "tst_program.moc"
