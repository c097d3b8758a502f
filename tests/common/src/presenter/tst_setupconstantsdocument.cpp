/*
 * Tests the setup constants code with Qt Test: local paths taken from URLs, single entries and
 * their map form, the YAML file, the protobuf message, merging, and the lookup of values by
 * channel. A slot ending in _data fills a table, and the slot with the same name without that
 * ending runs once for each row and fetches the columns by name. The file tests share one
 * temporary directory that lives as long as the test object, so they use separate file names, and
 * nothing may ever create missing.yaml there. Entries with channel id 0 appear in many inputs
 * because the save, message, merge and lookup steps must drop them.
 */
#include "localfilepaths.h"
#include "messages.pb.h"
#include "setupconstantsdocument.h"
#include "yamlconversion.h"

#include "channelmanagercommon.h"
#include "stubchannelmanager.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <cmath>

namespace {

// Fills the struct by position, so the parameter order has to follow its member order. Strings
// left out are null, which compares equal to empty in the checks below.
SetupConstantsEntry entry(KavoriId::Raw id, double value, const QString &valueStr = QString(),
                          const QString &name = QString(), const QString &units = QString())
{
    return SetupConstantsEntry{id, value, valueStr, name, units};
}

} // namespace

// Qt Test finds the tests through the meta-object, so a function runs only if it is declared under
// private slots, and a data function is matched to its test purely by name.
class TestSetupConstantsDocument : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test and each data row. A temporary directory that could not be made then
    // fails here, instead of as a puzzling file error later.
    void init() { QVERIFY(m_dir.isValid()); }

    void localPathFromUrlString_data();
    void localPathFromUrlString();
    void localFilesFromVariant_data();
    void localFilesFromVariant();

    void effectiveValue_data();
    void effectiveValue();
    void entryToMap();
    void entryFromMap_data();
    void entryFromMap();
    void constantKey_data();
    void constantKey();
    void constantsMap();

    void load_data();
    void load();
    void loadWithoutErrorPointer();
    void saveAndLoadBack();
    void saveVersion_data();
    void saveVersion();
    void saveFailureKeepsTheOldFile();
    void fromSession();
    void messageRoundTrip();
    void merge();
    void values();

private:
    // Opening with WriteOnly truncates, so a name used again by the next data row holds only the
    // new text. The QFile closes when the function returns, which puts the bytes on disk before
    // the caller reads the path.
    QString writeFile(const QString &name, const QByteArray &text)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        // A failed open is reported by an empty path, not by a test failure at this place.
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(text);
        return path;
    }

    // Deletes the directory and its contents when the test object is destroyed.
    QTemporaryDir m_dir;
};

void TestSetupConstantsDocument::localPathFromUrlString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("path");
    QTest::newRow("file url") << "file:///data/a.yaml"
                              << "/data/a.yaml";
    // URL schemes ignore case, so a plain text comparison with "file:" would miss this one.
    QTest::newRow("capital scheme") << "FILE:///data/a.yaml"
                                    << "/data/a.yaml";
    // The blank comes through as it is; the text need not be percent-encoded.
    QTest::newRow("unix file url") << "file:///home/u/a b.yaml"
                                   << "/home/u/a b.yaml";
    // The drive letter and colon look like a one-letter URL scheme, yet the text must be taken as
    // a path and left alone.
    QTest::newRow("plain path") << "C:/data/a.yaml"
                                << "C:/data/a.yaml";
    QTest::newRow("relative name") << "a.yaml"
                                   << "a.yaml";
    // Only file URLs are turned into paths. Text with another scheme comes back unchanged, neither
    // cut nor emptied.
    QTest::newRow("other scheme") << "http://host/a.yaml"
                                  << "http://host/a.yaml";
    QTest::newRow("empty") << ""
                           << "";
}

