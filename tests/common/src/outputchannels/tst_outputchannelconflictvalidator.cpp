/*
 * Checks the validator that finds channels written from more than one place in a configuration.
 * The shipped YAML documents are compared with tables spelled out here, small documents in a
 * temporary directory try the loading rules and location texts, and protobuf messages filled in
 * code try the walk. A validator knows no writers until buildWriterTables succeeds: profiles then
 * say how a location is worded, writer entries which field paths to walk, and system writers which
 * channels are taken without any field. collectAllWriters joins the last two, and findConflicts
 * groups the result by channel.
 */
#include <outputchannelconflictvalidator.h>
#include <outputchanneldocuments.h>
#include <yamlconversion.h>

#include "outputchannel_test.pb.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using pellaris::test::DashFunctionConfig;
using pellaris::test::DynoFunctionConfig;
using WriterEntry = OutputChannelConflictValidator::WriterEntry;

namespace {

// Separator between the parts of a location. The expected texts are built with it and compared
// exactly, so it must be the one the validator uses.
const QString arrow = QStringLiteral(" \u2192 ");

// One row of the shipped writers documents: in the dash document, the dyno document or both.
struct ShippedRow
{
    // Field path from the top message down to the channel id; "[]" marks a repeated field.
    const char *path;
    const char *label;
    // Name of the profile that words the location; it must exist in the profiles document.
    const char *location;
    // Tells whether the row belongs to the dash document; dyno does the same for the other one. A
    // row with both set must read the same in both documents.
    bool dash;
    bool dyno;
};

// Order matters: the rows kept for one document are compared with it as a list. Of the 34 rows, 20
// are shared, 2 are dash only and 12 are dyno only, which gives 22 for dash and 32 for dyno. A row
// added to a document has to be added here in the same place, and the counts in shippedWriterRows
// changed with it.
const ShippedRow shippedRows[] = {
    {"canBuses[].receiveGroups[].configs[].signalConfigs[].channelId", "CAN Receive Signal", "canReceiveSignal", true,
     true},
    {"canBuses[].canOpen.nodes[].pdos[].decode[].channelId", "CANopen Decode", "labelOnly", true, true},
    {"canBuses[].obd2Client.services[].pidDecoding[].channelId", "OBD2 Client PID", "labelOnly", true, true},
    {"canBuses[].obd2Server.services[].pidResponses[].channelId", "OBD2 Server PID", "labelOnly", true, true},
    {"analog.voltageConfigs[].channelId", "Analog Voltage", "voltageChannel", true, true},
    {"analog.voltageConfigs[].digitalChannelId", "Analog Voltage Digital", "voltageChannel", true, true},
    {"analog.frequencyConfigs[].channelId", "Analog Frequency", "frequencyChannel", true, true},
    {"analog.frequencyConfigs[].digitalChannelId", "Analog Frequency Digital", "frequencyChannel", true, true},
    {"lin.schedule[].signalConfigs[].channelId", "LIN Signal", "linSignal", true, true},
    {"switches[].outputChannel", "Switch Output", "switchOutput", true, false},
    {"virtualInputs.groups[].inputs[].outputChannelId", "Virtual Input Output", "virtualInput", true, true},
    {"math.groups[].expressions[].outputChannelId", "Math Channel", "mathExpression", true, true},
    {"oemMath.groups[].expressions[].outputChannelId", "OEM Math Channel", "oemMathExpression", false, true},
    {"tableChannels.tableChannels[].outputChannelId", "Table Channel", "tableChannel", true, true},
    {"oemTableChannels.tableChannels[].outputChannelId", "OEM Table Channel", "oemTableChannel", false, true},
    {"pidControllers.controllers[].outputChannelId", "PID Output", "pidController", true, true},
    {"pidControllers.controllers[].diagnosticFFOutputChannelId", "PID Diagnostic Feed-Forward", "pidController", true,
     true},
    {"pidControllers.controllers[].diagnosticPOutputChannelId", "PID Diagnostic P", "pidController", true, true},
    {"pidControllers.controllers[].diagnosticIOutputChannelId", "PID Diagnostic I", "pidController", true, true},
    {"pidControllers.controllers[].diagnosticDOutputChannelId", "PID Diagnostic D", "pidController", true, true},
    {"pidControllers.controllers[].diagnosticAWOutputChannelId", "PID Diagnostic Anti-Windup", "pidController", true,
     true},
    {"channelIncrements[].outputChannel", "Counter Output", "indexedOutput", true, false},
    {"genericTimers[].outputChannelId", "Generic Timer Output", "timerOutput", true, true},
    {"alarms.alarms[].outputStatusChannelId", "Alarm Status", "alarm", true, true},
    {"oemAlarms.alarms[].outputStatusChannelId", "OEM Alarm Status", "oemAlarm", false, true},
    {"calculatedChannels.boostPressureCalculations[].outputChannelId", "Boost Pressure Calculation", "labelOnly", false,
     true},
    {"calculatedChannels.afrTargetErrorCalculations[].outputChannelId", "AFR Target Error", "labelOnly", false, true},
    {"calculatedChannels.pressureDropCalculations[].outputChannelId", "Pressure Drop Calculation", "labelOnly", false,
     true},
    {"fansControl.fanControls[].outputChannel", "Fan Control Output", "fanControl", false, true},
    {"lambdaHeaderControl.outputChannelId", "Lambda Heater Output", "labelOnly", false, true},
    {"driveMode.outputChannelId", "Drive Mode Output", "labelOnly", false, true},
    {"tachometerInputs[].outputChannelId", "Tachometer Output", "labelOnly", false, true},
    {"midiPlayer.outputChannelId", "MIDI Player Output", "labelOnly", false, true},
    {"virtualButtons.buttons[].channelId", "Virtual Button", "virtualButton", false, true},
};

// A step written as its set keys, "key=value" joined by "; ", flags by their name alone.
QString describeStep(const LocationStep &step)
{
    QStringList keys;
    // Leaves out empty values, so an expected text names just what a step sets and a default step
    // comes out as an empty string.
    const auto add = [&keys](const char *key, const QString &value) {
        if (!value.isEmpty())
            keys.append(QStringLiteral("%1=%2").arg(QLatin1String(key), value));
    };
    add("segment", step.segment);
    // The mapping is shown together with its field, as in "lookup=address(can0>CAN 1)"; values
    // without a lookup field would not show.
    if (!step.lookupField.isEmpty()) {
        QStringList values;
        for (auto it = step.lookupValues.cbegin(); it != step.lookupValues.cend(); ++it)
            values.append(it.key() + u'>' + it.value());
        // Sorted so that the text does not depend on the order in which the container yields its
        // keys.
        values.sort();
        keys.append(QStringLiteral("lookup=%1(%2)").arg(step.lookupField, values.join(u',')));
    }
    add("field", step.field);
    add("enumField", step.enumField);
    add("title", step.title);
    add("appendField", step.appendField);
    // The default separator is left out, so a step shows one only when its document sets it. The
    // quotes make an empty separator or its spaces visible.
    if (step.appendSeparator != QStringLiteral(" - "))
        keys.append(QStringLiteral("appendSeparator='%1'").arg(step.appendSeparator));
    add("appendHexField", step.appendHexField);
    add("appendIntField", step.appendIntField);
    // Quoted as well, since prefixes such as " (bit " begin with a space that would be easy to
    // miss.
    if (!step.appendIntPrefix.isEmpty())
        keys.append(QStringLiteral("appendIntPrefix='%1'").arg(step.appendIntPrefix));
    if (!step.appendIntSuffix.isEmpty())
        keys.append(QStringLiteral("appendIntSuffix='%1'").arg(step.appendIntSuffix));
    if (step.optional)
        keys.append(QStringLiteral("optional"));
    if (step.writerLabel)
        keys.append(QStringLiteral("writerLabel"));
    if (step.appendIntSkipZero)
        keys.append(QStringLiteral("appendIntSkipZero"));
    return keys.join(QStringLiteral("; "));
}

// The four addresses stand in sorted order, as describeStep writes them.
const QString canLookup = QStringLiteral("lookup=address(can0>CAN 1,can1>CAN 2,can2>CAN 3,can3>CAN 4)");
// Matches describeStep's key order. "optional" and "writerLabel" would come before
// "appendIntSkipZero", so this text fits steps that set neither.
const QString bitAppend = QStringLiteral(
    "appendIntField=bitStart; appendIntPrefix=' (bit '; appendIntSuffix=')'; appendIntSkipZero");

// Returns the path of the written file, or an empty path if opening or writing fails, which then
// makes the load under test fail as well. The QFile is closed when the function returns, so the
// text is on disk before the validator opens it. Using a name twice in one directory overwrites
// the first file.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &text)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return {};
    return path;
}

