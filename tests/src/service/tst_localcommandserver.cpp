// The single-instance command server: command matching, replies, and one real exchange over the socket.
#include "localcommandserver.h"
#include "localfilename.h"

#include <QLocalSocket>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

#include <array>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Stands in for the log presenters: records what the server asked of it.
class FakeLogsPresenter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QAbstractItemModel *logsListModel READ logsListModel CONSTANT)
    Q_PROPERTY(QStringList referenceFileID READ referenceFileID CONSTANT)

public:
    QStandardItemModel model;
    // An empty first entry stands for no open log: LIST_LOG then answers "(no log open)". The
    // listings test puts a path there.
    QStringList reference{QString(), QStringLiteral("0")};
    // Holds the calls in the order they arrived, so comparing the whole list also catches a
    // swapped close and open, or a call too many.
    QStringList calls;

    // Without the role name the model can still hold rows, but a reader that looks for
    // "pathAndFilename" finds no such role.
    explicit FakeLogsPresenter(bool withRole = true)
    {
        if (withRole)
            model.setItemRoleNames({{Qt::UserRole + 1, "pathAndFilename"}});
    }
    QAbstractItemModel *logsListModel() { return &model; }
    QStringList referenceFileID() const { return reference; }
    // Writes under the same role number the constructor names, and does so even when that name was
    // left out. The model owns the item once it is appended.
    void addLog(const QString &path)
    {
        auto *item = new QStandardItem;
        item->setData(path, Qt::UserRole + 1);
        model.appendRow(item);
    }

public slots:
    // The server cannot name this type, so it reaches these slots and the properties above through
    // the meta-object. Renaming one still compiles here but cuts the server off from it.
    void closeFile() { calls << QStringLiteral("close"); }
    void openFile(const QString &path) { calls << QStringLiteral("open:") + path; }
};

// Takes the file-access capabilities from this thread's effective set while it lives, so that root
// meets file permissions as any other user does; gives them back after.
class FileAccessDropped
{
public:
    // The full sets are saved before a copy is changed, as the destructor writes back exactly what
    // was read.
    FileAccessDropped()
    {
        m_saved = capabilities();
        // Version 3 of the interface splits each 64-bit set into two 32-bit words. Both
        // capabilities dropped here have numbers below 32, so they sit in word 0, and word 1
        // passes through unchanged.
        __user_cap_data_struct dropped[2] = {m_saved[0], m_saved[1]};
        // Clears bits in the effective set alone. The permitted set keeps them, and that is what
        // lets the destructor raise them again without privilege.
        dropped[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        setCapabilities(dropped);
    }
    ~FileAccessDropped() { setCapabilities(m_saved.data()); }

private:
    static std::array<__user_cap_data_struct, 2> capabilities()
    {
        // Pid 0 means the calling thread, so other threads of the process keep their capabilities.
        // The object must therefore be destroyed on the thread that made it.
        __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
        std::array<__user_cap_data_struct, 2> data = {};
        ::syscall(SYS_capget, &header, data.data());
        return data;
    }
    static void setCapabilities(__user_cap_data_struct *data)
    {
        __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
        ::syscall(SYS_capset, &header, data);
    }
    std::array<__user_cap_data_struct, 2> m_saved;
};

} // namespace

// Each test builds its own server and presenter, so no state passes from one to the next. A slot
// ending in _data fills the rows for the slot of the same name without that ending.
class tst_LocalCommandServer : public QObject
{
    Q_OBJECT

private slots:
    void commands_data();
    void commands();
    void openCommandCarriesTheName_data();
    void openCommandCarriesTheName();
    void unreadableFileRefused();
    void commandsWaitForTheWiring();
    void listings();
    void absentPresentersAnswerEmpty();
    void exchangeOverSocket();
    void commandSplitOverWrites();
    void staleNameTakenOverLiveOneKept();
};

