// Workspace files: the client configuration with the host's preferences and channel preferences
// database, on a test schema that carries both and on the program's own, which carries neither.
#include "configpresenter_test.pb.h"
#include "configurationpresenter.h"
#include "messagecatcher.h"
#include "messages_pellaris.pb.h"
#include "stubchannelmanager.h"
#include "toastmanager.h"
#include "workspacepresenter.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <google/protobuf/util/message_differencer.h>

using google::protobuf::Message;

namespace {

// Stands in for the host's preferences: counts the reads and keeps every written value in order.
// Writing does not alter the text that is read, so a test can tell the two directions apart.
struct FakePreferences : PreferencesStore
{
    QString preferences() override
    {
        ++reads;
        return text;
    }
    void setPreferences(QString value) override { set << value; }
    QString text = QStringLiteral("theme=dark");
    int reads = 0;
    QStringList set;
};

// Does the same for the channel preferences database; the rest of the channel manager comes from
// the stub.
struct FakeChannels : StubChannelManager
{
    QByteArray getPreferencesDatabaseAsBytes() const override
    {
        ++reads;
        return database;
    }
    void setPreferencesDatabaseFromBytes(QByteArray data) override { set << data; }
    // The literal keeps its full length, zero byte included, so any step that treated the database
    // as a C string would cut it short and fail the comparison.
    QByteArray database = QByteArrayLiteral("SQLite format 3\0 db");
    // Mutable because the counted getter is const.
    mutable int reads = 0;
    QList<QByteArray> set;
};

// The workspace is given pointers to the three members above it, so it must stay declared last:
// members are built in this order and destroyed in reverse.
struct Host
{
    Host() : presenter(nullptr, QStringLiteral("api"), api::EnumReflectionAnchor_descriptor()),
             workspace(&presenter, &preferences, &channels) { }
    ConfigurationPresenter presenter;
    FakePreferences preferences;
    FakeChannels channels;
    WorkspacePresenter workspace;
};

// Builds a configuration of the schema that carries both extra fields, or of the program's own
// that has neither. The group name is a marker that tells which configuration is mounted later.
std::shared_ptr<Message> withFields(bool fields, const char *group)
{
    if (fields) {
        auto config = std::make_shared<configtest::WorkspaceConfig>();
        config->mutable_math()->add_groups()->set_name(group);
        return config;
    }
    auto config = std::make_shared<api::PellarisClientConfig>();
    config->mutable_math()->add_groups()->set_name(group);
    return config;
}

// Compares field by field, so two messages built separately are equal if their contents are.
bool equal(const Message &a, const Message &b)
{
    return google::protobuf::util::MessageDifferencer::Equals(a, b);
}

// False if the file cannot be opened or takes fewer bytes than given; the file is closed on
// return.
bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestWorkspacePresenter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void nothingMounted();
    void loadFails_data();
    void loadFails();
    void saveThenLoad_data();
    void saveThenLoad();
    void emptyFileKeepsTheDatabase();
    void receiverChangesWhatIsMounted();
    void failedSaveIsShown();

private:
    QString pathOf(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

// Without a mounted configuration a load warns and a save creates no file. Neither shows a toast,
// and the host's stores are left alone.
void TestWorkspacePresenter::nothingMounted()
{
    Host host;
    const QString path = pathOf(QStringLiteral("none.bin"));
    QVERIFY(writeAll(path, withFields(true, "g")->SerializeAsString().c_str()));
    QSignalSpy toasts(&ToastManager::instance(), &ToastManager::toastRequested);
    {
        // Lives only for the load, and the comparison is with the full list, so a second message
        // would fail the test as well.
        MessageCatcher catcher;
        host.workspace.loadFromFile(QUrl::fromLocalFile(path));
        QCOMPARE(catcher.messages(),
                 QStringList{"warning: Cannot load configuration: no client configuration is mounted"});
    }
    host.workspace.saveToFile(QUrl::fromLocalFile(pathOf(QStringLiteral("never.bin"))));
    QVERIFY(!QFile::exists(pathOf(QStringLiteral("never.bin"))));
    QCOMPARE(toasts.size(), 0);
    QVERIFY(host.preferences.set.isEmpty());
    QVERIFY(host.channels.set.isEmpty());
    QCOMPARE(host.channels.reads, 0);
    QVERIFY(!host.presenter.clientConfiguration());
}

void TestWorkspacePresenter::loadFails_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("not a local file") << QUrl(QStringLiteral("https://example.org/w.bin")) << QByteArray();
    QTest::newRow("missing") << QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("missing.bin"))) << QByteArray();
    // All four bytes have the continuation bit set, so the first field tag never ends and protobuf
    // has to reject the input.
    QTest::newRow("does not parse") << QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("junk.bin")))
                                    << QByteArray("\xff\xff\xff\xff", 4);
}

void TestWorkspacePresenter::loadFails()
{
    QFETCH(QUrl, url);
    QFETCH(QByteArray, content);
    // Only the row that does not parse brings content; the others must find no file to read.
    if (!content.isEmpty())
        QVERIFY(writeAll(url.toLocalFile(), content));
    Host host;
    // Mounted beforehand so the end of the test can show that a failed load leaves the earlier
    // configuration in place.
    host.presenter.setBinaryClientConfiguration(withFields(true, "kept"));
    QSignalSpy toasts(&ToastManager::instance(), &ToastManager::toastRequested);
    QSignalSpy applied(&host.workspace, &WorkspacePresenter::aboutToApply);
    {
        MessageCatcher catcher;
        host.workspace.loadFromFile(url);
        QCOMPARE(catcher.messages(),
                 QStringList{QStringLiteral("warning: Failed to load configuration from \"%1\"").arg(url.toLocalFile())});
    }
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts.at(0), (QList<QVariant>{QStringLiteral("Failed to load configuration."),
                                            int(ToastManager::Error), 6000}));
    // The failure is found before anything is announced, so receivers never see a configuration
    // that will not be mounted.
    QCOMPARE(applied.size(), 0);
    QVERIFY(host.preferences.set.isEmpty());
    QVERIFY(host.channels.set.isEmpty());
    QVERIFY(equal(*host.presenter.clientConfiguration(), *withFields(true, "kept")));
}