// Smallest profiles document the tests load: one profile, given directly as a list of steps, that
// shows the writer's label.
const QByteArray goodProfiles = "profiles:\n  labelOnly:\n    - writerLabel: true\n";
// One walked field and one system channel, so that a successful load fills both writer tables.
// Tests that expect a failed load replace one of the two good documents.
const QByteArray goodWriters = "writers:\n  - path: \"math.groups[].expressions[].outputChannelId\"\n"
                               "    label: \"Math Channel\"\n    location: labelOnly\n"
                               "system_writers:\n  - location: IMU\n    channels: [16777377]\n";

// True when no table holds anything; a failed load must not leave even one of the three filled.
bool isEmpty(const OutputChannelConflictValidator &validator)
{
    return validator.profiles().isEmpty() && validator.writerEntries().isEmpty() && validator.systemWriters().isEmpty();
}

// Loads the real documents, where both variants share the profiles and differ in writers document
// and message type. The type has to fit the document, as entries are walked for messages of that
// type alone.
OutputChannelConflictValidator shippedValidator(bool dyno = false)
{
    OutputChannelConflictValidator validator;
    const bool ok = dyno ? validator.buildWriterTables(outputChannelProfilesPath(), outputChannelWritersDynoPath(),
                                                       QStringLiteral("DynoFunctionConfig"))
                         : validator.buildWriterTables(outputChannelProfilesPath(), outputChannelWritersDashPath(),
                                                       QStringLiteral("DashFunctionConfig"));
    // QVERIFY returns without a value and so cannot be used in a function that returns one; qFatal
    // ends the whole run instead of letting tests go on with empty tables.
    if (!ok)
        qFatal("the shipped output channel documents did not load");
    return validator;
}

// Makes sure the signal at the given 0-based indices exists and returns it, adding empty elements
// as needed. Indices 0, 1, 2, 3 on an empty configuration give one bus, two groups, three messages
// in group 1 and four signals in message 2. Elements already there are kept, so a bus named
// beforehand keeps its name.
api::SignalConfig *addCanSignal(DashFunctionConfig &config, int bus, int group, int message, int signal)
{
    while (config.canbuses_size() <= bus)
        config.add_canbuses();
    auto *canBus = config.mutable_canbuses(bus);
    while (canBus->receivegroups_size() <= group)
        canBus->add_receivegroups();
    auto *receiveGroup = canBus->mutable_receivegroups(group);
    while (receiveGroup->configs_size() <= message)
        receiveGroup->add_configs();
    auto *rx = receiveGroup->mutable_configs(message);
    while (rx->signalconfigs_size() <= signal)
        rx->add_signalconfigs();
    // Points into config, which owns the signal; it must not be used after config.Clear().
    return rx->mutable_signalconfigs(signal);
}

// Grows groups and expressions in the same way and then sets the channel. Expressions added on the
// way keep channel 0 and so are not writers: expression 3 in an empty group makes four expressions
// but one writer.
api::MathExpression *addMath(DashFunctionConfig &config, int group, int expression, uint32_t channel)
{
    while (config.math().groups_size() <= group)
        config.mutable_math()->add_groups();
    auto *groupMessage = config.mutable_math()->mutable_groups(group);
    while (groupMessage->expressions_size() <= expression)
        groupMessage->add_expressions();
    auto *expressionMessage = groupMessage->mutable_expressions(expression);
    // Overwrites the channel if the expression was already there.
    expressionMessage->set_outputchannelid(channel);
    return expressionMessage;
}

} // namespace

class TestOutputChannelConflictValidator : public QObject
{
    Q_OBJECT

private slots:
    // Slots ending in _data are no tests; each fills the rows for the slot named before the
    // suffix.
    void idNoneMatchesTheChannelTable();
    void shippedProfiles();
    void shippedWriterRows();
    void shippedSystemWriters();
    void failedLoadLeavesTablesEmpty_data();
    void failedLoadLeavesTablesEmpty();
    void documentValueForms();
    void splitAndExpressions();
    void breadcrumbs_data();
    void breadcrumbs();
    void breadcrumbFallbacks_data();
    void breadcrumbFallbacks();
    void walkReadsOnlyUint32Leaves();
    void walkOrderSkipsAndReadsOnly();
    void wrongCardinalityEndsTheBranch();
    void conflicts();
    void isWriterField_data();
    void isWriterField();
};

