/*
 * Exercises the shortcut list model through its two views of the same data: rows with roles, and a
 * map from name to key that shortcutsChanged announces. Qt Test calls init() before and cleanup()
 * after each test, so every test starts with an empty model that a model tester already watches.
 * The tests then count signals exactly, which makes the moment a spy is created part of each
 * check.
 */
#include "keyboardshortcuts.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

void add(KeyboardShortcuts &model, const char *name, quint32 key)
{
    // The entry is handed over in a temporary unique_ptr, so the test keeps no pointer to it
    // afterwards.
    model.append(std::make_unique<KeyboardShortcut>(QString::fromLatin1(name), QStringLiteral("does it"), key));
}

} // namespace

class TestKeyboardShortcuts : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void everyAppendChangesTheMap();
    void repeatedNameWithSameKeyIsSilent();
    void rolesAndLookups();
    void setDataOnlyRequests();
    void clearEmptiesTheMap();

private:
    // Declared before the tester, so destroying the members in reverse order also drops the tester
    // first.
    std::unique_ptr<KeyboardShortcuts> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

void TestKeyboardShortcuts::init()
{
    model = std::make_unique<KeyboardShortcuts>();
    tester = std::make_unique<QAbstractItemModelTester>(model.get(),
                                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
}

void TestKeyboardShortcuts::cleanup()
{
    // The tester watches the model, so it goes before the model it is attached to.
    tester.reset();
    model.reset();
}

void TestKeyboardShortcuts::everyAppendChangesTheMap()
{
    QSignalSpy spy(model.get(), &KeyboardShortcuts::shortcutsChanged);
    // The keys run from A to Q here and from Ctrl+A to Ctrl+M below. All 30 names differ, so each
    // append must add one map entry and emit one signal.
    for (int i = 0; i < 17; ++i)
        add(*model, qPrintable(QStringLiteral("single%1").arg(i)), quint32(Qt::Key_A + i));
    for (int i = 0; i < 13; ++i)
        add(*model, qPrintable(QStringLiteral("modified%1").arg(i)),
            quint32((Qt::CTRL | Qt::Key(Qt::Key_A + i)).toCombined()));
    QCOMPARE(model->rowCount(), 30);
    QCOMPARE(model->shortcuts().size(), 30);
    QCOMPARE(spy.size(), 30);
    // The signal carries the whole map, so its last emission equals the current one.
    QCOMPARE(spy.last().at(0).toMap(), model->shortcuts());
    // modified2 was added with i = 2, and A + 2 is C.
    QCOMPARE(model->shortcuts().value(QStringLiteral("modified2")).toUInt(),
             quint32((Qt::CTRL | Qt::Key_C).toCombined()));
}

void TestKeyboardShortcuts::repeatedNameWithSameKeyIsSilent()
{
    add(*model, "toggleDistanceTime", Qt::Key_T);
    // Created after the first append, so the spy sees just the two repeated ones.
    QSignalSpy spy(model.get(), &KeyboardShortcuts::shortcutsChanged);
    add(*model, "toggleDistanceTime", Qt::Key_T);
    QCOMPARE(spy.size(), 0);
    // A new key for a known name replaces the map value: one signal, and the map still has one
    // entry.
    add(*model, "toggleDistanceTime", Qt::Key_D);
    QCOMPARE(spy.size(), 1);
    QCOMPARE(model->shortcuts().value(QStringLiteral("toggleDistanceTime")).toUInt(), quint32(Qt::Key_D));
    QCOMPARE(model->shortcuts().size(), 1);
}

void TestKeyboardShortcuts::rolesAndLookups()
{
    const quint32 undo = quint32((Qt::CTRL | Qt::Key_Z).toCombined());
    add(*model, "undo", undo);
    const QHash<int, QByteArray> roles = model->roleNames();
    // Role numbers start at 256, the value of Qt::UserRole, and follow the property order. 255
    // lies just below the range and gives an invalid QVariant.
    QCOMPARE(roles.value(256), QByteArray("name"));
    QCOMPARE(roles.value(257), QByteArray("description"));
    QCOMPARE(roles.value(258), QByteArray("key"));
    QCOMPARE(roles.value(259), QByteArray("keyName"));

    const QModelIndex first = model->index(0);
    QCOMPARE(model->data(first, 255), QVariant());
    const QVariant key = model->data(first, 258);
    QCOMPARE(key.metaType(), QMetaType::fromType<quint32>());
    QCOMPARE(key.toUInt(), undo);
    QCOMPARE(model->getRowRoleData(0, QStringLiteral("keyName")), QVariant(QStringLiteral("Ctrl+Z")));
    QCOMPARE(model->getRowRoleData(0, QStringLiteral("unknown")), QVariant());
    QCOMPARE(model->shortcuts().value(QStringLiteral("undo")).metaType(), QMetaType::fromType<uint>());
}

// setData() acts as a request: it returns false, leaves the row and the map alone, and emits
// changeRequested with the row, the role name and the wanted value. Role 256 on row 0 therefore
// arrives as 0, "name", "redo".
void TestKeyboardShortcuts::setDataOnlyRequests()
{
    add(*model, "undo", Qt::Key_U);
    QSignalSpy requested(model.get(), &ListModelSignals::changeRequested);
    QSignalSpy changed(model.get(), &KeyboardShortcuts::shortcutsChanged);
    QVERIFY(!model->setData(model->index(0), QStringLiteral("redo"), 256));
    QCOMPARE(requested.size(), 1);
    QCOMPARE(requested.at(0), (QVariantList{0, QStringLiteral("name"), QStringLiteral("redo")}));
    QCOMPARE(model->getRowRoleData(0, QStringLiteral("name")), QVariant(QStringLiteral("undo")));
    QCOMPARE(changed.size(), 0);
}

void TestKeyboardShortcuts::clearEmptiesTheMap()
{
    add(*model, "undo", Qt::Key_U);
    QSignalSpy changed(model.get(), &KeyboardShortcuts::shortcutsChanged);
    model->clear();
    // Clearing announces the map once, and by then it is empty.
    QCOMPARE(changed.size(), 1);
    QVERIFY(model->shortcuts().isEmpty());
}

QTEST_GUILESS_MAIN(TestKeyboardShortcuts)
#include "tst_keyboardshortcuts.moc"
