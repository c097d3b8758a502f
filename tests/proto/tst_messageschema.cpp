// The device API message file as the descriptors see it: its size, the declaration order
// that reflection and the editors show, the numbers kept out of use, and the wire rules the
// stored configurations and device messages rely on.
#include "messages.pb.h"
#include "messages_pellaris.pb.h"
#include "messages_tollbrae.pb.h"
#include "protoschemas.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/message.h>
#include <google/protobuf/stubs/logging.h>
#include <google/protobuf/unknown_field_set.h>
#include <google/protobuf/util/message_differencer.h>

#include "wirebytes.h"

#include <QtTest>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::FileDescriptor;
using google::protobuf::Message;
using google::protobuf::util::MessageDifferencer;

// Lets a shared pointer to the message base class travel through a QVariant, which the "message"
// column of workedBytes_data() needs. QtTest matches a row's cells to the column type exactly, so
// the rows convert their typed pointers to this type before streaming them.
Q_DECLARE_METATYPE(std::shared_ptr<google::protobuf::Message>)

namespace {

// What the runtime reports while a test runs (its UTF-8 complaints).
QStringList runtimeReports;

// Takes the place of the runtime's log handler while textAndBytesFields() parses and writes.
// Severity, source file and line are dropped, as the test looks only at the text and the number of
// reports.
void collectReport(google::protobuf::LogLevel, const char *, int, const std::string &message)
{
    runtimeReports << QString::fromStdString(message);
}

// Gives lower-case hex with a space between bytes, so expected values have to be written the same
// way. A message with nothing to write gives an empty array.
QByteArray hexOf(const Message &m)
{
    return bytes(m.SerializeAsString()).toHex(' ');
}

// Base-128 encoding as the wire format has it: seven bits per byte, lowest group first. For 300
// the low group is 0x2C and the rest is 2, which gives "ac 02".
std::string varint(uint64_t v)
{
    std::string out;
    // The loop body runs before the test so that 0 still gives one byte, 00. Empty lengths, as in
    // varint(0) for a message without content, rely on that.
    do {
        uint8_t b = v & 0x7F;
        v >>= 7;
        // By now v holds only what is left after the shift, so the continuation bit goes on each
        // byte but the last.
        if (v)
            b |= 0x80;
        out.push_back(char(b));
    } while (v);
    return out;
}

// A field key is the number shifted up by three with the wire type in the low bits: field 2 with
// type 2 gives 0x12. The key is itself a varint, so from number 16 on (16 << 3 = 128) it takes two
// bytes.
std::string tag(int number, int wireType)
{
    return varint((uint64_t(number) << 3) | uint64_t(wireType));
}

// The file is reached through one of its messages; Math merely serves as the way in. fileSize()
// confirms that the result is messages.proto.
const FileDescriptor *messagesFile()
{
    return api::Math::descriptor()->file();
}

// Top-level messages in declaration order, each followed by its nested ones.
std::vector<const Descriptor *> allMessages()
{
    // Goes one level down: a message nested inside a nested one would not be listed. The pointers
    // belong to the descriptor pool, so callers must not delete them.
    std::vector<const Descriptor *> out;
    const FileDescriptor *file = messagesFile();
    for (int i = 0; i < file->message_type_count(); ++i) {
        const Descriptor *d = file->message_type(i);
        out.push_back(d);
        for (int j = 0; j < d->nested_type_count(); ++j)
            out.push_back(d->nested_type(j));
    }
    return out;
}

// Expects the full name with its package, such as "api.Alarm", and gives null when the pool has no
// such message. The pool spans more than one schema file, which is how the TollbraeChannelAlert
// row finds its type.
const Descriptor *messageByName(const QString &name)
{
    return api::reflectionAnchor()->file()->pool()->FindMessageTypeByName(name.toStdString());
}

// Makes an empty message of a type known only at run time. The prototype stays with the factory
// and the caller owns the new object; the result is null when the factory has no generated class
// for the descriptor.
std::unique_ptr<Message> newMessage(const Descriptor *d)
{
    const Message *prototype = google::protobuf::MessageFactory::generated_factory()->GetPrototype(d);
    return std::unique_ptr<Message>(prototype ? prototype->New() : nullptr);
}

// Names the declared schema type, not the C++ type, so an sint32 would be told apart from an int32
// although both are held alike. The words must match the rows of fieldTypeCounts_data().
QString typeName(const FieldDescriptor *f)
{
    switch (f->type()) {
    case FieldDescriptor::TYPE_MESSAGE:
        return QStringLiteral("message");
    case FieldDescriptor::TYPE_ENUM:
        return QStringLiteral("enum");
    default:
        return QString::fromLatin1(f->type_name());
    }
}

} // namespace

// QtTest runs the private slots in the order they are declared, and a slot ending in _data fills
// the rows for its namesake. The first group reads descriptors only; the second builds, writes and
// parses messages. The one thing kept between runs is runtimeReports, which textAndBytesFields()
// clears for itself, so each test can run alone.
class tst_MessageSchema : public QObject
{
    Q_OBJECT

private slots:
    void fileSize();
    void fieldTypeCounts_data();
    void fieldTypeCounts();
    void messageDeclarationOrder();
    void nestedMessagesAreNotMaps();
    void outOfOrderDeclarations();
    void reservedNumbers();
    void obsoleteFieldsKeepTheirSlots();
    void repeatedNumericFieldsArePacked();
    void fieldTypesResolveThroughTheAnchor();
    void keywordFieldNameKeptForPaths();

    void workedBytes_data();
    void workedBytes();
    void defaultEnumerationIsNotWritten();
    void undeclaredEnumerationNumbersKept();
    void textAndBytesFields_data();
    void textAndBytesFields();
    void duplicateUnitIdEntriesSurvive();
    void unusedNumbersParseIntoUnknownFields();
    void obsoleteFieldRoundTrip();
    void tollbraeClientConfigRoundTrip();
};

