/*
 * Tests BossModelFilter, a proxy that matches a typed pattern against words, orders the hits and
 * waits for a timer before it filters. Small QStandardItemModel sources feed the proxy, and
 * visibleNames reads back what it shows. Where a change goes through the timer, the checks use
 * QTRY_COMPARE, which runs the event loop until the value fits; a plain QCOMPARE right after a
 * setter states that the change applies at once. Sources are declared before their filters, so
 * that a filter is destroyed before the model it reads.
 */
#include "bossmodelfilter.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>

namespace {

// Starts at Qt::UserRole, clear of the display role that the proxy falls back to.
enum Role {
    NameRole = Qt::UserRole,
    IdRole,
    NoteRole
};

// The default note is not empty, so a row counts as empty only where a test passes QString() for
// it.
struct Row
{
    QString name;
    int id = 0;
    QString note = QStringLiteral("x");
};

// A source whose display text differs from its name, so a test sees which role was read.
std::unique_ptr<QStandardItemModel> sourceOf(const QList<Row> &rows)
{
    auto model = std::make_unique<QStandardItemModel>();
    // Gives the roles the names that the filter's role-name setters look up. The id role is called
    // "channelId", unlike its enumerator, so tests have to use that string.
    model->setItemRoleNames(
        {{Qt::DisplayRole, "display"}, {NameRole, "name"}, {IdRole, "channelId"}, {NoteRole, "note"}});
    for (const Row &row : rows) {
        auto *item = new QStandardItem;
        item->setData(QStringLiteral("shown ") + row.name, Qt::DisplayRole);
        item->setData(row.name, NameRole);
        item->setData(row.id, IdRole);
        item->setData(row.note, NoteRole);
        // The model takes ownership of the item, so nothing here deletes it.
        model->appendRow(item);
    }
    return model;
}

// Reads NameRole in proxy order, so comparisons cover sorting as well as filtering.
QStringList visibleNames(const BossModelFilter &filter)
{
    QStringList names;
    for (int row = 0; row < filter.rowCount(); ++row)
        names.append(filter.index(row, 0).data(NameRole).toString());
    return names;
}

QList<Row> rowsNamed(const QStringList &names)
{
    QList<Row> rows;
    // Ids count from 1 because size() is read before the row is appended: the first name gets 0 +
    // 1.
    for (const QString &name : names)
        rows.append(Row{name, int(rows.size()) + 1});
    return rows;
}

// A filter over the source with no debounce delay, so a pattern applies at the next event-loop pass.
void setUpImmediate(BossModelFilter &filter, QAbstractItemModel *source)
{
    // A delay of 0 still goes through the timer, so callers have to let the event loop run before
    // they see a new pattern applied.
    filter.set_filterDelayMs(0);
    filter.set_filterTextRoleName(QStringLiteral("name"));
    filter.setSourceModel(source);
}

} // namespace

class TestBossModelFilter : public QObject
{
    Q_OBJECT

private slots:
    void emptyPatternShowsEveryRowInSourceOrder();
    void patternMatchesWordRuns_data();
    void patternMatchesWordRuns();
    void patternHidesRemovedAndEmptyRows();
    void filteringWaitsForTheDebounce();
    void settersReportChanges();
    void roleNamesResolveAgainstTheSource();
    void rowMappingWithoutSource();
    void indexOfValue_data();
    void indexOfValue();
};

void TestBossModelFilter::emptyPatternShowsEveryRowInSourceOrder()
{
    // Fuel has an empty note, Oil's id is removed below and the third row has no name. All three
    // must still show, since neither hiding rule works while the pattern is empty.
    auto source = sourceOf({{QStringLiteral("Oil"), 1}, {QStringLiteral("Fuel"), 2, QString()}, {QString(), 3}});
    BossModelFilter filter;
    QAbstractItemModelTester tester(&filter);
    setUpImmediate(filter, source.get());
    filter.set_idRoleName(QStringLiteral("channelId"));
    filter.set_ignoreEmptyRoleName(QStringLiteral("note"));
    filter.set_removedIds({1});
    QCOMPARE(visibleNames(filter), (QStringList{QStringLiteral("Oil"), QStringLiteral("Fuel"), QString()}));
}

