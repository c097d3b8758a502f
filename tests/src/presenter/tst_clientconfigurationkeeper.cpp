/*
 * Checks that edits to the client configuration reach the disk once per event-loop turn, and that
 * damaged files, failed writes and other configurations leave the saved state intact. A test
 * builds an Entry on a path, starts it, edits through the presenter and calls endTurn, which
 * delivers the posted write; only then is the file read back and compared. The maths push takes a
 * separate way, through a timer that the test fires itself. The tests share one folder, emptied
 * before each of them, and the process-wide ToastManager, so a toast spy counts from the moment it
 * is built.
 */
#include "channelmanager.h"
#include "clientconfigurationfile.h"
#include "clientconfigurationkeeper.h"
#include "configurationpresenter.h"
#include "manualtime.h"
#include "mathconfigworkersync.h"
#include "messagecatcher.h"
#include "messages_pellaris.pb.h"
#include "toastmanager.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <google/protobuf/util/message_differencer.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using Cmd = ConfigurationCommand::Cmd;
using Type = ConfigurationPresenter::ConfigType;

namespace {

// The program's side as the entry builds it: presenter, keeper, and a maths debouncer whose timer
// the test runs out by hand.
struct Entry
{
    explicit Entry(const QString &path)
        : presenter(nullptr, QStringLiteral("api"), api::EnumReflectionAnchor_descriptor()), keeper(&presenter, path)
    {
        auto manualTimer = std::make_unique<ManualTimer>();
        // The raw pointer is taken before the move below hands the timer over; it stays usable
        // only as long as mathSync owns the timer.
        timer = manualTimer.get();
        // The callback captures this, so an Entry has to stay at the address where it was built.
        mathSync = std::make_unique<MathConfigWorkerSync>([this](bool) { ++pushes; }, std::chrono::milliseconds(750),
                                                          std::move(manualTimer));
    }
    void start(ChannelManager *channels = nullptr, std::function<void(const api::Channels &)> push = {})
    {
        // The file is mounted before the keeper is connected to changes. A start alone must not
        // create a file, which firstStartAndEdits checks.
        keeper.loadAndMount();
        keeper.connectPresenter(mathSync.get(), channels, std::move(push));
    }
    void edit(const QString &path, const QVariant &value) { presenter.modify(Cmd::Edit, path, value, Type::Client); }
    // The end of the event-loop turn, where the write waits.
    static void endTurn() { QCoreApplication::sendPostedEvents(); }

    // Declared before the keeper, which is given its address: members are built in this order and
    // destroyed in reverse, so the keeper goes first.
    ConfigurationPresenter presenter;
    ClientConfigurationKeeper keeper;
    ManualTimer *timer = nullptr;
    std::unique_ptr<MathConfigWorkerSync> mathSync;
    int pushes = 0;
};

// An unreadable file and an empty one both give an empty array, so a comparison proves something
// only against content that is not empty.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Null stands for a failed load; otherwise the caller gets a fresh message, independent of the one
// a presenter has mounted.
std::shared_ptr<api::PellarisClientConfig> loaded(const QString &path)
{
    auto config = std::make_shared<api::PellarisClientConfig>();
    return loadClientConfiguration(path, config) ? config : nullptr;
}

// Takes the base type because the presenter hands out its configuration as a plain Message, which
// can then be compared with a typed one without a cast.
bool equal(const google::protobuf::Message &a, const google::protobuf::Message &b)
{
    return google::protobuf::util::MessageDifferencer::Equals(a, b);
}

} // namespace

class TestClientConfigurationKeeper : public QObject
{
    Q_OBJECT

private slots:
    // Each test starts with an empty data folder.
    void init()
    {
        QVERIFY(m_folder.isValid());
        // removeRecursively deletes the folder itself too, so it has to be made again. Qt Test
        // calls init before each data row as well, which lets every row of damagedFileKeptAside
        // start with no file kept from the row before.
        QVERIFY(QDir(m_folder.path()).removeRecursively() && QDir().mkpath(m_folder.path()));
    }
    void firstStartAndEdits();
    void groupUndoWritesOnce();
    void otherConfigurationsIgnored();
    void userChannelsReachManagerFirst();
    void damagedFileKeptAside_data();
    void damagedFileKeptAside();
    void damagedFileThatCannotMove();
    void failedWriteKeepsOldFile();
    void folderInPlace();

private:
    QString path() const { return m_folder.filePath(QStringLiteral("client.bin")); }
    QTemporaryDir m_folder;
};

