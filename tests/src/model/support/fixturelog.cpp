/*
 * Opens a described log as a real LogFile. A small file is written to disk, then a substitute
 * reader ignores its bytes and fills the store from the description. That description reaches the
 * reader through one file-level pointer, so whileReadingFixture calls must not nest: the inner one
 * leaves it null for the rest of the outer.
 */
#include "fixturelog.h"

#include "logfile.h"
#include "logseriesstore.h"
#include "standinlogreaders.h"

#include <QFile>

#include <memory>

namespace {

const FixtureLog *pendingFixture = nullptr;

int readPendingFixture(QIODevice &, LogSeriesStore &store, ChannelConstants &constants, api::LogFileHeader *)
{
    // Null except while whileReadingFixture runs, so a read at another time fails instead of
    // giving an empty log.
    if (!pendingFixture)
        return LogFileReadWriteFailed;
    for (auto it = pendingFixture->channels.cbegin(); it != pendingFixture->channels.cend(); ++it) {
        auto times = std::make_shared<QList<double>>();
        QList<double> values;
        for (const auto &[time, value] : it.value()) {
            times->append(time);
            values.append(value);
        }
        store.addSeries(it.key(), times, values);
    }
    constants = pendingFixture->constants;
    return LogFileNoError;
}

} // namespace

QString writeFixtureLogFile(const QTemporaryDir &dir, const QString &name)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("KALOG1.0fixture") < 0)
        return QString();
    return path;
}

void whileReadingFixture(const FixtureLog &log, const std::function<void()> &read)
{
    // A copy, because putLogReader changes the list this refers to.
    const LogFormatReaderList previous = logFormatReaders();
    auto fixtureReader = std::make_shared<CompactLogStandIn>();
    fixtureReader->toSeries = readPendingFixture;
    putLogReader(fixtureReader);
    pendingFixture = &log;
    read();
    pendingFixture = nullptr;
    logFormatReaders() = previous;
}

std::unique_ptr<LogFile> openFixtureLog(const FixtureLog &log, const QTemporaryDir &dir)
{
    // Numbers the files across calls (fixture1.log, fixture2.log), so several logs can share one
    // directory.
    static int serial = 0;
    const QString path = writeFixtureLogFile(dir, QStringLiteral("fixture%1.log").arg(++serial));
    if (path.isEmpty())
        return nullptr;
    auto logFile = std::make_unique<LogFile>();
    LogFileError code = LogFileReadWriteFailed;
    whileReadingFixture(log, [&] { code = logFile->open(path); });
    if (code != LogFileNoError)
        return nullptr;
    return logFile;
}
