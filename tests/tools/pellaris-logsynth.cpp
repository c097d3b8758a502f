// Writes a synthetic log that the program opens like a recorded one:
// pellaris-logsynth [--race [--laps N] [--track FILE]] OUTPUT [SECONDS] [FORMAT]. The format is one
// of formats() below; the default is the framed stream in LZ4. A race session also writes the track
// file of its circuit; with --race --track FILE and no OUTPUT, the track file alone.
#include "log22hooks.h"
#include "log2authcorvale.h"
#include "logsynth.h"
#include "racesession.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

#include <functional>
#include <map>

namespace {

using Writer = std::function<QByteArray(const LogSynth::Generator &)>;

// The map is built on the first call and shared afterwards. Being ordered by key, it lists the
// names alphabetically in the help text. main looks up FORMAT by exact name, so capitals matter.
const std::map<QString, Writer> &formats()
{
    // Lambdas wrap the writers that take a further argument, because a std::function of one
    // parameter cannot fill in a default. The others are stored directly.
    static const std::map<QString, Writer> all = {
        {QStringLiteral("framed-lz4"), [](const LogSynth::Generator &g) { return LogSynth::framedLz4(g); }},
        {QStringLiteral("framed-lz4-independent"),
         [](const LogSynth::Generator &g) { return LogSynth::framedLz4(g, true); }},
        {QStringLiteral("framed-plain"), LogSynth::framedPlain},
        {QStringLiteral("log2"), LogSynth::log2File},
        {QStringLiteral("csv-zip"), [](const LogSynth::Generator &g) { return LogSynth::zippedCsv(g); }},
        {QStringLiteral("csv-zip-stored"), [](const LogSynth::Generator &g) { return LogSynth::zippedCsv(g, 0); }},
        {QStringLiteral("compact-stored"),
         [](const LogSynth::Generator &g) { return LogSynth::compactLog(g, KalogWriter::Stored); }},
        {QStringLiteral("compact-lz4"),
         [](const LogSynth::Generator &g) { return LogSynth::compactLog(g, KalogWriter::Lz4); }},
        {QStringLiteral("compact-zstd"),
         [](const LogSynth::Generator &g) { return LogSynth::compactLog(g, KalogWriter::Zstd); }},
    };
    return all;
}

// True only when all the bytes reached the file. QSaveFile writes to a temporary file and renames
// it in commit(), so after a failed open or a short write, whatever stood at the path before is
// still there unchanged.
bool writeWhole(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes a synthetic log that the program opens like a recorded one."));
    parser.addHelpOption();
    const QCommandLineOption race(QStringLiteral("race"),
                                  QStringLiteral("A race car's session on a closed circuit, with its track file."));
    const QCommandLineOption laps(QStringLiteral("laps"), QStringLiteral("Timed laps of the race session (default 20)."),
                                  QStringLiteral("N"), QStringLiteral("20"));
    const QCommandLineOption track(QStringLiteral("track"),
                                   QStringLiteral("Where the race session's track file goes (default: beside the log, "
                                                  "named as it is, with the suffix .geojson)."),
                                   QStringLiteral("FILE"));
    const QCommandLineOption seed(QStringLiteral("seed"),
                                  QStringLiteral("Where the noise and the race session's lap-to-lap pace come from "
                                                 "(default 1); the same seed writes the same log."),
                                  QStringLiteral("N"), QStringLiteral("1"));
    parser.addOptions({race, laps, track, seed});
    // Each name brings its own leading space, so the help text can join this straight onto "One
    // of".
    QString formatNames;
    for (const auto &[name, writer] : formats())
        formatNames += QLatin1Char(' ') + name;
    parser.addPositionalArgument(QStringLiteral("OUTPUT"), QStringLiteral("The log to write."));
    parser.addPositionalArgument(
        QStringLiteral("SECONDS"),
        QStringLiteral("How long the log lasts (default 600); a race session lasts its laps, cut short at this."),
        QStringLiteral("[SECONDS]"));
    parser.addPositionalArgument(QStringLiteral("FORMAT"), QStringLiteral("One of") + formatNames +
                                     QStringLiteral(" (default framed-lz4)."),
                                 QStringLiteral("[FORMAT]"));
    // process() prints a message and exits by itself on --help or an unknown option, so the code
    // below sees only options that parsed.
    parser.process(app);
    const QStringList args = parser.positionalArguments();
    // The race session's track file alone, as the build installs it beside the program.
    const bool trackOnly = args.isEmpty() && parser.isSet(race) && parser.isSet(track);
    if ((args.isEmpty() && !trackOnly) || args.size() > 3) {
        err << parser.helpText();
        return 2;
    }
    LogSynth::Spec spec;
    bool seedOk = false;
    // toUInt reports failure for a negative number, a fraction, plain text or anything above 32
    // bits, so none of these silently becomes seed 0.
    spec.seed = parser.value(seed).toUInt(&seedOk);
    if (!seedOk) {
        err << "pellaris-logsynth: the seed must be a whole number from 0 to 4294967295\n";
        return 2;
    }
    if (parser.isSet(race)) {
        spec.shape = LogSynth::Shape::Race;
        // The laps are read only with --race; without it even a malformed --laps is ignored. The
        // default "20" goes through the same check as a given value.
        bool ok = false;
        spec.laps = parser.value(laps).toInt(&ok);
        if (!ok || spec.laps < 1 || spec.laps > 500) {
            err << "pellaris-logsynth: the laps must be a whole number from 1 to 500\n";
            return 2;
        }
    }
    // This branch returns before the duration, the format and the signing key are looked at, since
    // no log is written.
    if (trackOnly) {
        spec.laps = 1; // the circuit is the same whatever the session
        const LogSynth::Generator generator(spec);
        if (!writeWhole(parser.value(track), generator.race()->trackGeoJson())) {
            err << "pellaris-logsynth: cannot write " << parser.value(track) << '\n';
            return 1;
        }
        return 0;
    }
    const bool durationGiven = args.size() > 1;
    // A race without SECONDS gets a limit of 1e9 seconds, far beyond what 500 laps can take, so
    // the laps alone decide how long the log is. Other logs fall back to 600 seconds.
    spec.durationSeconds = durationGiven ? args.at(1).toDouble() : spec.shape == LogSynth::Shape::Race ? 1e9 : 600;
    // Written as a negated comparison so that NaN is refused too. Text that is not a number
    // converts to 0 and ends here as well.
    if (!(spec.durationSeconds > 0)) {
        err << "pellaris-logsynth: the duration must be a positive number of seconds\n";
        return 2;
    }
    const QString format = args.size() > 2 ? args.at(2) : QStringLiteral("framed-lz4");
    const auto writer = formats().find(format);
    if (writer == formats().end()) {
        err << "pellaris-logsynth: unknown format " << format << '\n';
        return 2;
    }
    // A log2 file is signed with the benchmark's own key.
    setLogIntegrityKey(QByteArray(32, '\x5a'));
    // The key and these hooks are set for every format, and before the writer runs, because the
    // writer returns the finished bytes and nothing signs them later.
    log22::setHmacHooks(signLogDataHmac, verifyLogDataHmac);
    const LogSynth::Generator generator(spec);
    const QByteArray bytes = writer->second(generator);
    // A writer reports failure with an empty array. Stopping here leaves an existing OUTPUT file
    // as it was.
    if (bytes.isEmpty()) {
        err << "pellaris-logsynth: the log cannot be made as " << format << '\n';
        return 1;
    }
    const QString output = args.at(0);
    if (!writeWhole(output, bytes)) {
        err << "pellaris-logsynth: cannot write " << output << '\n';
        return 1;
    }
    // The log is already on disk at this point, so a track file that cannot be written gives exit
    // code 1 but leaves the log in place. Without a race session, --track has no effect.
    if (generator.race()) {
        const QFileInfo log(output);
        // completeBaseName() drops only the last suffix: a log named run.a.log gets run.a.geojson
        // in the same directory.
        const QString trackPath = parser.isSet(track)
            ? parser.value(track)
            : log.absolutePath() + QLatin1Char('/') + log.completeBaseName() + QStringLiteral(".geojson");
        if (!writeWhole(trackPath, generator.race()->trackGeoJson())) {
            err << "pellaris-logsynth: cannot write " << trackPath << '\n';
            return 1;
        }
    }
    return 0;
}
