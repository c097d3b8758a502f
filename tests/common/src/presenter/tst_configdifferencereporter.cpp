// The difference reporter's path texts, exactly, as the table model matches them by substring.
#include "configdifferencereporter.h"
#include "messages.pb.h"
#include "reflection_proto2.pb.h"
#include "reflection_proto3.pb.h"

#include <QTest>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/wire_format_lite.h>

using google::protobuf::Message;
using google::protobuf::UnknownField;
using google::protobuf::util::MessageDifferencer;
using SpecificField = MessageDifferencer::SpecificField;

// Lets a test table column carry the vector, as pathTexts_data and pathTexts need. The macro has
// to stand at global scope, so it comes before the unnamed namespace.
Q_DECLARE_METATYPE(std::vector<SpecificField>)

namespace {

struct Differences
{
    QStringList modified;
    QStringList added;
    QStringList deleted;
};

// A differencer with its default settings, as the table model uses it.
Differences differencesOf(const Message &earlier, const Message &current)
{
    MessageDifferencer differencer;
    ConfigDifferenceReporter reporter;
    // The differencer keeps the bare pointer and does not own it, so the reporter has to live
    // until Compare returns. Set after Compare, it would hear nothing and its lists would stay
    // empty.
    differencer.ReportDifferencesTo(&reporter);
    differencer.Compare(earlier, current);
    // The members are filled by position and share one type, so a swap here would still compile.
    // The order must stay modified, added, deleted.
    return {reporter.modifiedPaths(), reporter.addedPaths(), reporter.deletedPaths()};
}

// rows x columns cells, each its row * 100 + column.
api::Table tableOf(int rows, int columns)
{
    api::Table table;
    // Counts, headers and cells are set to agree, so an edit to one of them shows as a single
    // difference. In tableOf(4, 6) the cell at row 2, column 5 holds 205, and header 0 holds 0.
    table.set_rowcount(rows);
    table.set_columncount(columns);
    for (int c = 0; c < columns; ++c)
        table.add_columnheaders(c);
    for (int r = 0; r < rows; ++r) {
        table.add_rowheaders(r);
        auto *row = table.add_rows();
        for (int c = 0; c < columns; ++c)
            row->add_columns(r * 100 + c);
    }
    return table;
}

// A legacy message carrying fields its schema does not know: a varint numbered 17 and a group
// numbered 18 holding a varint numbered 1.
reflectiontest::Legacy withUnknownFields(int varint, int inGroup)
{
    std::string bytes;
    {
        // Both streams live in this inner block because the coded stream's destructor trims the
        // string to what was written. Parsing before that could meet spare buffer space at the
        // end.
        google::protobuf::io::StringOutputStream stream(&bytes);
        google::protobuf::io::CodedOutputStream out(&stream);
        using google::protobuf::internal::WireFormatLite;
        // A tag is the field number times 8 plus the wire type: 17 as a varint gives 136, and
        // group 18 opens with 147 and closes with 148. For the arguments 1 and 5 the bytes are 88
        // 01 01 93 01 08 05 94 01 in hex.
        out.WriteTag(WireFormatLite::MakeTag(17, WireFormatLite::WIRETYPE_VARINT));
        out.WriteVarint32(uint32_t(varint));
        out.WriteTag(WireFormatLite::MakeTag(18, WireFormatLite::WIRETYPE_START_GROUP));
        out.WriteTag(WireFormatLite::MakeTag(1, WireFormatLite::WIRETYPE_VARINT));
        out.WriteVarint32(uint32_t(inGroup));
        // A group carries no length. It ends at the closing tag with its own number, and without
        // that tag the parse would fail.
        out.WriteTag(WireFormatLite::MakeTag(18, WireFormatLite::WIRETYPE_END_GROUP));
    }
    reflectiontest::Legacy legacy;
    // Parsing stays outside the assertion, because Q_ASSERT drops its expression in release builds
    // and the message would then stay empty.
    const bool parsed = legacy.ParseFromString(bytes);
    Q_ASSERT(parsed);
    Q_UNUSED(parsed);
    return legacy;
}

// Builds a path element for a field of the schema. An index of -1 stands for no index; the name
// must match the schema exactly, or the lookup gives null and the assertion stops a debug build.
SpecificField known(const google::protobuf::Descriptor *descriptor, const char *name, int index = -1)
{
    SpecificField element;
    element.field = descriptor->FindFieldByName(name);
    Q_ASSERT(element.field);
    element.index = index;
    return element;
}

// Leaves field at its null default, which marks the element as unknown to the schema; the number
// and type then take its place.
SpecificField unknown(int number, UnknownField::Type type, int index)
{
    SpecificField element;
    element.unknown_field_number = number;
    element.unknown_field_type = type;
    element.index = index;
    return element;
}

} // namespace

