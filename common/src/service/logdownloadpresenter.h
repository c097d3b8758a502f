#pragma once

#include "logdownloadlistmodel.h"

#include <QDateTime>
#include <QHash>
#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QNetworkReply;
class QSaveFile;
struct XXH64_state_s;

// Talks to a display unit's HTTP interface: lists its logs, downloads them into a local folder,
// checks local copies against the unit's XXH64 digests, deletes logs and finishes the current one.
class LogDownloadPresenter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(LogDownloadListModel *availableLogsModel READ availableLogsModel NOTIFY availableLogsModelChanged)
    Q_PROPERTY(QUrl localDownloadPath READ localDownloadPath WRITE set_localDownloadPath NOTIFY localDownloadPathChanged)
    Q_PROPERTY(qint64 bytesUsed READ bytesUsed NOTIFY bytesUsedChanged)
    Q_PROPERTY(qint64 bytesTotal READ bytesTotal NOTIFY bytesTotalChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
    Q_PROPERTY(QString webInterfaceLink READ webInterfaceLink NOTIFY webInterfaceLinkChanged)

public:
    // Runs `action` once after `ms` milliseconds; tests replace it to fire delays by hand.
    using DelayRunner = std::function<void(int ms, std::function<void()> action)>;
    // Computes a file's digest text; empty means the file could not be read.
    using FileDigester = std::function<QString(const QString &path)>;

    static constexpr int defaultTransferTimeoutMs = 30000;
    // Fewer than the network layer's connections to one host, so no request waits inside it (where
    // its timeout would run out before it is sent) and lists and deletes still find a connection.
    static constexpr int maxTransfersInFlight = 4;
    static constexpr qint64 maxListBytes = 16 * 1024 * 1024;

    explicit LogDownloadPresenter(const QUrl &baseUrl, QObject *parent = nullptr);
    ~LogDownloadPresenter() override;

    LogDownloadListModel *availableLogsModel() const { return m_availableLogsModel; }
    QUrl localDownloadPath() const { return m_localDownloadPath; }
    qint64 bytesUsed() const { return m_bytesUsed; }
    qint64 bytesTotal() const { return m_bytesTotal; }
    bool refreshing() const { return m_refreshing; }
    QString webInterfaceLink() const { return m_webInterfaceLink; }

    void setTransferTimeout(int ms) { m_transferTimeoutMs = ms; }
    void setDelayRunner(DelayRunner runner) { m_delay = std::move(runner); }
    void setFileDigester(FileDigester digester) { m_digester = std::move(digester); }

    // XXH64 (seed 0) of a file as 16 lowercase hexadecimal digits, cached by path, time and size.
    QString computeLocalXxhash(const QString &path);
    static QString readXxhash(const QString &path);
    static QString readXxhashOfBytes(const QByteArray &bytes);
    qsizetype localHashCacheSize() const { return m_localHashCache.size(); }

    Q_INVOKABLE void refreshAvailableLogs();
    Q_INVOKABLE QString startDownload(const QString &logName);
    Q_INVOKABLE int downloadAllLogs();
    Q_INVOKABLE void cancelDownload(const QString &downloadId);
    Q_INVOKABLE void deleteLog(const QString &logName);
    Q_INVOKABLE void deleteAllLogs();
    Q_INVOKABLE void finishCurrentLog();

public slots:
    bool set_localDownloadPath(const QUrl &localDownloadPath);

signals:
    void availableLogsModelChanged(LogDownloadListModel *availableLogsModel);
    void localDownloadPathChanged(const QUrl &localDownloadPath);
    void bytesUsedChanged(qint64 bytesUsed);
    void bytesTotalChanged(qint64 bytesTotal);
    void refreshingChanged(bool refreshing);
    void webInterfaceLinkChanged(const QString &webInterfaceLink);
    void downloadProgress(const QString &downloadId, qint64 bytesReceived, qint64 bytesTotal);
    void downloadFinished(const QString &downloadId, const QUrl &destPath, bool success, const QString &errorString);
    // An empty logName: all logs.
    void deleteFinished(const QString &logName, bool success, const QString &errorString);
    void refreshFailed(const QString &errorString);

private slots:
    void checkLocalFiles();

private:
    struct ActiveDownload
    {
        QNetworkReply *reply = nullptr; // null while the download waits for its turn
        QSaveFile *file = nullptr;
        QUrl destination;
        QString logName;
        bool writeFailed = false;
        bool sentAgain = false;
        qint64 received = 0;
        qint64 total = 0;
        // What reached the file, checked against the unit's list before it replaces the old copy.
        qint64 written = 0;
        std::shared_ptr<XXH64_state_s> digest;
        qint64 listedSize = 0;
        QString listedXxhash;
    };
    struct LocalHashCacheEntry
    {
        QString xxhash;
        QDateTime modified;
        qint64 size = 0;
    };

    bool set_bytesUsed(qint64 bytesUsed);
    bool set_bytesTotal(qint64 bytesTotal);
    bool set_refreshing(bool refreshing);

    QString downloadFolder() const;
    QNetworkReply *get(const QString &endpoint, const QList<QPair<QString, QString>> &query = {});
    void onListReplyFinished(QNetworkReply *reply, quint64 serial);
    std::optional<LogDownloadItem> listedLog(const QString &name) const;
    void sendWaiting();
    void send(const QString &id);
    void reportProgress(const QString &id, qint64 received, qint64 total);
    void writeAvailable(const QString &id);
    bool store(ActiveDownload &download, const QByteArray &bytes);
    bool sendAgainIfOthersBrokeIt(const QString &id, ActiveDownload &download);
    QString mismatchWithList(const ActiveDownload &download) const;
    void handleDownloadFinished(const QString &id);
    void discard(ActiveDownload &download);
    void refreshLater();
    void sendDelete(const QString &logName, const QList<QPair<QString, QString>> &query);

    LogDownloadListModel *m_availableLogsModel = nullptr;
    QUrl m_localDownloadPath;
    qint64 m_bytesUsed = 0;
    qint64 m_bytesTotal = 0;
    bool m_refreshing = false;
    QString m_webInterfaceLink;
    QNetworkAccessManager m_network;
    QHash<QString, ActiveDownload> m_activeDownloads;
    QStringList m_waiting; // ids of downloads not yet sent, in the order they were asked for
    QHash<QString, LocalHashCacheEntry> m_localHashCache;
    QUrl m_baseUrl;

    int m_transferTimeoutMs = defaultTransferTimeoutMs;
    DelayRunner m_delay;
    FileDigester m_digester;
    quint64 m_listSerial = 0;        // of the last list request sent
    quint64 m_appliedListSerial = 0; // of the last list reply applied
};
