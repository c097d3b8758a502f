// The generated schema classes: pool registration, the wire form the log readers and the
// configuration evaluators depend on, and the presence rules of the client configuration.
#include "constants.pb.h"
#include "log.pb.h"
#include "messages.pb.h"
#include "messages_pellaris.pb.h"
#include "protoschemas.h"
#include "serial.pb.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/util/message_differencer.h>

#include "wirebytes.h"

#include <QtTest>

#include <cmath>
#include <cstring>
#include <string>

using google::protobuf::DescriptorPool;

// Pins the generated protobuf classes against hand-written wire bytes and descriptor facts, so a
// schema edit that moves a field number, changes a type or reorders an enum fails here. Most slots
// build a message, serialise it, compare exact bytes, then parse it back; others ask the
// descriptor pool. Slots share no state, so each can run alone.
class tst_Schemas : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with its table by name: the slot ending in _data runs first, then the
    // test runs once per row. Rename both together.
    void poolHoldsEverySchemaFile_data();
    void poolHoldsEverySchemaFile();
    void anchorFindsEnumsByFullName_data();
    void anchorFindsEnumsByFullName();

    void logHeaderWorkedExamples();
    void logHeaderKeepsCarriedAndUnknownFields();

    void clientConfigPresence();
    void clientConfigPartsSerialiseSeparately();

    void defaultsAreNotWritten();
    void negativeZeroAndNegativeNumbers();
    void repeatedScalarsArePackedAndUnpackedParses();
    void declarationOrderDiffersFromWireOrder();
    void unknownFieldsSurviveCopy();
    void openEnumerationsKeepUnknownNumbers();
    void mergeRules();
    void invalidUtf8FailsParseButSerialises();
    void serialEnumerations();
    void aliasedVersionNumber();
};

void tst_Schemas::poolHoldsEverySchemaFile_data()
{
    // The column name and type must match the QFETCH in the test, which looks the value up by that
    // name at run time.
    QTest::addColumn<QString>("file");
    for (auto name : api::kSchemaFiles)
        QTest::newRow(std::string(name).c_str()) << QString::fromLatin1(name.data(), qsizetype(name.size()));
}

void tst_Schemas::poolHoldsEverySchemaFile()
{
    QFETCH(QString, file);
    // Generated code registers its files in this pool under their .proto name, so a null result
    // means that no such file is linked into the program under that exact name.
    const auto *fd = DescriptorPool::generated_pool()->FindFileByName(file.toStdString());
    QVERIFY2(fd != nullptr, qPrintable(file));
    QCOMPARE(QString::fromStdString(fd->package()), QStringLiteral("api"));
    // Proto3 matters to the later slots: skipped default values, packed repeated numbers and open
    // enums all follow from it.
    QCOMPARE(fd->syntax(), google::protobuf::FileDescriptor::SYNTAX_PROTO3);
    QCOMPARE(fd->service_count(), 0);
    QCOMPARE(fd->extension_count(), 0);
}

void tst_Schemas::anchorFindsEnumsByFullName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("found");
    QTest::newRow("constants enum") << "api.GaugeType" << true;
    QTest::newRow("maths mode") << "api.MathsEvaluationMode" << true;
    QTest::newRow("serial enum") << "api.CanBitRate" << true;
    // The pool indexes full names only, so the same enum that is found as api.GaugeType is not
    // found without its package.
    QTest::newRow("short name") << "GaugeType" << false;
    QTest::newRow("undeclared") << "api.NoSuchEnum" << false;
}

void tst_Schemas::anchorFindsEnumsByFullName()
{
    QFETCH(QString, name);
    QFETCH(bool, found);
    const auto *anchor = api::reflectionAnchor();
    QVERIFY(anchor);
    QCOMPARE(QString::fromStdString(anchor->full_name()), QStringLiteral("api.EnumReflectionAnchor"));
    // Index is the position among the declarations of its kind in the file, so the anchor must
    // stay the first one there.
    QCOMPARE(anchor->index(), 0);
    // Starting from the anchor's own descriptor gives the pool that holds all the linked schema
    // files, so one anchor also reaches enums declared in other files.
    const auto *pool = anchor->file()->pool();
    QCOMPARE(pool->FindEnumTypeByName(name.toStdString()) != nullptr, found);
}