// Pins the totals of the schema. A field or message added on purpose has to be reflected here as
// well as in the type counts and, for messages, in the declaration order.
void tst_MessageSchema::fileSize()
{
    const FileDescriptor *file = messagesFile();
    QCOMPARE(QString::fromStdString(file->name()), QStringLiteral("messages.proto"));
    QCOMPARE(file->message_type_count(), 203);
    QCOMPARE(file->enum_type_count(), 0);
    QCOMPARE(file->dependency_count(), 2);
    QCOMPARE(QString::fromStdString(file->dependency(0)->name()), QStringLiteral("constants.proto"));
    QCOMPARE(QString::fromStdString(file->dependency(1)->name()), QStringLiteral("serial.proto"));

    const auto messages = allMessages();
    // The 203 top-level messages plus the two nested in DisplayUnitData.
    QCOMPARE(int(messages.size()), 205);

    int fields = 0, repeated = 0, twoByteTags = 0, highest = 0;
    std::string highestName;
    for (const Descriptor *d : messages) {
        // Fields marked `optional` in proto3 are held in synthetic oneofs, which this count
        // includes, so zero rules those out too.
        QCOMPARE(d->oneof_decl_count(), 0);
        QCOMPARE(d->extension_range_count(), 0);
        for (int i = 0; i < d->field_count(); ++i) {
            const FieldDescriptor *f = d->field(i);
            ++fields;
            repeated += f->is_repeated();
            // Numbers up to 15 fit a one-byte key, since 15 << 3 | 7 is 127; 16 already starts at
            // 128.
            twoByteTags += f->number() >= 16;
            // Among singular fields only messages may track presence. A number, text or
            // enumeration at its default therefore looks the same as one that was not set and is
            // left out when writing, which the byte tests below depend on.
            QVERIFY2(!f->has_presence() || f->type() == FieldDescriptor::TYPE_MESSAGE || f->is_repeated(),
                     f->full_name().c_str());
            QVERIFY(!f->is_map());
            // The comparison is strict, so if several fields shared the highest number the first
            // in declaration order would supply the name.
            if (f->number() > highest) {
                highest = f->number();
                highestName = f->full_name();
            }
        }
    }
    QCOMPARE(fields, 989);
    QCOMPARE(repeated, 119);
    QCOMPARE(fields - repeated, 870);
    QCOMPARE(twoByteTags, 82);
    QCOMPARE(highest, 39);
    QCOMPARE(QString::fromStdString(highestName), QStringLiteral("api.GaugeConfig.unitsId"));
}

// One row per schema type. When a field is added, its row here and the totals in fileSize() change
// together.
void tst_MessageSchema::fieldTypeCounts_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("count");
    QTest::newRow("uint32") << "uint32" << 229;
    QTest::newRow("string") << "string" << 185;
    QTest::newRow("message") << "message" << 176;
    QTest::newRow("double") << "double" << 136;
    QTest::newRow("bool") << "bool" << 93;
    QTest::newRow("int32") << "int32" << 73;
    QTest::newRow("enum") << "enum" << 72;
    QTest::newRow("float") << "float" << 17;
    QTest::newRow("uint64") << "uint64" << 6;
    QTest::newRow("bytes") << "bytes" << 2;
}

// Walks the whole schema once for each row. A field of a type that has no row passes unnoticed
// here and shows up only as a changed total in fileSize().
void tst_MessageSchema::fieldTypeCounts()
{
    QFETCH(QString, type);
    QFETCH(int, count);
    // The ten counts add up to all 989 fields, so no other type occurs.
    int found = 0;
    for (const Descriptor *d : allMessages())
        for (int i = 0; i < d->field_count(); ++i)
            found += typeName(d->field(i)) == type;
    QCOMPARE(found, count);
}

// The whole list is compared in order, so a message inserted in the middle moves each later one
// and fails the test even if nothing was renamed.
void tst_MessageSchema::messageDeclarationOrder()
{
    // The message index order that reflection and the configuration editors show.
    const QStringList expected = {
        // 0
        "ModuleStatus", "ModuleList", "ModuleStateRequest", "LogChannelIds", "LogReplayRequest", "LogReplayStatus",
        "Alarm", "Alarms", "ChannelIncrement", "TableRow",
        // 10
        "Table", "AnalogMsg", "CANBusConfig", "AsciiMessage", "DevEchoMessage", "SignalValue", "GaugeConfigText",
        "GaugeConfigValue", "GaugeConfigTime", "AngleToValueMap",
        // 20
        "GaugeConfigDial", "GaugeConfigBar", "GaugeConfigImage", "GaugeConfigCroppedImage",
        "GaugeConfigCroppedCircularImage", "GaugeConfigColourFade", "ValueWithFilename", "GaugeConfigMultiImage",
        "StatusText", "GaugeConfigStatus",
        // 30
        "LayerConfig", "GaugeConfigLayerGroup", "GaugeConfigCamera", "GaugeConfigPanel", "GaugeConfigArcTrack",
        "GaugeConfigLinearScale", "GaugeConfigRadialScale", "LampState", "GaugeConfigLamp", "GaugeConfig",
        // 40
        "UnitConversionFactors", "DisplayUnitData", "ScreenConfig", "GaugeTypes", "ScreenOverlayConfig", "ColorRange",
        "ScreenOverlay", "ScreenNavigation", "Screens", "Layer",
        // 50
        "ActiveScreen", "StaticScreen", "ScreenUpdate", "OverlayUpdate", "SignalValues", "FactorySettings",
        "VersionValue", "SignalConfig", "CanRxConfig", "CanRxMessageGroup",
        // 60
        "CanTxConfig", "CanTxMessageGroup", "SetRxCanConfig", "RxCanConfigRequest", "CanOpenDecode", "CanOpenEncode",
        "CanOpenPDO", "CanOpenNode", "CanOpen", "Obd2Client",
        // 70
        "Obd2ClientService", "Obd2ClientPIDDecode", "Obd2Server", "Obd2ServerService", "Obd2ServerPIDResponse",
        "CanBus", "AnalogConfig", "AnalogFrequencyConfig", "AnalogVoltageConfig", "AnalogConfigHwConfig",
        // 80
        "AnalogConfigInputType", "AnalogCalibrationValues", "ResistanceType", "AnalogCalibrationTable",
        "ChannelProperties", "Condition", "UUID", "UUIDSource", "ConditionSet", "ConditionGroup",
        // 90
        "ConditionTypes", "Conditions", "EventWithValue", "ChannelWithValue", "LoggedChannel", "LoggedEvent",
        "LoggerSettings", "LogGroup", "Logger", "MidiPlayer",
        // 100
        "LogFile", "TimerConfig", "Timers", "GenericTimer", "Display", "Led", "Leds", "Channels", "EnumValue",
        "UserEnum",
        // 110
        "UserEnums", "DisplayEnumDef", "DisplayEnumsData", "InertialConfig", "InertialDeviceConfig", "Vec3",
        "InertialCalibration", "GeoCoordinate", "GeoLine", "GeoRegion",
        // 120
        "GeoWaypoint", "Location", "LocationConfig", "Notification", "Notifications", "InternalAnalog", "FileDatas",
        "FileData", "FileNames", "FileInfo",
        // 130
        "FileInfos", "CANRxMsg", "CANRxMsgGroup", "DateTime", "TimeZone", "TimeZones", "CANBusMsg",
        "AnalogChannelSetting", "AnalogSettings", "TimestampAdjust",
        // 140
        "Serial", "TableChannel", "TableChannels", "PIDControllers", "PIDController", "BrightnessControl",
        "ExportedScreen", "ExportedLayer", "WifiSettings", "MathVariable",
        // 150
        "MathExpression", "MathExpressionGroup", "Math", "CameraConfig", "TestCommand", "TestResult", "LinSlave",
        "LinPayload", "Rs232Payload", "Index",
        // 160
        "Backup", "PersistentChannel", "PersistentChannels", "ConstantEntry", "ConstantSection", "SetupConstants",
        "SwitchInput", "CanPresets", "CanPreset", "TpmsSensor",
        // 170
        "TpmsConfig", "TelemetryProviderConfig", "TelemetryCredentials", "TelemetryConsumerConfig",
        "VoiceCommunicationConfig", "TextCommunicationQuickMessage", "TextCommunicationTrigger",
        "TextCommunicationConfig", "DynoComponent", "UiComponent",
        // 180
        "DynoComponentNumerical", "UiComponentNumerical", "DynoComponentButton", "DynoComponentInput",
        "DynoComponentSlidingPlot", "DynoComponentTimePlot", "DynoComponentXYPlot", "DynoComponentFixedPlot",
        "DynoComponentNumberOnly", "DynoComponentDualNumber",
        // 190
        "GridViewGroup", "GridView", "GridViews", "LoggingViewGroup", "LoggingViewPage", "Bluetooth", "VirtualInput",
        "VirtualInputGroup", "VirtualInputs", "LINFrame",
        // 200
        "LIN", "EnumAssociation", "EnumAssociations"};
    // Checks the list above by itself first, so that a name dropped while editing it is told apart
    // from a change in the schema.
    QCOMPARE(expected.size(), 203);
    QStringList declared;
    const FileDescriptor *file = messagesFile();
    for (int i = 0; i < file->message_type_count(); ++i)
        declared << QString::fromStdString(file->message_type(i)->name());
    QCOMPARE(declared, expected);
    // index() counts from zero among the top-level messages, in step with the numbered groups
    // above: ChannelProperties is the fifth name after 80, and the last of 203 messages has index
    // 202.
    QCOMPARE(api::ChannelProperties::descriptor()->index(), 84);
    QCOMPARE(messageByName(QStringLiteral("api.EnumAssociations"))->index(), 202);
}

