// Field access by path: the path text functions, navigation, one row per protobuf field type,
// and the colour scale.
#include "messages_pellaris.pb.h"
#include "protobufreflection.h"
#include "reflection_proto2.pb.h"
#include "reflection_proto3.pb.h"

#include <QTest>

#include <google/protobuf/descriptor.h>

#include <cmath>
#include <limits>

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;

// Exercises lookup of protobuf messages by textual path, the conversion of field values to and
// from QVariant, and the helpers that turn a number into a colour. A table-driven test takes its
// rows from the slot of the same name ending in _data, which Qt Test runs first; the other tests
// build their cases inline. Messages are built afresh inside the test functions, so nothing
// written for one row reaches the next. Lookups are judged by pointer identity, conversions by
// type and value, and calls that must leave a message alone by comparing its serialised bytes
// before and after. The metatype declaration lets PathRelation be used as a test column.
Q_DECLARE_METATYPE(PathRelation)

namespace {

const FieldDescriptor *fieldOf(const Message &message, const char *name)
{
    // The lookup covers the message's own declared fields and gives null for a name it does not
    // have. The assertion stops a mistyped name in builds where Q_ASSERT is active. The descriptor
    // belongs to the descriptor pool, so callers must not delete it.
    const FieldDescriptor *field = message.GetDescriptor()->FindFieldByName(name);
    Q_ASSERT(field);
    return field;
}

// Three elements named first, second, third.
reflectiontest::AllTypes withThreeInners()
{
    // Three elements give the index rows their limits: 0 to 2 counted from the front, -3 to -1
    // counted from the end.
    reflectiontest::AllTypes message;
    for (const char *name : {"first", "second", "third"})
        message.add_inners()->set_name(name);
    return message;
}

// Groups "Engine" (one expression) and "Chassis" (three).
api::PellarisClientConfig mathConfig()
{
    // The groups differ in size so that an index resolved against the wrong one shows up:
    // expressions[-1] is element 0 in "Engine" but element 2 in "Chassis".
    api::PellarisClientConfig config;
    auto *engine = config.mutable_math()->add_groups();
    engine->set_name("Engine");
    engine->add_expressions()->set_name("a");
    auto *chassis = config.mutable_math()->add_groups();
    chassis->set_name("Chassis");
    for (const char *name : {"b", "c", "d"})
        chassis->add_expressions()->set_name(name);
    return config;
}

// Compares the colour channels within one 8-bit step, which absorbs the rounding of blended
// values, but demands full opacity exactly. A translucent or invalid colour therefore fails even
// when its red, green and blue match.
bool sameColour(const QColor &actual, double r, double g, double b)
{
    const double tolerance = 1.0 / 255;
    return actual.isValid() && std::abs(actual.redF() - r) <= tolerance && std::abs(actual.greenF() - g) <= tolerance
        && std::abs(actual.blueF() - b) <= tolerance && actual.alphaF() == 1.0f;
}

} // namespace

// Qt Test runs the private slots as tests and pairs them with their _data slots by name, so
// renaming one of a pair means renaming the other.
class TestProtobufReflection : public QObject
{
    Q_OBJECT

private slots:
    void splitIndexedName_data();
    void splitIndexedName();
    void splitFieldPath_data();
    void splitFieldPath();
    void navigation_data();
    void navigation();
    void navigationThroughUnsetParts();
    void resolveNegativeIndices_data();
    void resolveNegativeIndices();
    void comparePaths_data();
    void comparePaths();
    void resolveAllNegativeIndices_data();
    void resolveAllNegativeIndices();
    void singularFieldPerType_data();
    void singularFieldPerType();
    void repeatedFieldPerType_data();
    void repeatedFieldPerType();
    void fieldsNeverWritten();
    void messageAsHash();
    void gradientColour_data();
    void gradientColour();
    void topEndsTheLastBand();
    void blendStaysOpaqueAndInRange();
    void contrastingColour_data();
    void contrastingColour();
};

void TestProtobufReflection::splitIndexedName_data()
{
    QTest::addColumn<QString>("piece");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("index");
    QTest::newRow("index") << "channels[3]"
                           << "channels" << 3;
    QTest::newRow("negative") << "channels[-1]"
                              << "channels" << -1;
    QTest::newRow("four characters") << "a[7]"
                                     << "a" << 7;
    // A null name marks a piece that was not split. The index cannot serve as that mark, because 0
    // is also a valid index and the result for text that is not a number.
    QTest::newRow("three characters") << "a[]" << QString() << 0;
    QTest::newRow("no bracket") << "channels" << QString() << 0;
    // The split is made at the last opening bracket, so "x[1][2]" keeps "x[1]" as its name and
    // yields 2.
    QTest::newRow("last bracket") << "x[1][2]"
                                  << "x[1]" << 2;
    // A bracketed piece still counts as indexed when its content is not a number: the name is
    // returned and the index falls back to 0.
    QTest::newRow("not a number") << "channels[x]"
                                  << "channels" << 0;
}

