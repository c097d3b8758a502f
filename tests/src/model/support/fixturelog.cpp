#include "fixturelog.h"

#include "logfile.h"
#include "logseriesstore.h"

#include <QFile>

#include <memory>

namespace {

const FixtureLog *pendingFixture = nullptr;

int readPendingFixture(QIODevice &, LogSeriesStore &store, ChannelConstants &constants, api::LogFileHeader *)
{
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

std::unique_ptr<LogFile> openFixtureLog(const FixtureLog &log, const QTemporaryDir &dir)
{
    static int serial = 0;
    const QString path = dir.filePath(QStringLiteral("fixture%1.log").arg(++serial));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("KALOG1.0fixture") < 0)
        return nullptr;
    file.close();
    auto &loaders = logFormatLoaders();
    const auto previous = loaders.compactLogToSeries;
    loaders.compactLogToSeries = readPendingFixture;
    pendingFixture = &log;
    auto logFile = std::make_unique<LogFile>();
    const LogFileError code = logFile->open(path);
    pendingFixture = nullptr;
    loaders.compactLogToSeries = previous;
    if (code != LogFileNoError)
        return nullptr;
    return logFile;
}