void tst_Schemas::logHeaderWorkedExamples()
{
    api::LogFileHeader header;
    header.set_fileidentity("KAVORILOG");
    header.set_compressiontype(api::NoCompression);
    const std::string plain = header.SerializeAsString();
    // Tag and length take 2 bytes, the text 9, and the enum's tag and value 2, which makes 13.
    QCOMPARE(plain.size(), size_t(13));
    QCOMPARE(bytes(plain).toHex(' '), QByteArray("0a 09 4b 41 56 4f 52 49 4c 4f 47 18 01"));
    QCOMPARE(header.ByteSizeLong(), size_t(13));

    header.add_channelinfo()->set_id(5);
    const std::string withChannel = header.SerializeAsString();
    // Tag 52 is field 10 with a length, 02 is the size of the nested message, and 08 05 is its id.
    // Field 10 is above the header's other numbers, so the earlier bytes stay an unchanged prefix.
    QCOMPARE(bytes(withChannel), bytes(plain) + QByteArray::fromHex("52020805"));

    api::LogFileHeader back;
    QVERIFY(back.ParseFromString(withChannel));
    QCOMPARE(back.channelinfo_size(), 1);
    QCOMPARE(back.channelinfo(0).id(), 5u);
    // A string that was never written reads as empty, not as an error.
    QVERIFY(back.channelinfo(0).name().empty());
    QCOMPARE(int(api::HeaderMagicNumber), 170);
}

void tst_Schemas::logHeaderKeepsCarriedAndUnknownFields()
{
    // A rewritten header differs from the stored one only where the writer changed it.
    api::LogFileHeader stored;
    stored.set_fileidentity("KAVORILOG");
    stored.set_compressiontype(api::LZ44KBlock);
    stored.set_timestamp(1234567);
    stored.set_description("practice");
    std::string wire = stored.SerializeAsString() + raw("f80601"); // field 111, varint 1

    api::LogFileHeader header;
    QVERIFY(header.ParseFromString(wire));
    // Changing a field on the parsed message, rather than filling a new one, is what carries the
    // untouched and unknown fields over.
    header.set_compressiontype(api::NoCompression);
    api::LogFileHeader rewritten;
    QVERIFY(rewritten.ParseFromString(header.SerializeAsString()));
    QCOMPARE(rewritten.timestamp(), uint64_t(1234567));
    QCOMPARE(QString::fromStdString(rewritten.description()), QStringLiteral("practice"));
    // Unknown fields are written after the known ones, so field 111 ends the output although the
    // compression type before it changed.
    QVERIFY(bytes(rewritten.SerializeAsString()).endsWith(QByteArray::fromHex("f80601")));
}

void tst_Schemas::clientConfigPresence()
{
    api::PellarisClientConfig empty;
    QCOMPARE(empty.ByteSizeLong(), size_t(0));
    QVERIFY(!empty.has_math());
    QCOMPARE(empty.math().groups_size(), 0); // absent reads as the default instance

    api::PellarisClientConfig present;
    // Calling the mutable accessor is enough to mark a submessage present, even if nothing is set
    // in it. Each part then costs two bytes, a tag and a zero length, so present but empty differs
    // from absent.
    present.mutable_math();
    present.mutable_userchannels();
    present.mutable_tablechannels();
    const std::string wire = present.SerializeAsString();
    QCOMPARE(bytes(wire).toHex(' '), QByteArray("0a 00 12 00 1a 00"));

    api::PellarisClientConfig back;
    QVERIFY(back.ParseFromString(wire));
    QVERIFY(back.has_math() && back.has_userchannels() && back.has_tablechannels());

    api::PellarisClientConfig fromEmpty;
    // Zero bytes are a valid message with every field at its default, so parsing succeeds and
    // success alone does not prove that there was any content.
    QVERIFY(fromEmpty.ParseFromString(std::string()));
    QVERIFY(
        google::protobuf::util::MessageDifferencer::Equals(fromEmpty, api::PellarisClientConfig::default_instance()));
}

void tst_Schemas::clientConfigPartsSerialiseSeparately()
{
    // Only the tables part present: the maths bytes are empty, equal content gives equal bytes.
    api::PellarisClientConfig config;
    auto *table = config.mutable_tablechannels()->add_tablechannels();
    table->set_name("Boost target");
    table->set_outputchannelid(0x1100C001);
    // The read accessor returns the default instance and does not create the part, so config still
    // has no maths after this line.
    QVERIFY(config.math().SerializeAsString().empty());

    api::PellarisClientConfig copy(config);
    QCOMPARE(bytes(copy.tablechannels().SerializeAsString()), bytes(config.tablechannels().SerializeAsString()));
    api::Math emptyMath;
    QCOMPARE(emptyMath.ByteSizeLong(), size_t(0));

    api::MathExpression expression;
    // An unset proto3 enum reads as its zero value, so this also pins ContinuousEvaluation to
    // number 0.
    QCOMPARE(expression.evaluationmode(), api::ContinuousEvaluation);
}