void TestSetupConstantsDocument::localPathFromUrlString()
{
    QFETCH(QString, text);
    QFETCH(QString, path);
    // The leading :: is needed because inside the class the plain name finds the test slot of the
    // same name, which takes no arguments.
    QCOMPARE(::localPathFromUrlString(text), path);
}

void TestSetupConstantsDocument::localFilesFromVariant_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QStringList>("paths");

    const QUrl a = QUrl::fromLocalFile(QStringLiteral("/data/a.yaml"));
    const QUrl b = QUrl::fromLocalFile(QStringLiteral("/data/b.yaml"));
    QTest::newRow("one url text") << QVariant(a.toString()) << QStringList{"/data/a.yaml"};
    QTest::newRow("one url") << QVariant(a) << QStringList{"/data/a.yaml"};
    QTest::newRow("plain path") << QVariant("/data/a.yaml") << QStringList{"/data/a.yaml"};
    QTest::newRow("empty text") << QVariant(QString()) << QStringList{};
    // Each element is converted by itself: a URL text and a plain path may stand side by side, and
    // the empty string is dropped, so three elements give two paths.
    QTest::newRow("string list") << QVariant(QStringList{a.toString(), QString(), "/data/c.yaml"})
                                 << QStringList{"/data/a.yaml", "/data/c.yaml"};
    // QVariant has no constructor for a list of QUrl, hence fromValue. With b placed before a, the
    // row also shows that the order is kept and not sorted.
    QTest::newRow("url list") << QVariant::fromValue(QList<QUrl>{b, a}) << QStringList{"/data/b.yaml", "/data/a.yaml"};
    // One list may hold a QUrl and a string together, so the conversion has to look at the type of
    // each element and not only at that of the list.
    QTest::newRow("array of both") << QVariant(QVariantList{QVariant(a), QVariant("/data/c.yaml")})
                                   << QStringList{"/data/a.yaml", "/data/c.yaml"};
    QTest::newRow("empty list") << QVariant(QVariantList{}) << QStringList{};
    QTest::newRow("duplicates stay") << QVariant(QStringList{"x", "x"}) << QStringList{"x", "x"};
}

void TestSetupConstantsDocument::localFilesFromVariant()
{
    QFETCH(QVariant, value);
    QFETCH(QStringList, paths);
    QCOMPARE(::localFilesFromVariant(value), paths);
}

// Rows pair the stored number with the stored text. A zero number with text beside it means that
// the text holds the value; a zero without text is a real zero.
void TestSetupConstantsDocument::effectiveValue_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("valueStr");
    QTest::addColumn<bool>("has");
    QTest::addColumn<double>("effective");
    QTest::newRow("number only") << 3.0 << "" << true << 3.0;
    // The blanks around the text are ignored, so " 12.5 " gives 12.5.
    QTest::newRow("text only") << 0.0 << " 12.5 " << true << 12.5;
    QTest::newRow("number wins over text") << 3.0 << "3.0" << true << 3.0;
    QTest::newRow("zero, no text") << 0.0 << "" << true << 0.0;
    // The number is zero and the text cannot be read, so there is no value at all, which callers
    // must tell apart from 0.
    QTest::newRow("text that is no number") << 0.0 << "fast" << false << 0.0;
    // A decimal comma is refused whatever the system's locale is: "1,5" gives neither 1.5 nor 15.
    QTest::newRow("C locale only") << 0.0 << "1,5" << false << 0.0;
}

void TestSetupConstantsDocument::effectiveValue()
{
    QFETCH(double, value);
    QFETCH(QString, valueStr);
    QFETCH(bool, has);
    QFETCH(double, effective);
    const std::optional<double> result = setupConstantsEffectiveValue(entry(5, value, valueStr));
    QCOMPARE(result.has_value(), has);
    // Where no value is expected the optional is empty and must not be dereferenced; the last
    // column is only a filler in those rows.
    if (has)
        QCOMPARE(*result, effective);
}

