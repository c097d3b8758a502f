#include "logfileopenercloser.h"

#include "log2loader.h"
#include "logfile.h"
#include "logfilelogging.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cmath>

QString openErrorText(LogFileError code, const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    auto text = [&name](const char *source) { return QCoreApplication::translate("QObject", source).arg(name); };
    switch (int(code)) {
    case LogFileCannotOpen:
        return text("Cannot open \"%1\": file not found.");
    case LogFileChecksumMismatch:
        return text("Cannot open \"%1\": checksum mismatch — file may be corrupted.");
    case LogFileMapFailed:
        return text("Cannot open \"%1\": could not memory-map the file.");
    case LogFileDecompressionFailed:
    case LogFileLz4Error:
        return text("Cannot open \"%1\": decompression failed.");
    case LogFileHeaderNotDecoded:
        return text("Cannot open \"%1\": log data could not be decoded.");
    case LogFileNotKavoriLog:
        return text("Cannot open \"%1\": not a valid Kavori log file.");
    case LogFileCompactLogUnsupported:
        return text("Cannot open \"%1\": CompactLog format (KALOG1.0) is not yet supported by Pellaris. Convert the "
                    "file or use a compatible log.");
    case LogFileUnknownFormat:
        return text("Cannot open \"%1\": not a supported or valid log file.");
    default:
        if (QString log2Text = log2LoaderErrorText(int(code), path); !log2Text.isEmpty())
            return log2Text;
        return QCoreApplication::translate("QObject", "Cannot open \"%1\": error %2.").arg(name).arg(int(code));
    }
}

LogFileOpenerCloser::LogFileOpenerCloser(QObject *parent) : QObject(parent) { }

LogFileOpenerCloser::~LogFileOpenerCloser() = default;

void LogFileOpenerCloser::open(const QString &path)
{
    setOpenFileName(QString());
    setOpenPathAndFileName(QString());
    QElapsedTimer timer;
    timer.start();

    // The previous log lives until nothing refers to it any more.
    std::shared_ptr<LogFile> previous = std::move(m_ownedLogFile);
    m_ownedLogFile = std::make_shared<LogFile>();
    LogFile *log = m_ownedLogFile.get();
    setFractionLoaded(0);
    setLogFile(log);
    previous.reset();
    qCDebug(lcLogOpen) << "LogFileOpenerCloser::open: logFileChanged handlers took" << timer.elapsed() << "ms";

    connect(log, &LogFile::fractionLoadedChanged, this, &LogFileOpenerCloser::setFractionLoaded);
    m_lastOpenedPath = path;
    timer.restart();
    const LogFileError result = log->open(path, m_channelIdTranslation);
    if (result != LogFileNoError) {
        close();
        const QString message = openErrorText(result, path);
        if (!message.isEmpty())
            emit fileOpenFailed(message);
        return;
    }
    qCDebug(lcLogOpen) << "LogFileOpenerCloser::open: LogFile::open total took" << timer.elapsed() << "ms";
    setOpenFileName(QFileInfo(path).fileName());
    setOpenPathAndFileName(path);
    timer.restart();
    emit logFileOpened();
    qCDebug(lcLogOpen) << "LogFileOpenerCloser::open: logFileOpened handlers took" << timer.elapsed() << "ms";
}

void LogFileOpenerCloser::reopen()
{
    open(m_lastOpenedPath);
}

void LogFileOpenerCloser::close()
{
    std::shared_ptr<LogFile> owned = std::move(m_ownedLogFile);
    if (owned)
        disconnect(owned.get(), nullptr, this, nullptr);
    // Listeners learn that the log is gone before it is deleted, so none holds it dangling.
    setLogFile(nullptr);
    owned.reset();
    setFractionLoaded(0);
    setOpenFileName(QString());
}

bool LogFileOpenerCloser::setLogFile(LogFile *logFile)
{
    if (m_logFile == logFile)
        return false;
    m_logFile = logFile;
    emit logFileChanged(logFile);
    return true;
}

bool LogFileOpenerCloser::setOpenFileName(const QString &name)
{
    if (m_openFileName == name)
        return false;
    m_openFileName = name;
    emit openFileNameChanged(name);
    return true;
}

bool LogFileOpenerCloser::setOpenPathAndFileName(const QString &path)
{
    if (m_openPathAndFileName == path)
        return false;
    m_openPathAndFileName = path;
    emit openPathAndFileNameChanged(path);
    return true;
}

bool LogFileOpenerCloser::setFractionLoaded(float fraction)
{
    if (m_fractionLoaded == fraction && !std::isnan(fraction))
        return false;
    m_fractionLoaded = fraction;
    emit fractionLoadedChanged(fraction);
    return true;
}