void TestWorkspacePresenter::saveThenLoad_data()
{
    QTest::addColumn<bool>("fields");
    QTest::newRow("schema with both fields") << true;
    QTest::newRow("schema without them") << false;
}

void TestWorkspacePresenter::saveThenLoad()
{
    QFETCH(bool, fields);
    // The bool becomes 1 or 0 in the name, so the two rows do not share a file.
    const QString path = pathOf(QStringLiteral("saved %1.bin").arg(fields));
    Host host;
    host.presenter.setBinaryClientConfiguration(withFields(fields, "saved"));
    host.workspace.saveToFile(QUrl::fromLocalFile(path));
    QCOMPARE(host.preferences.reads, 1);
    // The database is fetched only if the schema has a field to hold it, while the preferences are
    // read once in either case.
    QCOMPARE(host.channels.reads, fields ? 1 : 0);
    const auto mounted = host.presenter.clientConfiguration();
    if (fields) {
        // Saving fills the fields of the mounted configuration itself, not just of the file. The
        // cast to a reference throws if another message type is mounted.
        const auto &config = dynamic_cast<const configtest::WorkspaceConfig &>(*mounted);
        QCOMPARE(config.preferences(), "theme=dark");
        QCOMPARE(QByteArray::fromStdString(config.channelpreferencesdb()), host.channels.database);
    }

    // A second host with its own stores, so what it ends up with can only have come through the
    // file.
    Host other;
    other.presenter.setBinaryClientConfiguration(withFields(fields, "other"));
    QSignalSpy applied(&other.workspace, &WorkspacePresenter::aboutToApply);
    other.workspace.loadFromFile(QUrl::fromLocalFile(path));
    QCOMPARE(applied.size(), 1);
    QVERIFY(equal(*other.presenter.clientConfiguration(), *mounted));
    // The host's stores are written once each, and not at all when the schema lacks the fields.
    QCOMPARE(other.preferences.set, fields ? QStringList{"theme=dark"} : QStringList());
    QCOMPARE(other.channels.set, fields ? QList<QByteArray>{host.channels.database} : QList<QByteArray>());
}

void TestWorkspacePresenter::emptyFileKeepsTheDatabase()
{
    const QString path = pathOf(QStringLiteral("empty.bin"));
    // Zero bytes are a valid protobuf message with every field at its default, so this load
    // succeeds where the junk file fails.
    QVERIFY(writeAll(path, QByteArray()));
    Host host;
    host.presenter.setBinaryClientConfiguration(withFields(true, "before"));
    host.workspace.loadFromFile(QUrl::fromLocalFile(path));
    // The preferences become the empty text; an empty database would wipe the user's, so it is kept.
    QCOMPARE(host.preferences.set, QStringList{QString()});
    QVERIFY(host.channels.set.isEmpty());
    // The file replaces what was mounted and is not merged into it: the group "before" is gone.
    QVERIFY(equal(*host.presenter.clientConfiguration(), configtest::WorkspaceConfig()));
}

void TestWorkspacePresenter::receiverChangesWhatIsMounted()
{
    const QString path = pathOf(QStringLiteral("changed.bin"));
    QVERIFY(writeAll(path, QByteArray::fromStdString(withFields(true, "file")->SerializeAsString())));
    Host host;
    host.presenter.setBinaryClientConfiguration(withFields(true, "before"));
    // The receiver gets a shared pointer to the very message about to be mounted. Both objects are
    // on one thread, so the slot runs during the emit and its edit is done before the
    // configuration is mounted.
    connect(&host.workspace, &WorkspacePresenter::aboutToApply, this, [](std::shared_ptr<Message> config) {
        dynamic_cast<configtest::WorkspaceConfig &>(*config).mutable_math()->mutable_groups(0)->set_name("mended");
    });
    host.workspace.loadFromFile(QUrl::fromLocalFile(path));
    const auto &mounted = dynamic_cast<const configtest::WorkspaceConfig &>(*host.presenter.clientConfiguration());
    QCOMPARE(mounted.math().groups(0).name(), "mended");
}

void TestWorkspacePresenter::failedSaveIsShown()
{
    Host host;
    host.presenter.setBinaryClientConfiguration(withFields(false, "kept"));
    QSignalSpy toasts(&ToastManager::instance(), &ToastManager::toastRequested);
    // A folder cannot be opened for writing as a file, which makes the save fail without touching
    // any permissions.
    host.workspace.saveToFile(QUrl::fromLocalFile(m_dir.path()));
    QCOMPARE(toasts.size(), 1);
    // The file's name and why it could not be written.
    const QString text = toasts.at(0).at(0).toString();
    const QString named = QStringLiteral("Could not save %1: ").arg(QFileInfo(m_dir.path()).fileName());
    // The text must be longer than its opening and the final full stop together, so an empty
    // reason does not pass.
    QVERIFY2(text.startsWith(named) && text.size() > named.size() + 1 && text.endsWith(QLatin1Char('.')), qPrintable(text));
    QCOMPARE(toasts.at(0).mid(1), (QList<QVariant>{int(ToastManager::Error), 6000}));
}

QTEST_GUILESS_MAIN(TestWorkspacePresenter)
#include "tst_workspacepresenter.moc"