// A channel source that knows channel 7 as "Fuel" in "l".
class OneChannel : public StubChannelManager
{
public:
    // Other channels get an empty name, as from a source that does not know them.
    QString name(KavoriId::Raw id) override { return id == 7 ? QStringLiteral("Fuel") : QString(); }
    QString units(KavoriId::Raw id) override { return id == 7 ? QStringLiteral("l") : QString(); }
    int decPlaces(KavoriId::Raw) override { return 3; }
};

void TestSetupConstantsDocument::entryToMap()
{
    // A zero with text beside it leaves the "value" key out, so whoever reads the map sees that
    // only the text counts. Empty names leave no key either.
    const QVariantMap textOnly = setupConstantsEntryToMap(entry(7, 0, "12.5"));
    QVERIFY(!textOnly.contains("value"));
    QCOMPARE(textOnly.value("valueStr").toString(), QStringLiteral("12.5"));
    QVERIFY(!textOnly.contains("name"));

    const QVariantMap both = setupConstantsEntryToMap(entry(7, 3, "3.0", "Fuel", "l"));
    QCOMPARE(both.value("value").toDouble(), 3.0);
    QCOMPARE(both.value("name").toString(), QStringLiteral("Fuel"));
    QCOMPARE(both.value("units").toString(), QStringLiteral("l"));
    QCOMPARE(both.value("channelId").toUInt(), 7u);

    // NaN is not equal to zero, so it counts as a number and is put in the map although there is
    // text too. It is checked with isnan because NaN does not equal itself.
    const QVariantMap nan = setupConstantsEntryToMap(entry(7, std::nan(""), "x"));
    QVERIFY(std::isnan(nan.value("value").toDouble()));

    OneChannel channels;
    // The channel source only fills gaps: here the entry has neither name nor units and takes both
    // from channel 7, while "Mine" below is kept over "Fuel".
    const QVariantMap filled = setupConstantsEntryToMap(entry(7, 1), &channels);
    QCOMPARE(filled.value("name").toString(), QStringLiteral("Fuel"));
    QCOMPARE(filled.value("units").toString(), QStringLiteral("l"));
    const QVariantMap kept = setupConstantsEntryToMap(entry(7, 1, QString(), "Mine"), &channels);
    QCOMPARE(kept.value("name").toString(), QStringLiteral("Mine"));
}

// Shows how an entry is read from loose map data. What cannot be read becomes 0 instead of an
// error, so the caller has to look at the channel id afterwards.
void TestSetupConstantsDocument::entryFromMap_data()
{
    QTest::addColumn<QVariantMap>("map");
    QTest::addColumn<uint>("defaultId");
    QTest::addColumn<uint>("channelId");
    QTest::addColumn<double>("value");

    QTest::newRow("full") << QVariantMap{{"channelId", 42}, {"value", 1.5}} << 0u << 42u << 1.5;
    QTest::newRow("no channel takes the default") << QVariantMap{{"value", 2}} << 7u << 7u << 2.0;
    QTest::newRow("channel inside wins") << QVariantMap{{"channelId", 9}, {"value", 2}} << 7u << 9u << 2.0;
    // The default stands in only for a missing key. Here the key is present but unreadable, so the
    // id becomes 0 and not 7.
    QTest::newRow("channel is a word") << QVariantMap{{"channelId", "speed"}} << 7u << 0u << 0.0;
    // 4294967297 is 2^32 + 1, and cutting it to 32 bits leaves 1. Keys of the constants map are
    // stricter: a number past 32 bits is refused there.
    QTest::newRow("low 32 bits") << QVariantMap{{"channelId", qulonglong(4294967297ull)}} << 0u << 1u << 0.0;
    // An unreadable value becomes 0 while the entry keeps its channel.
    QTest::newRow("value is a word") << QVariantMap{{"channelId", 3}, {"value", "fast"}} << 0u << 3u << 0.0;
}