// Ties the constant idNone to the channel table in the source tree, so that the two cannot drift
// apart unnoticed. It needs the source directory at run time, through PELLARIS_SOURCE_DIR.
void TestOutputChannelConflictValidator::idNoneMatchesTheChannelTable()
{
    QFile file(QStringLiteral(PELLARIS_SOURCE_DIR "/qml/data/kavoriids.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    // Without this flag, a table that no longer has the entry would pass, because the comparison
    // in the loop would never run.
    bool found = false;
    while (!file.atEnd()) {
        // simplified() drops the line end and turns runs of tabs or spaces into one space, so a
        // line of name and number splits into exactly two parts.
        const QList<QByteArray> parts = file.readLine().simplified().split(' ');
        if (parts.size() == 2 && parts.at(0) == "idNone") {
            // Both sides are brought to one type, as QCOMPARE does not accept two different ones
            // here.
            QCOMPARE(parts.at(1).toULongLong(), qulonglong(idNone));
            found = true;
        }
    }
    QVERIFY(found);
    // Two ids mean "no channel", 0 and idNone; 1 shows that the valid range starts right after 0.
    QVERIFY(!OutputChannelConflictValidator::isValidChannelId(idNone));
    QVERIFY(!OutputChannelConflictValidator::isValidChannelId(0));
    QVERIFY(OutputChannelConflictValidator::isValidChannelId(1));
}

void TestOutputChannelConflictValidator::shippedProfiles()
{
    // Maps a profile name to its labelPrefix flag and its steps as describeStep writes them. The
    // place of "writerLabel" decides the wording: mathExpression has it first and gives "Math
    // Channel → Math 2", timerOutput has it last and gives "Timer 1 → Generic Timer Output".
    const QHash<QString, QPair<bool, QStringList>> expected = {
        {"canReceiveSignal",
         {false,
          {QStringLiteral("segment=canBuses[]; ") + canLookup + QStringLiteral("; appendField=name"),
           "segment=canBuses[].receiveGroups[]; field=name; optional",
           "segment=canBuses[].receiveGroups[].configs[]; field=name; title=Message %index%; appendHexField=canId",
           QStringLiteral("segment=canBuses[].receiveGroups[].configs[].signalConfigs[]; field=dbcSignalName; "
                          "title=Signal %index%; ")
               + bitAppend}}},
        {"linSignal",
         {true,
          {"segment=lin.schedule[]; field=name; title=LIN Frame %index%",
           QStringLiteral("segment=lin.schedule[].signalConfigs[]; field=dbcSignalName; title=Signal %index%; ")
               + bitAppend}}},
        {"voltageChannel", {false, {"segment=analog.voltageConfigs[]; title=Voltage Channel %index%", "writerLabel"}}},
        {"frequencyChannel",
         {false, {"segment=analog.frequencyConfigs[]; title=Frequency Channel %index%", "writerLabel"}}},
        {"switchOutput", {false, {"segment=switches[]; enumField=type; title=Switch %index%", "writerLabel"}}},
        {"virtualInput",
         {false,
          {"segment=virtualInputs.groups[]; field=name; title=Input Group %index%; optional",
           "segment=virtualInputs.groups[].inputs[]; field=name; title=Input %index%; optional", "writerLabel"}}},
        {"mathExpression",
         {false, {"writerLabel", "segment=math.groups[].expressions[]; field=name; title=Math %index%"}}},
        {"oemMathExpression",
         {false, {"writerLabel", "segment=oemMath.groups[].expressions[]; field=name; title=Math %index%"}}},
        {"tableChannel",
         {false, {"writerLabel", "segment=tableChannels.tableChannels[]; field=name; title=Table %index%"}}},
        {"oemTableChannel",
         {false, {"writerLabel", "segment=oemTableChannels.tableChannels[]; field=name; title=Table %index%"}}},
        {"pidController",
         {false, {"segment=pidControllers.controllers[]; field=name; title=PID Controller %index%", "writerLabel"}}},
        {"indexedOutput", {false, {"segment=channelIncrements[]; title=Counter %index%", "writerLabel"}}},
        {"timerOutput", {false, {"segment=genericTimers[]; title=Timer %index%", "writerLabel"}}},
        {"alarm", {false, {"segment=alarms.alarms[]; field=message; title=Alarm %index%", "writerLabel"}}},
        {"oemAlarm", {false, {"segment=oemAlarms.alarms[]; field=message; title=Alarm %index%", "writerLabel"}}},
        {"fanControl", {false, {"segment=fansControl.fanControls[]; field=name; title=Fan %index%", "writerLabel"}}},
        {"virtualButton", {false, {"segment=virtualButtons.buttons[]; title=Virtual Button %index%", "writerLabel"}}},
        {"labelOnly", {false, {"writerLabel"}}},
    };
    const OutputChannelConflictValidator validator = shippedValidator();
    // Catches a profile that is in the document but not in the table above, which the loop over
    // the expected names would not notice.
    QCOMPARE(validator.profiles().size(), 18);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        // value() returns a default profile for an unknown name, so the name is checked first to
        // give a clear message.
        QVERIFY2(validator.profiles().contains(it.key()), qPrintable(it.key()));
        const LocationProfile profile = validator.profiles().value(it.key());
        QCOMPARE(profile.labelPrefix, it.value().first);
        QStringList steps;
        for (const LocationStep &step : profile.steps)
            steps.append(describeStep(step));
        // Compared as a list, since the order of the steps is the order of the parts in the
        // location.
        QCOMPARE(steps, it.value().second);
    }
}

// Compares the order as well as the content of both documents, because writers are collected in
// document order and that order shows in the conflict lists.
void TestOutputChannelConflictValidator::shippedWriterRows()
{
    for (const bool dyno : {false, true}) {
        const OutputChannelConflictValidator validator = shippedValidator(dyno);
        const QString type = dyno ? QStringLiteral("DynoFunctionConfig") : QStringLiteral("DashFunctionConfig");
        QList<WriterEntry> expected;
        for (const ShippedRow &row : shippedRows) {
            if (dyno ? row.dyno : row.dash)
                expected.append({type, row.path, row.label, row.location});
        }
        QCOMPARE(expected.size(), dyno ? 32 : 22);
        QCOMPARE(validator.writerEntries(), expected);
        // An unknown profile name does not fail the load; the location would quietly shrink to the
        // bare label, so the names are checked here.
        for (const WriterEntry &entry : validator.writerEntries())
            QVERIFY2(validator.profiles().contains(entry.location), qPrintable(entry.location));
    }
    // The dyno document's own rows after "OEM Alarm Status" are the nine last.
    const QList<WriterEntry> dynoRows = shippedValidator(true).writerEntries();
    // Nine rows follow it, so it stands tenth from the end.
    QCOMPARE(dynoRows.at(dynoRows.size() - 10).label, QStringLiteral("OEM Alarm Status"));
    QCOMPARE(dynoRows.last().label, QStringLiteral("Virtual Button"));
}

void TestOutputChannelConflictValidator::shippedSystemWriters()
{
    const OutputChannelConflictValidator dash = shippedValidator(false);
    QCOMPARE(dash.systemWriters().size(), 106);
    QStringList locations;
    QSet<KavoriId::Raw> ids;
    for (const OutputChannelWriter &writer : dash.systemWriters()) {
        // Gathers each location once, in order of first appearance, so the comparison below also
        // checks the order of the blocks.
        if (!locations.contains(writer.location))
            locations.append(writer.location);
        ids.insert(writer.channelId);
        // System writers have no field in the message, so they get a made-up path of location and
        // id, which keeps it unique as long as a location does not list an id twice.
        QCOMPARE(writer.fieldPath, QStringLiteral("#system/%1/%2").arg(writer.location).arg(writer.channelId));
    }
    // As many different ids as writers means that no system channel is listed twice, which would
    // be a conflict in every configuration.
    QCOMPARE(ids.size(), 106);
    QCOMPARE(locations,
             QStringList({"IMU", "Inertial Speed", "GPS", "Internal Analog", "Odometer", "Shift Indication",
                          "Drag Timing", "Stage Timing", "Lap Timing", "Track", "Display", "Movement"}));
    QCOMPARE(dash.systemWriters().first(),
             (OutputChannelWriter{16777377, QStringLiteral("#system/IMU/16777377"), QStringLiteral("IMU")}));
    QCOMPARE(dash.systemWriters().last().channelId, 16781179u);

    const OutputChannelConflictValidator dyno = shippedValidator(true);
    QCOMPARE(dyno.systemWriters().size(), 32);
    // Emptied for reuse; ids left from the dash document would spoil the count.
    ids.clear();
    for (const OutputChannelWriter &writer : dyno.systemWriters()) {
        QCOMPARE(writer.location, QStringLiteral("Quillet"));
        ids.insert(writer.channelId);
    }
    QCOMPARE(ids.size(), 32);
    QCOMPARE(dyno.systemWriters().first().channelId, 16779974u);
    QCOMPARE(dyno.systemWriters().last().channelId, 16780599u);
    // Default configurations write nothing, so any conflict here would lie among the system
    // writers themselves.
    QVERIFY(dash.findConflicts(DashFunctionConfig()).isEmpty());
    QVERIFY(dyno.findConflicts(DynoFunctionConfig()).isEmpty());
}

// Each row breaks one of the three arguments and leaves the others good, so the failure can be
// traced to that one cause.
void TestOutputChannelConflictValidator::failedLoadLeavesTablesEmpty_data()
{
    QTest::addColumn<QByteArray>("profiles");
    QTest::addColumn<QByteArray>("writers");
    QTest::addColumn<QString>("messageType");

    // Ends inside a system writer that has no channels yet; the rows below add the faulty channel
    // line with matching indentation.
    const QByteArray systemHead = "writers:\n  - path: \"a.b\"\nsystem_writers:\n  - location: IMU\n";
    QTest::newRow("empty argument") << goodProfiles << goodWriters << QString();
    QTest::newRow("no profiles") << QByteArray("other: 1\n") << goodWriters << "DashFunctionConfig";
    QTest::newRow("empty profiles") << QByteArray("profiles: {}\n") << goodWriters << "DashFunctionConfig";
    // One bad profile next to a good one fails the whole document; the good one is not kept. The
    // same holds below for a writer row without a path.
    QTest::newRow("number as profile") << QByteArray("profiles:\n  labelOnly:\n    - writerLabel: true\n  bad: 5\n")
                                       << goodWriters << "DashFunctionConfig";
    QTest::newRow("top level a list") << QByteArray("- 1\n") << goodWriters << "DashFunctionConfig";
    QTest::newRow("row without path") << goodProfiles
                                      << QByteArray("writers:\n  - path: \"a.b\"\n  - label: \"No path\"\n")
                                      << "DashFunctionConfig";
    QTest::newRow("no writers") << goodProfiles
                                << QByteArray("system_writers:\n  - location: IMU\n    channels: [16777377]\n")
                                << "DashFunctionConfig";
    QTest::newRow("empty channels") << goodProfiles << systemHead + "    channels: []\n"
                                    << "DashFunctionConfig";
    QTest::newRow("channel 0") << goodProfiles << systemHead + "    channels: [0]\n"
                               << "DashFunctionConfig";
    // The first id is valid, the second is idNone: a single bad id rejects the document instead of
    // being skipped.
    QTest::newRow("channel idNone") << goodProfiles << systemHead + "    channels: [16777377, 553648130]\n"
                                    << "DashFunctionConfig";
    // Text is refused because it is no number; a number written as text is accepted, as
    // documentValueForms shows.
    QTest::newRow("channel text") << goodProfiles << systemHead + "    channels: [\"abc\"]\n"
                                  << "DashFunctionConfig";
    QTest::newRow("single channelId 0") << goodProfiles << systemHead + "    channelId: 0\n"
                                        << "DashFunctionConfig";
    QTest::newRow("system writer without location")
        << goodProfiles << QByteArray("writers:\n  - path: \"a.b\"\nsystem_writers:\n  - channels: [16777377]\n")
        << "DashFunctionConfig";
    QTest::newRow("unparsable profiles") << QByteArray("profiles: [unclosed\n") << goodWriters << "DashFunctionConfig";
}

// Starts from a filled validator, so that empty tables afterwards prove the failed load cleared
// them. With a new validator they would be empty in any case.
void TestOutputChannelConflictValidator::failedLoadLeavesTablesEmpty()
{
    QFETCH(QByteArray, profiles);
    QFETCH(QByteArray, writers);
    QFETCH(QString, messageType);
    QTemporaryDir dir;
    const QString goodProfilesPath = writeFile(dir, "good_profiles.yaml", goodProfiles);
    const QString goodWritersPath = writeFile(dir, "good_writers.yaml", goodWriters);
    OutputChannelConflictValidator validator;
    QVERIFY(validator.buildWriterTables(goodProfilesPath, goodWritersPath, QStringLiteral("DashFunctionConfig")));
    QVERIFY(!isEmpty(validator));

    QVERIFY(!validator.buildWriterTables(writeFile(dir, "profiles.yaml", profiles),
                                         writeFile(dir, "writers.yaml", writers), messageType));
    QVERIFY(isEmpty(validator));
    DashFunctionConfig config;
    // With the good documents this id would be written twice, by the expression and by IMU; after
    // the failure neither writer may be reported.
    addMath(config, 0, 0, 16777377);
    QVERIFY(validator.collectAllWriters(config).isEmpty());
    QVERIFY(!validator.isWriterField(QStringLiteral("math.groups[0].expressions[0].outputChannelId")));
    // A file that cannot be opened fails like one with bad content.
    QVERIFY(!validator.buildWriterTables(dir.filePath("missing.yaml"), goodWritersPath, "DashFunctionConfig"));
}

// Shows which looser spellings the documents may use: a profile as a plain list or as a map,
// numbers where text is expected, quoted numbers as ids, and one channelId in place of a list.
void TestOutputChannelConflictValidator::documentValueForms()
{
    QTemporaryDir dir;
    const QString profiles = writeFile(
        dir, "profiles.yaml",
        "profiles:\n"
        "  plain:\n    - segment: \"canBuses[]\"\n      lookup: {field: address}\n      appendField: name\n"
        "  joined:\n    - segment: \"canBuses[]\"\n      lookup: {field: address}\n      appendField: name\n"
        "      appendSeparator: \"\"\n"
        "  mapped:\n    labelPrefix: true\n"
        "  nested:\n    steps:\n      - 7\n      - {optional: 1, writerLabel: \"false\"}\n");
    // The first system writer gives both channels and channelId; the list wins and 5 is ignored.
    // The second writer row has a number as its label, and the first has no label at all.
    const QString writers = writeFile(dir, "writers.yaml",
                                      "writers:\n  - path: \"a.b\"\n  - path: \"c\"\n    label: 12\n"
                                      "system_writers:\n"
                                      "  - location: IMU\n    channels: [\"16777377\"]\n    channelId: 5\n"
                                      "  - location: GPS\n    channelId: 16779830\n");
    OutputChannelConflictValidator validator;
    QVERIFY(validator.buildWriterTables(profiles, writers, QStringLiteral("DashFunctionConfig")));
    const auto &p = validator.profiles();
    QCOMPARE(p.value("plain").steps.first().segment, QStringLiteral("canBuses[]"));
    // "plain" does not name a separator and gets the default, while "joined" sets an empty one,
    // which must be kept and not taken for an unset value.
    QCOMPARE(p.value("plain").steps.first().appendSeparator, QStringLiteral(" - "));
    QCOMPARE(p.value("joined").steps.first().appendSeparator, QString());
    // A lookup may name its field without any values, which leaves nothing to translate.
    QVERIFY(p.value("plain").steps.first().lookupValues.isEmpty());
    QVERIFY(p.value("mapped").labelPrefix);
    // A map without steps is still a profile, just one with an empty list.
    QVERIFY(p.value("mapped").steps.isEmpty());
    QVERIFY(!p.value("nested").labelPrefix);
    QCOMPARE(p.value("nested").steps.size(), 2);
    // The step 7 is not a map. It is kept as an empty step instead of failing the load or being
    // dropped, so the list still has two entries.
    QCOMPARE(describeStep(p.value("nested").steps.at(0)), QString());
    // The number 1 counts as true and the quoted text "false" as false, so just the first flag is
    // set.
    QCOMPARE(describeStep(p.value("nested").steps.at(1)), QStringLiteral("optional"));
    // The label 12 is read as text, and a profile name that is not given stays empty.
    QCOMPARE(validator.writerEntries().at(1), (WriterEntry{"DashFunctionConfig", "c", "12", QString()}));
    const QList<OutputChannelWriter> expected = {{16777377, "#system/IMU/16777377", "IMU"},
                                                 {16779830, "#system/GPS/16779830", "GPS"}};
    QCOMPARE(validator.systemWriters(), expected);

    // The lookup table leaves a text it lacks as it was; an empty appended field adds no separator.
    DashFunctionConfig config;
    auto *bus = config.add_canbuses();
    bus->set_address("vcan7");
    // The last path part "x" is no real field: wording a location needs only the part that the
    // step's segment matches. The label "L" does not appear because this profile has no
    // writerLabel step.
    QCOMPARE(validator.buildLocation(config, "canBuses[0].x", {"DashFunctionConfig", "", "L", "plain"}),
             QStringLiteral("vcan7"));
    bus->set_name("Body");
    QCOMPARE(validator.buildLocation(config, "canBuses[0].x", {"DashFunctionConfig", "", "L", "plain"}),
             QStringLiteral("vcan7 - Body"));
    // Same data as before, but the empty separator puts the two texts side by side.
    QCOMPARE(validator.buildLocation(config, "canBuses[0].x", {"DashFunctionConfig", "", "L", "joined"}),
             QStringLiteral("vcan7Body"));
}

void TestOutputChannelConflictValidator::splitAndExpressions()
{
    // Leading, trailing and doubled dots leave empty parts, which are dropped; the flag tells
    // whether the part carried "[]".
    QCOMPARE(splitPathPattern(QStringLiteral("..a[].b..c[].")),
             (QList<PathSegment>{{"a", true}, {"b", false}, {"c", true}}));
    QVERIFY(splitPathPattern(QStringLiteral("..")).isEmpty());
    // Each "[]" becomes a group that captures digits, while dots and other special characters are
    // escaped and match just themselves.
    QCOMPARE(segmentPatternToRegex(QStringLiteral("canBuses[].receiveGroups[]")),
             QStringLiteral("canBuses\\[(\\d+)\\]\\.receiveGroups\\[(\\d+)\\]"));
    QCOMPARE(segmentPatternToRegex(QStringLiteral("a-b.c")), QStringLiteral("a\\-b\\.c"));
    QString prefix = QStringLiteral("untouched");
    int index = 0;
    // The pattern may begin after other text, here "x.", and may stop before the end of the path.
    // The index comes from the last bracket pair and counts from 1: receiveGroups[10] gives 11.
    QVERIFY(
        matchSegmentPrefix("x.canBuses[2].receiveGroups[10].configs[0]", "canBuses[].receiveGroups[]", prefix, index));
    QCOMPARE(prefix, QStringLiteral("canBuses[2].receiveGroups[10]"));
    QCOMPARE(index, 11);
    // Without brackets there is no number to read, so the index is set to 1 and does not keep the
    // 11 from the call before.
    QVERIFY(matchSegmentPrefix("lambdaHeaderControl.outputChannelId", "lambdaHeaderControl", prefix, index));
    QCOMPARE(index, 1);
    prefix = QStringLiteral("untouched");
    // A failed match leaves the caller's prefix as it was.
    QVERIFY(!matchSegmentPrefix("analog.frequencyConfigs[1]", "analog.voltageConfigs[]", prefix, index));
    QCOMPARE(prefix, QStringLiteral("untouched"));
    QCOMPARE(substituteIndex(QStringLiteral("Message %index% of %index%"), 3), QStringLiteral("Message 3 of 3"));
    // Path elements count from 0, in contrast to the 1-based numbers in titles.
    QCOMPARE(indexedSegmentName(QStringLiteral("configs"), 4), QStringLiteral("configs[4]"));
}

void TestOutputChannelConflictValidator::breadcrumbs_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("location");

    // can0 becomes "CAN 1" by lookup and gets the bus name appended; config index 2 gives "Message
    // 3", id 416 is 0x1a0, and signal index 3 gives "Signal 4".
    QTest::newRow("CAN signal") << "can"
                                << "CAN 1 - Chassis" + arrow + "Engine" + arrow + "Message 3 (0x1a0)" + arrow
            + "Signal 4 (bit 8)";
    // The group step is optional and has no title, so without a name it disappears and leaves no
    // empty part between two arrows.
    QTest::newRow("CAN signal, unnamed group")
        << "canUnnamedGroup"
        << "CAN 1 - Chassis" + arrow + "Message 3 (0x1a0)" + arrow + "Signal 4 (bit 8)";
    // The id is a signed field but is shown as its 32 unsigned bits, while the bit start keeps its
    // sign.
    QTest::newRow("CAN signal, int32 -1") << "canMinusOne"
                                          << "CAN 2" + arrow + "Message 1 (0xffffffff)" + arrow + "Signal 1 (bit -1)";
    // Names take the place of the titles. Neither the message id nor the bit start was set, and a
    // value of 0 adds no hexadecimal id and no bit text.
    QTest::newRow("CAN signal, names and zeros") << "canNamed"
                                                 << "CAN 1" + arrow + "Engine" + arrow + "EngineData" + arrow + "Rpm";
    // labelPrefix puts the writer's label in front with a colon instead of making it one of the
    // parts.
    QTest::newRow("LIN signal") << "lin"
                                << "LIN Signal: LIN Frame 1" + arrow + "Signal 2 (bit 8)";
    QTest::newRow("unnamed maths") << "math"
                                   << "Math Channel" + arrow + "Math 4";
    // The expression's name replaces "Math 4"; the label stays.
    QTest::newRow("named maths") << "mathNamed"
                                 << "Math Channel" + arrow + "Boost";
}

