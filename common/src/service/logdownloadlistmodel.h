#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// One log stored on the display unit, as last listed, with the state of its local copy and download.
struct LogDownloadItem
{
    QString name;
    qint64 size = 0;
    QString xxhash;
    QString syncStatus = QStringLiteral("NotDownloaded");
    QString downloadId;
    qint64 received = 0;
    qint64 total = 0;
    double progress = 0.0;
};

// What the unit's "logs.json" lists: its storage in use and in all (absent when the document is
// no object), and its logs.
struct LogDownloadListing
{
    std::optional<qint64> bytesUsed;
    std::optional<qint64> bytesTotal;
    QList<LogDownloadItem> logs;
};

// The listing in `body`; nothing, with the JSON parser's reason in `error`, when it is no JSON. A
// document that is no object lists nothing, and entries that are no objects are skipped.
std::optional<LogDownloadListing> readLogDownloadListing(const QByteArray &body, QString *error = nullptr);

class LogDownloadListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        SizeRole,
        SyncStatusRole,
        ExtraLogInfoAvailableRole,
        LogPrefixRole,
        LogTimeRole,
        LogDateRole,
        LogDurationRole,
        DownloadIdRole,
        ProgressRole,
        ReceivedRole,
        TotalRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setLogs(QList<LogDownloadItem> logs);
    const QList<LogDownloadItem> &logs() const { return m_logs; }

    void markDownloadStarted(const QString &logName, const QString &downloadId);
    void updateDownloadProgress(const QString &downloadId, qint64 received, qint64 total);
    void clearDownload(const QString &downloadId);
    void setSyncStatus(const QString &logName, const QString &status);

private:
    int rowOfName(const QString &name) const;
    int rowOfDownload(const QString &downloadId) const;
    void announce(int row, const QList<int> &roles);

    QList<LogDownloadItem> m_logs;
};