void TestBossModelFilter::patternMatchesWordRuns_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("expected");
    const QStringList speeds{QStringLiteral("Engine Speed"), QStringLiteral("Speed Engine"),
                             QStringLiteral("Engine Oil Speed"), QStringLiteral("Front Engine Speed Limit")};
    // Each pattern word must start a text word, and the text words must be adjacent and in the
    // same order. "Speed Engine" fails on order and "Engine Oil Speed" on the word between; "Front
    // Engine Speed Limit" passes because the run may begin later.
    QTest::newRow("two words in a run") << QStringLiteral(
        "eng sp") << speeds << QStringList{QStringLiteral("Engine Speed"), QStringLiteral("Front Engine Speed Limit")};
    QTest::newRow("a later word") << QStringLiteral("sp") << QStringList{QStringLiteral("Engine Speed")}
                                  << QStringList{QStringLiteral("Engine Speed")};
    QTest::newRow("words out of order") << QStringLiteral("speed eng") << QStringList{QStringLiteral("Engine Speed")}
                                        << QStringList{};
    QTest::newRow("not a word start") << QStringLiteral("ngine") << QStringList{QStringLiteral("Engine")}
                                      << QStringList{};
    QTest::newRow("case-insensitive") << QStringLiteral("ENGINE s") << QStringList{QStringLiteral("engine speed")}
                                      << QStringList{QStringLiteral("engine speed")};
    // Rows whose text starts with the pattern come first, by length: "Oil" (3), then "Oil
    // Pressure" (12). "Engine Oil Temp" matches at its second word and follows them.
    QTest::newRow("prefix rows first, shortest first")
        << QStringLiteral("oil")
        << QStringList{QStringLiteral("Oil Pressure"), QStringLiteral("Engine Oil Temp"), QStringLiteral("Oil")}
        << QStringList{QStringLiteral("Oil"), QStringLiteral("Oil Pressure"), QStringLiteral("Engine Oil Temp")};
    // "abd" and "abc" are equally long and stay in source order, not alphabetical order. "x ab"
    // comes first in the source but matches at a later word, so it ends up last.
    QTest::newRow("equal lengths keep source order")
        << QStringLiteral("ab") << QStringList{QStringLiteral("x ab"), QStringLiteral("abd"), QStringLiteral("abc")}
        << QStringList{QStringLiteral("abd"), QStringLiteral("abc"), QStringLiteral("x ab")};
    // A pattern of spaces is not empty, so filtering is on, and names without a word, " " and the
    // empty one, drop out.
    QTest::newRow("spaces only need one text word")
        << QStringLiteral("  ") << QStringList{QStringLiteral("A"), QStringLiteral(" "), QString()}
        << QStringList{QStringLiteral("A")};
}

void TestBossModelFilter::patternMatchesWordRuns()
{
    QFETCH(QString, pattern);
    QFETCH(QStringList, names);
    QFETCH(QStringList, expected);
    auto source = sourceOf(rowsNamed(names));
    BossModelFilter filter;
    QAbstractItemModelTester tester(&filter);
    setUpImmediate(filter, source.get());
    filter.set_pattern(pattern);
    QTRY_COMPARE(visibleNames(filter), expected);

    // Clearing the pattern brings back the source order as well as the hidden rows.
    filter.set_pattern(QString());
    QTRY_COMPARE(visibleNames(filter), names);
}

void TestBossModelFilter::patternHidesRemovedAndEmptyRows()
{
    // "Oil Level" matches the pattern but has an empty note, so it stays hidden. The other two
    // show by length, 8 before 12 characters.
    auto source = sourceOf({{QStringLiteral("Oil Temp"), 1},
                            {QStringLiteral("Oil Pressure"), 2},
                            {QStringLiteral("Oil Level"), 3, QString()}});
    BossModelFilter filter;
    QAbstractItemModelTester tester(&filter);
    setUpImmediate(filter, source.get());
    filter.set_idRoleName(QStringLiteral("channelId"));
    filter.set_ignoreEmptyRoleName(QStringLiteral("note"));
    filter.set_pattern(QStringLiteral("oil"));
    QTRY_COMPARE(visibleNames(filter), (QStringList{QStringLiteral("Oil Temp"), QStringLiteral("Oil Pressure")}));
    // Removed ids apply at once, without waiting for the timer.
    filter.set_removedIds({1});
    QCOMPARE(visibleNames(filter), QStringList{QStringLiteral("Oil Pressure")});
}

