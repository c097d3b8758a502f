#pragma once

#include "logfileerror.h"
#include "logformatloaders.h"

#include <QObject>
#include <QString>

#include <memory>

class LogFile;

// The user's message for a failed open, with the file name (not its folder). Every code has
// one, so no failure goes unreported. damagedAt is where the log's stream stopped decoding
// (LogFile::damagedAt), -1 when unknown; the path is looked at to tell a folder from a missing
// file and an empty file from a short one.
QString openErrorText(LogFileError code, const QString &path, qint64 damagedAt = -1);
// The user's message for a log that opened with only the records before damage or a cut.
// With readSeconds (0 or more), the text says how far into the log it was read instead of the byte.
QString openIncompleteText(const QString &path, qint64 damagedAt, double readSeconds = -1);
// What the window is told of a log that opened: that it opened in part, and which times were taken
// back with the damage, or that it opened whole though a checksum over it failed. Empty for a log
// that opened whole and sound; the same on either road.
QString openNoticeText(const QString &path, const LogFile &log);

// Opens, reopens and closes the log of one analysis model. Every open creates a new LogFile,
// announces it before it opens (so inspectors can register) and reports success or a message.
class LogFileOpenerCloser : public QObject
{
    Q_OBJECT
    Q_PROPERTY(LogFile *logFile READ logFile NOTIFY logFileChanged)
    Q_PROPERTY(float fractionLoaded READ fractionLoaded NOTIFY fractionLoadedChanged)
    Q_PROPERTY(QString openFileName READ openFileName NOTIFY openFileNameChanged)
    Q_PROPERTY(QString openPathAndFileName READ openPathAndFileName NOTIFY openPathAndFileNameChanged)

public:
    explicit LogFileOpenerCloser(QObject *parent = nullptr);
    ~LogFileOpenerCloser() override;

    LogFile *logFile() const { return m_logFile; }
    // A share of the open log, for a model that borrows it: the log lives until the last share
    // goes, so closing here never pulls it from under a borrower.
    std::shared_ptr<LogFile> sharedLogFile() const { return m_ownedLogFile; }
    float fractionLoaded() const { return m_fractionLoaded; }
    QString openFileName() const { return m_openFileName; }
    QString openPathAndFileName() const { return m_openPathAndFileName; }

    void setChannelIdTranslation(const ChannelIdTranslation &map) { m_channelIdTranslation = map; }

signals:
    void logFileChanged(LogFile *logFile);
    void fractionLoadedChanged(float fractionLoaded);
    void openFileNameChanged(const QString &openFileName);
    void openPathAndFileNameChanged(const QString &openPathAndFileName);
    void logFileOpened();
    void fileOpenFailed(const QString &message);
    // After logFileOpened, when the log holds only what came before damage or a cut.
    void fileOpenedIncomplete(const QString &message);

public slots:
    void open(const QString &path);
    void reopen();
    void close();

private:
    bool setOpenFileName(const QString &name);
    bool setOpenPathAndFileName(const QString &path);
    bool setFractionLoaded(float fraction);
    bool setLogFile(LogFile *logFile);

    LogFile *m_logFile = nullptr;
    float m_fractionLoaded = 0;
    QString m_openFileName;
    QString m_openPathAndFileName;
    std::shared_ptr<LogFile> m_ownedLogFile;
    QString m_lastOpenedPath;
    ChannelIdTranslation m_channelIdTranslation;
};
