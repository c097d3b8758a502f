// Setup packs from the main window's dialogs: the presenter over a real configuration presenter,
// the real pack container (under the test keys) and the keeper that writes "client.bin".
#include "clientconfigurationkeeper.h"
#include "clientsetuppackpresenter.h"
#include "configurationpresenter.h"
#include "messages_pellaris.pb.h"
#include "packcontainer.h"
#include "packkeys.h"
#include "packtestkeys.h"
#include "toastmanager.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <google/protobuf/util/message_differencer.h>

using Cmd = ConfigurationCommand::Cmd;
using Type = ConfigurationPresenter::ConfigType;

namespace {

// One name marks three parts of the message: "first" gives a group "first", a channel "first
// channel" and a table "first table". Two calls with the same name build equal messages, so tests
// can rebuild the expected value instead of keeping it.
std::shared_ptr<api::PellarisClientConfig> configNamed(const QString &name)
{
    auto config = std::make_shared<api::PellarisClientConfig>();
    config->mutable_math()->add_groups()->set_name(name.toStdString());
    config->mutable_userchannels()->add_channels()->set_name((name + QStringLiteral(" channel")).toStdString());
    config->mutable_tablechannels()->add_tablechannels()->set_name((name + QStringLiteral(" table")).toStdString());
    return config;
}

// Compares contents and not pointers, so a mounted configuration matches a newly built one.
bool equal(const google::protobuf::Message &a, const google::protobuf::Message &b)
{
    return google::protobuf::util::MessageDifferencer::Equals(a, b);
}

// The arguments of one toastRequested signal, in the order the signal carries them.
struct Toast
{
    QString text;
    int type;
    int duration;
};

// Keeps the order of emission, which exportThenImport relies on to tell the export's toast from
// the import's.
QList<Toast> toastsOf(const QSignalSpy &spy)
{
    QList<Toast> toasts;
    for (const QList<QVariant> &call : spy)
        toasts.append({call.at(0).toString(), call.at(1).toInt(), call.at(2).toInt()});
    return toasts;
}

} // namespace

// The folder is shared by all tests and is not emptied between them, so each test uses pack names
// of its own.
class TestClientSetupPackPresenter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void exportThenImport();
    void lastOfSeveralCounts();
    void failedReadAppliesNothing();
    void otherKeysDoNotOpen();
    void refused_data();
    void refused();

private:
    QString pathOf(const QString &name) const { return m_dir.filePath(name); }
    QString clientBin() const { return pathOf(QStringLiteral("client.bin")); }

    QTemporaryDir m_dir;
};

void TestClientSetupPackPresenter::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The keys are set for the whole process and once for all tests; a test that changes them has
    // to put them back.
    setPackKeys(packTestKeys());
}

void TestClientSetupPackPresenter::exportThenImport()
{
    // Without an earlier file the keeper starts from an empty configuration.
    QFile::remove(clientBin());
    ConfigurationPresenter config(nullptr, QStringLiteral("api"), api::EnumReflectionAnchor_descriptor());
    ClientConfigurationKeeper keeper(&config, clientBin());
    keeper.loadAndMount();
    // No maths worker, channel manager or push: here the keeper only has to save.
    keeper.connectPresenter(nullptr, nullptr, {});
    // Mounted after the keeper is connected, so this change is written to client.bin as well.
    config.setBinaryClientConfiguration(configNamed(QStringLiteral("exported")));
    QCoreApplication::sendPostedEvents();
    const auto exported = std::dynamic_pointer_cast<api::PellarisClientConfig>(config.clientConfiguration());
    QVERIFY(exported);
    // A copy by value, so the edit made further down cannot reach it through the shared pointer.
    const api::PellarisClientConfig snapshot = *exported;
    ClientSetupPackPresenter packs(&config);

    QSignalSpy toasts(&ToastManager::instance(), &ToastManager::toastRequested);
    // The export gets a url whose file name contains a space, and the next check looks for the
    // plain local path; both must lead to the same file.
    const QString url = QUrl::fromLocalFile(pathOf(QStringLiteral("round trip.kamtc"))).toString();
    QCOMPARE(packs.exportSetupPack(url), QString());
    QVERIFY(QFile::exists(pathOf(QStringLiteral("round trip.kamtc"))));

    // An edit after the export: the import takes it back and leaves no history to undo it with.
    config.modify(Cmd::Edit, QStringLiteral("math.groups[0].name"), QStringLiteral("edited"), Type::Client);
    // Shows that there is history before the import, without which the empty history afterwards
    // would prove nothing.
    QVERIFY(!config.undoHistory().value(QString(QLatin1String(""))).isEmpty());
    // Writes the edit now, so the one save counted below is the import's.
    QCoreApplication::sendPostedEvents();
    QSignalSpy saved(&keeper, &ClientConfigurationKeeper::saved);
    QCOMPARE(packs.importSetupPack(QVariant(url)), QString());
    QCoreApplication::sendPostedEvents();
    QCOMPARE(saved.size(), 1);
    QVERIFY(equal(*config.clientConfiguration(), snapshot));
    QVERIFY(config.undoHistory().isEmpty());

    // The spy has been listening since before the export, so it holds both messages; the edit in
    // between showed none.
    const QList<Toast> shown = toastsOf(toasts);
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.at(0).text, QStringLiteral("Setup pack exported"));
    QCOMPARE(shown.at(1).text, QStringLiteral("Setup pack imported"));
    for (const Toast &toast : shown) {
        QCOMPARE(toast.type, int(ToastManager::Success));
        QCOMPARE(toast.duration, 6000);
    }

    // What was written is the mounted configuration.
    auto onDisk = std::make_shared<api::PellarisClientConfig>();
    // Parsed with protobuf directly and not through the keeper's loader, which also shows that
    // client.bin is the bare serialized message.
    QFile file(clientBin());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(onDisk->ParseFromString(file.readAll().toStdString()));
    QVERIFY(equal(*onDisk, snapshot));
}