void TestProtobufReflection::splitIndexedName()
{
    QFETCH(QString, piece);
    QFETCH(QString, name);
    QFETCH(int, index);
    // The leading :: is required here and in the other tests named after the function they check,
    // since inside the class the plain name would find the slot.
    const auto [actualName, actualIndex] = ::splitIndexedName(piece);
    QCOMPARE(actualName, name);
    // QString treats null and empty as equal, so the comparison above would accept an empty name
    // where a null one is expected. This line tells them apart.
    QCOMPARE(actualName.isNull(), name.isNull());
    QCOMPARE(actualIndex, index);
}

void TestProtobufReflection::splitFieldPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("field");
    QTest::newRow("top level") << "math"
                               << ""
                               << "math";
    QTest::newRow("nested") << "math.groups[1].name"
                            << "math.groups[1]"
                            << "name";
    QTest::newRow("empty") << ""
                           << ""
                           << "";
    // The split is made at the last dot and nothing is tidied, so "a..b" leaves the parent "a."
    // with its trailing dot.
    QTest::newRow("empty piece") << "a..b"
                                 << "a."
                                 << "b";
}

void TestProtobufReflection::splitFieldPath()
{
    QFETCH(QString, path);
    QFETCH(QString, parent);
    QFETCH(QString, field);
    const auto [actualParent, actualField] = ::splitFieldPath(path);
    QCOMPARE(actualParent, parent);
    // A path without a parent must give an empty string rather than a null one, a difference that
    // QCOMPARE on strings does not see.
    QVERIFY(!actualParent.isNull());
    QCOMPARE(actualField, field);
}

void TestProtobufReflection::navigation_data()
{
    // The element expected (-1: the message itself, -2: the singular inner, -3: nothing).
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("element");
    QTest::newRow("empty path") << "" << -1;
    QTest::newRow("first") << "inners[0]" << 0;
    QTest::newRow("last") << "inners[2]" << 2;
    // A negative index counts from the end: with three elements, -1 becomes 3 - 1 = 2 and -3
    // becomes 0. An index of -4 would become -1, which is out of range and finds nothing.
    QTest::newRow("-1") << "inners[-1]" << 2;
    QTest::newRow("-size") << "inners[-3]" << 0;
    QTest::newRow("below -size") << "inners[-4]" << -3;
    QTest::newRow("size") << "inners[3]" << -3;
    QTest::newRow("singular message") << "inner" << -2;
    QTest::newRow("empty piece") << "inner..value" << -3;
    QTest::newRow("leading dot") << ".inner" << -3;
    QTest::newRow("no such field") << "outer" << -3;
    QTest::newRow("scalar") << "i32" << -3;
    // A repeated message field needs an index and a singular one must not have one; either
    // mismatch finds nothing instead of falling back to the first element.
    QTest::newRow("repeated without index") << "inners" << -3;
    QTest::newRow("singular with index") << "inner[0]" << -3;
    QTest::newRow("repeated scalar with index") << "numbers[0]" << -3;
    QTest::newRow("through a scalar") << "inners[0].value" << -3;
    QTest::newRow("empty field") << "counts[0]" << -3;
}

void TestProtobufReflection::navigation()
{
    QFETCH(QString, path);
    QFETCH(int, element);
    reflectiontest::AllTypes message = withThreeInners();
    // Gives numbers an element 0, so the "numbers[0]" row finds nothing because the element is a
    // scalar and not because the list is empty.
    message.add_numbers(1);
    // Makes inner present before its address is taken. While it is unset, inner() refers to the
    // shared default instance, which is not the object that mutable navigation would return.
    message.mutable_inner();
    // Turns the row's code into the address the lookup must return. Comparing addresses shows that
    // the result is the part stored in this message and not a copy.
    const Message *expected = element == -1 ? &message
        : element == -2                     ? static_cast<const Message *>(&message.inner())
        : element == -3                     ? nullptr
                                            : &message.inners(element);
    QCOMPARE(static_cast<const Message *>(findMessageByPath(&message, path)), expected);
    QCOMPARE(readMessageByPath(&message, path), expected);
    // resolvePathPiece takes one piece, so paths with a dot and the empty path are left out.
    if (!path.contains(QLatin1Char('.')) && !path.isEmpty()) {
        const auto [resolved, index] = resolvePathPiece(&message, path);
        QCOMPARE(static_cast<const Message *>(resolved), expected);
        // The returned index is already resolved, so "inners[-1]" reports 2. It is 0 both for a
        // singular message and when nothing was found, which means callers have to look at the
        // pointer first.
        QCOMPARE(index, element >= 0 ? element : 0);
    }
}

