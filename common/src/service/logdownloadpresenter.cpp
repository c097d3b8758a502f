/*
 * Fetches a log list over HTTP, keeps it in a list model, and streams chosen logs into a local
 * folder, replacing an old copy only once the new bytes match the list. Each download is an entry
 * in one hash keyed by id, and its id also sits in a queue until one of a few transfer slots is
 * free. Reply signals carry the id and look the entry up again, so an entry that has been removed
 * simply stops being served. Every path that ends a transfer takes its entry out first and then
 * starts the next queued one. Local files are compared with the list after each applied list, each
 * finished download and each change of folder.
 */
#include "logdownloadpresenter.h"

#include "propertysetter.h"
#include "savefilecommit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTimer>
#include <QUrlQuery>

#include <xxhash.h>

#include <algorithm>
#include <memory>

namespace {

// These texts are handed to the model as a row's status; downloadAllLogs() also compares against
// the synced one to skip rows.
const QString notDownloaded = QStringLiteral("NotDownloaded");
const QString synced = QStringLiteral("Synced");
const QString notSynced = QStringLiteral("NotSynced");
const QString errorState = QStringLiteral("Error");

constexpr int refreshDelayMs = 500;
constexpr int clearDownloadDelayMs = 2000;
// When the cache reaches the limit a batch is dropped at once, so the next 49 new paths need no
// eviction: 1000 entries become 950, then 951 with the new one.
constexpr qsizetype hashCacheLimit = 1000;
constexpr qsizetype hashCacheDrop = 50;

// Only the unreserved bytes stay as they are, so a name can never reach another path or query.
QByteArray encodeComponent(const QString &text)
{
    return QUrl::toPercentEncoding(text);
}

// A name the unit sends must name a file inside the folder and nothing else.
bool isPlainFileName(const QString &name)
{
    // The backslash is refused too because Windows treats it as a path separator.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

QString digestText(quint64 digest)
{
    // Padded with zeros to 16 digits, since digests are compared as text: 0xab becomes
    // "00000000000000ab", and a shorter form would not equal a padded one.
    return QStringLiteral("%1").arg(digest, 16, 16, QLatin1Char('0'));
}

// Errors of the connection rather than of this transfer: what a request that never got an answer
// reports when another transfer's break took its connection down.
bool isConnectionError(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        return true;
    // A timeout ends as OperationCanceledError and lands here, so a request that timed out is not
    // sent a second time.
    default:
        return false;
    }
}

QString makeDownloadId()
{
    // A random number in hexadecimal, a dash and the time in milliseconds, for example
    // "9f3a01c2-1700000000000". The random part keeps ids apart when several downloads start
    // within the same millisecond.
    return QString::number(QRandomGenerator::global()->generate(), 16) + QLatin1Char('-')
        + QString::number(QDateTime::currentMSecsSinceEpoch());
}

} // namespace

LogDownloadPresenter::LogDownloadPresenter(const QUrl &baseUrl, QObject *parent)
    : QObject(parent)
    , m_availableLogsModel(new LogDownloadListModel(this))
    , m_baseUrl(baseUrl)
{
    // With this object as the timer's context, a delay still pending when the presenter is
    // destroyed does not fire into it.
    m_delay = [this](int ms, std::function<void()> action) { QTimer::singleShot(ms, this, std::move(action)); };
    // The default digester goes through the cache, so the repeated checks of the folder read only
    // files that are new or changed.
    m_digester = [this](const QString &path) { return computeLocalXxhash(path); };
    connect(this, &LogDownloadPresenter::localDownloadPathChanged, this, &LogDownloadPresenter::checkLocalFiles);
    m_webInterfaceLink = baseUrl.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment).toString()
        + QLatin1Char('/');
}

LogDownloadPresenter::~LogDownloadPresenter()
{
    // Take every entry out first, so that signals raised by the aborts find nothing to finish.
    QHash<QString, ActiveDownload> running;
    running.swap(m_activeDownloads);
    m_waiting.clear();
    for (ActiveDownload &download : running)
        discard(download);
}