void tst_LocalCommandServer::commands_data()
{
    // "{dir}" stands for a folder holding the logs "a.klo" and "b.klo".
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QStringList>("calls");
    // Read by QTEST by its column name at the end of commands(), not fetched like the other three.
    QTest::addColumn<int>("focus");
    QTest::newRow("close") << "CLOSE_LOGS"
                           << "OK\nEND\n"
                           << QStringList{"close"} << 0;
    QTest::newRow("focus") << "FOCUS"
                           << "OK\nEND\n"
                           << QStringList{} << 1;
    QTest::newRow("open keeps logs") << "OPEN\t{dir}/a.klo"
                                     << "OK\nEND\n"
                                     << QStringList{"open:{dir}/a.klo"} << 0;
    QTest::newRow("open focus") << "OPEN_FOCUS\t{dir}/a.klo"
                                << "OK\nEND\n"
                                << QStringList{"open:{dir}/a.klo"} << 1;
    QTest::newRow("replace closes first") << "REPLACE\t{dir}/b.klo"
                                          << "OK\nEND\n"
                                          << QStringList{"close", "open:{dir}/b.klo"} << 0;
    QTest::newRow("replace focus") << "REPLACE_FOCUS\t{dir}/b.klo"
                                   << "OK\nEND\n"
                                   << QStringList{"close", "open:{dir}/b.klo"} << 1;
    // The placeholder itself is percent-encoded here: %7B and %7D are the braces, %2F the slash.
    // The expected call holds the plain path, so the row passes only if the server decodes what
    // follows the tab.
    QTest::newRow("encoded open") << "OPEN_FOCUS_ENCODED\t%7Bdir%7D%2Fa.klo"
                                  << "OK\nEND\n"
                                  << QStringList{"open:{dir}/a.klo"} << 1;
    QTest::newRow("missing file") << "OPEN\t{dir}/c.klo"
                                  << "ERROR: the file does not exist: {dir}/c.klo\nEND\n"
                                  << QStringList{} << 0;
    // The file must be checked before anything is closed. Neither the close nor the focus may
    // happen once the check has failed.
    QTest::newRow("replace by a missing file keeps the logs") << "REPLACE_FOCUS\t{dir}/c.klo"
                                                              << "ERROR: the file does not exist: {dir}/c.klo\nEND\n"
                                                              << QStringList{} << 0;
    QTest::newRow("a folder") << "OPEN\t{dir}"
                              << "ERROR: not a file: {dir}\nEND\n"
                              << QStringList{} << 0;
    QTest::newRow("lower case") << "focus"
                                << "ERROR: unknown command\nEND\n"
                                << QStringList{} << 0;
    QTest::newRow("open without path") << "OPEN"
                                       << "ERROR: unknown command\nEND\n"
                                       << QStringList{} << 0;
    // The start of a known command must not match it. This also matters for a command that reaches
    // the socket in pieces.
    QTest::newRow("half a command") << "LIST_"
                                    << "ERROR: unknown command\nEND\n"
                                    << QStringList{} << 0;
}

void tst_LocalCommandServer::commands()
{
    QFETCH(QString, command);
    QFETCH(QString, reply);
    QFETCH(QStringList, calls);
    QTemporaryDir dir;
    // Empty files are enough, as the server's checks are on the path and the presenter never reads
    // the content. "c.klo" is left out on purpose for the missing-file rows.
    for (const char *name : {"a.klo", "b.klo"})
        QVERIFY(QFile(dir.filePath(name)).open(QIODevice::WriteOnly));
    // The encoded row spells the placeholder encoded.
    const QString encodedDir = QString::fromLatin1(dir.path().toUtf8().toPercentEncoding());
    // With a folder /tmp/x, the encoded row becomes "OPEN_FOCUS_ENCODED", a tab, then
    // "%2Ftmp%2Fx%2Fa.klo", while the plain rows get /tmp/x as it stands. Each replace changes the
    // string in place.
    command.replace("%7Bdir%7D", encodedDir).replace("{dir}", dir.path());
    reply.replace("{dir}", dir.path());
    calls.replaceInStrings("{dir}", dir.path());

    FakeLogsPresenter presenter;
    LocalCommandServer server;
    // A count rather than a flag, so that focusing twice for one command fails too.
    int focused = 0;
    server.set_logsDataPresenter(&presenter);
    server.set_focusWindows([&] { ++focused; });
    QCOMPARE(server.handleCommand(command), reply);
    QCoreApplication::processEvents(); // the open is queued
    QCOMPARE(presenter.calls, calls);
    QTEST(focused, "focus");
}

void tst_LocalCommandServer::openCommandCarriesTheName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("plain") << "a log.klo"
                           << "OPEN\t";
    // A line feed ends a command on the socket, so sent plainly this name would be cut after
    // "two".
    QTest::newRow("line feed") << "two\nlines.klo"
                               << "OPEN_ENCODED\t";
    // The line is trimmed before it is matched, which would take the blank off the name. The
    // carriage return below is lost the same way.
    QTest::newRow("trailing blank") << "log.klo "
                                    << "OPEN_ENCODED\t";
    QTest::newRow("carriage return at the end") << "log.klo\r"
                                                << "OPEN_ENCODED\t";
    // A percent sign needs no encoding, because plain OPEN takes its path literally. Accents that
    // are valid UTF-8 also travel as they are.
    QTest::newRow("percent and accents") << "100% Zürich.klo"
                                         << "OPEN\t";
    // The bytes 0xfc and 0xff never occur in UTF-8, so the plain form could not carry this name
    // back to the same file.
    QTest::newRow("bytes not UTF-8") << decodeLocalFileName("Z\xfcrich \xff.klo") << "OPEN_ENCODED\t";
}