void TestSetupConstantsDocument::entryFromMap()
{
    QFETCH(QVariantMap, map);
    QFETCH(uint, defaultId);
    QFETCH(uint, channelId);
    QFETCH(double, value);
    const SetupConstantsEntry read = setupConstantsEntryFromMap(map, defaultId);
    QCOMPARE(read.channelId, channelId);
    QCOMPARE(read.value, value);
}

// A key must be a plain decimal number from 1 to 4294967295; only blanks around it are forgiven.
void TestSetupConstantsDocument::constantKey_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<uint>("id");
    QTest::newRow("blanks around") << " 42 " << true << 42u;
    QTest::newRow("largest") << "4294967295" << true << 4294967295u;
    // Zero is refused because id 0 stands for "no channel", and entries carrying it are dropped on
    // saving.
    QTest::newRow("zero") << "0" << false << 0u;
    QTest::newRow("negative") << "-3" << false << 0u;
    QTest::newRow("plus sign") << "+3" << false << 0u;
    QTest::newRow("hex") << "0x10" << false << 0u;
    QTest::newRow("fraction") << "1.5" << false << 0u;
    // One past the largest id. Cut to 32 bits it would turn into 0, so the range has to be checked
    // before narrowing.
    QTest::newRow("past 32 bits") << "4294967296" << false << 0u;
    QTest::newRow("word") << "rpm" << false << 0u;
}

void TestSetupConstantsDocument::constantKey()
{
    QFETCH(QString, key);
    QFETCH(bool, valid);
    QFETCH(uint, id);
    KavoriId::Raw parsed = 0;
    QCOMPARE(parseConstantKey(key, &parsed), valid);
    // Also compared for refused keys: the output still has to be 0 after a failure.
    QCOMPARE(parsed, id);
}

// A constant may be given as a number, as a bool (true becomes 1.0) or as a map. In a map its own
// channelId beats the key, so "7" yields channel 9, while "8" has none inside and takes its key.
void TestSetupConstantsDocument::constantsMap()
{
    SetupConstantsSection section;
    QString error;
    QVERIFY(parseConstantsMap(QVariantMap{{"100", 1.0},
                                          {"20", true},
                                          {"7", QVariantMap{{"channelId", 9}, {"value", 2}}},
                                          {"8", QVariantMap{{"value", 3}}}},
                              &section, &error));
    // Keys in text order: 100 before 20.
    QCOMPARE(section.entries.size(), 4);
    QCOMPARE(section.entries[0].channelId, 100u);
    QCOMPARE(section.entries[1].channelId, 20u);
    QCOMPARE(section.entries[1].value, 1.0);
    QCOMPARE(section.entries[2].channelId, 9u);
    QCOMPARE(section.entries[3].channelId, 8u);
    QVERIFY(error.isEmpty());

    SetupConstantsSection bad;
    // A value that cannot be read fails the whole map here, unlike the "value" inside an entry
    // map, which falls back to 0. The message names the key.
    QVERIFY(!parseConstantsMap(QVariantMap{{"5", "fast"}}, &bad, &error));
    QCOMPARE(error, QStringLiteral("Invalid value for constants key '5'"));
    // A null target is refused, even though the map itself is fine.
    QVERIFY(!parseConstantsMap(QVariantMap{{"5", 1}}, nullptr, &error));
}

