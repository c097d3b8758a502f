// Writes a synthetic log that the program opens like a recorded one:
// pellaris-logsynth OUTPUT [SECONDS] [FORMAT]. The format is one of formats() below; the
// default is the framed stream in LZ4.
#include "log22hooks.h"
#include "log2authcorvale.h"
#include "logsynth.h"

#include <QCoreApplication>
#include <QSaveFile>
#include <QTextStream>

#include <functional>
#include <map>

namespace {

using Writer = std::function<QByteArray(const LogSynth::Generator &)>;

const std::map<QString, Writer> &formats()
{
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

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    QTextStream err(stderr);
    if (args.size() < 2) {
        err << "usage: pellaris-logsynth OUTPUT [SECONDS] [FORMAT]\n  formats:";
        for (const auto &[name, writer] : formats())
            err << ' ' << name;
        err << '\n';
        return 2;
    }
    LogSynth::Spec spec;
    spec.durationSeconds = args.size() > 2 ? args.at(2).toDouble() : 600;
    if (!(spec.durationSeconds > 0)) {
        err << "pellaris-logsynth: the duration must be a positive number of seconds\n";
        return 2;
    }
    const QString format = args.size() > 3 ? args.at(3) : QStringLiteral("framed-lz4");
    const auto writer = formats().find(format);
    if (writer == formats().end()) {
        err << "pellaris-logsynth: unknown format " << format << '\n';
        return 2;
    }
    // A log2 file is signed with the benchmark's own key.
    setLogIntegrityKey(QByteArray(32, '\x5a'));
    log22::setHmacHooks(signLogDataHmac, verifyLogDataHmac);
    const QByteArray bytes = writer->second(LogSynth::Generator(spec));
    if (bytes.isEmpty()) {
        err << "pellaris-logsynth: the log cannot be made as " << format << '\n';
        return 1;
    }
    QSaveFile file(args.at(1));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        err << "pellaris-logsynth: cannot write " << args.at(1) << '\n';
        return 1;
    }
    return 0;
}