void TestClientConfigurationKeeper::firstStartAndEdits()
{
    Entry entry(path());
    QSignalSpy toasts(&ToastManager::instance(), &ToastManager::toastRequested);
    entry.start();
    Entry::endTurn();
    // A missing file is an ordinary first start: an empty message is mounted, nothing is written,
    // and the toast count further down shows that nothing is reported.
    QVERIFY(!QFile::exists(path()));
    QVERIFY(entry.presenter.clientConfiguration());
    QCOMPARE(entry.presenter.clientConfiguration()->ByteSizeLong(), size_t(0));

    // The append has to come first, since the edits address groups[0].
    entry.presenter.modify(Cmd::Append, "math.groups", QVariantMap{{"name", "Engine"}}, Type::Client);
    for (int i = 0; i < 5; ++i)
        entry.edit("math.groups[0].name", QStringLiteral("Engine %1").arg(i));
    // Nothing is written inside the edits, once at the end of their turn.
    QVERIFY(!QFile::exists(path()));
    // Built after the edits but before the turn ends, so it sees the write they left waiting: one
    // append and five edits make a single save, and the last edit, with i = 4, gives the name
    // "Engine 4".
    QSignalSpy saved(&entry.keeper, &ClientConfigurationKeeper::saved);
    Entry::endTurn();
    QCOMPARE(saved.size(), 1);
    const auto reloaded = loaded(path());
    QVERIFY(reloaded);
    QVERIFY(equal(*reloaded, *entry.presenter.clientConfiguration()));
    QCOMPARE(reloaded->math().groups(0).name(), "Engine 4");
    // One push after the pause, not one per edit.
    QCOMPARE(entry.pushes, 0);
    QVERIFY(entry.timer->fire());
    QCOMPARE(entry.pushes, 1);
    QCOMPARE(toasts.size(), 0);

    // The next start reads what was saved.
    Entry next(path());
    // The first Entry is still alive on the same path, but its turn has ended and it has no write
    // waiting.
    next.start();
    QVERIFY(equal(*next.presenter.clientConfiguration(), *reloaded));
}

void TestClientConfigurationKeeper::groupUndoWritesOnce()
{
    Entry entry(path());
    entry.start();
    entry.presenter.modify(Cmd::Resize, "tableChannels.tableChannels", 1, Type::Client);
    // A width of 1000 gives the table the 1000 column headers that the loop fills with 1 to 1000.
    entry.presenter.modify(Cmd::TableResize, "tableChannels.tableChannels[0].table", QSize(1000, 1), Type::Client);
    entry.presenter.startUndoGroup(nullptr);
    for (int i = 0; i < 1000; ++i)
        entry.edit(QStringLiteral("tableChannels.tableChannels[0].table.columnHeaders[%1]").arg(i), i + 1);
    entry.presenter.endUndoGroup(nullptr);
    // The edits are saved before the spy exists, so it counts the undo's write alone.
    Entry::endTurn();
    QSignalSpy saved(&entry.keeper, &ClientConfigurationKeeper::saved);
    entry.presenter.undo(nullptr);
    Entry::endTurn();
    QCOMPARE(saved.size(), 1);
    const auto reloaded = loaded(path());
    QVERIFY(reloaded);
    // One undo takes back all 1000 edits of the group but not the two resizes made before it:
    // header 999 still exists and has gone from 1000 back to 0.
    QCOMPARE(reloaded->tablechannels().tablechannels(0).table().columnheaders(999), 0.0);
    QVERIFY(equal(*reloaded, *entry.presenter.clientConfiguration()));
}