bool LogDownloadPresenter::set_localDownloadPath(const QUrl &localDownloadPath)
{
    return assignAndNotify(this, m_localDownloadPath, localDownloadPath,
                           &LogDownloadPresenter::localDownloadPathChanged);
}

bool LogDownloadPresenter::set_bytesUsed(qint64 bytesUsed)
{
    return assignAndNotify(this, m_bytesUsed, bytesUsed, &LogDownloadPresenter::bytesUsedChanged);
}

bool LogDownloadPresenter::set_bytesTotal(qint64 bytesTotal)
{
    return assignAndNotify(this, m_bytesTotal, bytesTotal, &LogDownloadPresenter::bytesTotalChanged);
}

bool LogDownloadPresenter::set_refreshing(bool refreshing)
{
    return assignAndNotify(this, m_refreshing, refreshing, &LogDownloadPresenter::refreshingChanged);
}

// Anything but a local-file URL with an absolute path counts as no folder at all: an "http:" URL
// would otherwise turn into a write at the file system's root.
QString LogDownloadPresenter::downloadFolder() const
{
    if (!m_localDownloadPath.isLocalFile())
        return {};
    const QString folder = m_localDownloadPath.toLocalFile();
    return QDir::isAbsolutePath(folder) ? folder : QString();
}

// Sends a GET for the base path plus `endpoint`. The endpoint must already be percent-encoded,
// while query names and values are encoded here: {"file", "a b&c"} becomes "file=a%20b%26c", so
// the ampersand cannot start a second item. The caller has to release the reply, which the
// finished handlers do with deleteLater().
QNetworkReply *LogDownloadPresenter::get(const QString &endpoint, const QList<QPair<QString, QString>> &query)
{
    QUrl url = m_baseUrl;
    // Set encoded, so that the name is encoded exactly once. (Qt's HTTP layer collapses a doubled
    // slash in the request line, so a root base path reaches the unit as "/logs.json".)
    const QByteArray basePath = encodeComponent(m_baseUrl.path(QUrl::FullyDecoded)).replace("%2F", "/");
    // StrictMode takes the text as already encoded. The base path's slashes were turned back from
    // "%2F" first, because they separate folders and are not part of a name.
    url.setPath(QString::fromLatin1(basePath + endpoint.toLatin1()), QUrl::StrictMode);
    if (query.isEmpty()) {
        url.setQuery(QString());
    } else {
        QByteArray text;
        for (const auto &item : query) {
            if (!text.isEmpty())
                text += '&';
            text += encodeComponent(item.first) + '=' + encodeComponent(item.second);
        }
        url.setQuery(QString::fromLatin1(text), QUrl::StrictMode);
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(m_transferTimeoutMs);
    return m_network.get(request);
}

void LogDownloadPresenter::refreshAvailableLogs()
{
    set_refreshing(true);
    QNetworkReply *reply = get(QStringLiteral("/logs.json"));
    // Numbers the requests in the order they are sent, so that replies arriving in another order
    // can be told apart.
    const quint64 serial = ++m_listSerial;
    // A list longer than any unit keeps is no list; stop reading before it fills memory.
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64 total) {
        if (received > maxListBytes || total > maxListBytes) {
            // Set before abort(), because abort() raises finished at once and the handler reads
            // this property to choose its message.
            reply->setProperty("tooLarge", true);
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, serial] { onListReplyFinished(reply, serial); });
}