void TestProtobufReflection::navigationThroughUnsetParts()
{
    api::PellarisClientConfig config;
    // The lookup fails because channels is empty, yet it has already passed through userChannels
    // by then. A failed mutable lookup can therefore still change the message.
    QVERIFY(!findMessageByPath(&config, QStringLiteral("userChannels.channels[0]")));
    // Mutable navigation makes what it passes through present, as the callers that write expect.
    QVERIFY(config.has_userchannels());
    // math was unset until now. Equal pointers show that the lookup returned the submessage held
    // by config itself, so writes through the result reach config.
    QCOMPARE(findMessageByPath(&config, QStringLiteral("math")), config.mutable_math());
    QVERIFY(!resolvePathPiece(nullptr, QStringLiteral("math")).first);
}

void TestProtobufReflection::resolveNegativeIndices_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("resolved");
    // "math.groups" has two elements, so -1 becomes 1. The expressions of that group, "Chassis",
    // number three, so the next -1 becomes 2. Later indices depend on the element chosen by
    // earlier ones, so pieces have to be resolved from left to right.
    QTest::newRow("two levels") << "math.groups[-1].expressions[-1].name"
                                << "math.groups[1].expressions[2].name";
    QTest::newRow("-size") << "math.groups[-2].name"
                           << "math.groups[0].name";
    // An index in the last piece is left as written; only the pieces leading to it are resolved.
    // resolveAllNegativeIndices is the variant that also resolves the last one.
    QTest::newRow("last piece kept") << "math.groups[-1]"
                                     << "math.groups[-1]";
    QTest::newRow("last indexed piece kept") << "math.groups[-1].expressions[-1]"
                                             << "math.groups[1].expressions[-1]";
    QTest::newRow("no minus") << "math.groups[1].name"
                              << "math.groups[1].name";
    QTest::newRow("no such field") << "math.nosuchfield[-1].name"
                                   << "math.nosuchfield[-1].name";
    // With two groups, -3 would become -1. An index that cannot be resolved leaves the text
    // unchanged instead of being clamped to the first element.
    QTest::newRow("below -size") << "math.groups[-3].name"
                                 << "math.groups[-3].name";
    QTest::newRow("through an unset part") << "userChannels.channels[-1].name"
                                           << "userChannels.channels[-1].name";
    // A minus sign outside the brackets is not a negative index, so its presence in the path must
    // not alter anything.
    QTest::newRow("minus after the bracket") << "math.groups[1]-.name"
                                             << "math.groups[1]-.name";
}

void TestProtobufReflection::resolveNegativeIndices()
{
    QFETCH(QString, path);
    QFETCH(QString, resolved);
    const api::PellarisClientConfig config = mathConfig();
    const std::string before = config.SerializeAsString();
    QCOMPARE(::resolveNegativeIndices(&config, path), resolved);
    // The bytes would differ even if resolving had only created an empty submessage, since a
    // submessage that is present is serialised with its tag and a zero length.
    QCOMPARE(config.SerializeAsString(), before);
    QVERIFY(!config.has_userchannels());
}

void TestProtobufReflection::resolveAllNegativeIndices_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("resolved");
    // How each stands to "math.groups[1]", the element a model on "math.groups[-1]" resolved.
    QTest::addColumn<int>("relation");
    QTest::newRow("last piece") << "math.groups[-1]"
                                << "math.groups[1]" << int(PathRelation::Same);
    // Both indices are resolved, the last piece included: groups[-1] is element 1, and -3 among
    // its three expressions is 3 - 3 = 0. The result lies one level below the reference, hence
    // Child.
    QTest::newRow("every piece") << "math.groups[-1].expressions[-3]"
                                 << "math.groups[1].expressions[0]" << int(PathRelation::Child);
    QTest::newRow("inner piece") << "math.groups[-1].name"
                                 << "math.groups[1].name" << int(PathRelation::Child);
    // The unresolved index stays in the text, and "math.groups[-3]" then compares as another
    // element of the same list.
    QTest::newRow("out of range kept") << "math.groups[-3]"
                                       << "math.groups[-3]" << int(PathRelation::Sibling);
    QTest::newRow("another element") << "math.groups[-2]"
                                     << "math.groups[0]" << int(PathRelation::Sibling);
    QTest::newRow("the list") << "math.groups"
                              << "math.groups" << int(PathRelation::Same);
    QTest::newRow("through an unset part") << "userChannels.channels[-1]"
                                           << "userChannels.channels[-1]" << int(PathRelation::Unrelated);
}