void tst_Schemas::defaultsAreNotWritten()
{
    // These scalar fields have no presence: setting one to zero, empty or false leaves nothing on
    // the wire, and a reader cannot tell it from unset.
    api::ChannelProperties p;
    p.set_id(0);
    p.set_name("");
    p.set_interpolate(false);
    p.set_displaymin(0.0f);
    QCOMPARE(p.ByteSizeLong(), size_t(0));

    api::TableChannel t;
    // Submessages do track presence, so an empty table is still written and survives the round
    // trip.
    t.mutable_table();
    QCOMPARE(bytes(t.SerializeAsString()).toHex(' '), QByteArray("1a 00"));
    api::TableChannel back;
    QVERIFY(back.ParseFromString(t.SerializeAsString()));
    QVERIFY(back.has_table());
}

void tst_Schemas::negativeZeroAndNegativeNumbers()
{
    api::ChannelProperties p;
    // Negative zero equals 0.0 in a comparison, but its sign bit is set and the serialiser tests
    // the bits, so the field is written.
    p.set_lowpassfrequencyhz(-0.0);
    const std::string wire = p.SerializeAsString();
    QCOMPARE(wire.size(), size_t(2 + 8)); // two-byte tag of field 19, eight bytes
    api::ChannelProperties back;
    QVERIFY(back.ParseFromString(wire));
    QVERIFY(std::signbit(back.lowpassfrequencyhz()));

    api::MathExpression e;
    e.set_evaluationmode(static_cast<api::MathsEvaluationMode>(-1));
    // A negative enum number is sign-extended to 64 bits and needs a ten-byte varint, after the
    // one-byte tag.
    QCOMPARE(e.SerializeAsString().size(), size_t(1 + 10));
}

void tst_Schemas::repeatedScalarsArePackedAndUnpackedParses()
{
    api::TableRow row;
    row.add_columns(1.0);
    row.add_columns(2.5);
    const QByteArray packed = bytes(row.SerializeAsString());
    // Packed form is one tag and one length, hex 10 or 16, followed by two eight-byte doubles.
    QCOMPARE(packed.left(2).toHex(' '), QByteArray("0a 10"));
    QCOMPARE(packed.size(), 2 + 16);

    // The same two values as two unpacked records (wire type 1).
    std::string unpacked;
    for (double v : {1.0, 2.5}) {
        // Tag 09 is field 1 with wire type 1, repeated before each value. The memcpy gives the
        // right bytes on a little-endian host, since the wire form is little-endian.
        unpacked.push_back(char(0x09));
        char b[8];
        std::memcpy(b, &v, 8);
        unpacked.append(b, 8);
    }
    api::TableRow back;
    QVERIFY(back.ParseFromString(unpacked));
    QCOMPARE(back.columns_size(), 2);
    QCOMPARE(back.columns(1), 2.5);

    api::Table table;
    table.add_columnheaders(1);
    table.add_rowheaders(2);
    const QByteArray t = bytes(table.SerializeAsString());
    QCOMPARE(t.at(0), char(0x2A));
    // The first list takes a tag, a length and one eight-byte double, bytes 0 to 9, so the tag of
    // the second falls at index 10.
    QCOMPARE(t.at(10), char(0x32));
}

void tst_Schemas::declarationOrderDiffersFromWireOrder()
{
    const auto *d = api::ChannelProperties::descriptor();
    // The argument of field() is a position in declaration order, not a field number: unitsId sits
    // at position 4 but has number 18.
    QCOMPARE(QString::fromStdString(d->field(3)->name()), QStringLiteral("units"));
    QCOMPARE(QString::fromStdString(d->field(4)->name()), QStringLiteral("unitsId"));
    QCOMPARE(QString::fromStdString(d->field(d->field_count() - 1)->name()),
             QStringLiteral("lowpassFrequencyOverrideHz"));

    api::ChannelProperties p;
    p.set_unitsid(7);
    p.set_filterstrength_unused(3);
    p.set_units("bar");
    const QByteArray wire = bytes(p.SerializeAsString());
    // units (4), then filterStrength_UNUSED (17), then unitsId (18): number order.
    QCOMPARE(wire.toHex(' '), QByteArray("22 03 62 61 72 88 01 03 90 01 07"));

    // Either order parses to the same message.
    api::ChannelProperties reordered;
    QVERIFY(reordered.ParseFromString(raw("9001078801032203626172")));
    QVERIFY(google::protobuf::util::MessageDifferencer::Equals(p, reordered));

    const auto *math = api::Math::descriptor()->file();
    QCOMPARE(QString::fromStdString(math->name()), QStringLiteral("messages.proto"));
}