// A map field is stored as a repeated nested message carrying the map_entry option. UnitIdEntry
// has the look of such an entry but is an ordinary message, so the field is a plain list that may
// hold the same key twice; duplicateUnitIdEntriesSurvive() shows the effect.
void tst_MessageSchema::nestedMessagesAreNotMaps()
{
    const Descriptor *unitData = api::DisplayUnitData::descriptor();
    QCOMPARE(unitData->nested_type_count(), 2);
    QCOMPARE(unitData->nested_type(0), api::DisplayUnitData_UnitIdEntry::descriptor());
    QCOMPARE(unitData->nested_type(1), api::DisplayUnitData_Pair::descriptor());
    QCOMPARE(QString::fromStdString(unitData->nested_type(0)->full_name()),
             QStringLiteral("api.DisplayUnitData.UnitIdEntry"));
    QCOMPARE(QString::fromStdString(unitData->nested_type(1)->full_name()), QStringLiteral("api.DisplayUnitData.Pair"));
    for (int i = 0; i < unitData->nested_type_count(); ++i)
        QVERIFY(!unitData->nested_type(i)->options().map_entry());
    QVERIFY(!unitData->FindFieldByName("channelBaseUnitIds")->is_map());
}

// field(i) counts by position in the schema text, while number() is what goes on the wire. This
// test lists the messages where the two orders differ, then shows that position matters to
// reflection and number to the encoder.
void tst_MessageSchema::outOfOrderDeclarations()
{
    QStringList outOfOrder;
    for (const Descriptor *d : allMessages()) {
        for (int i = 1; i < d->field_count(); ++i) {
            // Comparing neighbours is enough: if some field has a lower number than any declared
            // before it, at least one adjacent pair must step down.
            if (d->field(i)->number() < d->field(i - 1)->number()) {
                outOfOrder << QString::fromStdString(d->name());
                // A message is listed once however many of its fields are out of place.
                break;
            }
        }
    }
    const QStringList expected = {
        "ChannelIncrement",      "SignalValue",         "GaugeConfig",       "SignalConfig", "CanBus",
        "AnalogFrequencyConfig", "AnalogVoltageConfig", "ChannelProperties", "Condition",    "ConditionSet",
        "LoggedChannel",         "PIDController",       "DynoComponent",     "UiComponent"};
    QCOMPARE(outOfOrder, expected);

    // The positions the editors show for the moved fields.
    const Descriptor *gauge = api::GaugeConfig::descriptor();
    // The field declared first carries number 30, so a position can't stand in for a number or the
    // other way round.
    QCOMPARE(gauge->field(0)->number(), 30);
    QCOMPARE(QString::fromStdString(gauge->field(6)->name()), QStringLiteral("opacity"));
    QCOMPARE(QString::fromStdString(gauge->field(12)->name()), QStringLiteral("unitsId"));
    QCOMPARE(QString::fromStdString(api::DynoComponent::descriptor()->field(1)->name()), QStringLiteral("splitRatio"));
    QCOMPARE(QString::fromStdString(api::UiComponent::descriptor()->field(1)->name()), QStringLiteral("splitRatio"));
    QCOMPARE(QString::fromStdString(api::CanBus::descriptor()->field(5)->name()), QStringLiteral("receiveGroups"));

    // The encoder writes number order: rate (2) before channelId (3).
    api::LoggedChannel logged;
    logged.set_channelid(7);
    logged.set_rate(static_cast<api::LogRate>(1));
    // 0x10 is field 2 and 0x18 is field 3, both varints. The channel was set first and still comes
    // second, so the order of the setter calls has no influence.
    QCOMPARE(hexOf(logged), QByteArray("10 01 18 07"));

    // type 3, splitRatio 0.5 and a sliding plot: fields 1, 5, 8.
    api::DynoComponent component;
    component.set_type(static_cast<api::DynoComponentType>(3));
    component.set_splitratio(0.5);
    // Asking for the mutable sub-message is enough to mark it present, so it is written although
    // it is empty.
    component.mutable_slidingplot();
    // "08 03" is field 1 with value 3, "2a 00" is field 5, the empty plot, with length 0, and "41"
    // is field 8 as eight bytes holding 0.5 in little-endian order.
    QCOMPARE(hexOf(component), QByteArray("08 03 2a 00 41 00 00 00 00 00 00 e0 3f"));
}