void TestProtobufReflection::resolveAllNegativeIndices()
{
    QFETCH(QString, path);
    QFETCH(QString, resolved);
    QFETCH(int, relation);
    const api::PellarisClientConfig config = mathConfig();
    QCOMPARE(::resolveAllNegativeIndices(&config, path), resolved);
    // The path has to be resolved before it is compared. As plain text "math.groups[-1]" and
    // "math.groups[1]" are different elements and would give Sibling, while the row for the last
    // piece expects Same.
    QCOMPARE(int(changedPathRelation(&config, path, QStringLiteral("math.groups[1]"))), relation);
    QVERIFY(!config.has_userchannels());
}

void TestProtobufReflection::comparePaths_data()
{
    QTest::addColumn<QString>("test");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<PathRelation>("relation");
    QTest::newRow("same") << "a.b"
                          << "a.b" << PathRelation::Same;
    QTest::newRow("both empty") << ""
                                << "" << PathRelation::Same;
    // The relation tells what the first path is to the second. An index at the end of only one of
    // them is disregarded, so a list and one of its elements count as Same; two different indices
    // make Siblings.
    QTest::newRow("element of the field") << "channels[3]"
                                          << "channels" << PathRelation::Same;
    QTest::newRow("field of the element") << "a.channels"
                                          << "a.channels[1]" << PathRelation::Same;
    QTest::newRow("other elements") << "a.channels[1]"
                                    << "a.channels[2]" << PathRelation::Sibling;
    QTest::newRow("child") << "channels[3].name"
                           << "channels" << PathRelation::Child;
    QTest::newRow("text prefix only") << "channelsX.y"
                                      << "channels" << PathRelation::Child;
    QTest::newRow("grandchild") << "a.b.c"
                                << "a" << PathRelation::Grandchild;
    // Depth decides the name: one level below the reference is Child, two is Grandchild and three
    // is already Descendant. The upward relations mirror this.
    QTest::newRow("descendant") << "a.b.c.d"
                                << "a" << PathRelation::Descendant;
    QTest::newRow("parent") << "a"
                            << "a.b" << PathRelation::Parent;
    QTest::newRow("grandparent") << "a"
                                 << "a.b.c" << PathRelation::Grandparent;
    QTest::newRow("ancestor") << "a"
                              << "a.b.c.d" << PathRelation::Ancestor;
    // Paths of a single piece share the empty parent, which makes any two different top-level
    // fields in these rows siblings.
    QTest::newRow("single pieces") << "math"
                                   << "userChannels" << PathRelation::Sibling;
    QTest::newRow("same parent") << "a.b"
                                 << "a.c" << PathRelation::Sibling;
    QTest::newRow("other parents") << "a.b"
                                   << "c.d" << PathRelation::Unrelated;
    QTest::newRow("other depth, no prefix") << "a.b"
                                            << "c" << PathRelation::Unrelated;
}

void TestProtobufReflection::comparePaths()
{
    QFETCH(QString, test);
    QFETCH(QString, reference);
    QFETCH(PathRelation, relation);
    QCOMPARE(::comparePaths(test, reference), relation);
}

