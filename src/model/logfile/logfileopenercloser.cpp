#include "logfileopenercloser.h"

#include "localfilename.h"
#include "log2loader.h"
#include "logfile.h"
#include "logfilelogging.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace {

QString translated(const char *source)
{
    return QCoreApplication::translate("QObject", source);
}

// Where the stream stopped, in the user's words: inside the file it is damaged there; at its
// end the file was cut short (a copy or a recording that did not finish).
QString damageText(const QString &name, qint64 damagedAt, qint64 fileSize)
{
    if (damagedAt >= fileSize)
        return translated("Cannot open \"%1\": the file ends early, at byte %2.").arg(name, QString::number(damagedAt));
    return translated("Cannot open \"%1\": the file is damaged at byte %2.").arg(name, QString::number(damagedAt));
}

// A failed open (code 1) of something that is there: a folder, or a file this user may not read.
QString unreadableText(const QString &name, const LocalFileStatus &info)
{
    if (info.isDir)
        return translated("Cannot open \"%1\": it is a folder, not a log file.").arg(name);
    if (info.exists)
        return translated("Cannot open \"%1\": the file cannot be read (permission denied).").arg(name);
    return translated("Cannot open \"%1\": file not found.").arg(name);
}

// Why a code without a text of its own failed the open, in the user's words; the code follows in
// brackets for a report.
const char *openFailureWords(int code)
{
    switch (code) {
    case LogFileNoRecordTimes:
        return QT_TRANSLATE_NOOP("QObject", "its records hold no readable time");
    case LogFileTimestampBackwards:
        return QT_TRANSLATE_NOOP("QObject", "its time stamps run backwards");
    case LogFileNoBookmark:
        return QT_TRANSLATE_NOOP("QObject", "its index of records is missing");
    case LogFileTempFileUnavailable:
        return QT_TRANSLATE_NOOP("QObject", "no temporary file could be made to read it");
    case LogFileReadWriteFailed:
        return QT_TRANSLATE_NOOP("QObject", "its data could not be read or converted");
    case LogFileBadCompression:
        return QT_TRANSLATE_NOOP("QObject", "its data uses a compression this program does not read");
    case LogFileStreamFailed:
        return QT_TRANSLATE_NOOP("QObject", "its data ends in the middle of a record");
    case LogFileBadMarker:
        return QT_TRANSLATE_NOOP("QObject", "its records do not start where they should");
    case LogFileBadLength:
        return QT_TRANSLATE_NOOP("QObject", "a record gives a length that cannot be");
    case LogFileHeaderOverrun:
        return QT_TRANSLATE_NOOP("QObject", "its header runs past the end of the data");
    case LogFileNoRecords:
        return QT_TRANSLATE_NOOP("QObject", "it holds a header but no records");
    default:
        return QT_TRANSLATE_NOOP("QObject", "it could not be read");
    }
}

} // namespace

QString openErrorText(LogFileError code, const QString &path, qint64 damagedAt)
{
    const LocalFileStatus info = localFileStatus(path);
    const QString name = QFileInfo(path).fileName();
    auto text = [&name](const char *source) { return translated(source).arg(name); };
    // Every reader fails on an empty file in its own way; the user is told what the file is.
    if (code != LogFileCannotOpen && info.isFile && info.size == 0)
        return text("Cannot open \"%1\": the file is empty.");
    // The codes with a text of their own keep it, followed by where the stream is damaged when
    // that is known; for the others, the damage is the reason. Several arguments go in at once,
    // so a file name holding "%2" stays as it is.
    switch (int(code)) {
    case LogFileCannotOpen:
        return unreadableText(name, info);
    case LogFileChecksumMismatch:
        return text("Cannot open \"%1\": checksum mismatch — file may be corrupted.");
    case LogFileMapFailed:
        return text("Cannot open \"%1\": could not memory-map the file.");
    case LogFileDecompressionFailed:
    case LogFileLz4Error:
        if (damagedAt >= 0 && damagedAt < info.size)
            return text("Cannot open \"%1\": decompression failed.") + QLatin1Char(' ')
                + translated("The file is damaged at byte %1.").arg(damagedAt);
        if (damagedAt >= 0)
            return damageText(name, damagedAt, info.size);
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
    case LogFileTooShort:
        return text("Cannot open \"%1\": the file is too short to be a log.");
    case LogFileIndexEndDamaged:
        return translated("Cannot open \"%1\": the end of the file is damaged: bytes follow its index from byte %2 on.")
            .arg(name, QString::number(damagedAt));
    case LogFileArchivePasswordRefused:
        return text("Cannot open \"%1\": the archive needs its password, and the configured one is missing or "
                    "wrong.");
    default:
        if (QString log2Text = log2LoaderErrorText(int(code), path); !log2Text.isEmpty())
            return log2Text;
        if (damagedAt >= 0)
            return damageText(name, damagedAt, info.size);
        return translated("Cannot open \"%1\": %2 (error %3).")
            .arg(name, translated(openFailureWords(int(code))), QString::number(int(code)));
    }
}

