/*
 * Checks that an object's properties can be saved to a sealed file and loaded into another object
 * of the same shape. save() takes a name that becomes the file name inside the serializer's
 * folder, and load() returns false and leaves the object as it was when that file is absent or
 * unusable. Members inside a good file are applied one by one, so some may be skipped while the
 * load still succeeds. Packing depends on keys that are set once for the whole run, before the
 * first test.
 */
#include "objectserializer.h"
#include "packcontainer.h"
#include "packtestkeys.h"

#include <QColor>
#include <QFile>
#include <QJSValue>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Has properties of several kinds, including a read-only one and a script value. Each default
// differs from what fillEdited() sets, so a test can tell a loaded value from an untouched one.
class StyleLike : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(int count MEMBER count)
    Q_PROPERTY(double ratio MEMBER ratio)
    Q_PROPERTY(bool flag MEMBER flag)
    Q_PROPERTY(QColor colour MEMBER colour)
    Q_PROPERTY(QColor translucent MEMBER translucent)
    Q_PROPERTY(QVariantList list MEMBER list)
    Q_PROPERTY(QJSValue script READ scriptValue WRITE setScriptValue)
    Q_PROPERTY(QString fixed READ fixed CONSTANT)

public:
    QString fixed() const { return m_fixed; }
    QJSValue scriptValue() const { return script; }
    void setScriptValue(const QJSValue &value) { script = value; }

    QString text = "default";
    int count = 1;
    double ratio = 0.5;
    bool flag = false;
    QColor colour = Qt::black;
    QColor translucent = Qt::black;
    QVariantList list;
    QJSValue script = QJSValue(7);
    QString m_fixed = "built in";
};

namespace {

void fillEdited(StyleLike &object)
{
    object.setObjectName("style");
    object.text = "edited";
    object.count = 42;
    object.ratio = 0.125;
    object.flag = true;
    object.colour = QColor("#12ab34");
    // Not opaque, so the colour compares equal after loading only if its alpha of 40 was stored
    // too.
    object.translucent = QColor(10, 20, 30, 40);
    object.list = {1, "two", 3.5};
    object.script = QJSValue(99);
    // The property has no WRITE function, so the field is set directly. A freshly loaded object
    // must still return "built in".
    object.m_fixed = "changed";
}

// Unpacks the file and parses its payload. Content that is not a JSON object gives an empty
// object, so a check that a member is absent means something only beside a check that another is
// present.
QJsonObject storedJson(const QString &path)
{
    return QJsonDocument::fromJson(unpackFile(path).payload).object();
}

} // namespace

class TestObjectSerializer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void roundTrip();
    void qmlObject();
    void neverSavedLeavesObject();
    void scriptValueNotStored();
    void nullMemberLeavesProperty();
    void badFilesLeaveObject_data();
    void badFilesLeaveObject();
    void clear();
    void saveCreatesFolder();
};

void TestObjectSerializer::initTestCase()
{
    // initTestCase() runs before the other tests and their _data functions, so the keys are there
    // when badFilesLeaveObject_data() calls packBytes().
    setPackKeys(packTestKeys());
}

void TestObjectSerializer::roundTrip()
{
    QTemporaryDir dir;
    ObjectSerializer serializer(dir.path());
    StyleLike edited;
    fillEdited(edited);
    serializer.save(&edited, "style");

    // A second object, so the values checked below can only have come from the file.
    StyleLike fresh;
    QVERIFY(serializer.load(&fresh, "style"));
    QCOMPARE(fresh.objectName(), QString("style"));
    QCOMPARE(fresh.text, QString("edited"));
    QCOMPARE(fresh.count, 42);
    QCOMPARE(fresh.ratio, 0.125);
    QCOMPARE(fresh.flag, true);
    QCOMPARE(fresh.colour, QColor("#12ab34"));
    QCOMPARE(fresh.translucent, QColor(10, 20, 30, 40));
    QCOMPARE(fresh.list, QVariantList({1, "two", 3.5}));
    QCOMPARE(fresh.fixed(), QString("built in"));

    // Stored sealed, not as readable text.
    QFile file(dir.filePath("style"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().contains("edited"));
}

void TestObjectSerializer::qmlObject()
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQml\n"
                      "QtObject { property string label: 'plain'; property real size: 1;"
                      " property var onPick: function() { return 1 } }",
                      QUrl());
    // Both objects come from one component, so they declare the same properties but hold separate
    // values.
    std::unique_ptr<QObject> edited(component.create());
    std::unique_ptr<QObject> fresh(component.create());
    QVERIFY2(edited && fresh, qPrintable(component.errorString()));
    edited->setProperty("label", "bold");
    edited->setProperty("size", 2.5);

    QTemporaryDir dir;
    ObjectSerializer serializer(dir.path());
    serializer.save(edited.get(), "style");
    const QJsonObject json = storedJson(dir.filePath("style"));
    QCOMPARE(json.value("label").toString(), QString("bold"));
    // The function in the var property is a script value and is left out of the file.
    QVERIFY(!json.contains("onPick"));

    QVERIFY(serializer.load(fresh.get(), "style"));
    QCOMPARE(fresh->property("label").toString(), QString("bold"));
    QCOMPARE(fresh->property("size").toDouble(), 2.5);
    // With no onPick member in the file, the loaded object keeps its own function.
    QVERIFY(fresh->property("onPick").value<QJSValue>().isCallable());
}