void TestClientSetupPackPresenter::lastOfSeveralCounts()
{
    ConfigurationPresenter config(nullptr, QStringLiteral("api"), api::EnumReflectionAnchor_descriptor());
    ClientSetupPackPresenter packs(&config);
    config.setBinaryClientConfiguration(configNamed(QStringLiteral("first")));
    // Plain paths are accepted here as well as the urls used in exportThenImport.
    QCOMPARE(packs.exportSetupPack(pathOf(QStringLiteral("first.kamtc"))), QString());
    config.setBinaryClientConfiguration(configNamed(QStringLiteral("second")));
    QCOMPARE(packs.exportSetupPack(pathOf(QStringLiteral("second.kamtc"))), QString());

    config.setBinaryClientConfiguration(configNamed(QStringLiteral("current")));
    // A list of QUrl values, while other tests pass a string or a list of strings; the import has
    // to understand each form.
    const QVariantList files{QUrl::fromLocalFile(pathOf(QStringLiteral("first.kamtc"))),
                             QUrl::fromLocalFile(pathOf(QStringLiteral("second.kamtc")))};
    QCOMPARE(packs.importSetupPack(files), QString());
    // The last file in the list decides: neither "first" nor the "current" configuration mounted
    // before the import remains.
    QVERIFY(equal(*config.clientConfiguration(), *configNamed(QStringLiteral("second"))));
}

void TestClientSetupPackPresenter::failedReadAppliesNothing()
{
    ConfigurationPresenter config(nullptr, QStringLiteral("api"), api::EnumReflectionAnchor_descriptor());
    ClientSetupPackPresenter packs(&config);
    config.setBinaryClientConfiguration(configNamed(QStringLiteral("valid")));
    QCOMPARE(packs.exportSetupPack(pathOf(QStringLiteral("valid.kamtc"))), QString());
    // Sealed like a pack, but another file's header.
    QVERIFY(packWithHeader(pathOf(QStringLiteral("other.kamtc")), QStringLiteral("api.MathExpression 1"),
                           QByteArray()));

    config.setBinaryClientConfiguration(configNamed(QStringLiteral("kept")));
    // Built after "kept" is mounted, so a count of 0 means the import changed nothing, not even
    // for a moment.
    QSignalSpy changed(&config, &ConfigurationPresenter::configChanged);
    QSignalSpy toasts(&ToastManager::instance(), &ToastManager::toastRequested);
    // The good file comes first on purpose of the check: an import that applied each file as it
    // read it would have mounted "valid" before it met the bad one.
    const QStringList files{pathOf(QStringLiteral("valid.kamtc")), pathOf(QStringLiteral("other.kamtc"))};
    QCOMPARE(packs.importSetupPack(files), QStringLiteral("Not a setup pack file (.kamtc)"));
    QVERIFY(equal(*config.clientConfiguration(), *configNamed(QStringLiteral("kept"))));
    QCOMPARE(changed.size(), 0);
    // A failure is handed back as the returned text and shows no toast.
    QCOMPARE(toasts.size(), 0);
}

