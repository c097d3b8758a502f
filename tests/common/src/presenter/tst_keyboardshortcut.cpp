/*
 * Checks one shortcut on its own, without a model: the readable key name derived from a packed key
 * code, and the order, types and setters of its four meta-properties. keyNames() runs once for
 * each row that keyNames_data() adds, because Qt Test pairs the two by the _data suffix.
 */
#include "keyboardshortcut.h"

#include <QMetaProperty>
#include <QTest>

class TestKeyboardShortcut : public QObject
{
    Q_OBJECT

private slots:
    void keyNames_data();
    void keyNames();
    void propertiesInOrder();
};

void TestKeyboardShortcut::keyNames_data()
{
    QTest::addColumn<quint32>("key");
    QTest::addColumn<QString>("keyName");
    QTest::newRow("single") << quint32(Qt::Key_D) << QStringLiteral("D");
    QTest::newRow("function key") << quint32(Qt::Key_F1) << QStringLiteral("F1");
    // toCombined() packs the modifiers and the key into one integer, so a single quint32 column
    // can carry Ctrl+Shift+Z.
    QTest::newRow("ctrl shift") << quint32((Qt::CTRL | Qt::SHIFT | Qt::Key_Z).toCombined())
                                << QStringLiteral("Ctrl+Shift+Z");
    QTest::newRow("alt arrow") << quint32((Qt::ALT | Qt::Key_Left).toCombined()) << QStringLiteral("Alt+Left");
}

void TestKeyboardShortcut::keyNames()
{
    QFETCH(quint32, key);
    const KeyboardShortcut shortcut(QStringLiteral("toggleDistanceTime"), QStringLiteral("Toggle"), key);
    QCOMPARE(shortcut.key(), key);
    QTEST(shortcut.keyName(), "keyName");
}

void TestKeyboardShortcut::propertiesInOrder()
{
    const QMetaObject &meta = KeyboardShortcut::staticMetaObject;
    // Properties are looked up by index below, so inserting or reordering one fails here.
    QCOMPARE(meta.propertyCount(), 4);
    QCOMPARE(QByteArray(meta.property(0).name()), QByteArray("name"));
    QCOMPARE(QByteArray(meta.property(1).name()), QByteArray("description"));
    QCOMPARE(QByteArray(meta.property(2).name()), QByteArray("key"));
    QCOMPARE(meta.property(2).metaType(), QMetaType::fromType<quint32>());
    QCOMPARE(QByteArray(meta.property(3).name()), QByteArray("keyName"));

    KeyboardShortcut shortcut;
    // The setter reports whether the value changed, so the same text a second time gives false.
    QVERIFY(shortcut.set_name(QStringLiteral("a")));
    QVERIFY(!shortcut.set_name(QStringLiteral("a")));
    // The object is a gadget, not a QObject, so the property system writes through a plain pointer
    // to it.
    QVERIFY(meta.property(1).writeOnGadget(&shortcut, QStringLiteral("d")));
    QCOMPARE(shortcut.description(), QStringLiteral("d"));
}

QTEST_GUILESS_MAIN(TestKeyboardShortcut)
#include "tst_keyboardshortcut.moc"