void TestClientConfigurationKeeper::otherConfigurationsIgnored()
{
    Entry entry(path());
    entry.start();
    entry.edit("math.version", 1);
    Entry::endTurn();
    QSignalSpy saved(&entry.keeper, &ClientConfigurationKeeper::saved);
    // Another root may hold a message of the client's type: the file still holds the client's.
    auto device = std::make_shared<api::PellarisClientConfig>();
    // 7 differs from the client's 1, so the file shows which of the two messages was written.
    device->mutable_math()->set_version(7);
    entry.presenter.setBinaryDeviceConfiguration(device);
    Entry::endTurn();
    QCOMPARE(loaded(path())->math().version(), 1u);
    // A message of another kind is not saved at all.
    entry.presenter.setBinaryConfiguration(std::make_shared<api::Channels>());
    entry.presenter.modify(Cmd::Append, "channels", QVariantMap{{"name", "x"}}, Type::Function);
    Entry::endTurn();
    // The single save belongs to the device message, which has the client's type; the channels and
    // the append to them added none.
    QCOMPARE(saved.size(), 1);
}

void TestClientConfigurationKeeper::userChannelsReachManagerFirst()
{
    Entry entry(path());
    ChannelManager manager;
    QStringList pushed;
    const KavoriId::Raw id = 0x10000001;
    // Records the name in the pushed message beside the name the manager gives for the same id at
    // that moment. Were the manager updated after the push, the two halves would differ.
    entry.start(&manager, [&](const api::Channels &channels) {
        pushed << QString::fromStdString(channels.channels(0).name()) + " / " + manager.name(id);
    });
    entry.presenter.modify(Cmd::Append, "userChannels.channels", QVariantMap{{"id", id}, {"name", "Boost"}},
                           Type::Client);
    entry.edit("userChannels.channels[0].name", "Lambda");
    // An edit outside the user channels pushes nothing, so the list stays at two entries. No turn
    // is ended here: the pushes happen inside modify.
    entry.edit("math.version", 2);
    QCOMPARE(pushed, (QStringList{"Boost / Boost", "Lambda / Lambda"}));
}

void TestClientConfigurationKeeper::damagedFileKeptAside_data()
{
    QTest::addColumn<QByteArray>("content");
    // A string with the byte 0xB0 alone, which is no UTF-8: math { groups { name: "\xB0" } }.
    QTest::newRow("invalid UTF-8") << QByteArray("\x0a\x05\x0a\x03\x0a\x01\xb0", 7);
    QTest::newRow("junk") << QByteArray("\xff\xff\xff\xff garbage", 13);
    QTest::newRow("cut short") << QByteArray("\x0a\x09\x0a\x03", 4);
}

void TestClientConfigurationKeeper::damagedFileKeptAside()
{
    QFETCH(QByteArray, content);
    // The first round finds ".damaged" free; the second finds it taken and must move on to
    // ".damaged-2".
    for (const QString &kept : {path() + ".damaged", path() + ".damaged-2"}) {
        // In the second round this overwrites the good file that the first round saved at its end.
        QVERIFY(writeAll(path(), content));
        QSignalSpy toasts(&ToastManager::instance(), &ToastManager::toastRequested);
        Entry entry(path());
        entry.start();
        // The file has already been moved when start returns, while the toast waits for the end of
        // the turn.
        QCOMPARE(readAll(kept), content);
        QCOMPARE(toasts.size(), 0);
        Entry::endTurn();
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts[0][1].toInt(), int(ToastManager::Error));
        QVERIFY2(toasts[0][0].toString().contains(kept), qPrintable(toasts[0][0].toString()));
        QCOMPARE(entry.presenter.clientConfiguration()->ByteSizeLong(), size_t(0));
        // With the damaged file out of the way the path is free again, so saving works in the same
        // run.
        entry.edit("math.version", 3);
        Entry::endTurn();
        QCOMPARE(loaded(path())->math().version(), 3u);
    }
    // An earlier damaged file is never replaced.
    QCOMPARE(readAll(path() + ".damaged"), content);
}