// Reserving a number stops the schema compiler from accepting a new field under it, so old data
// can't be read as something else. Dropping a reservation fails here.
void tst_MessageSchema::reservedNumbers()
{
    QStringList reserved;
    int messagesWithReserved = 0;
    for (const Descriptor *d : allMessages()) {
        QCOMPARE(d->reserved_name_count(), 0);
        // Adds one per message, not per number: LogGroup contributes three entries to the list but
        // one to this count, which is how 11 entries come from 8 messages.
        messagesWithReserved += d->reserved_range_count() > 0;
        for (int i = 0; i < d->reserved_range_count(); ++i) {
            const auto *range = d->reserved_range(i);
            // The end of a message's reserved range is exclusive, so number 7 alone is held as 7
            // to 8. unusedNumbersParseIntoUnknownFields() takes only the start of each range and
            // would skip numbers if a range were wider.
            QCOMPARE(range->end, range->start + 1); // single numbers, one range each
            reserved << QStringLiteral("%1 %2").arg(QString::fromStdString(d->name())).arg(range->start);
        }
    }
    const QStringList expected = {"GaugeConfigText 7",
                                  "GaugeConfigLinearScale 4",
                                  "ConditionSet 4",
                                  "ConditionTypes 2",
                                  "LoggerSettings 2",
                                  "LogGroup 4",
                                  "LogGroup 7",
                                  "LogGroup 8",
                                  "InertialConfig 7",
                                  "InertialDeviceConfig 2",
                                  "InertialDeviceConfig 3"};
    QCOMPARE(reserved, expected);
    QCOMPARE(messagesWithReserved, 8);
}

// Unlike reserved numbers, these fields are still declared, so their data is parsed into real
// fields and written back; obsoleteFieldRoundTrip() covers that. Both the name and the number are
// compared.
void tst_MessageSchema::obsoleteFieldsKeepTheirSlots()
{
    QStringList obsolete;
    for (const Descriptor *d : allMessages()) {
        for (int i = 0; i < d->field_count(); ++i) {
            const QString name = QString::fromStdString(d->field(i)->name());
            // Both spellings are matched because the schema uses both, and a field's name is part
            // of what reflection shows.
            if (name.endsWith(QLatin1String("_OBSOLETE")) || name.endsWith(QLatin1String("_OBSELETE"))
                || name.endsWith(QLatin1String("_UNUSED")))
                obsolete << QStringLiteral("%1.%2 %3")
                                .arg(QString::fromStdString(d->name()), name)
                                .arg(d->field(i)->number());
        }
    }
    const QStringList expected = {"Screens.imageNames_OBSOLETE 2",
                                  "Screens.brightness_OBSOLETE 3",
                                  "CanRxConfig.groupName_OBSOLETE 5",
                                  "CanTxConfig.groupName_OBSOLETE 7",
                                  "CanBus.receiveMessages_OBSOLETE 4",
                                  "CanBus.transmitMessages_OBSOLETE 5",
                                  "ChannelProperties.filterStrength_UNUSED 17",
                                  "ConditionTypes.dynamicEvents_OBSELETE 1"};
    QCOMPARE(obsolete, expected);
}

// Packed fields put all their values behind one key and one length. The flag is checked for each
// repeated number, and the list then pins which fields those are.
void tst_MessageSchema::repeatedNumericFieldsArePacked()
{
    QStringList packed;
    for (const Descriptor *d : allMessages()) {
        for (int i = 0; i < d->field_count(); ++i) {
            const FieldDescriptor *f = d->field(i);
            // Text, bytes and messages each need their own length and can't be packed.
            // CPPTYPE_STRING covers both text and bytes fields.
            if (f->is_repeated() && f->cpp_type() != FieldDescriptor::CPPTYPE_STRING
                && f->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE) {
                // Reports the field's full name on failure, which the comparison of the list below
                // could not do for a field that merely lost its packing.
                QVERIFY2(f->is_packed(), f->full_name().c_str());
                packed << QString::fromStdString(f->full_name());
            }
        }
    }
    const QStringList expected = {"api.LogChannelIds.channelIds",
                                  "api.LogReplayRequest.channelIds",
                                  "api.TableRow.columns",
                                  "api.Table.columnHeaders",
                                  "api.Table.rowHeaders",
                                  "api.AnalogMsg.val",
                                  "api.AnalogSettings.signalMidpointsDACValue",
                                  "api.LinPayload.data",
                                  "api.Rs232Payload.data",
                                  "api.TelemetryProviderConfig.slowChannels",
                                  "api.TelemetryProviderConfig.fastChannels"};
    QCOMPARE(packed, expected);
}

// Descriptors are compared by address: one pool holds one descriptor per type, so a lookup by name
// and a field's own type must lead to the same object.
void tst_MessageSchema::fieldTypesResolveThroughTheAnchor()
{
    // Enumerations of the imported files resolve to the descriptors the editors find by name.
    const auto *pool = api::reflectionAnchor()->file()->pool();
    const auto *gaugeType = pool->FindEnumTypeByName("api.GaugeType");
    QVERIFY(gaugeType);
    QCOMPARE(api::GaugeConfig::descriptor()->FindFieldByName("type")->enum_type(), gaugeType);
    QCOMPARE(QString::fromStdString(gaugeType->file()->name()), QStringLiteral("constants.proto"));
    QCOMPARE(api::CanBus::descriptor()->FindFieldByName("bitRate")->enum_type(),
             pool->FindEnumTypeByName("api.CanBitRate"));
    // Lookups need the package in front; the bare name finds nothing.
    QVERIFY(!pool->FindEnumTypeByName("GaugeType"));
    QVERIFY(!pool->FindEnumTypeByName("api.GaugeConfig")); // a message, not an enumeration

    // Every field type of the file lies in the same pool.
    for (const Descriptor *d : allMessages()) {
        QCOMPARE(d->file()->pool(), pool);
        for (int i = 0; i < d->field_count(); ++i) {
            const FieldDescriptor *f = d->field(i);
            // message_type() is null for fields that are not messages, as enum_type() is for
            // fields that are not enumerations, so plain numbers and texts pass both tests by.
            if (f->message_type())
                QCOMPARE(pool->FindMessageTypeByName(f->message_type()->full_name()), f->message_type());
            if (f->enum_type())
                QCOMPARE(pool->FindEnumTypeByName(f->enum_type()->full_name()), f->enum_type());
        }
    }
}

