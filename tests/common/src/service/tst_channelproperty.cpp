/*
 * Checks that a ChannelProperty value source writes a channel's name, units or decimal places into
 * the QML property it sits on, and rewrites it when the channel or its data changes. Each test
 * builds a Document, which loads one shared QML text in its own engine, and compares the resulting
 * property values with expected ones. The manager normally comes from loadedManager(), reading a
 * fixture database that initTestCase() writes first. ChannelProperty also keeps a static cached
 * manager, shared across engines, so a manager's lifetime matters beyond its own document.
 */
#include "channelmanager.h"
#include "channelproperty.h"
#include "channelsfixture.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace ChannelsFixture;

namespace {

// The low 16 bits of an id carry the channel number: 16777316 is 0x1000064, and 0x64 is 100, the
// number bindings() passes to overrideChannelUnits(). Decimal places go to both an int and a
// string target to cover conversion to either type. nameSource exposes one value source so that
// C++ can drive it directly.
const QByteArray document = R"qml(
import QtQml
import Kavori

QtObject {
    property int followed: 16777316
    property string nameText
    property string unitsText
    property string both
    property int places
    property string placesText
    property string gearBoth
    property string unknownName

    property QtObject nameSource: nameSourceId

    ChannelProperty on nameText { id: nameSourceId; channelId: followed }
    ChannelProperty on unitsText { channelId: followed; property: ChannelProperty.Units }
    ChannelProperty on both { channelId: followed; property: ChannelProperty.NameWithUnits }
    ChannelProperty on places { channelId: followed; property: ChannelProperty.DecPlaces }
    ChannelProperty on placesText { channelId: followed; property: ChannelProperty.DecPlaces }
    ChannelProperty on gearBoth { channelId: 16777318; property: ChannelProperty.NameWithUnits }
    ChannelProperty on unknownName { channelId: 0x50123 }
}
)qml";

// A QML document under its own engine, with or without the channel manager in its context.
struct Document
{
    explicit Document(ChannelManagerCommon *manager)
    {
        // Must precede create(), because the value sources write their first values while the
        // objects are being built.
        if (manager)
            engine.rootContext()->setContextProperty(QStringLiteral("channelManager"), manager);
        QQmlComponent component(&engine);
        component.setData(document, QUrl(QStringLiteral("test.qml")));
        // The caller owns the created object, so it outlives the local component. It is null when
        // the QML fails to load.
        root.reset(component.create());
        if (!root)
            qWarning() << component.errors();
    }
    // Dereferences root, so the document must have loaded.
    QString text(const char *name) const { return root->property(name).toString(); }

    // Declared before root so that it is destroyed after it; the objects need their engine while
    // they are torn down.
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
};

} // namespace

class TestChannelProperty : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void withoutManager();
    void bindings();
    void followsChanges();
    void managerSharedByEngines();

private:
    std::unique_ptr<ChannelManager> loadedManager();

    QTemporaryDir m_dir;
};

void TestChannelProperty::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // Has to run before the first Document is created, or its Kavori import cannot resolve.
    qmlRegisterType<ChannelProperty>("Kavori", 1, 0, "ChannelProperty");
    QVERIFY(ChannelsFixture::write(m_dir.filePath(QStringLiteral("channels.db"))));
}

std::unique_ptr<ChannelManager> TestChannelProperty::loadedManager()
{
    auto manager = std::make_unique<ChannelManager>(QStringLiteral("display_"));
    manager->setChannelsDatabaseFilePath(m_dir.filePath(QStringLiteral("channels.db")));
    // The manager's address in the file name keeps managers that are alive together from sharing
    // preferences in the one temporary directory.
    manager->setPreferencesDatabaseFilePath(m_dir.filePath(QStringLiteral("prefs-%1.db").arg(quintptr(manager.get()))));
    manager->loadFixedChannelsFromDatabaseFile();
    return manager;
}