// A round trip: the command built for a path is handed to the server, and the presenter must be
// asked for that very path.
void tst_LocalCommandServer::openCommandCarriesTheName()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    const QString path = dir.path() + '/' + name;
    // Made by its bytes, as Qt's file classes would make another name of them.
    const int fd = ::open(encodeLocalFileName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    QVERIFY(fd >= 0);
    ::close(fd);
    // Removed by its bytes for the same reason it was made by them. Declared after the folder, the
    // guard runs before the folder's own clean-up, which then finds it empty.
    const auto removed = qScopeGuard([&] { ::unlink(encodeLocalFileName(path).constData()); });
    const QString command = LocalCommandServer::openCommand(false, false, path);
    QVERIFY2(command.startsWith(QStringLiteral("OPEN")), qPrintable(command));
    QFETCH(QString, prefix);
    // The prefix includes the tab, so a row expecting "OPEN" and a tab fails on "OPEN_ENCODED".
    QCOMPARE(command.left(prefix.size()), prefix);
    QVERIFY(!command.contains('\n'));

    FakeLogsPresenter presenter;
    LocalCommandServer server;
    server.set_logsDataPresenter(&presenter);
    // As the server reads it: the line up to its line feed, trimmed.
    QCOMPARE(server.handleCommand(command.trimmed()), QStringLiteral("OK\nEND\n"));
    QCoreApplication::processEvents();
    QCOMPARE(presenter.calls, QStringList{"open:" + path});
}

void tst_LocalCommandServer::unreadableFileRefused()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("locked.klo");
    QVERIFY(QFile(path).open(QIODevice::WriteOnly));
    QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
    // Root reads every file until it gives up the capability for this thread.
    FileAccessDropped dropped;
    // Tests the effect instead of the user id: if the file still opens, the refusal cannot be
    // provoked here and the test is skipped.
    QFile probe(path);
    if (probe.open(QIODevice::ReadOnly))
        QSKIP("this user reads files without read permission and cannot drop the capability");
    LocalCommandServer server;
    // The match stops at the opening bracket, leaving the reason inside it uncompared.
    QVERIFY(server.handleCommand("OPEN\t" + path).startsWith("ERROR: the file cannot be read: " + path + " ("));
}

void tst_LocalCommandServer::commandsWaitForTheWiring()
{
    QTemporaryDir dir;
    QVERIFY(QFile(dir.filePath("a.klo")).open(QIODevice::WriteOnly));
    FakeLogsPresenter presenter;
    LocalCommandServer server;
    server.holdCommands();
    int focused = 0;
    // Answered OK before any presenter is set: the file is checked at once and the action is kept
    // for later. The next line shows that a missing file is still refused while commands are held.
    QCOMPARE(server.handleCommand("REPLACE_FOCUS\t" + dir.filePath("a.klo")), QStringLiteral("OK\nEND\n"));
    QCOMPARE(server.handleCommand("OPEN\t" + dir.filePath("b.klo")).left(6), QStringLiteral("ERROR:"));
    server.set_logsDataPresenter(&presenter);
    server.set_focusWindows([&] { ++focused; });
    // Would deliver an open that was merely queued, so the empty list after it proves that the
    // command is really held.
    QCoreApplication::processEvents();
    QCOMPARE(presenter.calls, QStringList());
    QCOMPARE(focused, 0);
    server.runHeldCommands();
    QCoreApplication::processEvents();
    // The held command runs whole and in order, close before open. The refused one leaves no
    // trace.
    QCOMPARE(presenter.calls, (QStringList{"close", "open:" + dir.filePath("a.klo")}));
    QCOMPARE(focused, 1);
}

void tst_LocalCommandServer::listings()
{
    FakeLogsPresenter presenter;
    LocalCommandServer server;
    server.set_logsDataPresenter(&presenter);
    server.set_logsSummaryPresenter(&presenter);
    QCOMPARE(server.handleCommand("LIST_LOGS"), QStringLiteral("(no logs loaded)\nEND\n"));
    QCOMPARE(server.handleCommand("LIST_LOG"), QStringLiteral("(no log open)\nEND\n"));
    presenter.addLog("/logs/one.klo");
    presenter.addLog("/logs/two.klo");
    presenter.reference = QStringList{"/logs/one.klo", "0"};
    QCOMPARE(server.handleCommand("LIST_LOGS"), QStringLiteral("/logs/one.klo\n/logs/two.klo\nEND\n"));
    QCOMPARE(server.handleCommand("LIST_LOG"), QStringLiteral("/logs/one.klo\nEND\n"));

    // The model has a row but no role called "pathAndFilename", so the server has no path to list
    // and answers as for an empty model.
    FakeLogsPresenter noRole(false);
    noRole.addLog("/x.klo");
    server.set_logsSummaryPresenter(&noRole);
    QCOMPARE(server.handleCommand("LIST_LOGS"), QStringLiteral("(no logs loaded)\nEND\n"));
}