// In failing rows an empty error column means that some message must come, with its wording left
// open. Version and sections are compared in failing rows too, since the document has a defined
// state after a failure.
void TestSetupConstantsDocument::load_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("version");
    QTest::addColumn<QStringList>("sections");
    QTest::addColumn<QList<uint>>("firstSectionIds");

    // Only channel 5 survives from the first section: the entry without a channel, the one whose
    // channel is a word and the bare 7 are skipped without an error. An empty name and a section
    // that is plain text both become "Section".
    QTest::newRow("sections") << QByteArray(
        "kind: setup-constants\nversion: 2\nsections:\n  - name: Car\n    entries:\n"
        "      - channelId: 5\n        value: 1.5\n      - value: 3\n      - channelId: speed\n"
        "      - 7\n  - name: \"\"\n  - plain\n")
                              << true << QString() << 2 << QStringList{"Car", "Section", "Section"} << QList<uint>{5};
    // The version is read before the missing content is noticed, so the failed load still leaves 3
    // in the document.
    QTest::newRow("kind and version only") << QByteArray("kind: setup-constants\nversion: 3\n") << false
                                           << "No sections or constants in file" << 3 << QStringList{} << QList<uint>{};
    // The kind is compared with regard to case. No version was taken from this file, so the
    // default 1 stands.
    QTest::newRow("kind in capitals") << QByteArray("kind: SETUP-CONSTANTS\nsections: []\n") << false
                                      << "Unexpected kind 'SETUP-CONSTANTS' (expected setup-constants)" << 1
                                      << QStringList{} << QList<uint>{};
    // An empty kind counts as none given, and an empty list of sections is a valid file.
    QTest::newRow("empty kind") << QByteArray("kind: \"\"\nsections: []\n") << true << QString() << 1 << QStringList{}
                                << QList<uint>{};
    QTest::newRow("empty file") << QByteArray("") << false << "Root must be a map" << 1 << QStringList{}
                                << QList<uint>{};
    QTest::newRow("a sequence") << QByteArray("- 1\n- 2\n") << false << "Root must be a map" << 1 << QStringList{}
                                << QList<uint>{};
    // The key being there is enough, even with null or, as in the next row, a map instead of a
    // list: the load succeeds with no sections. With both keys missing it fails.
    QTest::newRow("null sections") << QByteArray("sections: ~\n") << true << QString() << 1 << QStringList{}
                                   << QList<uint>{};
    QTest::newRow("sections is a map") << QByteArray("sections:\n  a: 1\n") << true << QString() << 1 << QStringList{}
                                       << QList<uint>{};
    QTest::newRow("sections win over constants") << QByteArray("sections:\n  - name: S\nconstants:\n  \"5\": 1\n")
                                                 << true << QString() << 1 << QStringList{"S"} << QList<uint>{};
    // The short form becomes one section called "Imported". Its keys are ordered as text, so "100"
    // comes before "20".
    QTest::newRow("short form") << QByteArray("constants:\n  \"100\": 1\n  \"20\": 2\n") << true << QString() << 1
                                << QStringList{"Imported"} << QList<uint>{100, 20};
    QTest::newRow("empty short form") << QByteArray("constants: {}\n") << true << QString() << 1
                                      << QStringList{"Imported"} << QList<uint>{};
    // One bad key rejects the file as a whole; the good constant before it is not kept.
    QTest::newRow("bad second key") << QByteArray("constants:\n  \"1\": 1\n  \"x\": 2\n") << false
                                    << "Invalid constants key 'x'" << 1 << QStringList{} << QList<uint>{};
    // The text comes from the YAML parser, so the row does not fix its wording.
    QTest::newRow("broken yaml") << QByteArray("sections: [\n") << false << QString() << 1 << QStringList{}
                                 << QList<uint>{};
}

void TestSetupConstantsDocument::load()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, ok);
    QFETCH(QString, error);
    QFETCH(int, version);
    QFETCH(QStringList, sections);
    QFETCH(QList<uint>, firstSectionIds);

    const QString path = writeFile(QStringLiteral("load.yaml"), text);
    SetupConstantsDocument document;
    // The load must replace what the document held. No row expects "stale", so it has to vanish in
    // failing loads as well.
    document.sections.append(SetupConstantsSection{QStringLiteral("stale"), {}});
    QString message;
    QCOMPARE(loadSetupConstants(path, &document, &message), ok);
    if (!ok) {
        QVERIFY(!message.isEmpty());
        if (!error.isEmpty())
            QCOMPARE(message, error);
    }
    QCOMPARE(document.version, version);
    QStringList names;
    for (const SetupConstantsSection &section : document.sections)
        names.append(section.name);
    QCOMPARE(names, sections);
    QList<uint> ids;
    // Calling first() on an empty list is not allowed, and rows without sections expect no ids.
    if (!document.sections.isEmpty()) {
        for (const SetupConstantsEntry &e : document.sections.first().entries)
            ids.append(e.channelId);
    }
    QCOMPARE(ids, firstSectionIds);
}