void TestOutputChannelConflictValidator::breadcrumbs()
{
    QFETCH(QString, kind);
    QFETCH(QString, location);
    DashFunctionConfig config;
    if (kind.startsWith("can")) {
        config.add_canbuses()->set_address("can0");
        config.mutable_canbuses(0)->set_name("Chassis");
        // Basis of the "can" kinds, and all that "canUnnamedGroup" needs. The two kinds below that
        // call Clear() build their own message.
        api::SignalConfig *signal = addCanSignal(config, 0, 1, 2, 3);
        signal->set_bitstart(8);
        signal->set_channelid(16777316);
        auto *group = config.mutable_canbuses(0)->mutable_receivegroups(1);
        group->mutable_configs(2)->set_canid(416);
        if (kind == "can")
            group->set_name("Engine");
        if (kind == "canMinusOne") {
            // Clear() ends the use of the pointers taken above, so a new signal is fetched instead
            // of reusing the old one.
            config.Clear();
            config.add_canbuses()->set_address("can1");
            api::SignalConfig *s = addCanSignal(config, 0, 0, 0, 0);
            s->set_bitstart(-1);
            s->set_channelid(16777316);
            config.mutable_canbuses(0)->mutable_receivegroups(0)->mutable_configs(0)->set_canid(-1);
        }
        if (kind == "canNamed") {
            config.Clear();
            config.add_canbuses()->set_address("can0");
            api::SignalConfig *s = addCanSignal(config, 0, 0, 0, 0);
            s->set_dbcsignalname("Rpm");
            s->set_channelid(16777316);
            config.mutable_canbuses(0)->mutable_receivegroups(0)->set_name("Engine");
            config.mutable_canbuses(0)->mutable_receivegroups(0)->mutable_configs(0)->set_name("EngineData");
        }
    } else if (kind == "lin") {
        config.mutable_lin()->add_schedule();
        config.mutable_lin()->mutable_schedule(0)->add_signalconfigs();
        // The second signal of the frame is the one used, hence "Signal 2". The first keeps
        // channel 0 and is skipped.
        auto *signal = config.mutable_lin()->mutable_schedule(0)->add_signalconfigs();
        signal->set_bitstart(8);
        signal->set_channelid(16777316);
    } else {
        api::MathExpression *expression = addMath(config, 0, 3, 16777316);
        if (kind == "mathNamed")
            expression->set_name("Boost");
    }
    // The result also holds the system writers, so the one under test is looked up by its channel
    // rather than by position.
    const QList<OutputChannelWriter> writers = shippedValidator().collectAllWriters(config);
    const auto it = std::find_if(writers.cbegin(), writers.cend(),
                                 [](const OutputChannelWriter &writer) { return writer.channelId == 16777316; });
    QVERIFY(it != writers.cend());
    QCOMPARE(it->location, location);
    if (kind == "can")
        QCOMPARE(it->fieldPath, QStringLiteral("canBuses[0].receiveGroups[1].configs[2].signalConfigs[3].channelId"));
}