// The first tests run a real MessageDifferencer over pairs of messages. The last two hand paths
// straight to the reporter, which reaches cases such as an unknown field without an index.
class TestConfigDifferenceReporter : public QObject
{
    Q_OBJECT

private slots:
    void tableDifferences_data();
    void tableDifferences();
    void presenceInProto3();
    void unknownFields();
    void extensionsAndMaps();
    void pathTexts_data();
    void pathTexts();
    void onlyAddedDeletedAndModifiedAreKept();
};

void TestConfigDifferenceReporter::tableDifferences_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QStringList>("modified");
    QTest::newRow("equal") << "" << QStringList();
    QTest::newRow("column count") << "columnCount" << QStringList{QStringLiteral("columnCount")};
    QTest::newRow("one cell") << "cell" << QStringList{QStringLiteral("rows[2].columns[5]")};
    // Header 0 goes from 0 to 0.5 and still counts as modified, because elements of a repeated
    // field have no presence, unlike the singular columnCount in presenceInProto3.
    QTest::newRow("first header") << "header" << QStringList{QStringLiteral("columnHeaders[0]")};
    // The lists compare in order, so the path in row 0 must come before the one in row 3.
    QTest::newRow("two cells") << "cells"
                               << QStringList{QStringLiteral("rows[0].columns[0]"),
                                              QStringLiteral("rows[3].columns[1]")};
}

void TestConfigDifferenceReporter::tableDifferences()
{
    QFETCH(QString, edit);
    QFETCH(QStringList, modified);
    const api::Table earlier = tableOf(4, 6);
    api::Table current = earlier;
    if (edit == QLatin1String("columnCount"))
        current.set_columncount(7);
    else if (edit == QLatin1String("cell"))
        current.mutable_rows(2)->set_columns(5, -1);
    else if (edit == QLatin1String("header"))
        current.set_columnheaders(0, 0.5);
    else if (edit == QLatin1String("cells")) {
        current.mutable_rows(0)->set_columns(0, -1);
        current.mutable_rows(3)->set_columns(1, -1);
    }
    const Differences differences = differencesOf(earlier, current);
    QCOMPARE(differences.modified, modified);
    QVERIFY(differences.added.isEmpty());
    QVERIFY(differences.deleted.isEmpty());
}

void TestConfigDifferenceReporter::presenceInProto3()
{
    // A proto3 scalar at zero is absent: 3 -> 0 is a deletion, 0 -> 3 an addition.
    api::Table three;
    three.set_columncount(3);
    const api::Table zero;
    const Differences deleted = differencesOf(three, zero);
    QCOMPARE(deleted.deleted, QStringList{QStringLiteral("columnCount")});
    QVERIFY(deleted.added.isEmpty() && deleted.modified.isEmpty());
    const Differences added = differencesOf(zero, three);
    QCOMPARE(added.added, QStringList{QStringLiteral("columnCount")});
    QVERIFY(added.deleted.isEmpty() && added.modified.isEmpty());

    // A row more: the row and its cells arrive as one added element.
    const Differences row = differencesOf(tableOf(1, 2), [] {
        // rowCount stays 1 although a second row is added, so the new row is the sole difference
        // between the two tables.
        api::Table table = tableOf(1, 2);
        table.add_rows()->add_columns(9);
        return table;
    }());
    QCOMPARE(row.added, QStringList{QStringLiteral("rows[1]")});
}

void TestConfigDifferenceReporter::unknownFields()
{
    // The unknown varint is listed by its number; the unknown group itself is not, the varint
    // inside it is.
    const Differences varint = differencesOf(withUnknownFields(1, 5), withUnknownFields(2, 5));
    QCOMPARE(varint.modified, QStringList{QStringLiteral("17[0]")});
    const Differences group = differencesOf(withUnknownFields(1, 5), withUnknownFields(1, 6));
    // The group is the second unknown field of the message and still has index 0: the index counts
    // among fields of the same number. The varint in the group starts again at 0.
    QCOMPARE(group.modified, QStringList{QStringLiteral("18[0].1[0]")});
}

void TestConfigDifferenceReporter::extensionsAndMaps()
{
    reflectiontest::Legacy earlier;
    earlier.SetExtension(reflectiontest::note, "before");
    reflectiontest::Legacy current = earlier;
    current.SetExtension(reflectiontest::note, "after");
    QCOMPARE(differencesOf(earlier, current).modified, QStringList{QStringLiteral("(reflectiontest.note)")});

    // A map entry is named by its position, never by a trailing value level.
    reflectiontest::AllTypes before;
    (*before.mutable_counts())["a"] = 1;
    // The copy keeps key "a", so the entries match up and their values differ. A single entry also
    // makes position 0 certain, since a protobuf map has no fixed order.
    reflectiontest::AllTypes after = before;
    (*after.mutable_counts())["a"] = 2;
    QCOMPARE(differencesOf(before, after).modified, QStringList{QStringLiteral("counts[0]")});
}