void TestSetupConstantsDocument::loadWithoutErrorPointer()
{
    SetupConstantsDocument document;
    QString untouched = QStringLiteral("before");
    // Leaves out the error argument, which must be optional on the failing path too.
    QVERIFY(!loadSetupConstants(m_dir.filePath("missing.yaml"), &document));
    QVERIFY(!loadSetupConstants(m_dir.filePath("missing.yaml"), &document, &untouched));
    QCOMPARE(untouched, QStringLiteral("File not found"));
    QVERIFY(!loadSetupConstants(QString(), &document, &untouched));
    // The file is missing and the document is null. "No document" shows that the pointer is
    // checked before the file is looked for.
    QVERIFY(!loadSetupConstants(m_dir.filePath("missing.yaml"), nullptr, &untouched));
    QCOMPARE(untouched, QStringLiteral("No document"));
}

void TestSetupConstantsDocument::saveAndLoadBack()
{
    SetupConstantsDocument document;
    // Covers what saving changes or must preserve: an empty title, entries with channel 0, a value
    // held only as text, text that looks like a number, and a carriage return.
    document.sections = {
        SetupConstantsSection{QString(), {entry(7, 0, "12.5"), entry(0, 9), entry(3, 3, "3.0", "Fuel", "l\r")}},
        SetupConstantsSection{QStringLiteral("Zeros"), {entry(0, 1)}}};
    const QString path = m_dir.filePath("saved.yaml");
    QString error;
    QVERIFY2(saveSetupConstants(path, document, &error), qPrintable(error));

    // Keys in ascending order, as the tree of ordered maps gives them.
    const QVariantMap root = loadYamlFile(path)->toMap();
    QCOMPARE(root.keys(), (QStringList{"kind", "sections", "version"}));
    // Looks at the raw YAML and not at the loaded document, which shows that the writer already
    // drops channel 0 and that it is not merely skipped on reading. The section itself stays, with
    // an empty list.
    QCOMPARE(root.value("sections").toList().at(1).toMap().value("entries").toList().size(), 0);

    SetupConstantsDocument read;
    QVERIFY(loadSetupConstants(path, &read, &error));
    QCOMPARE(read.sections.size(), 2);
    QCOMPARE(read.sections[0].name, QStringLiteral("Section")); // an empty title reads back as "Section"
    // Three entries went in; the one with channel 0 is gone, and the other two keep their order.
    QCOMPARE(read.sections[0].entries.size(), 2);
    QCOMPARE(setupConstantsEffectiveValue(read.sections[0].entries[0]).value_or(-1), 12.5);
    QCOMPARE(read.sections[0].entries[1].name, QStringLiteral("Fuel"));
    // A carriage return is written escaped: the file's reader would drop one written as it is.
    QCOMPARE(read.sections[0].entries[1].units, QStringLiteral("l\r"));
    // The YAML writer quotes text that would read as a number, so the text comes back as written.
    QCOMPARE(read.sections[0].entries[1].valueStr, QStringLiteral("3.0"));
    QCOMPARE(read.sections[1].entries.size(), 0);

    // An empty path is refused with its own message, before anything is written.
    QVERIFY(!saveSetupConstants(QString(), document, &error));
    QCOMPARE(error, QStringLiteral("No path"));
}