// A pack opens wherever the same keys are configured, and nowhere else.
void TestClientSetupPackPresenter::otherKeysDoNotOpen()
{
    ConfigurationPresenter config(nullptr, QStringLiteral("api"), api::EnumReflectionAnchor_descriptor());
    ClientSetupPackPresenter packs(&config);
    config.setBinaryClientConfiguration(configNamed(QStringLiteral("sealed")));
    const QString path = pathOf(QStringLiteral("sealed.kamtc"));
    QCOMPARE(packs.exportSetupPack(path), QString());
    // Changed after the export, so the pack on disk is sealed with the test keys while the import
    // tries these.
    setPackKeys({QByteArrayLiteral("other-cipher-key-0123456789abcde"), QByteArrayLiteral("other-tag-key-0123456789abcdefgh")});
    config.setBinaryClientConfiguration(configNamed(QStringLiteral("kept")));
    const QString error = packs.importSetupPack(path);
    // Put back before the first check, because a failing QCOMPARE leaves the function at once and
    // would leave the wrong keys to the tests that follow.
    setPackKeys(packTestKeys());
    // A pack under other keys gives the same message as a file that cannot be read.
    QCOMPARE(error, QStringLiteral("Failed to read %1").arg(path));
    QVERIFY(equal(*config.clientConfiguration(), *configNamed(QStringLiteral("kept"))));
    // The same file opens once the keys are back, so the keys alone made the difference and the
    // failed attempt did not harm the pack.
    QCOMPARE(packs.importSetupPack(path), QString());
    QVERIFY(equal(*config.clientConfiguration(), *configNamed(QStringLiteral("sealed"))));
}

void TestClientSetupPackPresenter::refused_data()
{
    QTest::addColumn<bool>("mounted");
    QTest::addColumn<bool>("importing");
    // A QVariant because an import takes a string or a list; for an export the test turns it into
    // a string.
    QTest::addColumn<QVariant>("argument");
    QTest::addColumn<QString>("error");

    // No test creates this file. With nothing mounted, its import answers "No configuration
    // loaded" and not "Failed to read", so the configuration is checked before the file.
    const QString missing = m_dir.filePath(QStringLiteral("missing.kamtc"));
    QTest::newRow("export, nothing mounted") << false << false << QVariant(missing)
                                             << QStringLiteral("No configuration loaded");
    QTest::newRow("import, nothing mounted") << false << true << QVariant(missing)
                                             << QStringLiteral("No configuration loaded");
    // A url with a scheme but no path counts as invalid, just like an empty string.
    QTest::newRow("export to an empty file url") << true << false << QVariant(QStringLiteral("file://"))
                                                 << QStringLiteral("Invalid path");
    QTest::newRow("export to nothing") << true << false << QVariant(QString()) << QStringLiteral("Invalid path");
    QTest::newRow("import of an empty list") << true << true << QVariant(QVariantList()) << QStringLiteral("Invalid path");
    QTest::newRow("import of a missing file") << true << true << QVariant(missing)
                                              << QStringLiteral("Failed to read %1").arg(missing);
    // The export does not create the folder it lacks; it reports the path it was given.
    QTest::newRow("export into a missing folder")
        << true << false << QVariant(m_dir.filePath(QStringLiteral("no folder/pack.kamtc")))
        << QStringLiteral("Failed to write %1").arg(m_dir.filePath(QStringLiteral("no folder/pack.kamtc")));
}

void TestClientSetupPackPresenter::refused()
{
    QFETCH(bool, mounted);
    QFETCH(bool, importing);
    QFETCH(QVariant, argument);
    QFETCH(QString, error);

    ConfigurationPresenter config(nullptr, QStringLiteral("api"), api::EnumReflectionAnchor_descriptor());
    if (mounted)
        config.setBinaryClientConfiguration(configNamed(QStringLiteral("kept")));
    ClientSetupPackPresenter packs(&config);
    // Compared again after the call, so a refused export that left a file in this folder would be
    // noticed.
    const QStringList before = QDir(m_dir.path()).entryList(QDir::Files);
    // Set up after the mount, whose own change must not be counted.
    QSignalSpy changed(&config, &ConfigurationPresenter::configChanged);
    QSignalSpy toasts(&ToastManager::instance(), &ToastManager::toastRequested);
    QCOMPARE(importing ? packs.importSetupPack(argument) : packs.exportSetupPack(argument.toString()), error);
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files), before);
    QCOMPARE(changed.size(), 0);
    QCOMPARE(toasts.size(), 0);
    if (mounted)
        QVERIFY(equal(*config.clientConfiguration(), *configNamed(QStringLiteral("kept"))));
    // Without a presenter at all it answers the same.
    if (!mounted)
        QCOMPARE(ClientSetupPackPresenter(nullptr).exportSetupPack(argument.toString()), error);
}

QTEST_GUILESS_MAIN(TestClientSetupPackPresenter)
#include "tst_clientsetuppackpresenter.moc"