void TestConfigDifferenceReporter::pathTexts_data()
{
    const auto *table = api::Table::descriptor();
    const auto *all = reflectiontest::AllTypes::descriptor();
    const auto *inner = reflectiontest::Inner::descriptor();
    const auto *entry = all->FindFieldByName("counts")->message_type();
    QTest::addColumn<std::vector<SpecificField>>("path");
    QTest::addColumn<QString>("text");
    QTest::newRow("top level") << std::vector{known(table, "columnCount")} << "columnCount";
    QTest::newRow("index 0") << std::vector{known(table, "rowHeaders", 0)} << "rowHeaders[0]";
    QTest::newRow("unknown without index") << std::vector{unknown(17, UnknownField::TYPE_VARINT, -1)} << "17";
    QTest::newRow("unknown with index") << std::vector{unknown(17, UnknownField::TYPE_VARINT, 3)} << "17[3]";
    QTest::newRow("map value skipped") << std::vector{known(all, "counts", 4), known(entry, "value")} << "counts[4]";
    QTest::newRow("map key kept") << std::vector{known(all, "counts", 4), known(entry, "key")} << "counts[4].key";
    // The name value alone does not cause the skip: behind an ordinary message the level stays in
    // the text.
    QTest::newRow("value after a message") << std::vector{known(all, "inner"), known(inner, "value")} << "inner.value";
    // The path has no earlier element here, so a check of the parent level must not reach before
    // the start.
    QTest::newRow("value first") << std::vector{known(inner, "value")} << "value";
    QTest::newRow("text of its own") << std::vector{known(inner, "name"), unknown(5, UnknownField::TYPE_FIXED32, -1)}
                                     << "name.5";
}

void TestConfigDifferenceReporter::pathTexts()
{
    QFETCH(std::vector<SpecificField>, path);
    QFETCH(QString, text);
    const api::Table empty;
    ConfigDifferenceReporter reporter;
    // One path goes into all three lists, and both messages are empty, so the text can come from
    // the path alone. A row has to end in a plain value, since ReportModified lists no messages or
    // groups.
    reporter.ReportAdded(empty, empty, path);
    reporter.ReportDeleted(empty, empty, path);
    reporter.ReportModified(empty, empty, path);
    QCOMPARE(reporter.addedPaths(), QStringList{text});
    QCOMPARE(reporter.deletedPaths(), QStringList{text});
    QCOMPARE(reporter.modifiedPaths(), QStringList{text});
}

void TestConfigDifferenceReporter::onlyAddedDeletedAndModifiedAreKept()
{
    const api::Table table;
    ConfigDifferenceReporter reporter;
    // A modified message or group, known or unknown, is not listed.
    reporter.ReportModified(table, table, {known(api::Table::descriptor(), "rows", 2)});
    reporter.ReportModified(table, table, {unknown(18, UnknownField::TYPE_GROUP, 0)});
    // An empty path has no last field whose type could be tested, and it adds nothing.
    reporter.ReportModified(table, table, {});
    // Moved, matched and ignored fields are not differences the lists hold.
    reporter.ReportMoved(table, table, {known(api::Table::descriptor(), "rowHeaders", 1)});
    reporter.ReportMatched(table, table, {known(api::Table::descriptor(), "rowHeaders", 1)});
    reporter.ReportIgnored(table, table, {known(api::Table::descriptor(), "rowCount")});
    QVERIFY(reporter.modifiedPaths().isEmpty());
    QVERIFY(reporter.addedPaths().isEmpty());
    QVERIFY(reporter.deletedPaths().isEmpty());

    // Duplicates stay, in the order reported.
    reporter.ReportAdded(table, table, {known(api::Table::descriptor(), "rowCount")});
    reporter.ReportAdded(table, table, {known(api::Table::descriptor(), "columnCount")});
    reporter.ReportAdded(table, table, {known(api::Table::descriptor(), "rowCount")});
    // The extra parentheses keep the macro from splitting its argument at the commas inside the
    // braces.
    QCOMPARE(reporter.addedPaths(),
             (QStringList{QStringLiteral("rowCount"), QStringLiteral("columnCount"), QStringLiteral("rowCount")}));
}

// Runs the slots under a QCoreApplication, so no display is needed. The include after it brings in
// the moc code that a Q_OBJECT class defined in a source file needs.
QTEST_GUILESS_MAIN(TestConfigDifferenceReporter)
#include "tst_configdifferencereporter.moc"