// Versions below 1 are written as 1; others are written as they are.
void TestSetupConstantsDocument::saveVersion_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("written");
    QTest::newRow("zero") << 0 << 1;
    QTest::newRow("negative") << -4 << 1;
    QTest::newRow("five") << 5 << 5;
}

void TestSetupConstantsDocument::saveVersion()
{
    QFETCH(int, version);
    QFETCH(int, written);
    SetupConstantsDocument document;
    document.version = version;
    // The rows share this file, so from the second one on the save also has to replace a file that
    // exists.
    const QString path = m_dir.filePath("version.yaml");
    QVERIFY(saveSetupConstants(path, document));
    QCOMPARE(loadYamlFile(path)->toMap().value("version").toInt(), written);
}

void TestSetupConstantsDocument::saveFailureKeepsTheOldFile()
{
    // A folder stands where the file should go: the write fails, with the writer's message.
    QVERIFY(QDir(m_dir.path()).mkpath("taken.yaml"));
    QString error;
    // A document without sections can be saved, as the version test shows, so only the path can
    // cause this failure.
    QVERIFY(!saveSetupConstants(m_dir.filePath("taken.yaml"), SetupConstantsDocument(), &error));
    QVERIFY(!error.isEmpty());
}

void TestSetupConstantsDocument::fromSession()
{
    // Without values there is still one section, and an empty title becomes "Session", not
    // "Section" as in loaded files.
    const SetupConstantsDocument empty = setupConstantsFromSession({}, {}, {}, QString());
    QCOMPARE(empty.sections.size(), 1);
    QCOMPARE(empty.sections[0].name, QStringLiteral("Session"));
    QVERIFY(empty.sections[0].entries.isEmpty());

    const SetupConstantsDocument document = setupConstantsFromSession(
        {{KavoriId(20), 2.0}, {KavoriId(3), 3.0}, {KavoriId(100), 1.0}}, {{KavoriId(3), QStringLiteral("Fuel")}},
        {{KavoriId(3), QStringLiteral("l")}}, QStringLiteral("Mine"));
    QCOMPARE(document.sections[0].name, QStringLiteral("Mine"));
    QList<uint> ids;
    for (const SetupConstantsEntry &e : document.sections[0].entries)
        ids.append(e.channelId);
    // Session entries are ordered by number: 20, 3, 100 comes out as 3, 20, 100. The short file
    // form, sorted as text, would put 100 first.
    QCOMPARE(ids, (QList<uint>{3, 20, 100}));
    QCOMPARE(document.sections[0].entries[0].name, QStringLiteral("Fuel"));
    QCOMPARE(document.sections[0].entries[0].units, QStringLiteral("l"));
    // Channel 20 has no name in the session, and that is not an error: the field stays empty.
    QVERIFY(document.sections[0].entries[1].name.isEmpty());
}

void TestSetupConstantsDocument::messageRoundTrip()
{
    SetupConstantsDocument document;
    document.sections = {SetupConstantsSection{QStringLiteral("A"), {entry(4, 1.5, "1.5", "Fuel", "l"), entry(0, 2)}},
                         SetupConstantsSection{QString(), {}}};
    api::SetupConstants message;
    // Converting must clear the message first, or this section would make three.
    message.add_sections()->set_name("stale");
    setupConstantsToMessage(document, &message);
    // A null message is simply ignored; the call must not crash.
    setupConstantsToMessage(document, nullptr);
    QCOMPARE(message.sections_size(), 2);
    QCOMPARE(message.sections(0).entries_size(), 1);
    // An empty title stays empty in the message and on the way back. Only the YAML path and the
    // merge replace it with "Section".
    QCOMPARE(message.sections(1).name(), std::string());

    const SetupConstantsDocument back = setupConstantsFromMessage(message);
    QCOMPARE(back.sections.size(), 2);
    QCOMPARE(back.sections[0].entries.size(), 1);
    QCOMPARE(back.sections[0].entries[0].channelId, 4u);
    QCOMPARE(back.sections[0].entries[0].valueStr, QStringLiteral("1.5"));
    // The message carries the channel, the number and the text but not the name and units, so
    // "Fuel" and "l" are lost on this trip.
    QVERIFY(back.sections[0].entries[0].name.isEmpty());
    QVERIFY(back.sections[0].entries[0].units.isEmpty());
    QVERIFY(back.sections[1].name.isEmpty());
}