// The column named location holds a profile name from the document in breadcrumbFallbacks.
// Wherever the steps yield no text, the result falls back to the writer's label, so a conflict is
// never shown with an empty location in these cases.
void TestOutputChannelConflictValidator::breadcrumbFallbacks_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty non-optional step") << "plain"
                                             << "Math"
                                             << "Math";
    // The group has no name and so uses its title "G1"; the label then appears twice, as prefix
    // and as the last part.
    QTest::newRow("label prefix") << "prefixed"
                                  << "Math"
                                  << "Math: G1" + arrow + "Math";
    // An empty label adds no part and no arrow; expression index 1 gives "E2".
    QTest::newRow("empty writer label") << "labelStep"
                                        << ""
                                        << "E2";
    QTest::newRow("missing profile") << "nowhere"
                                     << "Math"
                                     << "Math";
    QTest::newRow("every step dropped") << "dropped"
                                        << "Math"
                                        << "Math";
    // The segment names analog inputs while the path leads to maths, so its fixed title "V" must
    // not appear.
    QTest::newRow("step that does not match") << "unmatched"
                                              << "Math"
                                              << "Math";
}

void TestOutputChannelConflictValidator::breadcrumbFallbacks()
{
    QFETCH(QString, location);
    QFETCH(QString, label);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString profiles = writeFile(dir, "profiles.yaml",
                                       "profiles:\n"
                                       "  plain:\n    - segment: \"math.groups[].expressions[]\"\n      field: name\n"
                                       "  prefixed:\n    labelPrefix: true\n    steps:\n"
                                       "      - segment: \"math.groups[]\"\n        field: name\n"
                                       "        title: \"G%index%\"\n      - writerLabel: true\n"
                                       "  labelStep:\n    - writerLabel: true\n"
                                       "    - segment: \"math.groups[].expressions[]\"\n      title: \"E%index%\"\n"
                                       "  dropped:\n    - segment: \"math.groups[]\"\n      field: name\n"
                                       "      optional: true\n"
                                       "  unmatched:\n    - segment: \"analog.voltageConfigs[]\"\n      title: V\n");
    OutputChannelConflictValidator validator;
    QVERIFY(validator.buildWriterTables(profiles, writeFile(dir, "writers.yaml", goodWriters), "DashFunctionConfig"));
    DashFunctionConfig config;
    // The expression gets no name, so the steps that read a name find it empty.
    addMath(config, 0, 1, 5);
    QCOMPARE(
        validator.buildLocation(config, "math.groups[0].expressions[1].outputChannelId",
                                {"DashFunctionConfig", "math.groups[].expressions[].outputChannelId", label, location}),
        expected);
    // Without profiles every writer is its label.
    OutputChannelConflictValidator empty;
    // Loading is no precondition for buildLocation: with no profile to apply, it answers with the
    // label.
    QCOMPARE(empty.buildLocation(config, "math.groups[0].expressions[1].outputChannelId",
                                 {"DashFunctionConfig", "", "Math", "labelOnly"}),
             QStringLiteral("Math"));
}