// `long` is a C++ keyword, so the generated accessors carry a trailing underscore while the
// descriptor keeps the name as declared. Code that looks fields up by path must use "long".
void tst_MessageSchema::keywordFieldNameKeptForPaths()
{
    // Configuration paths use the schema name; only the C++ accessor is spelled apart.
    const FieldDescriptor *f = api::GeoCoordinate::descriptor()->FindFieldByName("long");
    QVERIFY(f);
    QCOMPARE(f->number(), 2);
    api::GeoCoordinate point;
    point.set_long_(151.2);
    // Reads through reflection what the accessor stored, which shows that both names lead to the
    // same field.
    QCOMPARE(point.GetReflection()->GetDouble(point, f), 151.2);
    QVERIFY(api::Location::descriptor()->FindFieldByName("long"));
}

// Each row pairs a message with its exact bytes. The rows together cover the key layout, number
// order, packing, signed zero, negative numbers and empty messages.
void tst_MessageSchema::workedBytes_data()
{
    QTest::addColumn<std::shared_ptr<Message>>("message");
    QTest::addColumn<QByteArray>("hex");

    // "0a 03" is field 1 with three bytes of text, "10 05" is field 2 and "18 01" is field 3,
    // where true is written as 1.
    auto variable = std::make_shared<api::MathVariable>();
    variable->set_name("rpm");
    variable->set_channelid(5);
    variable->set_generatederivative(true);
    QTest::newRow("MathVariable") << std::shared_ptr<Message>(variable) << QByteArray("0a 03 72 70 6d 10 05 18 01");

    auto math = std::make_shared<api::Math>();
    math->set_version(1);
    QTest::newRow("Math version") << std::shared_ptr<Message>(math) << QByteArray("10 01");

    auto expression = std::make_shared<api::MathExpression>();
    expression->set_evaluationmode(api::EventEvaluation);
    QTest::newRow("MathExpression mode") << std::shared_ptr<Message>(expression) << QByteArray("30 01");

    // The expression is field 4 and the output channel field 3, so the channel comes out first
    // although it was set last.
    auto ordered = std::make_shared<api::MathExpression>();
    ordered->set_expression("a");
    ordered->set_outputchannelid(2);
    QTest::newRow("MathExpression number order") << std::shared_ptr<Message>(ordered) << QByteArray("18 02 22 01 61");

    // The length after the key counts bytes, not values: 1 takes one byte and 300 takes two (ac
    // 02), which makes 3.
    auto lin = std::make_shared<api::LinPayload>();
    lin->add_data(1);
    lin->add_data(300);
    QTest::newRow("LinPayload packed") << std::shared_ptr<Message>(lin) << QByteArray("0a 03 01 ac 02");
    // A packed field without values writes neither key nor length.
    QTest::newRow("LinPayload empty") << std::shared_ptr<Message>(std::make_shared<api::LinPayload>()) << QByteArray();

    // Zero is left out by its bit pattern, not by numeric comparison. Negative zero has the sign
    // bit set, so it is written, with 0x80 in the last byte; positive zero in the next row is
    // dropped.
    auto negativeZero = std::make_shared<api::PersistentChannel>();
    negativeZero->set_value(-0.0);
    QTest::newRow("PersistentChannel -0.0")
        << std::shared_ptr<Message>(negativeZero) << QByteArray("11 00 00 00 00 00 00 00 80");
    auto positiveZero = std::make_shared<api::PersistentChannel>();
    positiveZero->set_value(0.0);
    QTest::newRow("PersistentChannel +0.0") << std::shared_ptr<Message>(positiveZero) << QByteArray();

    // Only the member that was set is written: here the text as field 3, in the next row the
    // number as field 2. The one left at its default takes no bytes.
    auto textConstant = std::make_shared<api::ConstantEntry>();
    textConstant->set_channelid(5);
    textConstant->set_valuestr("abc");
    QTest::newRow("ConstantEntry text") << std::shared_ptr<Message>(textConstant) << QByteArray("08 05 1a 03 61 62 63");
    auto numberConstant = std::make_shared<api::ConstantEntry>();
    numberConstant->set_channelid(5);
    numberConstant->set_value(1.5);
    QTest::newRow("ConstantEntry number")
        << std::shared_ptr<Message>(numberConstant) << QByteArray("08 05 11 00 00 00 00 00 00 f8 3f");

    // The name is field 12 here, not field 1: 12 << 3 | 2 is 0x62. It still fits a one-byte key.
    auto switchInput = std::make_shared<api::SwitchInput>();
    switchInput->set_name("S");
    QTest::newRow("SwitchInput name") << std::shared_ptr<Message>(switchInput) << QByteArray("62 01 53");

    auto tpms = std::make_shared<api::TpmsConfig>();
    tpms->set_lowpressurewarning(1.0);
    QTest::newRow("TpmsConfig") << std::shared_ptr<Message>(tpms) << QByteArray("31 00 00 00 00 00 00 f0 3f");
    auto sensor = std::make_shared<api::TpmsSensor>();
    sensor->set_tyreposition(api::RearRightTyre);
    QTest::newRow("TpmsSensor") << std::shared_ptr<Message>(sensor) << QByteArray("20 04");

    auto preset = std::make_shared<api::CanPreset>();
    // An empty group that is present is written with length 0, which keeps it distinct from no
    // group at all.
    preset->mutable_receivegroup();
    QTest::newRow("CanPreset empty group") << std::shared_ptr<Message>(preset) << QByteArray("12 00");

    // A negative value in a plain integer field is widened to 64 bits before encoding. Seven bits
    // per byte then need ten bytes: nine of ff and a final 01 for the top bit.
    auto adjust = std::make_shared<api::TimestampAdjust>();
    adjust->set_adj(-1);
    QTest::newRow("TimestampAdjust -1") << std::shared_ptr<Message>(adjust)
                                        << QByteArray("08 ff ff ff ff ff ff ff ff ff 01");

    // The same ten bytes inside a packed field, preceded by their length, 0a.
    auto midpoints = std::make_shared<api::AnalogSettings>();
    midpoints->add_signalmidpointsdacvalue(-1);
    QTest::newRow("AnalogSettings negative packed")
        << std::shared_ptr<Message>(midpoints) << QByteArray("12 0a ff ff ff ff ff ff ff ff ff 01");

    // Fields 30 and 31 need two-byte keys: 30 << 3 is 240, written as "f0 01", and 31 << 3 is 248,
    // written as "f8 01". The third byte of each group is the value.
    auto pid = std::make_shared<api::PIDController>();
    pid->set_saturationminchannelid(1);
    pid->set_derivativeofmeasurement(true);
    QTest::newRow("PIDController number order") << std::shared_ptr<Message>(pid) << QByteArray("f0 01 01 f8 01 01");

    // This message comes from the messages_tollbrae file and follows the same rule: an index of -1
    // costs ten bytes, while an index of 0 would not be written.
    auto panel = std::make_shared<api::TollbraePanelState>();
    panel->set_logginggroupindex(-1);
    QTest::newRow("TollbraePanelState -1")
        << std::shared_ptr<Message>(panel) << QByteArray("10 ff ff ff ff ff ff ff ff ff 01");

    // No bytes at all is a valid message, so this row also has workedBytes() parse an empty
    // string.
    auto gauge = std::make_shared<api::GaugeConfig>();
    QTest::newRow("GaugeConfig empty") << std::shared_ptr<Message>(gauge) << QByteArray();
}