void TestObjectSerializer::neverSavedLeavesObject()
{
    QTemporaryDir dir;
    ObjectSerializer serializer(dir.path());
    StyleLike object;
    QVERIFY(!serializer.load(&object, "style"));
    QCOMPARE(object.text, QString("default"));
    // A null object is refused with false as well.
    QVERIFY(!serializer.load(nullptr, "style"));
}

void TestObjectSerializer::scriptValueNotStored()
{
    QTemporaryDir dir;
    ObjectSerializer serializer(dir.path());
    StyleLike edited;
    fillEdited(edited);
    serializer.save(&edited, "style");
    const QJsonObject json = storedJson(dir.filePath("style"));
    QVERIFY(json.contains("text"));
    // objectName is a property that QObject itself declares, and it is stored with the others.
    QVERIFY(json.contains("objectName"));
    QVERIFY(!json.contains("script"));

    StyleLike fresh;
    QVERIFY(serializer.load(&fresh, "style"));
    // The edited object held 99, but that was not written, so the default of 7 remains.
    QCOMPARE(fresh.script.toInt(), 7);
}

void TestObjectSerializer::nullMemberLeavesProperty()
{
    QTemporaryDir dir;
    // Built by hand to hold a null, a usable number and a name the object does not have. load()
    // still returns true, and of these only count takes effect.
    const QJsonObject json{{"text", QJsonValue::Null}, {"count", 5}, {"unknown", "ignored"}};
    QVERIFY(packFile(dir.filePath("style"), QJsonDocument(json).toJson()));

    ObjectSerializer serializer(dir.path());
    StyleLike object;
    QVERIFY(serializer.load(&object, "style"));
    QCOMPARE(object.text, QString("default"));
    QCOMPARE(object.count, 5);
}

void TestObjectSerializer::badFilesLeaveObject_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    QJsonObject json{{"text", "from file"}};
    QByteArray tampered = packBytes(QJsonDocument(json).toJson());
    // The XOR flips a single bit and keeps the length, and that must be enough for the file to be
    // refused. The packed data has to be longer than 30 bytes for this index to exist.
    tampered[30] = char(tampered[30] ^ 0x04);
    QTest::newRow("altered on disk") << tampered << "^Attemping to open a tampered with file$";
    // The content is valid JSON but was not packed, so it gets the same message as altered data
    // and is not read as plain text.
    QTest::newRow("written by another program")
        << QJsonDocument(json).toJson() << "^Attemping to open a tampered with file$";
    // This row and the next unpack correctly and fail at the parsing step, hence the other
    // message.
    QTest::newRow("not JSON") << packBytes("{ not json") << "^ObjectSerializer::load: not a JSON object";
    QTest::newRow("JSON array") << packBytes("[1, 2]") << "^ObjectSerializer::load: not a JSON object";
}

void TestObjectSerializer::badFilesLeaveObject()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QFile file(dir.filePath("style"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Written as it is, without packFile(), since the rows already hold the exact bytes for the
    // disk. The file is closed before load() so that no data stays in the write buffer.
    file.write(content);
    file.close();

    ObjectSerializer serializer(dir.path());
    StyleLike object;
    // Has to be set up before load(). The test also fails if no info message matching the pattern
    // appears.
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(message));
    QVERIFY(!serializer.load(&object, "style"));
    QCOMPARE(object.text, QString("default"));
}

void TestObjectSerializer::clear()
{
    QTemporaryDir dir;
    ObjectSerializer serializer(dir.path());
    StyleLike object;
    serializer.save(&object, "style");
    QVERIFY(QFile::exists(dir.filePath("style")));
    serializer.clear("style");
    QVERIFY(!QFile::exists(dir.filePath("style")));
    QVERIFY(!serializer.load(&object, "style"));
    // The file is already gone, so this second call has nothing to remove and must simply return.
    serializer.clear("style");
}

void TestObjectSerializer::saveCreatesFolder()
{
    QTemporaryDir dir;
    // Three folder levels are missing, and save() has to create them all.
    ObjectSerializer serializer(dir.filePath("not/yet/there"));
    StyleLike edited;
    fillEdited(edited);
    serializer.save(&edited, "style");
    StyleLike fresh;
    QVERIFY(serializer.load(&fresh, "style"));
    QCOMPARE(fresh.count, 42);
}

QTEST_GUILESS_MAIN(TestObjectSerializer)
#include "tst_objectserializer.moc"