void TestBossModelFilter::filteringWaitsForTheDebounce()
{
    auto source = sourceOf(rowsNamed({QStringLiteral("Engine Speed"), QStringLiteral("Oil")}));
    BossModelFilter filter;
    QAbstractItemModelTester tester(&filter);
    filter.set_filterTextRoleName(QStringLiteral("name"));
    filter.setSourceModel(source.get());
    // The timer is reached as a child object of the filter, which lets the test read its interval
    // and state directly.
    auto *timer = filter.findChild<QTimer *>();
    QVERIFY(timer);
    QCOMPARE(timer->interval(), 400);

    filter.set_pattern(QStringLiteral("oil"));
    QVERIFY(timer->isActive());
    // One pass of the event loop is far shorter than the 400 ms delay, so both rows are still
    // there.
    QCoreApplication::processEvents();
    QCOMPARE(filter.rowCount(), 2);
    // Sorting starts at once: the prefix row is already on top.
    QCOMPARE(visibleNames(filter).first(), QStringLiteral("Oil"));

    // A shorter delay restarts the running timer with it.
    filter.set_filterDelayMs(0);
    QCOMPARE(timer->interval(), 0);
    QTRY_COMPARE(visibleNames(filter), QStringList{QStringLiteral("Oil")});

    // A negative delay counts as 0 and does not reach the timer as it is.
    filter.set_filterDelayMs(-5);
    QCOMPARE(timer->interval(), 0);
}

void TestBossModelFilter::settersReportChanges()
{
    BossModelFilter filter;
    QSignalSpy patternSpy(&filter, &BossModelFilter::patternChanged);
    QSignalSpy idsSpy(&filter, &BossModelFilter::removedIdsChanged);
    // The setters return whether the value changed, and the signal follows the same rule: two
    // calls with "oil" give one signal.
    QVERIFY(filter.set_pattern(QStringLiteral("oil")));
    QVERIFY(!filter.set_pattern(QStringLiteral("oil")));
    QCOMPARE(patternSpy.count(), 1);
    QCOMPARE(patternSpy.at(0).at(0).toString(), QStringLiteral("oil"));
    QVERIFY(filter.set_removedIds({1, 2}));
    QVERIFY(!filter.set_removedIds({1, 2}));
    // The ids are compared as a sequence, so the same ids in another order count as a change.
    QVERIFY(filter.set_removedIds({2, 1}));
    QCOMPARE(idsSpy.count(), 2);
    // 400 is already the default delay, so this is no change.
    QVERIFY(!filter.set_filterDelayMs(400));
    // setProperty() returns true only for a declared property, which confirms that the name is
    // available to QML as well as to C++.
    QVERIFY(filter.setProperty("filterTextRoleName", QStringLiteral("name")));
    QCOMPARE(filter.filterTextRoleName(), QStringLiteral("name"));
}

void TestBossModelFilter::roleNamesResolveAgainstTheSource()
{
    auto source = sourceOf(rowsNamed({QStringLiteral("Oil"), QStringLiteral("Fuel")}));
    BossModelFilter filter;
    QAbstractItemModelTester tester(&filter);
    filter.set_filterDelayMs(0);
    // Set before the source exists: resolved again once it is set.
    filter.set_filterTextRoleName(QStringLiteral("nosuchrole"));
    filter.set_ignoreEmptyRoleName(QStringLiteral("note"));
    // Imitates the QML engine, which brackets the setting of an object's properties with these two
    // calls. The source arrives in between, after the role names.
    filter.classBegin();
    filter.setSourceModel(source.get());
    filter.componentComplete();
    QCOMPARE(filter.roleNameToRole("channelId"), int(IdRole));
    QCOMPARE(filter.roleNameToRole("nosuchrole"), -1);

    // An unknown text role falls back to the display role, which reads "shown ...".
    filter.set_pattern(QStringLiteral("shown f"));
    QTRY_COMPARE(visibleNames(filter), QStringList{QStringLiteral("Fuel")});
    filter.set_filterTextRoleName(QStringLiteral("name"));
    // The new role is in force at once: the pattern is still "shown f", and no plain name contains
    // "shown".
    QCOMPARE(filter.rowCount(), 0);
    filter.set_pattern(QStringLiteral("fu"));
    QTRY_COMPARE(visibleNames(filter), QStringList{QStringLiteral("Fuel")});

    // Emptying the note of the one visible row hides it through the ignore-empty role set at the
    // start. Row mapping then has nothing to point to in either direction.
    source->item(1)->setData(QString(), NoteRole);
    QTRY_COMPARE(filter.rowCount(), 0);
    QCOMPARE(filter.filteredRowToSourceRow(0), -1);
    QCOMPARE(filter.sourceRowToFilteredRow(1), -1);
}