void LogDownloadPresenter::onListReplyFinished(QNetworkReply *reply, quint64 serial)
{
    reply->deleteLater();
    // Only the reply to the latest request may end the refreshing state. If requests 1 and 2 are
    // out and 1 arrives first, its list is applied but refreshing stays true until 2 ends. If 2
    // arrives first, 1 is dropped because 1 < 2.
    const bool newest = serial == m_listSerial;
    const auto finish = [this, newest] {
        if (newest)
            set_refreshing(false);
    };
    // A reply overtaken by a newer one that was already applied would bring back an old list.
    if (serial < m_appliedListSerial) {
        qDebug().noquote() << "logdownload: dropped a list reply older than the list shown";
        finish();
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        const QString text = reply->property("tooLarge").toBool() ? tr("Log list too large") : reply->errorString();
        qWarning().noquote() << "logdownload: failed to fetch logs.json:" << reply->errorString();
        finish();
        emit refreshFailed(text);
        return;
    }
    const QByteArray body = reply->readAll();
    // Checked again on the whole body, so the limit does not depend on a progress signal having
    // been raised for it.
    if (body.size() > maxListBytes) {
        qWarning().noquote() << "logdownload: logs.json too large";
        finish();
        emit refreshFailed(tr("Log list too large"));
        return;
    }
    QString parseError;
    const std::optional<LogDownloadListing> listing = readLogDownloadListing(body, &parseError);
    if (!listing) {
        qWarning().noquote() << "logdownload: failed to parse logs.json" << parseError;
        finish();
        emit refreshFailed(parseError);
        return;
    }
    // Recorded only after the list was parsed. A newer request that failed therefore does not
    // block an older reply that arrives later with a usable list.
    m_appliedListSerial = serial;
    // Both figures are optional in the list; when one is absent the value shown before stays.
    if (listing->bytesUsed)
        set_bytesUsed(*listing->bytesUsed);
    if (listing->bytesTotal)
        set_bytesTotal(*listing->bytesTotal);
    m_availableLogsModel->setLogs(listing->logs);
    // Running downloads keep going through a refresh: give their rows back their id and progress.
    for (auto it = m_activeDownloads.cbegin(); it != m_activeDownloads.cend(); ++it) {
        m_availableLogsModel->markDownloadStarted(it->logName, it.key());
        m_availableLogsModel->updateDownloadProgress(it.key(), it->received, it->total);
    }
    checkLocalFiles();
    finish();
}

void LogDownloadPresenter::checkLocalFiles()
{
    const QString folder = downloadFolder();
    const QDir dir(folder);
    // The test for an empty folder is needed because an empty QDir means the current working
    // directory, whose files would otherwise be compared with the logs.
    const bool present = !folder.isEmpty() && dir.exists();
    const QStringList files = present ? dir.entryList(QDir::Files) : QStringList();
    for (const LogDownloadItem &item : m_availableLogsModel->logs()) {
        QString state = notDownloaded;
        if (files.contains(item.name)) {
            const QString digest = m_digester(dir.filePath(item.name));
            // A file that exists but gives no digest is an error, not a missing copy. A listed log
            // without a digest ends as not synced here, since a digest that was read is not empty.
            state = digest.isEmpty() ? errorState : digest == item.xxhash ? synced : notSynced;
        }
        m_availableLogsModel->setSyncStatus(item.name, state);
    }
}

// Hashes the file in blocks of 64 KiB, so memory use does not grow with the size of the log. Each
// failure gives an empty string, which callers take as "could not be read"; an empty file still
// gives a digest.
QString LogDownloadPresenter::readXxhash(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    std::unique_ptr<XXH64_state_t, decltype(&XXH64_freeState)> state(XXH64_createState(), &XXH64_freeState);
    if (!state || XXH64_reset(state.get(), 0) == XXH_ERROR)
        return {};
    QByteArray chunk(65536, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(chunk.data(), chunk.size());
        // A read error discards the whole result, since a digest of the part read so far would
        // look like that of a different file.
        if (n < 0)
            return {};
        if (n == 0)
            break;
        if (XXH64_update(state.get(), chunk.constData(), size_t(n)) == XXH_ERROR)
            return {};
    }
    return digestText(XXH64_digest(state.get()));
}

QString LogDownloadPresenter::readXxhashOfBytes(const QByteArray &bytes)
{
    return digestText(XXH64(bytes.constData(), size_t(bytes.size()), 0));
}