// Where the damaged file cannot be renamed (a file of the kernel's here), nothing is saved in
// that run, and the toast says so.
void TestClientConfigurationKeeper::damagedFileThatCannotMove()
{
    const QString status = QStringLiteral("/proc/self/status");
    QSignalSpy toasts(&ToastManager::instance(), &ToastManager::toastRequested);
    Entry entry(status);
    entry.start();
    Entry::endTurn();
    QVERIFY(!entry.keeper.savingEnabled());
    QCOMPARE(toasts.size(), 1);
    QVERIFY(toasts[0][0].toString().contains("will not be saved"));
    QSignalSpy saved(&entry.keeper, &ClientConfigurationKeeper::saved);
    entry.edit("math.version", 3);
    Entry::endTurn();
    // The edit still gets its answer through saved, with false, but no second toast follows the
    // one from the start.
    QCOMPARE(saved.size(), 1);
    QCOMPARE(saved[0][0].toBool(), false);
    QCOMPARE(toasts.size(), 1);
}

// A child process whose file-size limit is below the new file: the write fails and the old file
// stays byte for byte.
void TestClientConfigurationKeeper::failedWriteKeepsOldFile()
{
    auto small = std::make_shared<api::PellarisClientConfig>();
    small->mutable_math()->set_version(1);
    QVERIFY(saveClientConfiguration(path(), small));
    const QByteArray old = readAll(path());
    auto big = std::make_shared<api::PellarisClientConfig>();
    // 65536 bytes of name, well above the 4096 bytes the child may write.
    big->mutable_math()->add_groups()->set_name(std::string(64 * 1024, 'x'));

    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // By default this signal ends the process. Ignored, it lets the write fail with an error,
        // so the child can return its exit code.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 4096;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(2);
        // _exit skips destructors and exit handlers, so the child neither removes the temporary
        // folder its parent still uses nor runs on through the other tests. Code 1 means the save
        // failed, 0 that it went through, 2 that the limit could not be set.
        _exit(saveClientConfiguration(path(), big) ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 1);
    QCOMPARE(readAll(path()), old);
    // Hidden files are listed too, so a temporary file left by the failed write would show up.
    QCOMPARE(QDir(m_folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"client.bin"});
}

// A folder where the file should be: every save fails, even as root; the user hears of it once
// until a save succeeds again.
void TestClientConfigurationKeeper::folderInPlace()
{
    Entry entry(path());
    entry.start();
    // Made after the start, so loading met a missing file and raised no toast of its own.
    QVERIFY(QDir().mkpath(path()));
    QSignalSpy toasts(&ToastManager::instance(), &ToastManager::toastRequested);
    QSignalSpy saved(&entry.keeper, &ClientConfigurationKeeper::saved);
    MessageCatcher catcher;
    // Each edit ends its own turn, which makes three failed saves: three saved signals and three
    // log lines, but one toast.
    for (int i = 0; i < 3; ++i) {
        entry.edit("math.version", i + 1);
        Entry::endTurn();
    }
    QCOMPARE(saved.size(), 3);
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0][1].toInt(), int(ToastManager::Error));
    QVERIFY2(catcher.messages().filter("info: Failed to open file for writing \"" + path() + "\"").size() == 3,
             qPrintable(catcher.messages().join('\n')));
    QVERIFY(QDir(path()).removeRecursively());
    entry.edit("math.version", 10);
    Entry::endTurn();
    QCOMPARE(loaded(path())->math().version(), 10u);
    // The save of version 10 succeeded, so the next failure counts as new and brings the toasts to
    // 2.
    QVERIFY(QFile::remove(path()) && QDir().mkpath(path()));
    entry.edit("math.version", 11);
    Entry::endTurn();
    QCOMPARE(toasts.size(), 2);
    QVERIFY(QDir(path()).removeRecursively());
}

QTEST_GUILESS_MAIN(TestClientConfigurationKeeper)
#include "tst_clientconfigurationkeeper.moc"