// Checks the written bytes, then parses them into a second message and expects the same values and
// the same bytes again.
void tst_MessageSchema::workedBytes()
{
    QFETCH(std::shared_ptr<Message>, message);
    QFETCH(QByteArray, hex);
    QCOMPARE(hexOf(*message), hex);

    // New() on the base class gives an empty message of the row's own concrete type, which the
    // test itself doesn't know.
    std::unique_ptr<Message> back(message->New());
    QVERIFY(back->ParseFromString(message->SerializeAsString()));
    QVERIFY(MessageDifferencer::Equals(*back, *message));
    QCOMPARE(hexOf(*back), hex);
}

// The value numbered 0 is an enumeration's default and has no presence, so choosing it can't be
// told from leaving the field alone.
void tst_MessageSchema::defaultEnumerationIsNotWritten()
{
    api::CanBus bus;
    bus.set_bitrate(api::BitRate0);
    QCOMPARE(bus.ByteSizeLong(), size_t(0));
    bus.set_bitrate(api::BitRate500kbps);
    QCOMPARE(hexOf(bus), QByteArray("30 03"));

    api::CanBus back;
    // A zero spelled out by another writer is accepted, but it is dropped when written again. The
    // meaning survives and the bytes do not, so a byte comparison of foreign data may differ.
    QVERIFY(back.ParseFromString(raw("3000"))); // an explicit zero on the wire
    QCOMPARE(back.bitrate(), api::BitRate0);
    QCOMPARE(back.ByteSizeLong(), size_t(0));
}

void tst_MessageSchema::undeclaredEnumerationNumbersKept()
{
    // The value is the varint "e7 07": 0x67 plus 7 * 128, that is 103 + 896 = 999.
    const std::string wire = raw("10e707"); // type (field 2) = 999
    api::GaugeConfig gauge;
    QVERIFY(gauge.ParseFromString(wire));
    QCOMPARE(int(gauge.type()), 999);
    QVERIFY(!api::GaugeType_IsValid(999));
    QCOMPARE(bytes(gauge.SerializeAsString()), bytes(wire));
    // Proto3 enumerations are open: a number without a declared name stays in the field itself and
    // does not move to the unknown fields, so code that switches over the type must expect such
    // numbers.
    QVERIFY(gauge.GetReflection()->GetUnknownFields(gauge).empty());
    // GetEnumValue() returns the bare number and so works where there is no declared value to
    // describe it.
    QCOMPARE(gauge.GetReflection()->GetEnumValue(gauge, gauge.GetDescriptor()->FindFieldByName("type")), 999);

    api::DynoComponent component;
    // Negative numbers are possible too. This one is widened to ten bytes on the wire and cut back
    // to 32 bits on reading, which gives -5 again.
    component.set_type(static_cast<api::DynoComponentType>(-5));
    api::DynoComponent componentBack;
    QVERIFY(componentBack.ParseFromString(component.SerializeAsString()));
    QCOMPARE(int(componentBack.type()), -5);
}

// `parses` is true for the fields declared as bytes and false for text. The Screens row is a
// repeated field and takes the AddString() branch; the last row covers a message from the other
// schema file.
void tst_MessageSchema::textAndBytesFields_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("parses");
    QTest::newRow("FileData.data") << "api.FileData"
                                   << "data" << true;
    QTest::newRow("CANBusMsg.data") << "api.CANBusMsg"
                                    << "data" << true;
    QTest::newRow("FileData.name") << "api.FileData"
                                   << "name" << false;
    QTest::newRow("CANBusMsg.device") << "api.CANBusMsg"
                                      << "device" << false;
    QTest::newRow("Alarm.message") << "api.Alarm"
                                   << "message" << false;
    QTest::newRow("Screens.imageNames_OBSOLETE") << "api.Screens"
                                                 << "imageNames_OBSOLETE" << false;
    QTest::newRow("TollbraeChannelAlert.name") << "api.TollbraeChannelAlert"
                                               << "name" << false;
}