// Reuses a digest while the file's modification time and size are both unchanged, and reads the
// file otherwise.
QString LogDownloadPresenter::computeLocalXxhash(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return {};
    // Time and size are taken before the file is read. If it changes during hashing, the entry
    // carries the old stamp and the next call hashes the file again.
    const QDateTime modified = info.lastModified();
    const qint64 size = info.size();
    const auto cached = m_localHashCache.constFind(path);
    if (cached != m_localHashCache.cend() && cached->modified == modified && cached->size == size)
        return cached->xxhash;
    const QString digest = readXxhash(path);
    // Failures are not cached, so a file that becomes readable later is tried again.
    if (digest.isEmpty())
        return {};
    if (m_localHashCache.size() >= hashCacheLimit) {
        // QHash has no useful order, so the entries dropped are arbitrary and not the oldest.
        // Losing one costs only another read of that file.
        auto it = m_localHashCache.begin();
        for (qsizetype i = 0; i < hashCacheDrop && it != m_localHashCache.end(); ++i)
            it = m_localHashCache.erase(it);
    }
    m_localHashCache.insert(path, {digest, modified, size});
    return digest;
}

// Opens the destination, registers the download and queues it. The returned id is empty when the
// download could not start, and the reason then goes out through downloadFinished before this
// returns.
QString LogDownloadPresenter::startDownload(const QString &logName)
{
    const QString folder = downloadFolder();
    if (folder.isEmpty()) {
        emit downloadFinished(QString(), QUrl(), false, tr("Local download path not set"));
        return {};
    }
    // A log already waiting or being transferred is not started twice; the caller gets the id of
    // the running download.
    for (auto it = m_activeDownloads.cbegin(); it != m_activeDownloads.cend(); ++it)
        if (it->logName == logName)
            return it.key();

    const QString id = makeDownloadId();
    const auto fail = [&](const QUrl &reported, const QString &text) {
        emit downloadFinished(id, reported, false, text);
        return QString();
    };
    if (!isPlainFileName(logName))
        return fail(QUrl(), tr("Unable to open destination file"));
    if (!QDir().mkpath(folder))
        return fail(QUrl(), tr("Cannot create destination directory"));
    const QString destination = QDir(folder).filePath(logName);
    const QUrl destinationUrl = QUrl::fromLocalFile(destination);
    // QSaveFile writes to a temporary file and replaces the destination only on commit. The raw
    // pointer belongs to the download entry from here on, and handleDownloadFinished() or
    // discard() deletes it.
    auto *file = new QSaveFile(destination);
    if (!file->open(QIODevice::WriteOnly)) {
        delete file;
        return fail(destinationUrl, tr("Unable to open destination file"));
    }

    ActiveDownload download{nullptr, file, destinationUrl, logName};
    // Shared ownership lets the entry be copied into and out of the hash; the copies refer to one
    // running digest, which is freed with the last of them.
    download.digest.reset(XXH64_createState(), &XXH64_freeState);
    if (!download.digest || XXH64_reset(download.digest.get(), 0) == XXH_ERROR) {
        delete file;
        return fail(destinationUrl, tr("Unable to write destination file"));
    }
    const LogDownloadItem listed = listedLog(logName).value_or(LogDownloadItem());
    download.listedSize = listed.size;
    download.listedXxhash = listed.xxhash;
    m_availableLogsModel->markDownloadStarted(logName, id);
    // The entry has to be in the hash before its id is served from the queue, because send() looks
    // it up there and skips an id it cannot find.
    m_activeDownloads.insert(id, download);
    m_waiting.append(id);
    sendWaiting();
    return id;
}

std::optional<LogDownloadItem> LogDownloadPresenter::listedLog(const QString &name) const
{
    for (const LogDownloadItem &item : m_availableLogsModel->logs())
        if (item.name == name)
            return item;
    return std::nullopt;
}

// Fills free transfer slots from the front of the queue. With six downloads started together, four
// are sent and two wait until an earlier one finishes or is cancelled.
void LogDownloadPresenter::sendWaiting()
{
    qsizetype inFlight = 0;
    // An entry with a reply occupies a slot; one without a reply is still queued.
    for (const ActiveDownload &download : std::as_const(m_activeDownloads))
        inFlight += download.reply ? 1 : 0;
    while (inFlight < maxTransfersInFlight && !m_waiting.isEmpty()) {
        send(m_waiting.takeFirst());
        ++inFlight;
    }
}