void TestProtobufReflection::singularFieldPerType_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QVariant>("written");
    QTest::addColumn<QVariant>("read");
    // The value written may be of another type than the field; it is converted on the way in, and
    // reading gives the field's own type. Here the text "2.5" comes back as the double 2.5.
    QTest::newRow("double") << QByteArray("d") << QVariant(QStringLiteral("2.5")) << QVariant(2.5);
    QTest::newRow("float") << QByteArray("f") << QVariant(1.25) << QVariant(1.25f);
    QTest::newRow("int64") << QByteArray("i64") << QVariant(-5) << QVariant(qlonglong(-5));
    // 2 to the power of 40 does not fit into 32 bits, so a conversion passing through int would
    // lose it. The largest unsigned value below does the same for a detour through a signed type.
    QTest::newRow("sfixed64") << QByteArray("sf64") << QVariant(qlonglong(1) << 40) << QVariant(qlonglong(1) << 40);
    QTest::newRow("sint64") << QByteArray("si64") << QVariant(-3) << QVariant(qlonglong(-3));
    QTest::newRow("uint64") << QByteArray("u64") << QVariant(std::numeric_limits<qulonglong>::max())
                            << QVariant(std::numeric_limits<qulonglong>::max());
    QTest::newRow("fixed64") << QByteArray("f64") << QVariant(7) << QVariant(qulonglong(7));
    QTest::newRow("int32") << QByteArray("i32") << QVariant(-9) << QVariant(-9);
    // Text that is not a number is written as 0; the write is not skipped.
    QTest::newRow("int32 from text") << QByteArray("i32") << QVariant(QStringLiteral("abc")) << QVariant(0);
    QTest::newRow("sfixed32") << QByteArray("sf32") << QVariant(11) << QVariant(11);
    QTest::newRow("sint32") << QByteArray("si32") << QVariant(-12) << QVariant(-12);
    QTest::newRow("uint32") << QByteArray("u32") << QVariant(QStringLiteral("12")) << QVariant(12u);
    QTest::newRow("fixed32") << QByteArray("f32") << QVariant(13u) << QVariant(13u);
    QTest::newRow("bool") << QByteArray("b") << QVariant(1) << QVariant(true);
    QTest::newRow("string") << QByteArray("s") << QVariant(QStringLiteral("Grüße"))
                            << QVariant(QStringLiteral("Grüße"));
    // The explicit length of 5 keeps the zero character inside the QString; without it the
    // conversion would stop at "ab" and the row would test nothing. What is read back ends before
    // the zero.
    QTest::newRow("string cut at zero") << QByteArray("s") << QVariant(QString::fromUtf8("ab\0cd", 5))
                                        << QVariant(QStringLiteral("ab"));
    QTest::newRow("enum") << QByteArray("e") << QVariant(2) << QVariant(2);
    // An enum number without a declared name is kept as it is and neither rejected nor replaced by
    // the default.
    QTest::newRow("enum unknown to the schema") << QByteArray("e") << QVariant(7) << QVariant(7);
    QTest::newRow("bytes") << QByteArray("by") << QVariant(QVariantList{0, 255}) << QVariant(QVariantList{0, 255});
    // Bytes travel as a list of integers of which the low eight bits count: 322 is 256 + 66, so it
    // is stored as 66, or 0x42.
    QTest::newRow("bytes low eight bits")
        << QByteArray("by") << QVariant(QVariantList{65, 322}) << QVariant(QVariantList{0x41, 0x42});
    // Writing 0 to this field tests presence: the value equals the default, but the field must
    // still be reported as set.
    QTest::newRow("proto3 optional") << QByteArray("maybe") << QVariant(0) << QVariant(0);
}

void TestProtobufReflection::singularFieldPerType()
{
    QFETCH(QByteArray, field);
    QFETCH(QVariant, written);
    QFETCH(QVariant, read);
    reflectiontest::AllTypes message;
    const FieldDescriptor *descriptor = fieldOf(message, field.constData());
    setFieldValue(&message, descriptor, written);
    const QVariant actual = fieldValue(&message, descriptor);
    // QVariant equality converts between numeric types, so an int 7 would equal an unsigned 64-bit
    // 7. The type is compared separately to pin down what callers receive.
    QCOMPARE(actual.metaType(), read.metaType());
    QCOMPARE(actual, read);
    // Writing a value marks a field with presence present, zero or not.
    if (descriptor->has_presence())
        QVERIFY(message.GetReflection()->HasField(message, descriptor));
    // Checks the stored bytes through the generated accessor. A reader and a writer that shared
    // the same mistake would still agree with each other in the round trip above.
    if (field == "by") {
        std::string stored;
        for (const QVariant &byte : read.toList())
            stored.push_back(char(byte.toInt()));
        QCOMPARE(message.by(), stored);
    }
}

void TestProtobufReflection::repeatedFieldPerType_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QVariant>("written");
    QTest::addColumn<QVariant>("read");
    QTest::newRow("int32") << QByteArray("numbers") << QVariant(QStringLiteral("5")) << QVariant(5);
    QTest::newRow("string") << QByteArray("words") << QVariant(QStringLiteral("x")) << QVariant(QStringLiteral("x"));
    QTest::newRow("enum") << QByteArray("colours") << QVariant(2) << QVariant(2);
    QTest::newRow("double") << QByteArray("values") << QVariant(0.5) << QVariant(0.5);
}

