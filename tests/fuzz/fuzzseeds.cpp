// Writes the seed corpus of every fuzz target from our own writers: pellaris-fuzz-seeds OUTDIR.
#include "kalog11writer.h"
#include "log2authcorvale.h"
#include "log22hooks.h"
#include "logfile.h"
#include "logsynth.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

bool writeSeed(const QString &folder, const QString &name, const QByteArray &bytes)
{
    QDir().mkpath(folder);
    QFile f(folder + QLatin1Char('/') + name);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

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
    log22::setHmacHooks(signLogDataHmac, verifyLogDataHmac);

    LogSynth::Spec spec;
    spec.durationSeconds = 0.2;
    spec.channelCount = 6;
    const LogSynth::Generator g(spec);
    const QByteArray lz4 = LogSynth::framedLz4(g);
    const QByteArray plain = LogSynth::framedPlain(g);
    const QByteArray log2 = LogSynth::log2File(g);

    QTemporaryDir dir;
    const QString lz4Path = dir.filePath("seed.klo");
    QFile lz4File(lz4Path);
    lz4File.open(QIODevice::WriteOnly);
    lz4File.write(lz4);
    lz4File.close();
    LogFile log;
    log.open(lz4Path);
    const QString indexedPath = dir.filePath("seed-indexed.klo");
    writeKalog11File(indexedPath, log.series());
    const QByteArray indexed = readAll(indexedPath);

    bool ok = true;
    ok &= writeSeed(out + "/fuzz_logfile", "framed-lz4-memory", QByteArray(1, '\0') + lz4);
    ok &= writeSeed(out + "/fuzz_logfile", "framed-lz4-tempfile", QByteArray(1, '\1') + lz4);
    ok &= writeSeed(out + "/fuzz_logfile", "indexed", QByteArray(1, '\0') + indexed);
    ok &= writeSeed(out + "/fuzz_logfile", "log2", QByteArray(1, '\0') + log2);
    ok &= writeSeed(out + "/fuzz_framedstream", "plain", plain);
    ok &= writeSeed(out + "/fuzz_framedstream", "lz4", lz4);
    ok &= writeSeed(out + "/fuzz_indexedlog", "indexed", indexed);
    ok &= writeSeed(out + "/fuzz_log2", "signed", log2);
    ok &= writeSeed(out + "/fuzz_yaml", "map", "channels:\n  - id: 0x0100078C\n    name: \"No\"\n    scale: 1.5\n");
    ok &= writeSeed(out + "/fuzz_yaml", "flow", "{a: [1, 2.5, .nan, -.inf], b: !!str 007, c: ~}");
    ok &= writeSeed(out + "/fuzz_expression", "let", "let a = x * 2; a > 1 ? math.Sqrt(a) : -a ** 2");
    ok &= writeSeed(out + "/fuzz_expression", "calls", "util.Piecewise(x, 0, 0, 1, 10, 2, 20) + util.Coalesce(dx, y, 3)");
    ok &= writeSeed(out + "/fuzz_expression", "stateful", "filter.LowPass(x, 2) and gen.Sine(1, 2, 3) or calc.Timer(x, y)");
    ok &= writeSeed(out + "/fuzz_expression", "literals", "0x1F + 0b101 + .5e3 - PI + timeDelta + totalTime");
    if (!ok || indexed.isEmpty()) {
        QTextStream(stderr) << "pellaris-fuzz-seeds: cannot write the seeds into " << out << "\n";
        return 1;
    }
    return 0;
}