void TestBossModelFilter::rowMappingWithoutSource()
{
    BossModelFilter filter;
    // Without a source the two directions differ: a source row comes back unchanged, while a
    // filtered row gives -1.
    QCOMPARE(filter.sourceRowToFilteredRow(7), 7);
    QCOMPARE(filter.filteredRowToSourceRow(7), -1);
    QCOMPARE(filter.roleNameToRole("display"), -1);
    QCOMPARE(filter.indexOfValue(5, IdRole), -1);

    auto source = sourceOf(rowsNamed({QStringLiteral("Oil"), QStringLiteral("Fuel")}));
    setUpImmediate(filter, source.get());
    filter.set_pattern(QStringLiteral("fu"));
    QTRY_COMPARE(filter.rowCount(), 1);
    // Fuel is source row 1 and the only visible row, so it maps to filtered row 0 and back. The
    // hidden row 0 and row 9, which is not in the source, both give -1.
    QCOMPARE(filter.filteredRowToSourceRow(0), 1);
    QCOMPARE(filter.sourceRowToFilteredRow(1), 0);
    QCOMPARE(filter.sourceRowToFilteredRow(0), -1);
    QCOMPARE(filter.sourceRowToFilteredRow(9), -1);
}

void TestBossModelFilter::indexOfValue_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QVariant>("sought");
    QTest::addColumn<int>("expected");
    // Row 0 always holds the text "zero" and the stored value goes into row 1, so 1 means found
    // and -1 means not found. Integers match across their types.
    QTest::newRow("int finds uint") << QVariant(5u) << QVariant(5) << 1;
    QTest::newRow("int finds qlonglong") << QVariant(qlonglong(5)) << QVariant(5) << 1;
    // As 32 bits, -1 is 0xFFFFFFFF, so a signed value and an unsigned one with the same bits are
    // taken as equal.
    QTest::newRow("uint finds negative int as its bits") << QVariant(-1) << QVariant(0xFFFFFFFFu) << 1;
    QTest::newRow("text") << QVariant(QStringLiteral("a")) << QVariant(QStringLiteral("a")) << 1;
    QTest::newRow("other text") << QVariant(QStringLiteral("b")) << QVariant(QStringLiteral("a")) << -1;
    QTest::newRow("other number") << QVariant(6) << QVariant(5) << -1;
    QTest::newRow("invalid") << QVariant(5) << QVariant() << -1;
    // This variant has the type int but holds no value, so it must find nothing, just like the
    // invalid one above.
    QTest::newRow("null") << QVariant(5) << QVariant(QMetaType(QMetaType::Int)) << -1;
}

void TestBossModelFilter::indexOfValue()
{
    QFETCH(QVariant, stored);
    QFETCH(QVariant, sought);
    QFETCH(int, expected);
    auto source = sourceOf(rowsNamed({QStringLiteral("Oil"), QStringLiteral("Fuel")}));
    source->item(0)->setData(QStringLiteral("zero"), IdRole);
    source->item(1)->setData(stored, IdRole);
    BossModelFilter filter;
    setUpImmediate(filter, source.get());
    // Source rows, whatever the proxy hides.
    filter.set_pattern(QStringLiteral("oil"));
    // Fuel, the row with the stored value, is hidden by now. An expected result of 1 can therefore
    // only be its source row, as the proxy has just row 0.
    QTRY_COMPARE(filter.rowCount(), 1);
    QCOMPARE(filter.indexOfValue(sought, IdRole), expected);
}

QTEST_MAIN(TestBossModelFilter)
#include "tst_bossmodelfilter.moc"