void TestProtobufReflection::repeatedFieldPerType()
{
    QFETCH(QByteArray, field);
    QFETCH(QVariant, written);
    QFETCH(QVariant, read);
    reflectiontest::AllTypes message;
    // All four lists get two elements whichever row runs, so the one under test has element 1 to
    // overwrite and element 0 as a witness.
    message.add_numbers(1);
    message.add_numbers(2);
    message.add_words("a");
    message.add_words("b");
    message.add_colours(reflectiontest::COLOUR_RED);
    message.add_colours(reflectiontest::COLOUR_RED);
    message.add_values(1.0);
    message.add_values(2.0);
    const FieldDescriptor *descriptor = fieldOf(message, field.constData());
    // Read before the write, so that the comparison of the whole list further down proves element
    // 0 was left untouched.
    const QVariant first = repeatedFieldValue(&message, descriptor, 0);

    setRepeatedFieldValue(&message, descriptor, 1, written);
    QCOMPARE(fieldSize(&message, descriptor), 2);
    QCOMPARE(repeatedFieldValue(&message, descriptor, 1).metaType(), read.metaType());
    QCOMPARE(repeatedFieldValue(&message, descriptor, 1), read);
    QCOMPARE(fieldValue(&message, descriptor), QVariant(QVariantList{first, read}));

    // Never an append, and nothing outside 0 to size - 1.
    const std::string before = message.SerializeAsString();
    // Index 2 equals the size, which is where an append would land; like -1 it must be ignored.
    // Lists can only be changed in place through this function, not grown.
    setRepeatedFieldValue(&message, descriptor, 2, written);
    setRepeatedFieldValue(&message, descriptor, -1, written);
    QCOMPARE(message.SerializeAsString(), before);
    QVERIFY(!repeatedFieldValue(&message, descriptor, 2).isValid());
    QVERIFY(!repeatedFieldValue(&message, descriptor, -1).isValid());
}

void TestProtobufReflection::fieldsNeverWritten()
{
    reflectiontest::AllTypes message = withThreeInners();
    message.add_blobs("AB");
    message.set_i32(4);
    message.add_numbers(1);
    const std::string before = message.SerializeAsString();

    // Repeated bytes elements have no value of their own.
    const FieldDescriptor *blobs = fieldOf(message, "blobs");
    QVERIFY(!repeatedFieldValue(&message, blobs, 0).isValid());
    // The list still holds one entry per element, an invalid QVariant for the blob, so positions
    // and length match the field.
    QCOMPARE(fieldValue(&message, blobs), QVariant(QVariantList{QVariant()}));
    setRepeatedFieldValue(&message, blobs, 0, QVariantList{1, 2});
    // Message fields, wrong cardinality, and fields of another message type.
    setFieldValue(&message, fieldOf(message, "inner"), QVariantHash{{QStringLiteral("value"), 3}});
    setRepeatedFieldValue(&message, fieldOf(message, "inners"), 0, QVariantHash{{QStringLiteral("value"), 3}});
    setFieldValue(&message, fieldOf(message, "numbers"), 9);
    setRepeatedFieldValue(&message, fieldOf(message, "i32"), 0, 9);
    // This descriptor belongs to Inner, not AllTypes. Protobuf reflection treats a descriptor of
    // another message type as a fatal usage error, so the helpers have to check the owner before
    // they use it.
    const FieldDescriptor *foreign = reflectiontest::Inner::descriptor()->FindFieldByName("value");
    setFieldValue(&message, foreign, 9);
    setRepeatedFieldValue(&message, foreign, 0, 9);
    setFieldValue(&message, nullptr, 9);
    setFieldValue(nullptr, foreign, 9);
    // One comparison covers all the rejected writes above, so a failure here does not tell which
    // of them got through.
    QCOMPARE(message.SerializeAsString(), before);
    QVERIFY(!fieldValue(&message, foreign).isValid());
    QCOMPARE(fieldSize(&message, foreign), 0);
    QCOMPARE(fieldSize(&message, fieldOf(message, "i32")), 0);

    // A group is neither read nor written; an extension is an ordinary field of its message.
    reflectiontest::Legacy legacy;
    legacy.mutable_block()->set_inner(5);
    const FieldDescriptor *block = fieldOf(legacy, "block");
    QVERIFY(!fieldValue(&legacy, block).isValid());
    setFieldValue(&legacy, block, 1);
    QCOMPARE(legacy.block().inner(), 5);
    legacy.add_entry()->set_key("k");
    QVERIFY(!repeatedFieldValue(&legacy, fieldOf(legacy, "entry"), 0).isValid());
    // Looking up a field by name in the message descriptor does not cover extensions, so the
    // extension is fetched from the generated pool by its full name.
    const FieldDescriptor *extension = google::protobuf::DescriptorPool::generated_pool()->FindExtensionByName(
        "reflectiontest.note");
    QVERIFY(extension);
    setFieldValue(&legacy, extension, QStringLiteral("hello"));
    QCOMPARE(legacy.GetExtension(reflectiontest::note), std::string("hello"));
    QCOMPARE(fieldValue(&legacy, extension), QVariant(QStringLiteral("hello")));
}