void TestOutputChannelConflictValidator::walkReadsOnlyUint32Leaves()
{
    QTemporaryDir dir;
    // Six paths, of which one leads to a channel id. Others end at values of another type, at a
    // whole message or at names that do not exist.
    const QString writers = writeFile(dir, "writers.yaml",
                                      "writers:\n"
                                      "  - path: \"plainNumber\"\n"
                                      "  - path: \"canBuses[].receiveGroups[].configs[].canId\"\n"
                                      "  - path: \"switches[].type\"\n"
                                      "  - path: \"switches[].outputChannel\"\n"
                                      "  - path: \"math.groups[]\"\n"
                                      "  - path: \"nothing.here\"\n");
    OutputChannelConflictValidator validator;
    // The load succeeds in spite of the bad paths, because paths are compared with the message
    // type during the walk and not while loading.
    QVERIFY(validator.buildWriterTables(writeFile(dir, "profiles.yaml", goodProfiles), writers, "DashFunctionConfig"));
    DashFunctionConfig config;
    config.set_plainnumber(7);
    config.add_canbuses()->add_receivegroups()->add_configs()->set_canid(99);
    auto *switchInput = config.add_switches();
    switchInput->set_type(api::ActiveHigh);
    switchInput->set_outputchannel(12);
    addMath(config, 0, 0, 13);
    const QList<OutputChannelWriter> found = validator.collectAllWriters(config);
    // The fields with 7, 99 and the switch type are set, so they are left out because of their
    // type and not because they are empty. The document has no system writers, which would
    // otherwise be counted here too.
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first().fieldPath, QStringLiteral("switches[0].outputChannel"));
    QCOMPARE(found.first().channelId, 12u);
    // The entries of another message type are not walked.
    DynoFunctionConfig dyno;
    QVERIFY(validator.collectAllWriters(dyno).isEmpty());
}