// The request goes out only now, so its timeout counts from here and not from the wait before.
void LogDownloadPresenter::send(const QString &id)
{
    const auto it = m_activeDownloads.find(id);
    if (it == m_activeDownloads.end())
        return;
    QNetworkReply *reply = get(QStringLiteral("/logs/") + QString::fromLatin1(encodeComponent(it->logName)));
    // Setting the reply is what marks this download as in flight for sendWaiting().
    it->reply = reply;
    // The handlers capture the id and not the iterator, because the entry may be gone or moved
    // within the hash by the time a signal arrives.
    connect(reply, &QNetworkReply::downloadProgress, this,
            [this, id](qint64 received, qint64 total) { reportProgress(id, received, total); });
    connect(reply, &QNetworkReply::readyRead, this, [this, id] { writeAvailable(id); });
    connect(reply, &QNetworkReply::finished, this, [this, id] { handleDownloadFinished(id); });
}

// Called both for the network layer's progress signals and after each write, so an unchanged pair
// of values is dropped here and the model and listeners are not told twice.
void LogDownloadPresenter::reportProgress(const QString &id, qint64 received, qint64 total)
{
    const auto it = m_activeDownloads.find(id);
    if (it == m_activeDownloads.end() || (received == it->received && total == it->total))
        return;
    it->received = received;
    it->total = total;
    m_availableLogsModel->updateDownloadProgress(id, received, total);
    emit downloadProgress(id, received, total);
}

void LogDownloadPresenter::writeAvailable(const QString &id)
{
    const auto it = m_activeDownloads.find(id);
    if (it == m_activeDownloads.end())
        return;
    const QByteArray bytes = it->reply->readAll();
    // The reply is drained even after a failed write, but its bytes are then thrown away.
    if (it->writeFailed || bytes.isEmpty())
        return;
    if (!store(*it, bytes)) {
        // A full disk or a size limit: stop the transfer rather than keep a cut copy.
        it->writeFailed = true;
        // By the time abort() returns, the entry has been erased and `it` is no longer valid,
        // hence the immediate return.
        it->reply->abort();
        return;
    }
    // The network layer reports progress at most every 100 ms, so a burst that ends sooner, and
    // then a stall, would show nothing until the transfer ends: what has arrived is shown now.
    const QVariant length = it->reply->header(QNetworkRequest::ContentLengthHeader);
    // The larger count keeps progress from stepping back: with 1000 bytes reported and 3000
    // written, 3000 is shown. A total of -1 means the length is unknown, as in Qt's own progress
    // signal.
    reportProgress(id, std::max(it->received, it->written), length.isValid() ? length.toLongLong() : -1);
}

// Adds bytes to the file, the count and the digest together, so that mismatchWithList() can judge
// the file without reading it back. A short write counts as a failure.
bool LogDownloadPresenter::store(ActiveDownload &download, const QByteArray &bytes)
{
    if (download.file->write(bytes) != bytes.size())
        return false;
    download.written += bytes.size();
    XXH64_update(download.digest.get(), bytes.constData(), size_t(bytes.size()));
    return true;
}

