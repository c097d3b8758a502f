// The single-instance command server: command matching, replies, and one real exchange over the socket.
#include "localcommandserver.h"

#include <QLocalSocket>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/socket.h>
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
    QStringList reference{QString(), QStringLiteral("0")};
    QStringList calls;

    explicit FakeLogsPresenter(bool withRole = true)
    {
        if (withRole)
            model.setItemRoleNames({{Qt::UserRole + 1, "pathAndFilename"}});
    }
    QAbstractItemModel *logsListModel() { return &model; }
    QStringList referenceFileID() const { return reference; }
    void addLog(const QString &path)
    {
        auto *item = new QStandardItem;
        item->setData(path, Qt::UserRole + 1);
        model.appendRow(item);
    }

public slots:
    void closeFile() { calls << QStringLiteral("close"); }
    void openFile(const QString &path) { calls << QStringLiteral("open:") + path; }
};

} // namespace

class tst_LocalCommandServer : public QObject
{
    Q_OBJECT

private slots:
    void commands_data();
    void commands();
    void listings();
    void absentPresentersAnswerEmpty();
    void exchangeOverSocket();
    void commandSplitOverWrites();
    void staleNameTakenOverLiveOneKept();
};

void tst_LocalCommandServer::commands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<int>("focus");
    QTest::newRow("close") << "CLOSE_LOGS"
                           << "OK\nEND\n"
                           << QStringList{"close"} << 0;
    QTest::newRow("focus") << "FOCUS"
                           << "OK\nEND\n"
                           << QStringList{} << 1;
    QTest::newRow("open keeps logs") << "OPEN\t/logs/a.klo"
                                     << "OK\nEND\n"
                                     << QStringList{"open:/logs/a.klo"} << 0;
    QTest::newRow("open focus") << "OPEN_FOCUS\t/logs/a.klo"
                                << "OK\nEND\n"
                                << QStringList{"open:/logs/a.klo"} << 1;
    QTest::newRow("replace closes first") << "REPLACE\t/b.klo"
                                          << "OK\nEND\n"
                                          << QStringList{"close", "open:/b.klo"} << 0;
    QTest::newRow("replace focus") << "REPLACE_FOCUS\t/b.klo"
                                   << "OK\nEND\n"
                                   << QStringList{"close", "open:/b.klo"} << 1;
    QTest::newRow("lower case") << "focus"
                                << "ERROR: unknown command\nEND\n"
                                << QStringList{} << 0;
    QTest::newRow("open without path") << "OPEN"
                                       << "ERROR: unknown command\nEND\n"
                                       << QStringList{} << 0;
    QTest::newRow("half a command") << "LIST_"
                                    << "ERROR: unknown command\nEND\n"
                                    << QStringList{} << 0;
}

void tst_LocalCommandServer::commands()
{
    QFETCH(QString, command);
    QFETCH(QStringList, calls);
    FakeLogsPresenter presenter;
    LocalCommandServer server;
    int focused = 0;
    server.set_logsDataPresenter(&presenter);
    server.set_focusWindows([&] { ++focused; });
    QTEST(server.handleCommand(command), "reply");
    QCoreApplication::processEvents(); // the open is queued
    QCOMPARE(presenter.calls, calls);
    QTEST(focused, "focus");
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

    FakeLogsPresenter noRole(false);
    noRole.addLog("/x.klo");
    server.set_logsSummaryPresenter(&noRole);
    QCOMPARE(server.handleCommand("LIST_LOGS"), QStringLiteral("(no logs loaded)\nEND\n"));
}

void tst_LocalCommandServer::absentPresentersAnswerEmpty()
{
    LocalCommandServer server;
    QCOMPARE(server.handleCommand("LIST_LOGS"), QStringLiteral("(no logs loaded)\nEND\n"));
    QCOMPARE(server.handleCommand("REPLACE_FOCUS\t/a"), QStringLiteral("OK\nEND\n"));
}

void tst_LocalCommandServer::exchangeOverSocket()
{
    QTemporaryDir dir;
    const QString name = dir.filePath("Pellaris");
    FakeLogsPresenter presenter;
    presenter.addLog("/logs/one.klo");
    LocalCommandServer server;
    server.set_logsSummaryPresenter(&presenter);
    QVERIFY(server.listen(name));

    // The client blocks, so it runs on its own thread while this one serves.
    QString reply;
    LocalCommandResult answered = LocalCommandResult::NotConnected;
    std::unique_ptr<QThread> client(
        QThread::create([&] { answered = sendLocalCommand(name, "  LIST_LOGS  ", &reply); }));
    client->start();
    QTRY_VERIFY_WITH_TIMEOUT(client->isFinished(), 10000);
    QCOMPARE(answered, LocalCommandResult::Answered);
    QCOMPARE(reply, QStringLiteral("/logs/one.klo\n"));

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
    QTest::qWait(50);
    socket.write("LOGS\n");
    socket.flush();
    QByteArray reply;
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
    QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)), 0);
    ::close(fd);
    QVERIFY(QFile::exists(name));

    LocalCommandServer first;
    QVERIFY(first.listen(name));
    LocalCommandServer second;
    QVERIFY(!second.listen(name)); // the live instance keeps its name
}

QTEST_GUILESS_MAIN(tst_LocalCommandServer)
#include "tst_localcommandserver.moc"