// Feeds the same invalid UTF-8 to a text or bytes field. The parser refuses it for text, while the
// writer only complains, so a program can write a message that it can't read back.
void tst_MessageSchema::textAndBytesFields()
{
    QFETCH(QString, message);
    QFETCH(QString, field);
    QFETCH(bool, parses);
    const Descriptor *d = messageByName(message);
    QVERIFY(d);
    const FieldDescriptor *f = d->FindFieldByName(field.toStdString());
    QVERIFY(f);
    // The length is given because the first byte is zero and would otherwise end the literal at
    // once. 0xff occurs nowhere in valid UTF-8.
    const std::string payload("\x00\xff\x80\xc3", 4);
    const std::string wire = tag(f->number(), 2) + varint(payload.size()) + payload;

    auto parsed = newMessage(d);
    QVERIFY(parsed);
    // The list is global and still holds the reports of the row before.
    runtimeReports.clear();
    // The earlier handler is kept and put back before the first comparison below. A failing
    // QCOMPARE returns from the function, so restoring it any later could leave the collector
    // installed for the following tests.
    auto *previous = google::protobuf::SetLogHandler(&collectReport);
    const bool parsedOk = parsed->ParseFromString(wire);
    // Writing starts from a fresh message, so it doesn't depend on what a refused parse left
    // behind. The branch below is needed because reflection has separate calls for single and
    // repeated fields and treats the wrong one as a fatal error.
    auto written = newMessage(d);
    if (f->is_repeated())
        written->GetReflection()->AddString(written.get(), f, payload);
    else
        written->GetReflection()->SetString(written.get(), f, payload);
    const std::string writtenWire = written->SerializeAsString();
    google::protobuf::SetLogHandler(previous);

    QCOMPARE(parsedOk, parses);
    // Writing never refuses: the bytes go out as they are.
    QCOMPARE(bytes(writtenWire), bytes(wire));
    // A text field is reported by its full name once on parsing and once on writing.
    QCOMPARE(int(runtimeReports.size()), parses ? 0 : 2);
    for (const QString &report : std::as_const(runtimeReports))
        QVERIFY2(report.contains(QStringLiteral("'%1.%2'").arg(message, field)), qPrintable(report));
    if (parses) {
        QCOMPARE(bytes(parsed->SerializeAsString()), bytes(wire));
        QCOMPARE(bytes(parsed->GetReflection()->GetString(*parsed, f)), bytes(payload));
    }
}

// Two entries share the key 0x1234 with units 3 and 9. A map field would keep only the later one;
// as a list, both come back in the order they were added.
void tst_MessageSchema::duplicateUnitIdEntriesSurvive()
{
    api::DisplayUnitData data;
    for (uint32_t units : {3u, 9u}) {
        auto *entry = data.add_channelbaseunitids();
        entry->set_channelbaseid(0x1234);
        entry->set_unitsid(units);
    }
    // The second conversion is copied from this one. The pointer stays good while the list grows,
    // because a repeated message field holds its elements by pointer.
    auto *pair = data.add_conversions();
    pair->set_fromunitid(1);
    pair->set_tounitid(2);
    *data.add_conversions() = *pair;

    api::DisplayUnitData back;
    QVERIFY(back.ParseFromString(data.SerializeAsString()));
    QCOMPARE(back.channelbaseunitids_size(), 2);
    QCOMPARE(back.channelbaseunitids(0).channelbaseid(), 0x1234u);
    QCOMPARE(back.channelbaseunitids(1).channelbaseid(), 0x1234u);
    QCOMPARE(back.channelbaseunitids(0).unitsid(), 3u);
    QCOMPARE(back.channelbaseunitids(1).unitsid(), 9u);
    QCOMPARE(back.conversions_size(), 2);
    QCOMPARE(bytes(back.SerializeAsString()), bytes(data.SerializeAsString()));
}

void tst_MessageSchema::unusedNumbersParseIntoUnknownFields()
{
    // Every reserved number, and numbers left free without being reserved, stay out of the
    // declared fields and are written back after them.
    std::vector<std::pair<const Descriptor *, int>> cases;
    for (const Descriptor *d : allMessages())
        for (int i = 0; i < d->reserved_range_count(); ++i)
            cases.emplace_back(d, d->reserved_range(i)->start);
    // These five are gaps in the numbering that no reservation protects. With the 11 reserved
    // numbers they make the 16 cases counted below.
    cases.emplace_back(api::TelemetryProviderConfig::descriptor(), 3);
    cases.emplace_back(api::TextCommunicationConfig::descriptor(), 3);
    cases.emplace_back(api::DynoComponentSlidingPlot::descriptor(), 9);
    cases.emplace_back(api::GaugeConfig::descriptor(), 15);
    cases.emplace_back(api::SignalConfig::descriptor(), 1);
    QCOMPARE(int(cases.size()), 16);

    for (const auto &[d, number] : cases) {
        // Names the message and number in failure texts, as all cases run in one test function
        // without rows of their own.
        const QByteArray context = QByteArray::fromStdString(d->name()) + ' ' + QByteArray::number(number);
        QVERIFY2(!d->FindFieldByNumber(number), context.constData());
        auto message = newMessage(d);
        // The unused number carrying varint 5 ahead of a known field.
        const FieldDescriptor *known = d->field(0);
        // The value must differ from the default, or a plain field would not be written back and
        // the comparison at the end would fail: hence 1, "x" and 1.0. A message may be empty
        // because its presence is tracked. The branches don't suit a repeated number as first
        // field, since that would be written back packed.
        std::string knownWire;
        if (known->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE)
            knownWire = tag(known->number(), 2) + varint(0);
        else if (known->cpp_type() == FieldDescriptor::CPPTYPE_STRING)
            knownWire = tag(known->number(), 2) + varint(1) + "x";
        else if (known->cpp_type() == FieldDescriptor::CPPTYPE_DOUBLE)
            knownWire = tag(known->number(), 1) + raw("000000000000f03f");
        else if (known->cpp_type() == FieldDescriptor::CPPTYPE_FLOAT)
            knownWire = tag(known->number(), 5) + raw("0000803f");
        else
            knownWire = tag(known->number(), 0) + varint(1);
        const std::string unknown = tag(number, 0) + varint(5);
        // The unknown field goes first so that the result shows it moving behind the known one.
        const std::string wire = unknown + knownWire;
        QVERIFY2(message->ParseFromString(wire), context.constData());
        const auto &fields = message->GetReflection()->GetUnknownFields(*message);
        QCOMPARE(fields.field_count(), 1);
        QCOMPARE(fields.field(0).number(), number);
        QCOMPARE(fields.field(0).varint(), uint64_t(5));

        auto copy = newMessage(d);
        copy->CopyFrom(*message);
        // Unknown fields survive the copy and are written after the declared ones whatever their
        // numbers: for GaugeConfig the unused 15 follows the known 30.
        QCOMPARE(bytes(copy->SerializeAsString()), bytes(knownWire + unknown));
    }
}