void TestProtobufReflection::messageAsHash()
{
    reflectiontest::AllTypes message;
    // Only total is set. The other three keys expected below therefore show that fields holding
    // their defaults are listed too.
    message.mutable_inner()->set_total(qint64(1) << 40);
    const QVariantHash hash = fieldValue(&message, fieldOf(message, "inner")).toHash();
    // The declared names, zeros and empty text present, 64-bit integers as text (JSON's numbers
    // would lose their low digits).
    QStringList keys = hash.keys();
    // QHash has no defined order, so the keys are sorted before they are compared with the
    // alphabetical list.
    keys.sort();
    QCOMPARE(keys,
             (QStringList{QStringLiteral("name"), QStringLiteral("output_channel"), QStringLiteral("total"),
                          QStringLiteral("value")}));
    QCOMPARE(hash.value(QStringLiteral("value")).toInt(), 0);
    QCOMPARE(hash.value(QStringLiteral("name")), QVariant(QString()));
    QCOMPARE(hash.value(QStringLiteral("total")), QVariant(QStringLiteral("1099511627776")));

    message.add_inners()->set_value(3);
    const QVariant element = repeatedFieldValue(&message, fieldOf(message, "inners"), 0);
    QCOMPARE(element.toHash().value(QStringLiteral("value")).toInt(), 3);

    // Input that is not a complete JSON object gives an empty hash: no text, an array at the top
    // level, and an object that breaks off.
    QVERIFY(jsonToVariantHash("").isEmpty());
    QVERIFY(jsonToVariantHash("[1, 2]").isEmpty());
    QVERIFY(jsonToVariantHash("{\"a\":").isEmpty());
}

void TestProtobufReflection::gradientColour_data()
{
    QTest::addColumn<double>("top");
    QTest::addColumn<double>("bottom");
    QTest::addColumn<QList<QColor>>("stops");
    QTest::addColumn<double>("value");
    QTest::addColumn<QColor>("expected");
    const QList<QColor> redBlue{Qt::red, Qt::blue};
    // Stops run from bottom to top, so red belongs to 0 and blue to 10; 5 lies halfway and mixes
    // them equally.
    QTest::newRow("middle") << 10.0 << 0.0 << redBlue << 5.0 << QColor::fromRgbF(0.5f, 0, 0.5f);
    QTest::newRow("bottom") << 10.0 << 0.0 << redBlue << 0.0 << QColor(Qt::red);
    QTest::newRow("below the bottom") << 10.0 << 0.0 << redBlue << -3.0 << QColor(Qt::red);
    QTest::newRow("top") << 10.0 << 0.0 << redBlue << 10.0 << QColor(Qt::blue);
    // The two ends differ: a value below the bottom takes the first stop, while one above the top
    // turns black.
    QTest::newRow("above the top") << 10.0 << 0.0 << redBlue << 11.0 << QColor(Qt::black);
    QTest::newRow("NaN") << 10.0 << 0.0 << redBlue << std::nan("") << QColor(Qt::black);
    QTest::newRow("no stops") << 10.0 << 0.0 << QList<QColor>() << 5.0 << QColor(Qt::black);
    // A single stop applies whatever the value is, even to 50, which lies far above the top.
    QTest::newRow("one stop") << 10.0 << 0.0 << QList<QColor>{Qt::green} << 50.0 << QColor(Qt::green);
    // Three stops make two bands of width 5. The value 7.5 is halfway through the second, between
    // green and blue, so red has no share.
    QTest::newRow("second band") << 10.0 << 0.0 << QList<QColor>{Qt::red, Qt::green, Qt::blue} << 7.5
                                 << QColor::fromRgbF(0, 0.5f, 0.5f);
    // The default cell scale over 0.2 to 0.9: 0.2 + 4 x 0.175 is 0.8999999999999999.
    const QList<QColor> cells{QColor(QStringLiteral("aqua")), QColor(QStringLiteral("lime")),
                              QColor(QStringLiteral("yellow")), QColor(QStringLiteral("orange")),
                              QColor(QStringLiteral("red"))};
    // With band edges computed by repeated steps, 0.9 lies just past the last one. It must still
    // count as the top and give red, not the black used above the range.
    QTest::newRow("top past a rounded edge") << 0.9 << 0.2 << cells << 0.9 << QColor(Qt::red);
}