QString openIncompleteText(const QString &path, qint64 damagedAt, double readSeconds)
{
    const QString name = QFileInfo(path).fileName();
    if (readSeconds >= 0)
        return translated("Opened \"%1\" only up to %2 s into the log: the rest of the file is damaged.")
            .arg(name, QString::number(readSeconds, 'f', 1));
    if (damagedAt < 0)
        return translated("Opened \"%1\" only in part: the rest of the file could not be read.").arg(name);
    if (damagedAt >= localFileStatus(path).size)
        return translated("Opened \"%1\" only in part: the file ends early, at byte %2.")
            .arg(name, QString::number(damagedAt));
    return translated("Opened \"%1\" only up to byte %2: the rest of the file is damaged.")
        .arg(name, QString::number(damagedAt));
}

QString openNoticeText(const QString &path, const LogFile &log)
{
    const LogFileError partial = log.partialConversionError();
    // A damaged channel of an indexed log is named by the log's own report as it is read.
    if (partial == LogFileChannelDamaged && log.damagedAt() < 0)
        return {};
    const bool takenBack = log.takenBackFromTime() >= 0 && log.takenBackToTime() >= log.takenBackFromTime();
    if (partial == LogFileChecksumMismatch && log.damagedAt() < 0 && !takenBack)
        return translated("Opened \"%1\" whole, but its data does not match its checksum: it is damaged somewhere in "
                          "it.")
            .arg(QFileInfo(path).fileName());
    if (log.damagedAt() < 0 && partial == LogFileNoError && !takenBack)
        return {};
    // Damage the record walk found lies somewhere in the decoded records, and a reader that builds
    // the series itself knows no byte of the file: the time read up to says where.
    const bool byTime = log.damagedRecords() || log.damagedAt() < 0;
    const double readSeconds = byTime ? double(log.endTime() - log.startTime()) / 1e6 : -1;
    QString text = openIncompleteText(path, log.damagedAt(), readSeconds);
    if (takenBack) {
        // What was taken back is told from where the kept data ends: a damaged stretch also holds
        // times from before it (a time list it shared with what was kept, a late record), and the
        // roads read those differently.
        const auto to = log.takenBackToTime();
        const auto from = std::max(log.takenBackFromTime(), std::min<qint64>(qint64(log.endTime()), to));
        // Seconds into the log as it opened; records taken back may lie before its first.
        const auto base = std::min<qint64>(qint64(log.startTime()), from);
        // Tenths of a second, or as many places as it takes to tell a short stretch's ends apart.
        const auto seconds = [base](qint64 t, int places) {
            return QString::number(double(t - base) / 1e6, 'f', places);
        };
        int places = 1;
        while (places < 6 && seconds(from, places) == seconds(to, places))
            places += 2;
        text += QLatin1Char(' ')
            + translated("The records from %1 s to %2 s into the log were taken back with the damage.")
                  .arg(seconds(from, places), seconds(to, places));
    }
    return text;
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
        const qint64 damagedAt = log->damagedAt();
        close();
        const QString message = openErrorText(result, path, damagedAt);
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
    if (const QString notice = openNoticeText(path, *log); !notice.isEmpty())
        emit fileOpenedIncomplete(notice);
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
