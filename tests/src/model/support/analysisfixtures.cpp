#include "analysisfixtures.h"

#include "framedrecordstream.h"

#include <QFile>

std::unique_ptr<LogFile> openTestLog(const QTemporaryDir &dir, const QList<LogSample> &samples,
                                     const QList<LogMessageSweepInspector *> &inspectors)
{
    std::vector<uint8_t> bytes;
    appendHeaderRecord(bytes, plainLogFileHeader());
    for (const LogSample &s : samples)
        appendRecord(bytes, LogMessage{double(s.time), s.id, s.value, true});
    const QString path = dir.filePath(QStringLiteral("test.klo"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size())) != qint64(bytes.size()))
        qFatal("openTestLog: cannot write %s", qPrintable(path));
    file.close();
    auto log = std::make_unique<LogFile>();
    for (LogMessageSweepInspector *inspector : inspectors)
        log->registerInspector(inspector);
    const LogFileError error = log->open(path);
    if (error != LogFileNoError)
        qFatal("openTestLog: open failed with %d", int(error));
    return log;
}
