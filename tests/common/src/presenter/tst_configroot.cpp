// The configuration root: mounting, unmounting and the lifetime of the old message during the
// announcement. Run under AddressSanitizer too, which sees a read of a freed message.
#include "configroot.h"
#include "constants.pb.h"
#include "messages_pellaris.pb.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Hands back a fresh message on each call, held by the returned pointer alone. A temporary passed
// straight to setMessage therefore leaves the root as its single owner, while a named local adds a
// second holder.
std::shared_ptr<google::protobuf::Message> configNamed(const char *groupName)
{
    auto config = std::make_shared<api::PellarisClientConfig>();
    config->mutable_math()->add_groups()->set_name(groupName);
    return config;
}

} // namespace

class TestConfigRoot : public QObject
{
    Q_OBJECT

private slots:
    void constructionKeepsItsValues();
    void mountingAnnouncesOnlyChanges();
    void clearAlwaysAnnounces();
    void oldMessageOutlivesTheAnnouncement_data();
    void oldMessageOutlivesTheAnnouncement();
    void sharedHoldersKeepTheMessage();
};

void TestConfigRoot::constructionKeepsItsValues()
{
    QObject owner;
    const auto *anchor = api::EnumReflectionAnchor_descriptor();
    // The root is a child of the stack object, so it is deleted with owner at the end of the test
    // and needs no delete here.
    auto *root = new ConfigRoot(3, QStringLiteral("api"), anchor, &owner);
    QCOMPARE(root->parent(), &owner);
    QCOMPARE(root->type(), 3);
    QCOMPARE(root->packageName(), QStringLiteral("api"));
    QCOMPARE(root->enumAnchor(), anchor);
    QVERIFY(!root->hasMessage());
    QVERIFY(!root->message());
    QVERIFY(!root->sharedMessage());
    QCOMPARE(root->property("message").value<google::protobuf::Message *>(), nullptr);
}

void TestConfigRoot::mountingAnnouncesOnlyChanges()
{
    ConfigRoot root(1, QStringLiteral("api"), api::EnumReflectionAnchor_descriptor());
    QSignalSpy changed(&root, &ConfigRoot::messageChanged);
    root.setMessage(nullptr);
    QCOMPARE(changed.count(), 0);

    const auto config = configNamed("Engine");
    root.setMessage(config);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(root.message(), config.get());
    QCOMPARE(root.mountedMessage(), config.get());
    QCOMPARE(root.property("message").value<google::protobuf::Message *>(), config.get());

    // The same message again, also through another shared pointer to it, announces nothing.
    root.setMessage(config);
    // This aliasing pointer is a different shared_ptr object with the same address, so the root
    // has to compare what is pointed to for the count to stay at 1.
    root.setMessage(std::shared_ptr<google::protobuf::Message>(config, config.get()));
    QCOMPARE(changed.count(), 1);

    root.setMessage(configNamed("Chassis"));
    QCOMPARE(changed.count(), 2);
    root.setMessage(nullptr);
    QCOMPARE(changed.count(), 3);
    QVERIFY(!root.hasMessage());
}

void TestConfigRoot::clearAlwaysAnnounces()
{
    ConfigRoot root(0, QStringLiteral("api"), nullptr);
    QSignalSpy changed(&root, &ConfigRoot::messageChanged);
    root.clear();
    QCOMPARE(changed.count(), 1);
    QVERIFY(!root.hasMessage());
    root.setMessage(configNamed("Engine"));
    root.clear();
    root.clear();
    // One announcement from the clear before the mount, one from the mount and two from the clears
    // after it make 4.
    QCOMPARE(changed.count(), 4);
    QVERIFY(!root.message());
}

void TestConfigRoot::oldMessageOutlivesTheAnnouncement_data()
{
    QTest::addColumn<bool>("byClear");
    QTest::newRow("replaced") << false;
    QTest::newRow("cleared") << true;
}

void TestConfigRoot::oldMessageOutlivesTheAnnouncement()
{
    QFETCH(bool, byClear);
    ConfigRoot root(3, QStringLiteral("api"), api::EnumReflectionAnchor_descriptor());
    root.setMessage(configNamed("Engine")); // the root is its only holder
    // A raw pointer does not extend the lifetime, so only the root can keep this message alive
    // while the slot runs.
    const auto *old = static_cast<const api::PellarisClientConfig *>(root.message());
    std::string seen;
    // Both objects live in one thread, so the slot runs inside the emit. The name is copied into
    // seen because old may dangle once setMessage or clear returns.
    connect(&root, &ConfigRoot::messageChanged, this, [&] { seen = old->math().groups(0).name(); });
    if (byClear)
        root.clear();
    else
        root.setMessage(configNamed("Chassis"));
    QCOMPARE(seen, std::string("Engine"));
}

void TestConfigRoot::sharedHoldersKeepTheMessage()
{
    const auto config = configNamed("Engine");
    {
        ConfigRoot root(3, QStringLiteral("api"), nullptr);
        root.setMessage(config);
        // The holders are config and the root. The copy below makes three, and leaving the block
        // destroys the copy and then the root, which brings the count back to 1.
        QCOMPARE(config.use_count(), 2);
        const auto copy = root.sharedMessage();
        QCOMPARE(copy.get(), config.get());
        QCOMPARE(config.use_count(), 3);
    }
    QCOMPARE(config.use_count(), 1);
}

// These tests need a core application only, with no GUI platform.
QTEST_GUILESS_MAIN(TestConfigRoot)
#include "tst_configroot.moc"