void TestChannelProperty::withoutManager()
{
    Document doc(nullptr);
    QVERIFY(doc.root);
    QCOMPARE(doc.text("nameText"), QString());
    QCOMPARE(doc.root->property("places").toInt(), 0);
    // Loading value sources without a manager must leave the cache empty too.
    QCOMPARE(ChannelProperty::cachedChannelManager(), nullptr);
}

void TestChannelProperty::bindings()
{
    auto manager = loadedManager();
    Document doc(manager.get());
    QVERIFY(doc.root);
    QCOMPARE(doc.text("nameText"), QStringLiteral("Cylinder Temp 1"));
    QCOMPARE(doc.text("unitsText"), QStringLiteral("°C"));
    QCOMPARE(doc.text("both"), QStringLiteral("Cylinder Temp 1 (°C)"));
    QCOMPARE(doc.root->property("places").toInt(), 1);
    QCOMPARE(doc.text("placesText"), QStringLiteral("1"));
    QCOMPARE(doc.text("gearBoth"), QStringLiteral("Gear ()")); // empty units keep their parentheses
    // 0x50123 splits into 0x123, which is 291, and 0x5, giving the two numbers in the fallback
    // name.
    QCOMPARE(doc.text("unknownName"), QStringLiteral("Unknown - 291 5"));

    // A unit change of the followed channel reaches every text at once.
    manager->overrideChannelUnits(100, QStringLiteral("°F"));
    QCOMPARE(doc.text("unitsText"), QStringLiteral("°F"));
    QCOMPARE(doc.text("both"), QStringLiteral("Cylinder Temp 1 (°F)"));
    // Decimal places depend on the unit: 1 for °C becomes 2 for °F.
    QCOMPARE(doc.root->property("places").toInt(), 2);
}

void TestChannelProperty::followsChanges()
{
    auto manager = loadedManager();
    Document doc(manager.get());
    QVERIFY(doc.root);
    auto *source = doc.root->property("nameSource").value<ChannelProperty *>();
    QVERIFY(source);
    QSignalSpy idChanged(source, &ChannelProperty::channelIdChanged);

    QVERIFY(source->set_channelId(int(engineSpeed)));
    QCOMPARE(doc.text("nameText"), QStringLiteral("Engine Speed"));
    // Setting the same id again returns false and emits nothing, hence the single signal counted
    // below.
    QVERIFY(!source->set_channelId(int(engineSpeed)));
    QCOMPARE(idChanged.size(), 1);
    QVERIFY(source->set_property(ChannelProperty::Units));
    QCOMPARE(doc.text("nameText"), QStringLiteral("rpm"));

    // Only this channel's unit change rewrites the target; the catalogue's change always does.
    doc.root->setProperty("nameText", QStringLiteral("overwritten"));
    // The signal is emitted by hand, so the marker text survives only if the source ignores other
    // channels.
    emit manager->channelUnitsChanged(KavoriId(cylinderTemp1));
    QCOMPARE(doc.text("nameText"), QStringLiteral("overwritten"));
    emit manager->channelUnitsChanged(KavoriId(engineSpeed));
    QCOMPARE(doc.text("nameText"), QStringLiteral("rpm"));
    doc.root->setProperty("nameText", QStringLiteral("overwritten"));
    manager->loadFixedChannelsFromDatabaseFile();
    QCOMPARE(doc.text("nameText"), QStringLiteral("rpm"));
}

void TestChannelProperty::managerSharedByEngines()
{
    auto manager = loadedManager();
    Document first(manager.get());
    QCOMPARE(ChannelProperty::cachedChannelManager(), manager.get());
    // Another window's context offers another manager; the first one found answers.
    ChannelManager unloaded;
    Document second(&unloaded);
    QCOMPARE(second.text("nameText"), QStringLiteral("Cylinder Temp 1"));

    // A destroyed manager is no longer used.
    first.root.reset();
    // Both roots go before the manager, while unloaded stays alive: the cache must become null,
    // not switch to it.
    second.root.reset();
    manager.reset();
    QCOMPARE(ChannelProperty::cachedChannelManager(), nullptr);
}

QTEST_GUILESS_MAIN(TestChannelProperty)
#include "tst_channelproperty.moc"