void tst_Schemas::unknownFieldsSurviveCopy()
{
    api::MathVariable v;
    v.set_name("rpm");
    const std::string wire = v.SerializeAsString() + raw("a00601"); // field 100, varint 1
    api::MathVariable parsed;
    QVERIFY(parsed.ParseFromString(wire));
    api::MathVariable copy;
    copy.CopyFrom(parsed);
    QCOMPARE(bytes(copy.SerializeAsString()), bytes(wire));
    // CopyFrom normally clears the target first, so without its check for self-copy this would
    // wipe the message.
    copy.CopyFrom(copy); // onto itself: nothing happens
    QCOMPARE(bytes(copy.SerializeAsString()), bytes(wire));
    // Clear drops unknown fields too, otherwise field 100 would still count in the size.
    copy.Clear();
    QCOMPARE(copy.ByteSizeLong(), size_t(0));
}

void tst_Schemas::openEnumerationsKeepUnknownNumbers()
{
    const std::string wire = raw("30e707"); // field 6, varint 999
    api::MathExpression e;
    QVERIFY(e.ParseFromString(wire));
    // An undeclared number is kept in the field itself, so code that switches on the mode must
    // expect values with no name.
    QCOMPARE(int(e.evaluationmode()), 999);
    QCOMPARE(bytes(e.SerializeAsString()), bytes(wire));
    QVERIFY(api::MathsEvaluationMode_descriptor()->FindValueByNumber(999) == nullptr);
}

void tst_Schemas::mergeRules()
{
    api::MathExpression target;
    target.set_name("abc");
    target.set_outputchannelid(9);
    target.add_inputs()->set_name("a");
    target.add_inputs()->set_name("b");

    api::MathExpression source;
    source.set_expression("a+b");
    for (const char *n : {"c", "d", "e"})
        source.add_inputs()->set_name(n);

    // Merging copies only the source's non-default scalars and appends repeated fields. The empty
    // name and zero id in source therefore leave "abc" and 9 alone, and the inputs grow from 2 to
    // 5.
    target.MergeFrom(source);
    QCOMPARE(QString::fromStdString(target.name()), QStringLiteral("abc"));
    QCOMPARE(target.outputchannelid(), 9u);
    QCOMPARE(QString::fromStdString(target.expression()), QStringLiteral("a+b"));
    QCOMPARE(target.inputs_size(), 5);
    QCOMPARE(QString::fromStdString(target.inputs(0).name()), QStringLiteral("a"));
    QCOMPARE(QString::fromStdString(target.inputs(4).name()), QStringLiteral("e"));
}

void tst_Schemas::invalidUtf8FailsParseButSerialises()
{
    api::LogChannelInfo info;
    info.set_name(std::string("\xff", 1));
    const std::string wire = info.SerializeAsString(); // reported by the runtime, written anyway
    QCOMPARE(bytes(wire).toHex(' '), QByteArray("12 01 ff"));
    api::LogChannelInfo back;
    // Proto3 strings are checked as UTF-8 when parsed, so one bad name makes the whole message
    // fail to parse.
    QVERIFY(!back.ParseFromString(wire));
}

void tst_Schemas::serialEnumerations()
{
    const auto *ids = api::SerialMessageId_descriptor();
    QVERIFY(ids->FindValueByNumber(18) == nullptr);
    QCOMPARE(ids->FindValueByNumber(19)->name(), std::string("LinIdResponse"));
    QCOMPARE(ids->value(17)->number(), 17);
    // Number 18 is skipped, so from here on position and number differ by one and must not be used
    // for each other.
    QCOMPARE(ids->value(18)->number(), 19);
    QVERIFY(api::CanBitRate_descriptor()->FindValueByNumber(5) == nullptr);
    QCOMPARE(api::CanBitRate_descriptor()->value_count(), 5);
}

void tst_Schemas::aliasedVersionNumber()
{
    const auto *v = api::VersionNumber_descriptor();
    // Unknown and Major share number 0. A lookup by number returns the one declared first, so
    // swapping them would change the name shown for 0.
    QCOMPARE(v->FindValueByNumber(0)->name(), std::string("Unknown"));
    QCOMPARE(v->FindValueByName("Major")->number(), 0);
    const auto *led = api::LEDMode_descriptor();
    // Values keep their declaration order and are not sorted by number: 250 comes before 50.
    QCOMPARE(led->value(1)->number(), 250);
    QCOMPARE(led->value(2)->number(), 50);
    // Counts the top-level enums in the anchor's file, so adding or removing one there means
    // updating this number.
    QCOMPARE(api::EnumReflectionAnchor_descriptor()->file()->enum_type_count(), 61);
}

// Runs the slots under a core application without a GUI. The moc include after it is needed
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_Schemas)
#include "tst_schemas.moc"