void tst_LocalCommandServer::absentPresentersAnswerEmpty()
{
    LocalCommandServer server;
    QCOMPARE(server.handleCommand("LIST_LOGS"), QStringLiteral("(no logs loaded)\nEND\n"));
    // The test program's own file serves as a path that surely exists, so the command passes the
    // file checks and reaches the point where presenter and focus callback are missing.
    QCOMPARE(server.handleCommand("REPLACE_FOCUS\t" + QCoreApplication::applicationFilePath()),
             QStringLiteral("OK\nEND\n"));
}

void tst_LocalCommandServer::exchangeOverSocket()
{
    QTemporaryDir dir;
    // A full path inside the temporary folder, so the test cannot meet a server running elsewhere
    // under the same short name.
    const QString name = dir.filePath("Pellaris");
    FakeLogsPresenter presenter;
    presenter.addLog("/logs/one.klo");
    // A name that is not UTF-8 comes back as its bytes.
    presenter.addLog(decodeLocalFileName("/logs/t\xffo.klo"));
    LocalCommandServer server;
    server.set_logsSummaryPresenter(&presenter);
    QVERIFY(server.listen(name));

    // The client blocks, so it runs on its own thread while this one serves.
    QString reply;
    // Starts as the failure value, so a client that never stored its result cannot pass for one
    // that was answered.
    LocalCommandResult answered = LocalCommandResult::NotConnected;
    std::unique_ptr<QThread> client(
        QThread::create([&] { answered = sendLocalCommand(name, "  LIST_LOGS  ", &reply); }));
    client->start();
    // This wait runs the event loop, and the server needs that loop to accept and answer. A plain
    // thread wait would block both sides. The results are read only after the thread has finished.
    QTRY_VERIFY_WITH_TIMEOUT(client->isFinished(), 10000);
    QCOMPARE(answered, LocalCommandResult::Answered);
    // The closing END line is absent: the client takes it off before handing over the reply. The
    // blanks around the command did no harm either.
    QCOMPARE(encodeLocalFileName(reply), QByteArray("/logs/one.klo\n/logs/t\xffo.klo\n"));

    QString none;
    QCOMPARE(sendLocalCommand(dir.filePath("nobody"), "FOCUS", &none, 200), LocalCommandResult::NotConnected);
}

void tst_LocalCommandServer::commandSplitOverWrites()
{
    QTemporaryDir dir;
    const QString name = dir.filePath("Pellaris");
    LocalCommandServer server;
    QVERIFY(server.listen(name));
    QLocalSocket socket;
    socket.connectToServer(name);
    QVERIFY(socket.waitForConnected(1000));
    socket.write("LIST_");
    socket.flush();
    // Lets the server read the first half by itself; without the pause both halves could arrive as
    // one. "LIST_" alone counts as an unknown command, so the server must wait for the line feed.
    QTest::qWait(50);
    socket.write("LOGS\n");
    socket.flush();
    QByteArray reply;
    // The reply may come in several pieces, so they are gathered until the END line is there.
    QTRY_VERIFY_WITH_TIMEOUT((reply += socket.readAll()).endsWith("END\n"), 5000);
    QCOMPARE(reply, QByteArray("(no logs loaded)\nEND\n"));
}

void tst_LocalCommandServer::staleNameTakenOverLiveOneKept()
{
    QTemporaryDir dir;
    const QString name = dir.filePath("Pellaris");
    // A socket file that nobody listens on, as a killed instance leaves it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    qstrncpy(addr.sun_path, QFile::encodeName(name).constData(), sizeof(addr.sun_path));
    // Binding creates the socket file, and closing the descriptor does not remove it. The check
    // that it exists confirms this before the server is tried on it.
    QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)), 0);
    ::close(fd);
    QVERIFY(QFile::exists(name));

    LocalCommandServer first;
    // Listening must succeed although the file is there, since nobody answers on it.
    QVERIFY(first.listen(name));
    LocalCommandServer second;
    QVERIFY(!second.listen(name)); // the live instance keeps its name
}

// Gives the tests a QCoreApplication without a display, which is enough for queued calls and local
// sockets.
QTEST_GUILESS_MAIN(tst_LocalCommandServer)
#include "tst_localcommandserver.moc"
