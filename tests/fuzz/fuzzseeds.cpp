// Writes the seed corpus of every fuzz target from our own writers: pellaris-fuzz-seeds OUTDIR.
#include "compactlogfixture.h"
#include "configmodelfixture.h"
#include "dbcexport.h"
#include "dbcsynth.h"
#include "dbcwriter.h"
#include "dlfbuilder.h"
#include "kalog11writer.h"
#include "kalogwriter.h"
#include "localcommandserver.h"
#include "localfilename.h"
#include "log22hooks.h"
#include "log2authcorvale.h"
#include "logfile.h"
#include "logsynth.h"
#include "mdnswire.h"
#include "packcontainer.h"
#include "racesession.h"
#include "sessionconstantsmodel.h"
#include "settingspresenter.h"
#include "setupconstantsdocument.h"
#include "setuppack.h"
#include "src/service/support/channelsfixture.h"
#include "trackfixtures.h"
#include "zipfixtures.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUrl>

#include <google/protobuf/message.h>

namespace {

// A seed of the same name from an earlier run is overwritten. The result of mkpath() is not looked
// at, since a folder that could not be made shows up as a file that does not open. Empty bytes
// count as written (0 == 0), which the deliberately empty seeds rely on, so a caller whose bytes
// must not be empty has to test that itself.
bool writeSeed(const QString &folder, const QString &name, const QByteArray &bytes)
{
    QDir().mkpath(folder);
    QFile f(folder + QLatin1Char('/') + name);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A file that cannot be opened gives an empty array, just as an empty file does. Callers therefore
// take "empty" as failure, either at once or in the last test of main().
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A small CompactLog: two groups at different periods, values that change and stay, and
// enough records for a checksum block.
QByteArray compactLog(bool compress, QByteArray *body)
{
    QByteArray file;
    QBuffer buffer(&file);
    buffer.open(QIODevice::WriteOnly);
    KalogWriter writer(&buffer, "fuzz-seed", compress);
    // With periods of 10 and 1000 the loop below writes one slow record for every hundred fast
    // ones: 1100 against 11, at i = 0, 100, ... 1000.
    const uint32_t fast = writer.defineGroup({{0x100, 2, "RPM", "rpm"}, {0x101, 0, "Gear", ""}}, 10);
    const uint32_t slow = writer.defineGroup({{0x200, 1, "Coolant", "C"}}, 1000);
    for (int i = 0; i < 1100; ++i) {
        // A sawtooth that starts again every 37 records, from 1000 up to 1000 + 36 * 12.25 = 1441,
        // so this channel differs from one record to the next.
        writer.setValue(fast, 0x100, 1000.0 + (i % 37) * 12.25);
        // Integer division on purpose: the value stays the same for 300 records and steps through
        // 0, 1, 2 and 3, which gives the long unchanged runs.
        writer.setValue(fast, 0x101, double(i / 300));
        writer.writeRecord(fast, uint64_t(i) * 1000000);
        if (i % 100 == 0) {
            // Also an integer division, so the slow channel climbs by whole numbers from 80 at i =
            // 0 to 90 at i = 1000.
            writer.setValue(slow, 0x200, 80.0 + i / 100);
            writer.writeRecord(slow, uint64_t(i) * 1000000);
        }
    }
    // The log has to be finished before its body is taken and the buffer returned, as both are
    // used as complete data from here on.
    writer.finish();
    // The body is wanted only by the caller that puts it into another container; others pass null.
    if (body)
        *body = writer.body();
    return file;
}

QByteArray zippedCsv(const QString &folder, const QByteArray &csv, int encryption)
{
    // Every call uses this one path, so the archive is read back into memory before the function
    // returns and the next call may replace it. A fixture that cannot be written gives an empty
    // array.
    const QString path = folder + QStringLiteral("/seed.klf");
    return writeZipFixture(path, {{"log.csv", csv, 8, encryption}}, "fuzz") ? readAll(path) : QByteArray();
}

// The choice byte of a target that takes one, then the bytes.
QByteArray chosen(int choice, const QByteArray &bytes)
{
    // The choice must fit one byte: 0x80 | 3 becomes the single byte 0x83. The fuzz target takes
    // this byte off again before it uses the rest.
    return QByteArray(1, char(choice)) + bytes;
}

QByteArray serialized(const google::protobuf::Message &message)
{
    // The string is copied by its length, so zero bytes inside the encoded message are kept.
    return QByteArray::fromStdString(message.SerializeAsString());
}

// The generated circuit's track file with every third point of its edges, within a fuzz input's size.
QByteArray thinnedTrack(const QByteArray &text)
{
    // Qt's JSON values are copies, not references into the document. Each level taken out here has
    // to be put back into its parent after the change, from coordinates to geometry to feature to
    // list to root, or the thinning would be lost.
    QJsonObject root = QJsonDocument::fromJson(text).object();
    QJsonArray features = root.value("features").toArray();
    for (qsizetype i = 0; i < features.size(); ++i) {
        QJsonObject feature = features.at(i).toObject();
        QJsonObject geometry = feature.value("geometry").toObject();
        const QJsonArray points = geometry.value("coordinates").toArray();
        QJsonArray kept;
        // The step is 3 only for lists of more than 100 entries: 101 points keep the indexes 0, 3,
        // ... 99, which is 34 points. Shorter lists are kept whole, which matters for a GeoJSON
        // Point, whose "coordinates" are the numbers of one position and must not be thinned.
        for (qsizetype k = 0; k<points.size(); k += points.size()> 100 ? 3 : 1)
            kept.append(points.at(k));
        geometry.insert("coordinates", kept);
        feature.insert("geometry", geometry);
        features.replace(i, feature);
    }
    root.insert("features", features);
    // The compact form leaves out indentation and line breaks, which also helps to keep the seed
    // small.
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// Message files and clipboard data of the configuration fixture's elements: the choice byte is
// (place << 3) | paste 2 | list 4 | sealed 1, as fuzz_configmessage reads it.
bool configurationSeeds(const QString &folder, const QString &scratch)
{
    const auto config = configfixture::clientConfig();
    // The fixture must hold at least three user channels and two table channels, as indexes 0 and
    // 2 of the one and 1 of the other are read here without a test of the counts.
    const QByteArray channel = serialized(config->userchannels().channels(0));
    const QByteArray table = serialized(config->tablechannels().tablechannels(1));
    QByteArray list;
    {
        QDataStream stream(&list, QIODevice::WriteOnly);
        // The stream version is fixed so that the layout does not change with the Qt release the
        // tool is built with; the reader has to use the same one.
        stream.setVersion(QDataStream::Qt_6_0);
        // The list is a 32-bit count followed by that many byte arrays, each of which QDataStream
        // writes with its own length in front. The count is written by hand, so it must be changed
        // along with the number of channels streamed.
        stream << qint32(2) << channel << serialized(config->userchannels().channels(2));
    }
    const QString file = scratch + QStringLiteral("/channel.kmsg");
    // The header is the message's full protobuf type name with " 1" after it, taken from the
    // descriptor so that it follows a renamed type.
    const QString header = QString::fromStdString(config->userchannels().channels(0).GetDescriptor()->full_name());
    const QByteArray container = packWithHeader(file, header + QStringLiteral(" 1"), channel) ? readAll(file)
                                                                                              : QByteArray();
    // The operator &= on a bool does not short-circuit, so one seed that fails does not keep the
    // later ones from being written; the failure is only remembered.
    bool ok = !container.isEmpty();
    // The shift binds tighter than the bitwise or, so 0 << 3 | 1 is 1, the whole configuration at
    // place 0. In the same way 2 << 3 | 1 is 17 and 5 << 3 | 1 is 41.
    ok &= writeSeed(folder, "whole-configuration", chosen(0 << 3 | 1, serialized(*config)));
    ok &= writeSeed(folder, "channel-appended", chosen(2 << 3 | 1, channel));
    ok &= writeSeed(folder, "channel-replaced", chosen(3 << 3 | 1, channel));
    ok &= writeSeed(folder, "table-appended", chosen(5 << 3 | 1, table));
    // The one seed here with the lowest bit clear (choice 16): its bytes are a complete container
    // already, where the others carry the bare message.
    ok &= writeSeed(folder, "channel-container", chosen(2 << 3, container));
    // Choice 23, which is place 2 with all three flags set. The list flag goes with the counted
    // stream built above; the single paste below leaves it out and carries one bare message.
    ok &= writeSeed(folder, "paste-list", chosen(2 << 3 | 2 | 4 | 1, list));
    ok &= writeSeed(folder, "paste-single", chosen(3 << 3 | 2 | 1, channel));
    return ok;
}

// Setup packs at each layer: 0 the written file, 1 the container's plain content, 2 the payload.
bool setupPackSeeds(const QString &folder, const QString &scratch)
{
    const auto config = configfixture::clientConfig();
    const QString file = scratch + QStringLiteral("/seed.kamtc");
    // Without the written file there is nothing for the first layer, so the function gives up
    // before it writes any seed.
    if (!writeSetupPack(file, config.get()))
        return false;
    // The container's content starts with a header block of fixed size, filled up with zeros. The
    // header text replaces as many bytes as it has, so the block keeps its length and the payload
    // begins right behind it. The - 1 leaves out the literal's closing NUL.
    QByteArray plain(packHeaderBlockSize, '\0');
    plain.replace(0, int(sizeof setupPackHeader) - 1, setupPackHeader);
    bool ok = writeSeed(folder, "file", chosen(0, readAll(file)));
    ok &= writeSeed(folder, "content", chosen(1, plain + serialized(*config)));
    // No header block here: for this choice the target calls packWithHeader(), which is given the
    // header separately. For choice 1 it calls packFile() on content that must bring its own.
    ok &= writeSeed(folder, "payload", chosen(2, serialized(*config)));
    return ok;
}

// A preference file as the program saves one, over the fixture's catalogue.
QByteArray preferenceFile(const QString &scratch)
{
    const QString channels = scratch + QStringLiteral("/channels.db");
    // The catalogue database is written first because the manager below loads its channels from
    // it.
    if (!ChannelsFixture::write(channels))
        return {};
    QByteArray saved;
    {
        ChannelManager manager(QStringLiteral("display_"), QStringLiteral("en"));
        // Both database paths are set before the load, and the overrides are made after it, on
        // channels that the manager then has from the catalogue.
        manager.setChannelsDatabaseFilePath(channels);
        manager.setPreferencesDatabaseFilePath(scratch + QStringLiteral("/channels-prefs.db"));
        manager.loadFixedChannelsFromDatabaseFile();
        // One change of each kind, spread over three channels: units and a filter on 100, decimal
        // places on 101 and the export flag on the engine speed. The saved file thus has channels
        // with one setting and a channel with several.
        manager.overrideChannelUnits(100, QStringLiteral("°F"));
        manager.setDecimalPlacesOverride(101, 3);
        manager.setLowpassFilterOverride(100, 5);
        manager.setChannelExportEnabled(ChannelsFixture::engineSpeed, true);
        const QString file = scratch + QStringLiteral("/seed.kpref");
        // The preference file is separate from the preferences database named above. If it cannot
        // be written, the result stays empty and main() reports the failure.
        if (manager.writePreferencesToFile(QUrl::fromLocalFile(file)))
            saved = readAll(file);
    }
    return saved;
}

// A group with a multiplexed and an enumerated signal, as the export writes it.
QByteArray exportedGroup(const QString &scratch)
{
    api::CanRxMessageGroup group;
    group.set_name("engine");
    auto *message = group.add_configs();
    message->set_canid(0x100);
    message->set_name("engine_status");
    message->set_hasmultiplexor(true);
    auto *selector = message->add_signalconfigs();
    selector->set_dbcsignalname("Page");
    // Four bits for the selector give the page numbers 0 to 15, which has to cover the page that
    // the second signal belongs to.
    selector->set_length(4);
    selector->set_multiplexor(true);
    auto *value = message->add_signalconfigs();
    value->set_dbcsignalname("Boost");
    value->set_dbcunits("kPa");
    // The signal starts at bit 8, clear of the selector, and is twelve bits long, so it crosses a
    // byte boundary. With the factor and offset below, a raw 100 stands for 100 * 0.5 - 20 = 30
    // kPa.
    value->set_bitstart(8);
    value->set_length(12);
    value->set_factor(0.5);
    value->set_offset(-20);
    value->set_multiplexed(true);
    // Ties the signal to page 2: it is present only in messages whose selector reads 2.
    value->set_multiplexing(2);
    value->set_channelid(0x0100078C);
    const QString file = scratch + QStringLiteral("/group.dbc");
    return exportToDbc(group, QUrl::fromLocalFile(file).toString(), nullptr) ? readAll(file) : QByteArray();
}

// Requests as a second start writes them, for the logs in the folder that "{logs}" stands for: the
// choice byte's low bits are the number of writes less one, 4 adds the line feed, and with the top
// bit set the rest is a file name to create (1 replace, 2 focus).
bool localCommandSeeds(const QString &folder)
{
    // The line feed is added before the encoding, so a request made here is complete and its
    // choice byte leaves 4 clear. The seeds without a proper ending are given as plain bytes
    // further down and do not pass through this lambda.
    const auto request = [](const QString &command) { return encodeLocalFileName(command + QLatin1Char('\n')); };
    bool ok = true;
    for (const char *command : {"LIST_LOGS", "LIST_LOG", "CLOSE_LOGS", "FOCUS"})
        ok &= writeSeed(folder, QString::fromLatin1(command).toLower(), chosen(0, request(QLatin1String(command))));
    ok &= writeSeed(folder, "open", chosen(0, request(LocalCommandServer::openCommand(false, false, "{logs}/a.klo"))));
    ok &= writeSeed(folder, "replace-focus",
                    chosen(0, request(LocalCommandServer::openCommand(true, true, "{logs}/b.klo"))));
    ok &= writeSeed(folder, "open-folder",
                    chosen(0, request(LocalCommandServer::openCommand(false, true, "{logs}/folder.klo"))));
    ok &= writeSeed(folder, "open-missing",
                    chosen(0, request(LocalCommandServer::openCommand(true, false, "{logs}/gone.klo"))));
    // Written out by hand instead of through openCommand(), to have an escape where none is
    // needed: %61 is the letter a, so the decoded path is that of a.klo.
    ok &= writeSeed(folder, "open-encoded", chosen(0, request(QStringLiteral("OPEN_FOCUS_ENCODED\t{logs}/%61.klo"))));
    // The low bits are 3, so the request arrives in four writes and the server has to join the
    // pieces before it finds the line feed.
    ok &= writeSeed(folder, "split-writes",
                    chosen(3, request(LocalCommandServer::openCommand(false, false, "{logs}/a.klo"))));
    // Two writes and no line feed, neither in the bytes nor added by the choice: the request stays
    // incomplete.
    ok &= writeSeed(folder, "unended", chosen(1, "LIST_LOGS"));
    // Here the target adds the line feed, since 4 is set. The blanks around the command test how
    // much of the line is taken as the command.
    ok &= writeSeed(folder, "ended-by-client", chosen(4, "  FOCUS "));
    // The top bit makes this a file name, opened with both replace and focus (1 + 2). The name
    // holds a line feed, two bytes that are not valid UTF-8 and a blank at its end, each of which
    // a line-based text protocol could lose.
    ok &= writeSeed(folder, "odd-name", chosen(0x80 | 3, "two\nlines \xff\xfe.klo "));
    ok &= writeSeed(folder, "plain-name", chosen(0x80, "Race 1.klo"));
    return ok;
}

// Command lines as a user types them, one argument after another with a NUL between; "{logs}"
// stands for a folder that holds "a.klo".
bool commandLineSeeds(const QString &folder)
{
    const auto line = [](std::initializer_list<const char *> arguments) {
        QByteArrayList list;
        for (const char *argument : arguments)
            list << QByteArray(argument);
        // The NUL only separates, it does not end the last argument: "--help" and "-v" become nine
        // bytes, 6 + 1 + 2. An argument cannot hold a NUL itself, as it comes from a C string.
        return list.join('\0');
    };
    bool ok = writeSeed(folder, "open", line({"--open", "{logs}/a.klo"}));
    ok &= writeSeed(folder, "replace-focus", line({"-r", "{logs}/a.klo", "--focus"}));
    ok &= writeSeed(folder, "positional", line({"{logs}/a.klo", "b.klo"}));
    ok &= writeSeed(folder, "list-logs", line({"--list-logs"}));
    ok &= writeSeed(folder, "close-logs", line({"--close-logs", "--list-log"}));
    ok &= writeSeed(folder, "unknown", line({"--bogus", "-x", "--open=missing \xff.klo"}));
    ok &= writeSeed(folder, "help", line({"--help", "-v"}));
    // An input of no bytes, as a command line without arguments.
    ok &= writeSeed(folder, "empty", QByteArray());
    return ok;
}

// A release history as the service sends it, and one with odd members.
bool releaseNotesSeeds(const QString &folder)
{
    // The entries differ in their dates: an empty one for the version still to come, one with an
    // offset (23:30 at +10:00 is 13:30 UTC) and one in UTC. The last has no "known_issues" and an
    // additional member.
    const QJsonArray items{QJsonObject{{"version", "next"},
                                       {"channel", "beta"},
                                       {"published_at", ""},
                                       {"release_notes", "## Coming\n- faster opens"},
                                       {"known_issues", ""}},
                           QJsonObject{{"version", "2.4.1"},
                                       {"channel", "stable"},
                                       {"published_at", "2024-11-25T23:30:00+10:00"},
                                       {"release_notes", "Fixes"},
                                       {"known_issues", "- **none**"}},
                           QJsonObject{{"version", "2.4.0"},
                                       {"channel", "stable"},
                                       {"published_at", "2024-03-05T10:20:30Z"},
                                       {"release_notes", "First"},
                                       {"extra", 1}}};
    bool ok = writeSeed(folder, "history", QJsonDocument(QJsonObject{{"items", items}}).toJson());
    // The list mixes a number, an array and an empty object with an entry whose members have the
    // wrong type or a date that does not parse.
    ok &= writeSeed(folder, "odd-items",
                    R"({"items":[7,{"version":2,"channel":null,"published_at":"yesterday"},[],{}],"total":3})");
    // "items" is present but is an object, not a list, so a reader that only tests for the name
    // would go wrong.
    ok &= writeSeed(folder, "no-items", R"({"items":{"version":"1"}})");
    return ok;
}

// Setup-constants files as the program saves and exports them, and the short form it reads.
bool setupConstantsSeeds(const QString &folder, const QString &scratch)
{
    SetupConstantsDocument document;
    document.version = 2;
    // The entries cover a value given as a number alone, one given as text beside a number of 0,
    // and one whose text is not a number. The colon and quotation marks in a name, and the degree
    // sign, make the writer quote and encode.
    document.sections.append({QStringLiteral("Engine"),
                              {{0x0100078C, 14.7, QString(), QStringLiteral("Lambda target"), QStringLiteral("AFR")},
                               {0x01000090, 0, QStringLiteral("1.5e3"), QStringLiteral("Limit: \"soft\""), QString()},
                               {12, -0.25, QStringLiteral("x"), QString(), QStringLiteral("°C")}}});
    // Edge values: a section without a name, the largest 32-bit channel number, a tiny value that
    // needs an exponent, and a name that YAML would read as a comment and break over two lines if
    // it were not quoted.
    document.sections.append({QString(), {{4294967295u, 1e-300, QString(), QStringLiteral("#hash\nline"), QString()}}});
    const QString saved = scratch + QStringLiteral("/constants.yaml");
    // The seed is written only if the document was saved, since && stops at the first failure.
    bool ok = saveSetupConstants(saved, document) && writeSeed(folder, "saved.yaml", readAll(saved));
    SessionConstantsModel model;
    // One constant with a name and units and one with a value alone, so that the export has rows
    // of both kinds.
    model.setOverride(100, 2.5, QStringLiteral("Boost"), QStringLiteral("bar"));
    model.setOverride(101, -1e9);
    const QString exported = scratch + QStringLiteral("/exported.yaml");
    ok &= model.exportToYaml(exported).isEmpty() && writeSeed(folder, "exported.yaml", readAll(exported));
    // The short form has a plain map under "constants", with a constant as a bare number or as a
    // map of its own. The key with a blank before its digits tests how keys are turned into
    // channel numbers.
    ok &= writeSeed(folder, "short-form.yaml",
                    "version: 1\nconstants:\n  ' 256': 1.5\n  '257': {value: 0, valueStr: '2', name: Gear}\n");
    ok &= writeSeed(folder, "wrong-kind.yaml", "kind: layout\nsections: []\n");
    return ok;
}

// The settings file as the program saves it after a few changes.
bool settingsSeeds(const QString &folder, const QString &scratch)
{
    // This must come before the first QSettings object that is to use the folder, as setPath()
    // does not affect existing ones. The organisation and application names set next become part
    // of the file's path.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, scratch + QStringLiteral("/config"));
    QCoreApplication::setOrganizationName(QStringLiteral("Kavori"));
    QCoreApplication::setApplicationName(QStringLiteral("PellarisSeeds"));
    // Declared outside the block so that the path outlives the presenter.
    QString file;
    {
        // The block ends the presenter before the file is read: QSettings may keep changes in
        // memory until it is synchronised or destroyed.
        SettingsPresenter settings;
        settings.set_xAxisMode(XAxis::Distance);
        settings.set_windowCount(3);
        // The value is exact in binary (29/16), so its text form does not depend on rounding. The
        // workspace name below has a comma, which separates list items in a settings file unless
        // it is quoted.
        settings.set_vehicleDimensionWidth(1.8125);
        settings.set_currentWorkspaceName(QStringLiteral("Race day, wet"));
        settings.set_logPath(QUrl::fromLocalFile(QStringLiteral("/data/logs 2024/é")));
        settings.set_displayUnitUrl(QUrl(QStringLiteral("http://192.0.2.7:8081/")));
        file = QSettings().fileName();
    }
    const QByteArray saved = readAll(file);
    bool ok = !saved.isEmpty() && writeSeed(folder, "saved.conf", saved);
    // Values of the wrong kind under known keys: a word for a count, "nan" for a density, a
    // malformed path. The doubled backslashes put the escapes into the file as text, for QSettings
    // to decode, and not as raw bytes.
    ok &= writeSeed(folder, "odd-values.conf",
                    "[settings]\nxAxisMode=7\nwindowCount=many\nplotGridlineDensity=nan\nlogPath=\"::/x\"\n"
                    "fileSortAscending=@Variant(\\0\\0\\0\\x1\\x1)\n[General]\nstray=1\n");
    return ok;
}

} // namespace

// Returns 0 when every seed is written, 1 when at least one could not be made, and 2 without an
// output folder. After a 1 the seeds that did succeed stay in the folder.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        QTextStream(stderr) << "usage: pellaris-fuzz-seeds OUTDIR\n";
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    // The fuzz targets verify signed logs under this same key.
    setLogIntegrityKey(QByteArray(32, '\x42'));
    // The signing hooks, like the key above, are set before log2File() is called, whose output
    // becomes the signed seed.
    log22::setHmacHooks(signLogDataHmac, verifyLogDataHmac);

    // A short log with few channels keeps the seeds small. The three formats below come from the
    // same generator, so they hold the same session in different containers.
    LogSynth::Spec spec;
    spec.durationSeconds = 0.2;
    spec.channelCount = 6;
    const LogSynth::Generator g(spec);
    const QByteArray lz4 = LogSynth::framedLz4(g);
    const QByteArray plain = LogSynth::framedPlain(g);
    const QByteArray log2 = LogSynth::log2File(g);

    // Scratch space for all files that are made only to be read back; it is removed with its
    // contents when main() returns.
    QTemporaryDir dir;
    const QString lz4Path = dir.filePath("seed.klo");
    QFile lz4File(lz4Path);
    lz4File.open(QIODevice::WriteOnly);
    lz4File.write(lz4);
    // Closed so that all bytes are on disk before LogFile opens the same path.
    lz4File.close();
    LogFile log;
    log.open(lz4Path);
    const QString indexedPath = dir.filePath("seed-indexed.klo");
    // The indexed log is written from the series that LogFile read, not from the generator. If
    // that reading or writing gives nothing, the array below is empty and the last test of main()
    // catches it.
    writeKalog11File(indexedPath, log.series());
    const QByteArray indexed = readAll(indexedPath);

    QByteArray compactBody;
    // This call also fills compactBody, which the zstd container two lines down is built around,
    // so it has to stay in front.
    const QByteArray compactStored = compactLog(false, &compactBody);
    const QByteArray compactLz4 = compactLog(true, nullptr);
    const QByteArray compactZstd = compactlogfixture::container(compactBody, compactlogfixture::Zstd);
    // Two heading lines, names and units, then rows with an exponent, a text column, a time that
    // jumps to 1e9, a "nan" and an empty last field.
    const QByteArray csv = "Time,12,1,abc\nsec,deg,rpm,\n0.0,1,1000,x\n0.01,1.5,1000,\n0.02,-2e3,1100,y\n1e9,nan,0,\n";
    const QByteArray csvPlain = zippedCsv(dir.path(), csv, 0);
    const QByteArray csvAes = zippedCsv(dir.path(), csv, 0x0103);

    bool ok = true;
    // The first byte is the target's choice: 1 in the seeds named "tempfile", 0 in the others. The
    // fuzz_compactlog seeds further down are the bare files, without such a byte.
    ok &= writeSeed(out + "/fuzz_logfile", "compactlog-lz4", QByteArray(1, '\0') + compactLz4);
    ok &= writeSeed(out + "/fuzz_logfile", "compactlog-stored-tempfile", QByteArray(1, '\1') + compactStored);
    ok &= writeSeed(out + "/fuzz_logfile", "compactlog-zstd", QByteArray(1, '\0') + compactZstd);
    ok &= writeSeed(out + "/fuzz_logfile", "zipped-csv", QByteArray(1, '\0') + csvPlain);
    ok &= writeSeed(out + "/fuzz_logfile", "zipped-csv-aes", QByteArray(1, '\0') + csvAes);
    ok &= writeSeed(out + "/fuzz_compactlog", "stored", compactStored);
    ok &= writeSeed(out + "/fuzz_compactlog", "lz4", compactLz4);
    ok &= writeSeed(out + "/fuzz_compactlog", "zstd", compactZstd);
    // The length of the stored log is passed as the position, which is the first byte after the
    // log, where appended data begins.
    ok &= writeSeed(out + "/fuzz_compactlog", "indexed-trailer",
                    compactlogfixture::withTrailer(compactStored, quint64(compactStored.size()), "index"));
    ok &= writeSeed(out + "/fuzz_csvlog", "mapped", QByteArray(1, '\x0b') + csv);
    // CRLF line ends, a blank line after the heading, an empty field, a time that runs backwards,
    // a quoted number and a last row without a line end.
    ok &= writeSeed(out + "/fuzz_csvlog", "crlf",
                    QByteArray(1, '\x02') + "Time,5,6\r\n\r\n1,2,3\r\n1.5,,4\r\n-1,0,0\r\n2,\"7\",8");
    ok &= writeSeed(out + "/fuzz_overlay", "channels",
                    "notes: tuned on the dyno\nchannels:\n  256: {scale: 2, offset: -1.5, name: RPM2}\n"
                    "  257: {color: red}\nconstants:\n  12: {value: 14.7, name: Lambda}\n  13: 1.5\n");
    // The wrong shape for "channels" (a list, not a map), keys that are text with a blank or a
    // hexadecimal prefix, a null value and a block of text over two lines.
    ok &= writeSeed(out + "/fuzz_overlay", "odd",
                    "channels: [1, 2]\nconstants:\n  ' 42': abc\n  '0x10': ~\nnotes: |\n  two\n  lines\n");
    ok &= writeSeed(out + "/fuzz_logfile", "framed-lz4-memory", QByteArray(1, '\0') + lz4);
    ok &= writeSeed(out + "/fuzz_logfile", "framed-lz4-tempfile", QByteArray(1, '\1') + lz4);
    ok &= writeSeed(out + "/fuzz_logfile", "indexed", QByteArray(1, '\0') + indexed);
    ok &= writeSeed(out + "/fuzz_logfile", "log2", QByteArray(1, '\0') + log2);
    ok &= writeSeed(out + "/fuzz_framedstream", "plain", plain);
    ok &= writeSeed(out + "/fuzz_framedstream", "lz4", lz4);
    ok &= writeSeed(out + "/fuzz_indexedlog", "indexed", indexed);
    ok &= writeSeed(out + "/fuzz_log2", "signed", log2);
    // A stated plain size far beyond what the payload can expand to.
    ok &= writeSeed(out + "/fuzz_log2", "oversized-plain", QByteArray(log2).replace(9, 4, QByteArray(4, '\x16')));
    // The name is quoted because a bare No is a boolean to YAML 1.1 readers; it must stay text.
    ok &= writeSeed(out + "/fuzz_yaml", "map", "channels:\n  - id: 0x0100078C\n    name: \"No\"\n    scale: 1.5\n");
    ok &= writeSeed(out + "/fuzz_yaml", "flow", "{a: [1, 2.5, .nan, -.inf], b: !!str 007, c: ~}");
    // DBC: our fixtures in other tools' habits, and the writer's text of seeded databases.
    for (const char *name : {"toolexport.dbc", "handwritten.dbc"}) {
        const QByteArray fixture = readAll(QStringLiteral(DBC_FIXTURE_DIR "/") + QLatin1String(name));
        ok &= !fixture.isEmpty() && writeSeed(out + "/fuzz_dbc", QLatin1String(name), fixture);
    }
    for (std::uint32_t seed = 1; seed <= 4; ++seed)
        ok &= writeSeed(out + "/fuzz_dbc", QStringLiteral("written-%1.dbc").arg(seed),
                        QByteArray::fromStdString(writeDbcText(DbcSynth::randomDatabase(seed))));
    // The number 2147484160 is 512 with the top bit set, which marks an extended identifier in DBC
    // files. "Val" is big-endian and signed and belongs to page 3 of "Sel"; a raw 2 means 2 * 0.5
    // - 10 = -9. The unit's literal is split after \xB0 because the C that follows would otherwise
    // be read as another hexadecimal digit.
    ok &= writeSeed(out + "/fuzz_dbc", "multiplexed.dbc",
                    "BO_ 2147484160 Mux: 8 ECU\n SG_ Sel M : 0|8@1+ (1,0) [0|255] \"\" A\n"
                    " SG_ Val m3 : 15|12@0- (0.5,-10) [0|0] \"\xB0"
                    "C\" A,B\n SG_ F : 32|32@1- (1,0) [0|0] \"\" A\n"
                    "SIG_VALTYPE_ 2147484160 F : 1;\nVAL_ 2147484160 Val -1 \"neg\" 2 \"two\";\n"
                    "CM_ SG_ 2147484160 Val \"two\nlines\";\nSIG_GROUP_ 1024 G 1 : Sel Val;\n");
    ok &= writeSeed(out + "/fuzz_legacydlf", "one-segment",
                    dlfbuilder::pack(dlfbuilder::fromText(QString::fromLatin1(dlfbuilder::basicText))));
    ok &= writeSeed(out + "/fuzz_legacydlf", "far-and-double-far",
                    dlfbuilder::pack(dlfbuilder::fromText(QString::fromLatin1(dlfbuilder::segmentsText))));
    // Each channel's list must have one value for each of the five times. The second channel is
    // zero throughout.
    ok &= writeSeed(out + "/fuzz_legacydlf", "writer-layout",
                    dlfbuilder::pack(dlfbuilder::dataLog(
                        {0, 20, 40, 60, 80},
                        {{0x100, {1.0f, 2.5f, 0.0f, 0.0f, -3.0f}}, {0x1000101, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}}})));
    ok &= writeSeed(out + "/fuzz_expression", "let", "let a = x * 2; a > 1 ? math.Sqrt(a) : -a ** 2");
    ok &= writeSeed(out + "/fuzz_expression", "calls",
                    "util.Piecewise(x, 0, 0, 1, 10, 2, 20) + util.Coalesce(dx, y, 3)");
    ok &= writeSeed(out + "/fuzz_expression", "stateful",
                    "filter.LowPass(x, 2) and gen.Sine(1, 2, 3) or calc.Timer(x, y)");
    // The literals cover each notation: 31 in hexadecimal, 5 in binary, and 500 with no digit
    // before the point.
    ok &= writeSeed(out + "/fuzz_expression", "literals", "0x1F + 0b101 + .5e3 - PI + timeDelta + totalTime");
    const MdnsWire::Labels device = MdnsWire::splitName(QStringLiteral("device.local"));
    ok &= writeSeed(out + "/fuzz_mdns", "query", MdnsWire::buildQuery(device));
    ok &= writeSeed(
        out + "/fuzz_mdns", "answer",
        MdnsWire::buildResponse(7, device, QHostAddress(QStringLiteral("192.0.2.1")),
                                {QHostAddress(QStringLiteral("fe80::1")), QHostAddress(QStringLiteral("fd00::2"))},
                                MdnsWire::defaultTtl));
    ok &= writeSeed(
        out + "/fuzz_mdns", "answer-without-ipv4",
        MdnsWire::buildResponse(7, device, QHostAddress(),
                                {QHostAddress(QStringLiteral("fe80::1")), QHostAddress(QStringLiteral("fd00::2"))},
                                MdnsWire::defaultTtl));
    // A reply that echoes its question and names its owner by a pointer back to it.
    QByteArray echoed = MdnsWire::buildQuery(device);
    // Overwrites bytes 2 to 9 of the twelve-byte DNS header, so the query's identifier and its
    // last count stay. The explicit length is needed because the literal holds zero bytes, at
    // which a plain C string would end.
    echoed.replace(2, 8, QByteArray("\x84\x00\x00\x01\x00\x01\x00\x00", 8));
    // The pointer leads to offset 12, directly behind the header, where the question's name
    // begins. The record states 16 bytes of data, and the second array supplies exactly that many;
    // the two must change together.
    echoed += QByteArray("\xC0\x0C\x00\x1C\x80\x01\x00\x00\x00\x78\x00\x10", 12) + QByteArray(16, '\x11');
    ok &= writeSeed(out + "/fuzz_mdns", "echoed-question", echoed);
    // Track files: the square circuit of the track tests and the generated session's circuit.
    ok &= writeSeed(out + "/fuzz_trackfile", "square.geojson",
                    QJsonDocument(trackCollection(SquareCircuit::features(), QStringLiteral("Square"),
                                                  QJsonObject{{"loop", true}, {"clockwise", false}}))
                        .toJson(QJsonDocument::Compact));
    ok &= writeSeed(out + "/fuzz_trackfile", "session-circuit.geojson",
                    thinnedTrack(LogSynth::RaceSession(1).trackGeoJson()));
    ok &= configurationSeeds(out + "/fuzz_configmessage", dir.path());
    ok &= setupPackSeeds(out + "/fuzz_setuppack", dir.path());
    ok &= localCommandSeeds(out + "/fuzz_localcommand");
    ok &= commandLineSeeds(out + "/fuzz_commandline");
    ok &= releaseNotesSeeds(out + "/fuzz_releasenotes");
    ok &= setupConstantsSeeds(out + "/fuzz_setupconstants", dir.path());
    // This call changes the application's names and settings path for the whole process, so code
    // placed after it that uses QSettings would use the scratch file.
    ok &= settingsSeeds(out + "/fuzz_settings", dir.path());
    const auto client = configfixture::clientConfig();
    ok &= writeSeed(out + "/fuzz_clientbin", "fixture.bin", serialized(*client));
    // No bytes at all are still a readable protobuf encoding: a message with no field set.
    ok &= writeSeed(out + "/fuzz_clientbin", "empty.bin", QByteArray());
    const QByteArray preferences = preferenceFile(dir.path());
    ok &= !preferences.isEmpty() && writeSeed(out + "/fuzz_kpref", "saved.kpref", preferences);
    for (const QString &name : QDir(QStringLiteral(SHIPPED_DIR "/pages")).entryList({"*.klp"}, QDir::Files)) {
        const QByteArray page = readAll(QStringLiteral(SHIPPED_DIR "/pages/") + name);
        ok &= !page.isEmpty() && writeSeed(out + "/fuzz_pagefile", name, page);
    }
    const QByteArray layout = readAll(QStringLiteral(SHIPPED_DIR "/default_layout.json"));
    ok &= !layout.isEmpty() && writeSeed(out + "/fuzz_layout", "layout", chosen(0, layout));
    // The same bytes under the other choice, so the workspace reader starts from a layout that is
    // valid JSON.
    ok &= writeSeed(out + "/fuzz_layout", "workspace", chosen(1, layout));
    // The listing mixes a complete entry with a size given as text, an element that is no object,
    // and an entry with a negative size whose name has a month 13 and an hour 25.
    ok &= writeSeed(out + "/fuzz_loglisting", "listing",
                    "{\"bytesUsed\":536870912,\"bytesTotal\":1073741824,\"fileInfo\":["
                    "{\"name\":\"Race-1832s-20240301-134502.klo\",\"size\":52428800,\"xxhash\":\"9f3c\"},"
                    "{\"name\":\"notes.txt\",\"size\":\"12\"},7,"
                    "{\"name\":\"Test-0s-20241301-250000.klo\",\"size\":-1}]}");
    ok &= writeSeed(out + "/fuzz_loglisting", "array", "[{\"name\":\"a\"}]");
    const QByteArray group = exportedGroup(dir.path());
    ok &= !group.isEmpty() && writeSeed(out + "/fuzz_dbcimport", "exported.dbc", group);
    // Runs after all the fuzz_dbc seeds because it copies whatever that folder holds by now,
    // including files left there by an earlier run into the same output folder.
    for (const QString &name : QDir(out + "/fuzz_dbc").entryList(QDir::Files))
        ok &= writeSeed(out + "/fuzz_dbcimport", name, readAll(out + "/fuzz_dbc/" + name));
    // These three were written without a test of their own, and writeSeed() accepts empty bytes,
    // so a failure to produce them would otherwise pass unnoticed as empty seeds.
    if (!ok || indexed.isEmpty() || csvPlain.isEmpty() || csvAes.isEmpty()) {
        QTextStream(stderr) << "pellaris-fuzz-seeds: cannot write the seeds into " << out << "\n";
        return 1;
    }
    return 0;
}