// Fixes three properties of the walk: writers come in document and element order, ids that mean
// "no channel" are skipped, and the configuration is read without being changed.
void TestOutputChannelConflictValidator::walkOrderSkipsAndReadsOnly()
{
    const OutputChannelConflictValidator validator = shippedValidator(true);
    DynoFunctionConfig config;
    // Elements 1 and 3 hold 0 and idNone and are skipped. The others keep their own indices in the
    // path, 0, 2 and 4, and are not sorted by id.
    for (const uint32_t id : {30u, 0u, 10u, uint32_t(idNone), 1u})
        config.mutable_analog()->add_voltageconfigs()->set_channelid(id);
    // Has no channel yet, so it adds no writer until it gets one below.
    config.add_tachometerinputs();
    // Unset singular sub-messages along the path: read, never created.
    const std::string before = config.SerializeAsString();
    const QList<OutputChannelWriter> all = validator.collectAllWriters(config);
    QCOMPARE(config.SerializeAsString(), before);
    QVERIFY(!config.has_lambdaheadercontrol());
    QVERIFY(!config.has_midiplayer());
    // Three voltage inputs followed by the 32 system writers, which come after the walked fields.
    QCOMPARE(all.size(), 3 + 32);
    QCOMPARE(all.at(0),
             (OutputChannelWriter{30, "analog.voltageConfigs[0].channelId",
                                  "Voltage Channel 1" + arrow + "Analog Voltage"}));
    QCOMPARE(all.at(1).fieldPath, QStringLiteral("analog.voltageConfigs[2].channelId"));
    QCOMPARE(all.at(2).fieldPath, QStringLiteral("analog.voltageConfigs[4].channelId"));
    QCOMPARE(all.at(2).channelId, 1u);
    QCOMPARE(all.at(3).fieldPath, QStringLiteral("#system/Quillet/16779974"));

    config.mutable_lambdaheadercontrol()->set_outputchannelid(77);
    config.mutable_tachometerinputs(0)->set_outputchannelid(78);
    const QList<OutputChannelWriter> more = validator.collectAllWriters(config);
    // The two new writers stand after the voltage inputs and before the system writers, in the
    // order of their rows in the document.
    QCOMPARE(more.at(3), (OutputChannelWriter{77, "lambdaHeaderControl.outputChannelId", "Lambda Heater Output"}));
    QCOMPARE(more.at(4), (OutputChannelWriter{78, "tachometerInputs[0].outputChannelId", "Tachometer Output"}));
}