// Old data in fields marked obsolete must come through both a round trip and a copy, with the
// names' odd spelling kept in the accessors.
void tst_MessageSchema::obsoleteFieldRoundTrip()
{
    api::Screens screens;
    screens.set_brightness_obsolete(40);
    screens.add_imagenames_obsolete("splash.png");
    screens.set_screenwidth(800);
    // Field 2 holds the image name, ten bytes long (0a), and comes before the brightness in field
    // 3, which was set first.
    QCOMPARE(bytes(screens.SerializeAsString()).left(2).toHex(' '), QByteArray("12 0a"));

    api::Screens back;
    QVERIFY(back.ParseFromString(screens.SerializeAsString()));
    QCOMPARE(back.brightness_obsolete(), 40u);
    QCOMPARE(back.imagenames_obsolete_size(), 1);
    api::Screens copy;
    copy.CopyFrom(back);
    QCOMPARE(copy.brightness_obsolete(), 40u);

    api::ConditionTypes types;
    types.add_dynamicevents_obselete()->set_name("old");
    api::ConditionTypes typesBack;
    QVERIFY(typesBack.ParseFromString(types.SerializeAsString()));
    QCOMPARE(QString::fromStdString(typesBack.dynamicevents_obselete(0).name()), QStringLiteral("old"));
}

// Fills a configuration completely, checks that nothing was left out, then sends it through the
// wire together with a field this schema doesn't know. A field added to one of the six messages
// needs a value here.
void tst_MessageSchema::tollbraeClientConfigRoundTrip()
{
    const FileDescriptor *file = api::TollbraeClientConfig::descriptor()->file();
    QCOMPARE(QString::fromStdString(file->name()), QStringLiteral("messages_tollbrae.proto"));
    QCOMPARE(file->message_type_count(), 6);
    const QStringList order = {"TollbraeChannelAlert", "TollbraeChannelAlerts", "TollbraeSplitSizes",
                               "TollbraePanelState",   "TollbraeWindowState",   "TollbraeClientConfig"};
    for (int i = 0; i < file->message_type_count(); ++i)
        QCOMPARE(QString::fromStdString(file->message_type(i)->name()), order.at(i));

    api::TollbraeClientConfig config;
    config.add_gridgroups()->set_name("Grid");
    config.add_logginggroups()->set_name("Logging");
    auto *expression = config.mutable_math()->add_groups()->add_expressions();
    expression->set_name("lambda");
    expression->set_expression("a/b");
    auto *channel = config.mutable_userchannels()->add_channels();
    channel->set_id(0x1100C000);
    channel->set_name("User");
    auto *entry = config.mutable_setupconstants()->add_sections()->add_entries();
    entry->set_channelid(5);
    entry->set_value(1.5);
    config.mutable_tablechannels()->add_tablechannels()->set_name("Boost");
    auto *alert = config.mutable_channelalerts()->add_alerts();
    alert->set_name("Oil");
    alert->add_conditions()->set_channelid(9);
    alert->set_soundenabled(true);
    alert->set_disabled(true);
    auto *window = config.add_windows();
    window->set_layout("quad");
    auto *splits = window->mutable_splits();
    splits->set_vsplit(0.5);
    splits->set_hsplit(0.25);
    splits->set_tripleleft(0.3);
    splits->set_tripletop(0.4);
    splits->set_quadtop(0.6);
    // Negative zero counts as set, where 0.0 would be missing from the field list checked below.
    // It also lets the test see whether the sign survives.
    splits->set_quadtopleft(-0.0);
    splits->set_quadbottomleft(0.7);
    auto *panel = window->add_panels();
    panel->set_type("gauges");
    panel->set_logginggroupindex(-1);
    panel->set_loggingpageindex(2);
    panel->set_gridgroupindex(3);
    panel->set_gridviewindex(4);
    panel->set_gaugesjson("[]");

    // Every field of the six messages is set.
    std::vector<const Message *> pending = {&config};
    while (!pending.empty()) {
        const Message *m = pending.back();
        pending.pop_back();
        // Messages borrowed from the main schema, such as the maths groups and channels, are only
        // partly filled above and are not held to the rule.
        if (m->GetDescriptor()->file() != file)
            continue;
        std::vector<const FieldDescriptor *> set;
        // ListFields() leaves out plain fields at their default and empty lists, so the count
        // equals field_count() only when each field has a real value.
        m->GetReflection()->ListFields(*m, &set);
        QCOMPARE(int(set.size()), m->GetDescriptor()->field_count());
        for (const FieldDescriptor *f : set) {
            if (f->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE)
                continue;
            // Looks at the first element only, which is enough as each list above was given one.
            if (f->is_repeated())
                pending.push_back(&m->GetReflection()->GetRepeatedMessage(*m, f, 0));
            else
                pending.push_back(&m->GetReflection()->GetMessage(*m, f));
        }
    }

    // The key is 102 << 3 = 816, written as "b0 06". Unknown fields are written last, so putting
    // it at the end lets the bytes be compared as a whole.
    const std::string wire = config.SerializeAsString() + raw("b00601"); // field 102, varint 1
    api::TollbraeClientConfig back;
    QVERIFY(back.ParseFromString(wire));
    QCOMPARE(back.windows(0).panels(0).logginggroupindex(), -1);
    // An ordinary comparison takes -0.0 and 0.0 as equal, so the sign bit is read directly.
    QVERIFY(std::signbit(back.windows(0).splits().quadtopleft()));
    QCOMPARE(bytes(back.SerializeAsString()), bytes(wire));
    // The comparison takes unknown fields into account and config has none, so the extra field has
    // to go first.
    back.GetReflection()->MutableUnknownFields(&back)->Clear();
    QVERIFY(MessageDifferencer::Equals(back, config));

    // windows (8) is written last, after the channel alerts (7).
    api::TollbraeClientConfig tail;
    tail.add_windows();
    tail.mutable_channelalerts();
    // "3a" is field 7 and "42" is field 8, each with length 0. The window was added first and
    // still comes last.
    QCOMPARE(hexOf(tail), QByteArray("3a 00 42 00"));
}

// Runs the tests under a QCoreApplication, so no display or window system is needed.
QTEST_GUILESS_MAIN(tst_MessageSchema)
#include "tst_messageschema.moc"
