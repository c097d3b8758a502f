/*
 * Checks the rows that loadKeyboardShortcuts appends to a ListModel of KeyboardShortcut. One test
 * loads the model once and compares counts, order and key codes with the two source tables, plain
 * keys first and modified keys after them. The data-driven test reloads a fresh model per case and
 * finds its row by name, so it doesn't depend on row numbers. The helpers copy a row's fields into
 * a plain struct so that the comparisons need no pointer into the model.
 */
#include "builtinkeyboardshortcuts.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {

struct Row
{
    QString name;
    QString description;
    int key;
    QString keyName;
};

// The pointer from the model is dereferenced at once, so i must be a row that exists; callers
// check a searched row first.
Row rowAt(const ListModel<KeyboardShortcut> &model, int i)
{
    const KeyboardShortcut *s = model.rowAt(i);
    return {s->name(), s->description(), int(s->key()), s->keyName()};
}

// Returns the first row with that name, or -1 when there is none.
int rowOf(const ListModel<KeyboardShortcut> &model, const QString &name)
{
    for (int i = 0; i < model.rowCount(); ++i)
        if (model.rowAt(i)->name() == name)
            return i;
    return -1;
}

} // namespace

class TestBuiltinKeyboardShortcuts : public QObject
{
    Q_OBJECT

private slots:
    void loadsBothTablesInOrder();
    void codesAndKeyTexts_data();
    void codesAndKeyTexts();
};

void TestBuiltinKeyboardShortcuts::loadsBothTablesInOrder()
{
    // The tester and the spy are attached while the model is still empty, so they see the
    // insertions from the first row on.
    ListModel<KeyboardShortcut> model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    loadKeyboardShortcuts(&model);

    QCOMPARE(model.rowCount(), 30);
    QCOMPARE(inserted.size(), 30);
    // Arguments 1 and 2 of rowsInserted are the first and last new row. Both equal to i means that
    // rows are appended singly, in table order, not inserted as one block.
    for (int i = 0; i < inserted.size(); ++i) {
        QCOMPARE(inserted.at(i).at(1).toInt(), i);
        QCOMPARE(inserted.at(i).at(2).toInt(), i);
    }
    QCOMPARE(rowAt(model, 0).name, QStringLiteral("toggleFileManagementDraw"));
    QCOMPARE(rowAt(model, 16).name, QStringLiteral("toggleCurrentSectionVisibility"));
    QCOMPARE(rowAt(model, 17).name, QStringLiteral("selectPreviousSubwindow"));
    QCOMPARE(rowAt(model, 29).name, QStringLiteral("increaseOffsetOfSelectedActiveSectionFast"));
    for (size_t i = 0; i < plainKeyShortcuts.size(); ++i)
        QCOMPARE(rowAt(model, int(i)).key, int(plainKeyShortcuts[i].key));
    // Modified shortcuts start at row 17, right after the plain ones in rows 0 to 16. A row's key
    // is the modifier bits ORed with the key code, so Ctrl+Q becomes Qt::ControlModifier |
    // Qt::Key_Q in one int.
    for (size_t i = 0; i < modifiedKeyShortcuts.size(); ++i)
        QCOMPARE(rowAt(model, int(17 + i)).key,
                 int(modifiedKeyShortcuts[i].modifiers.toInt()) | int(modifiedKeyShortcuts[i].key));

    // The two semicolon shortcuts share one code and both rows stay.
    const Row a = rowAt(model, rowOf(model, QStringLiteral("toggleVisibilityOfSelectedActiveRaceSection")));
    const Row b = rowAt(model, rowOf(model, QStringLiteral("toggleCurrentSectionVisibility")));
    QCOMPARE(a.key, int(Qt::Key_Semicolon));
    QCOMPARE(b.key, a.key);
}

void TestBuiltinKeyboardShortcuts::codesAndKeyTexts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("keyName");
    QTest::addColumn<QString>("description");

    QTest::newRow("plain F7") << "toggleFileManagementDraw" << int(Qt::Key_F7) << "F7"
                              << "Toggle the visibility of the file manager";
    QTest::newRow("plain letter") << "toggleDualCursorMode" << int(Qt::Key_D) << "D"
                                  << "Toggle dual cursor mode";
    QTest::newRow("page up") << "selectPreviousPage" << int(Qt::Key_PageUp) << "PgUp"
                             << "Select Previous Page";
    QTest::newRow("long description")
        << "setOffsetOfSelectedActiveSectionToCursor" << int(Qt::Key_Apostrophe) << "'"
        << "Single Cursor: Offset set to Cursor Value / Dual Cursor: Offset adjusted by difference";
    QTest::newRow("control page down") << "selectNextSubwindow" << int(Qt::ControlModifier | Qt::Key_PageDown)
                                       << "Ctrl+PgDown"
                                       << "Select Next Subwindow";
    QTest::newRow("control q") << "closeSelectedPage" << int(Qt::ControlModifier | Qt::Key_Q) << "Ctrl+Q"
                               << "Close Selected Page";
    QTest::newRow("control shift q") << "closeAllPages" << int(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Q)
                                     << "Ctrl+Shift+Q"
                                     << "Close All Pages";
    QTest::newRow("grave accent, description as stored")
        << "toggleWorkspaceAuxPage" << int(Qt::ControlModifier | Qt::Key_QuoteLeft) << "Ctrl+`"
        << "Toggle Auxilary Page";
}

void TestBuiltinKeyboardShortcuts::codesAndKeyTexts()
{
    QFETCH(QString, name);
    QFETCH(int, code);
    QFETCH(QString, keyName);
    QFETCH(QString, description);

    ListModel<KeyboardShortcut> model;
    loadKeyboardShortcuts(&model);
    const int at = rowOf(model, name);
    // Stops the case here when the name isn't found, as rowAt must not be called with -1.
    QVERIFY(at >= 0);
    const Row row = rowAt(model, at);
    QCOMPARE(row.key, code);
    QCOMPARE(row.keyName, keyName);
    QCOMPARE(row.description, description);
}

QTEST_GUILESS_MAIN(TestBuiltinKeyboardShortcuts)
#include "tst_builtinkeyboardshortcuts.moc"