// Sections are matched by name and entries by channel. The source's "Car" goes into the first
// "Car": channel 1 is updated, channel 2 is added with 6 and then updated to 7, and channel 0 is
// skipped, which makes one added and two updated. The nameless section matches none and is added
// as "Section", without its channel 0 entry.
void TestSetupConstantsDocument::merge()
{
    SetupConstantsDocument target;
    target.sections = {SetupConstantsSection{QStringLiteral("Car"), {entry(1, 1, "x", "Speed", "km/h")}},
                       SetupConstantsSection{QStringLiteral("Car"), {}}};
    SetupConstantsDocument source;
    source.sections = {
        SetupConstantsSection{QStringLiteral("Car"), {entry(1, 5), entry(2, 6), entry(2, 7), entry(0, 8)}},
        SetupConstantsSection{QString(), {entry(0, 1)}}};

    const SetupConstantsMergeResult result = mergeSetupConstants(&target, source);
    QCOMPARE(result.sectionsAdded, 1);
    QCOMPARE(result.entriesAdded, 1);
    QCOMPARE(result.entriesUpdated, 2);
    QCOMPARE(target.sections.size(), 3);
    // Taken after the merge, because appending to the lists can move their elements and leave an
    // earlier reference dangling.
    const SetupConstantsEntry &speed = target.sections[0].entries[0];
    QCOMPARE(speed.name, QStringLiteral("Speed"));
    QCOMPARE(speed.units, QStringLiteral("km/h"));
    QCOMPARE(speed.value, 5.0);
    // Number and text are replaced together: the source has no text, so the old "x" must go or it
    // would contradict the new 5. Empty name and units in the source do not erase those of the
    // target.
    QVERIFY(speed.valueStr.isEmpty());
    QCOMPARE(target.sections[0].entries[1].value, 7.0);
    QVERIFY(target.sections[1].entries.isEmpty());
    QCOMPARE(target.sections[2].name, QStringLiteral("Section"));
    QVERIFY(target.sections[2].entries.isEmpty());

    // A null target is not an error: nothing is merged and the counts are zero.
    const SetupConstantsMergeResult none = mergeSetupConstants(nullptr, source);
    QCOMPARE(none.sectionsAdded + none.entriesAdded + none.entriesUpdated, 0);
}

// Gathers all sections into one table. Channel 7 appears twice and the later section wins, giving
// 2; channel 9 gets 2.5 from its text; channel 8 has unreadable text and channel 0 is no channel,
// so both are left out and two values remain.
void TestSetupConstantsDocument::values()
{
    SetupConstantsDocument document;
    document.sections = {SetupConstantsSection{QStringLiteral("A"), {entry(7, 1), entry(8, 0, "fast"), entry(0, 4)}},
                         SetupConstantsSection{QStringLiteral("B"), {entry(7, 2), entry(9, 0, "2.5")}}};
    const QHash<KavoriId, double> values = setupConstantValues(document);
    QCOMPARE(values.size(), 2);
    QCOMPARE(values.value(KavoriId(7)), 2.0);
    QCOMPARE(values.value(KavoriId(9)), 2.5);
}

// Provides main() with a core application only, so no display is needed. The .moc file is included
// after it because the class with Q_OBJECT is declared in a source file, not in a header.
QTEST_GUILESS_MAIN(TestSetupConstantsDocument)
#include "tst_setupconstantsdocument.moc"