void TestProtobufReflection::gradientColour()
{
    QFETCH(double, top);
    QFETCH(double, bottom);
    QFETCH(QList<QColor>, stops);
    QFETCH(double, value);
    QFETCH(QColor, expected);
    const QColor actual = ::gradientColour(top, bottom, stops, value);
    QVERIFY2(sameColour(actual, expected.redF(), expected.greenF(), expected.blueF()),
             qPrintable(actual.name(QColor::HexArgb)));
}

void TestProtobufReflection::topEndsTheLastBand()
{
    // Six stops from 0.1 to 0.3: 0.1 + 5 x 0.04 rounds to just below 0.3.
    const QList<QColor> stops{Qt::red, Qt::red, Qt::red, Qt::red, Qt::green, Qt::blue};
    // Confirms that the rounding this test relies on really occurs; otherwise the checks below
    // could pass without touching the edge case.
    QVERIFY(0.1 + 5 * ((0.3 - 0.1) / 5) < 0.3);
    QVERIFY(sameColour(::gradientColour(0.3, 0.1, stops, 0.3), 0, 0, 1));
    // This is the next double above 0.3. It must already be black, so the top cannot be matched
    // with a tolerance.
    QVERIFY(sameColour(::gradientColour(0.3, 0.1, stops, 0.30000000000000004), 0, 0, 0));
}

void TestProtobufReflection::blendStaysOpaqueAndInRange()
{
    const QColor halfRed = QColor::fromRgbF(1, 0, 0, 0.5f);
    // Averaging the alpha values would give 0.75, which sameColour rejects. The blend has to be
    // opaque although one of its inputs is not.
    QVERIFY(sameColour(blendColours(0, 10, halfRed, Qt::blue, 5), 0.5, 0, 0.5));
    // Positions outside 0 to 10 are clamped to the nearer end: 20 gives the second colour and -10
    // the first. NaN has no nearer end and gives black.
    QVERIFY(sameColour(blendColours(0, 10, Qt::red, Qt::blue, 20), 0, 0, 1));
    QVERIFY(sameColour(blendColours(0, 10, Qt::red, Qt::blue, -10), 1, 0, 0));
    QVERIFY(sameColour(blendColours(0, 10, Qt::red, Qt::blue, std::nan("")), 0, 0, 0));
    // With equal limits there is no range to divide by, and the first colour is returned
    // unchanged, translucency included. That is why QCOMPARE is used here and not sameColour.
    QCOMPARE(blendColours(3, 3, halfRed, Qt::blue, 3), halfRed);
}

void TestProtobufReflection::contrastingColour_data()
{
    QTest::addColumn<QColor>("background");
    QTest::addColumn<bool>("light");
    QTest::newRow("white") << QColor(Qt::white) << true;
    QTest::newRow("black") << QColor(Qt::black) << false;
    // Middle grey counts as light and pure blue as dark, so one channel at full strength is not
    // enough to make a background light.
    QTest::newRow("grey 128") << QColor(128, 128, 128) << true;
    QTest::newRow("blue") << QColor(Qt::blue) << false;
}

void TestProtobufReflection::contrastingColour()
{
    QFETCH(QColor, background);
    QFETCH(bool, light);
    const QColor onLight(Qt::black);
    const QColor onDark(Qt::white);
    // The second argument is the colour to use on light backgrounds and the third the one for dark
    // backgrounds; swapping them would put black on black.
    QCOMPARE(::contrastingColour(background, onLight, onDark), light ? onLight : onDark);
}

// Runs the tests with a QCoreApplication, so no display is needed; QColor is a plain value type
// and works without a GUI application. The moc include that follows is needed because the Q_OBJECT
// class is defined in a source file.
QTEST_GUILESS_MAIN(TestProtobufReflection)
#include "tst_protobufreflection.moc"