// A path has to mark repeated fields with "[]" and single ones without. If it does not fit, that
// entry gives no writer, while the entries after it are still walked.
void TestOutputChannelConflictValidator::wrongCardinalityEndsTheBranch()
{
    QTemporaryDir dir;
    // The first four rows are wrong in turn: a single message marked as a list, a repeated message
    // not marked, the same for switches, and a plain number marked as a list. The last row is
    // right.
    const QString writers = writeFile(dir, "writers.yaml",
                                      "writers:\n"
                                      "  - path: \"analog[].voltageConfigs[].channelId\"\n"
                                      "  - path: \"analog.voltageConfigs.channelId\"\n"
                                      "  - path: \"switches.outputChannel\"\n"
                                      "  - path: \"switches[].outputChannel[]\"\n"
                                      "  - path: \"analog.voltageConfigs[].channelId\"\n");
    OutputChannelConflictValidator validator;
    QVERIFY(validator.buildWriterTables(writeFile(dir, "profiles.yaml", goodProfiles), writers, "DashFunctionConfig"));
    DashFunctionConfig config;
    config.mutable_analog()->add_voltageconfigs()->set_channelid(40);
    config.add_switches()->set_outputchannel(41);
    const QList<OutputChannelWriter> found = validator.collectAllWriters(config);
    // The switch has channel 41 set, but both of its rows are badly marked, so it is not found.
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first().fieldPath, QStringLiteral("analog.voltageConfigs[0].channelId"));
}

// Covers the grouping: conflicts come sorted by id as an unsigned number, and the writers within
// one keep the order in which they were collected.
void TestOutputChannelConflictValidator::conflicts()
{
    const OutputChannelConflictValidator validator = shippedValidator();
    DashFunctionConfig config;
    // This id and the next are each written once in the configuration, so they can be conflicts
    // only through a system writer.
    addMath(config, 0, 0, 26610285);
    addMath(config, 0, 1, 16779830);
    addMath(config, 1, 0, 16777377);
    // Above 0x7fffffff: a signed comparison would sort it first.
    addMath(config, 1, 1, 0x80000001u);
    // Second writer of the large id, in another part of the message: conflicts are found across
    // all kinds of fields.
    config.add_generictimers()->set_outputchannelid(0x80000001u);
    addMath(config, 1, 2, 16777377);
    // Added last but with the lowest id, so it must come out first.
    config.mutable_analog()->add_voltageconfigs()->set_channelid(5);
    config.mutable_analog()->add_voltageconfigs()->set_channelid(5);
    const QList<OutputChannelConflict> found = validator.findConflicts(config);
    QList<KavoriId::Raw> ids;
    for (const OutputChannelConflict &conflict : found) {
        ids.append(conflict.channelId);
        // The validator knows ids alone; the names are left for the presenter to fill in.
        QVERIFY(conflict.channelName.isEmpty());
    }
    QCOMPARE(ids, (QList<KavoriId::Raw>{5, 16777377, 16779830, 26610285, 0x80000001u}));

    QStringList paths;
    for (const OutputChannelWriter &writer : found.at(0).writers)
        paths.append(writer.fieldPath);
    QCOMPARE(paths, QStringList({"analog.voltageConfigs[0].channelId", "analog.voltageConfigs[1].channelId"}));
    paths.clear();
    for (const OutputChannelWriter &writer : found.at(1).writers)
        paths.append(writer.fieldPath);
    // Three writers make one conflict, not one per pair, and the system writer stands last.
    QCOMPARE(paths,
             QStringList({"math.groups[1].expressions[0].outputChannelId",
                          "math.groups[1].expressions[2].outputChannelId", "#system/IMU/16777377"}));
    // The title counts from the innermost index: group 1, expression 1 is "Math 2", and the group
    // does not show.
    QCOMPARE(found.at(4).writers.first().location, QStringLiteral("Math Channel") + arrow + "Math 2");
    QCOMPARE(found.at(4).writers.last().location, QStringLiteral("Timer 1") + arrow + "Generic Timer Output");
    // findConflicts must equal collecting the writers and grouping them afterwards, so a caller
    // that already has the writers gets the same answer without a second walk.
    QCOMPARE(OutputChannelConflictValidator::conflictsAmong(validator.collectAllWriters(config)), found);
}

// A path counts when the whole text fits a pattern of the loaded document. The configuration plays
// no part, so any index of digits will do.
void TestOutputChannelConflictValidator::isWriterField_data()
{
    QTest::addColumn<bool>("dyno");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("writer");

    QTest::newRow("element") << false << "analog.voltageConfigs[3].channelId" << true;
    // A path without an index names the list itself, not the channel of one element.
    QTest::newRow("no index") << false << "analog.voltageConfigs.channelId" << false;
    // One letter too many at the end, or at the start in the next row, must not pass as a partial
    // match.
    QTest::newRow("longer name") << false << "analog.voltageConfigs[3].channelIdx" << false;
    QTest::newRow("leading text") << false << "xanalog.voltageConfigs[3].channelId" << false;
    QTest::newRow("empty") << false << "" << false;
    QTest::newRow("deep CAN") << false << "canBuses[0].receiveGroups[12].configs[3].signalConfigs[0].channelId" << true;
    // The index has to consist of digits, so a minus sign is refused.
    QTest::newRow("negative index") << false << "analog.voltageConfigs[-1].channelId" << false;
    // The answer depends on the loaded document: the same path is a writer field for dyno and not
    // for dash.
    QTest::newRow("dyno row in the dash document") << false << "lambdaHeaderControl.outputChannelId" << false;
    QTest::newRow("dyno row") << true << "lambdaHeaderControl.outputChannelId" << true;
    // An "X" in place of the dot would pass if the dot were left as a wildcard in the expression.
    QTest::newRow("dot is literal") << true << "lambdaHeaderControlXoutputChannelId" << false;
    QTest::newRow("shared row, dyno document") << true << "math.groups[0].expressions[2].outputChannelId" << true;
    // System writers have paths of this form, but there is no field behind them, so they are not
    // writer fields.
    QTest::newRow("system path") << false << "#system/IMU/16777377" << false;
}

void TestOutputChannelConflictValidator::isWriterField()
{
    QFETCH(bool, dyno);
    QFETCH(QString, path);
    QFETCH(bool, writer);
    QCOMPARE(shippedValidator(dyno).isWriterField(path), writer);
}

// Needs no GUI: a QCoreApplication is enough, so the test also runs without a display.
QTEST_GUILESS_MAIN(TestOutputChannelConflictValidator)
#include "tst_outputchannelconflictvalidator.moc"