// A request that got no answer at all, while the connection failed under it, is sent once more:
// another transfer breaking must not take the logs behind it down too.
bool LogDownloadPresenter::sendAgainIfOthersBrokeIt(const QString &id, ActiveDownload &download)
{
    QNetworkReply *reply = download.reply;
    if (download.sentAgain || download.writeFailed || download.written > 0 || download.received > 0
        || !isConnectionError(reply->error()) || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return false;
    qInfo().noquote() << "logdownload: sending the request for" << download.logName << "again after"
                      << reply->errorString();
    // The old reply's handlers carry the same id, so they are cut off before a new reply takes its
    // place in the entry.
    reply->disconnect(this);
    reply->deleteLater();
    // Without a reply the entry no longer counts as in flight, which frees the slot that
    // sendWaiting() can use for it below.
    download.reply = nullptr;
    download.sentAgain = true;
    // Put at the front, so it goes out ahead of downloads that have not been sent yet.
    m_waiting.prepend(id);
    sendWaiting();
    return true;
}

// Why the bytes that arrived are not the log the unit listed; empty when they are.
QString LogDownloadPresenter::mismatchWithList(const ActiveDownload &download) const
{
    // The newest list says best what the unit holds; a log gone from it is checked by the list
    // the download started from.
    const std::optional<LogDownloadItem> listed = listedLog(download.logName);
    // Size is compared before the digest, which gives the more telling message: 800 bytes written
    // of 1000 listed is a cut transfer, 1200 of 1000 a log that grew after the list was read.
    const qint64 size = listed ? listed->size : download.listedSize;
    const QString xxhash = listed ? listed->xxhash : download.listedXxhash;
    QString reason;
    if (download.written < size)
        reason = tr("The download of \"%1\" ended after %2 of %3 bytes.")
                     .arg(download.logName, QString::number(download.written), QString::number(size));
    else if (download.written > size)
        reason = tr("\"%1\" changed on the unit since its list was read: %2 bytes arrived where %3 were listed. "
                    "Refresh the list and download it again.")
                     .arg(download.logName, QString::number(download.written), QString::number(size));
    // A row without a digest is checked by its size alone.
    else if (!xxhash.isEmpty()
             && digestText(XXH64_digest(download.digest.get())).compare(xxhash, Qt::CaseInsensitive) != 0)
        reason = tr("The download of \"%1\" does not match the unit's digest of the log.").arg(download.logName);
    // The new bytes are still in the temporary file at this point, so a file found at the
    // destination is the earlier copy.
    if (!reason.isEmpty() && QFileInfo::exists(download.destination.toLocalFile()))
        reason += QLatin1Char(' ') + tr("The earlier copy is kept.");
    return reason;
}

// Settles a transfer whose reply has ended. The data is committed only if nothing failed and it
// matches the list; in the other cases the temporary file is dropped and the reason is reported.
void LogDownloadPresenter::handleDownloadFinished(const QString &id)
{
    const auto it = m_activeDownloads.find(id);
    if (it == m_activeDownloads.end() || sendAgainIfOthersBrokeIt(id, *it))
        return;
    // Worked on as a copy, with the entry erased first, so a listener of downloadFinished may
    // start the same log again without being handed the id of this finished download.
    ActiveDownload download = *it;
    m_activeDownloads.erase(it);

    bool success = false;
    QString errorText;
    if (download.writeFailed) {
        errorText = tr("Unable to write destination file");
    } else if (download.reply->error() == QNetworkReply::OperationCanceledError) {
        // Reached by the transfer timeout: cancelled downloads are disconnected before their
        // abort, and aborts after a failed write are caught by the branch above. With the default
        // of 30000 ms the text says 30 s.
        errorText = tr("The unit sent nothing for %1 s.").arg(m_transferTimeoutMs / 1000.0);
    } else if (download.reply->error() != QNetworkReply::NoError) {
        errorText = download.reply->errorString();
    } else {
        // Bytes may still be buffered when the reply ends, and they have to be counted before the
        // comparison with the list.
        const QByteArray rest = download.reply->readAll();
        if (!rest.isEmpty() && !store(download, rest))
            errorText = tr("Unable to write destination file");
        else if (errorText = mismatchWithList(download); !errorText.isEmpty())
            qWarning().noquote() << "logdownload:" << errorText;
        else if (!commitSaveFile(*download.file))
            errorText = tr("Unable to write destination file");
        else
            success = true;
    }
    download.reply->deleteLater();
    delete download.file; // uncommitted: the temporary copy goes, an old copy stays as it was

    if (success) {
        // Digests the committed file on disk, not the stream, and compares it with the list as it
        // stands now.
        const QString digest = m_digester(download.destination.toLocalFile());
        const QString expected = listedLog(download.logName).value_or(LogDownloadItem()).xxhash;
        m_availableLogsModel->setSyncStatus(download.logName, digest == expected && !digest.isEmpty() ? synced : notSynced);
    }
    emit downloadFinished(id, download.destination, success, errorText);
    checkLocalFiles();
    // The row keeps its finished download for two seconds before it is cleared. Clearing goes by
    // id, so it names this download and not a later one of the same log.
    m_delay(clearDownloadDelayMs, [this, id] { m_availableLogsModel->clearDownload(id); });
    // The erased entry has freed a slot, and a queued download would otherwise wait until
    // something else called this.
    sendWaiting();
}

// Drops a download without reporting it. The caller must have taken the entry out of the hash and
// has to send any signal itself.
void LogDownloadPresenter::discard(ActiveDownload &download)
{
    if (download.reply) {
        // Disconnected before abort(), because abort() raises finished at once and that would run
        // handleDownloadFinished() for a download being thrown away.
        download.reply->disconnect(this);
        download.reply->abort();
        download.reply->deleteLater();
    }
    // Deleting a QSaveFile that was not committed removes its temporary file and leaves an
    // existing destination untouched.
    delete download.file;
    download.file = nullptr;
}

int LogDownloadPresenter::downloadAllLogs()
{
    // Checked up front, so a missing folder is reported once and not once for each row.
    if (downloadFolder().isEmpty()) {
        emit downloadFinished(QString(), QUrl(), false, tr("Local download path not set"));
        return 0;
    }
    int started = 0;
    // A copy of the rows, because startDownload() changes the model while the loop is running.
    const QList<LogDownloadItem> rows = m_availableLogsModel->logs();
    // Rows that are synced or already carry a download id are skipped. A row that fails to start
    // is not counted, and the loop goes on with the next.
    for (const LogDownloadItem &item : rows)
        if (item.syncStatus != synced && item.downloadId.isEmpty() && !startDownload(item.name).isEmpty())
            ++started;
    return started;
}

// Works for queued and running downloads alike; an id that is unknown or already finished is
// ignored without a signal.
void LogDownloadPresenter::cancelDownload(const QString &downloadId)
{
    const auto it = m_activeDownloads.find(downloadId);
    if (it == m_activeDownloads.end())
        return;
    ActiveDownload download = *it;
    m_activeDownloads.erase(it);
    m_waiting.removeOne(downloadId);
    discard(download);
    m_availableLogsModel->clearDownload(downloadId);
    emit downloadFinished(downloadId, download.destination, false, tr("Cancelled"));
    sendWaiting();
}

void LogDownloadPresenter::refreshLater()
{
    // Going through the replaceable runner lets the half-second wait before the list is read again
    // be fired by hand.
    m_delay(refreshDelayMs, [this] { refreshAvailableLogs(); });
}

// The deletion is requested with a GET. The list is read again only after success; a failure
// leaves the rows as they are and is reported with the reply's error text.
void LogDownloadPresenter::sendDelete(const QString &logName, const QList<QPair<QString, QString>> &query)
{
    QNetworkReply *reply = get(QStringLiteral("/logs-clear"), query);
    connect(reply, &QNetworkReply::finished, this, [this, reply, logName] {
        reply->deleteLater();
        const bool ok = reply->error() == QNetworkReply::NoError;
        emit deleteFinished(logName, ok, ok ? QString() : reply->errorString());
        if (ok)
            refreshLater();
    });
}

void LogDownloadPresenter::deleteLog(const QString &logName)
{
    sendDelete(logName, {{QStringLiteral("file"), logName}});
}

void LogDownloadPresenter::deleteAllLogs()
{
    // No "file" item in the query asks for all logs, and the empty name tells listeners of
    // deleteFinished the same.
    sendDelete(QString(), {});
}

// Asks for the current log to be finished and then reads the list again after the delay. A failure
// is only written to the debug log; no signal tells the caller.
void LogDownloadPresenter::finishCurrentLog()
{
    QNetworkReply *reply = get(QStringLiteral("/log-control"), {{QStringLiteral("action"), QStringLiteral("finish")}});
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            qWarning().noquote() << "logdownload: network error sending start command" << reply->errorString();
            return;
        }
        refreshLater();
    });
}
