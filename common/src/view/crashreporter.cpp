#include "crashreporter.h"
#include "latelibrary.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#include <QStandardPaths>

#include <curl/curl.h>

#include <memory>

#ifndef PELLARIS_CRASH_UPLOAD_URL
#define PELLARIS_CRASH_UPLOAD_URL ""
#endif
#ifndef PELLARIS_CRASH_UPLOAD_TOKEN
#define PELLARIS_CRASH_UPLOAD_TOKEN ""
#endif

namespace {

Q_LOGGING_CATEGORY(lcDisplayToUser, "displayToUser")

void tell(const char *text)
{
    qCInfo(lcDisplayToUser).noquote() << QCoreApplication::translate("AsyncCrashSender", text);
}

// libcurl's entry points, from the library loaded at the first transfer rather than with the
// program: libcurl and the TLS, directory and name libraries it links were a fifth of what the
// dynamic loader does before the program's entry, for a transfer that most runs never make.
struct Curl
{
    CURLcode (*global_init)(long flags);
    CURL *(*easy_init)();
    CURLcode (*easy_setopt)(CURL *handle, CURLoption option, ...);
    CURLcode (*easy_perform)(CURL *handle);
    CURLcode (*easy_getinfo)(CURL *handle, CURLINFO info, ...);
    void (*easy_cleanup)(CURL *handle);
    curl_mime *(*mime_init)(CURL *handle);
    curl_mimepart *(*mime_addpart)(curl_mime *mime);
    CURLcode (*mime_name)(curl_mimepart *part, const char *name);
    CURLcode (*mime_filedata)(curl_mimepart *part, const char *filename);
    void (*mime_free)(curl_mime *mime);
    curl_slist *(*slist_append)(curl_slist *list, const char *text);
    void (*slist_free_all)(curl_slist *list);
};

// Loads and initialises libcurl once per process; null, with a warning, when it cannot be loaded.
// libcurl initialises thread-safely (7.84 on), so other threads may be running by then.
const Curl *curl()
{
    static const Curl *const loaded = []() -> const Curl * {
        static LateLibrary library(PELLARIS_LIBCURL_FILE);
        static Curl functions;
        const bool complete = library.resolve(functions.global_init, "curl_global_init")
            && library.resolve(functions.easy_init, "curl_easy_init")
            && library.resolve(functions.easy_setopt, "curl_easy_setopt")
            && library.resolve(functions.easy_perform, "curl_easy_perform")
            && library.resolve(functions.easy_getinfo, "curl_easy_getinfo")
            && library.resolve(functions.easy_cleanup, "curl_easy_cleanup")
            && library.resolve(functions.mime_init, "curl_mime_init")
            && library.resolve(functions.mime_addpart, "curl_mime_addpart")
            && library.resolve(functions.mime_name, "curl_mime_name")
            && library.resolve(functions.mime_filedata, "curl_mime_filedata")
            && library.resolve(functions.mime_free, "curl_mime_free")
            && library.resolve(functions.slist_append, "curl_slist_append")
            && library.resolve(functions.slist_free_all, "curl_slist_free_all");
        if (!complete) {
            qWarning("CrashReporter: the transfer library could not be loaded: %s", qPrintable(library.errorString()));
            return nullptr;
        }
        if (functions.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            qWarning("CrashReporter: the transfer library could not be initialised");
            return nullptr;
        }
        return &functions;
    }();
    return loaded;
}

struct CurlDeleter
{
    void operator()(CURL *handle) const { curl()->easy_cleanup(handle); }
    void operator()(curl_mime *mime) const { curl()->mime_free(mime); }
    void operator()(curl_slist *list) const { curl()->slist_free_all(list); }
};

size_t writeToFile(char *data, size_t size, size_t count, void *file)
{
    const qint64 bytes = qint64(size * count);
    // Anything short of the whole block makes libcurl fail the transfer, so a full disk is a failure.
    return static_cast<QFile *>(file)->write(data, bytes) == bytes ? size * count : 0;
}

bool isLoopback(const QUrl &url)
{
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

void applyCommonOptions(CURL *handle, const AsyncCrashSender::TimeLimits &limits)
{
    curl()->easy_setopt(handle, CURLOPT_NOPROGRESS, 1L);
    // Time limits through signals would disturb the rest of the program.
    curl()->easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl()->easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, limits.connectSeconds);
    curl()->easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedBytesPerSecond);
    curl()->easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedSeconds);
}

// Success means libcurl finished and the peer answered with a 2xx status.
bool performed(CURL *handle)
{
    if (curl()->easy_perform(handle) != CURLE_OK)
        return false;
    long status = 0;
    curl()->easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    return status >= 200 && status < 300;
}

QMutex &transferMutex()
{
    static QMutex mutex;
    return mutex;
}

} // namespace

CrashReporter::CrashReporter() : QObject(nullptr) { }

bool CrashReporter::initializeTransport()
{
    return curl() != nullptr;
}

QString CrashReporter::archivePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QLatin1Char('/')
        + QFileInfo(QCoreApplication::applicationFilePath()).fileName() + QStringLiteral("-crash.zip");
}

void CrashReporter::sendCrashReport(const QString &url, const QString &userName)
{
    initializeTransport();
    auto *sender = new AsyncCrashSender(url, archivePath(), userName);
    connect(sender, &QThread::finished, sender, &QObject::deleteLater);
    sender->start();
}

AsyncCrashSender::AsyncCrashSender(const QString &url, const QString &archivePath, const QString &userName)
    : QThread(nullptr), m_url(url), m_archivePath(archivePath), m_userName(userName)
{
    const QSettings settings;
    const QString endpoint = settings.value(QLatin1String(CrashReporter::uploadUrlSetting)).toString();
    m_endpoint = QUrl(endpoint.isEmpty() ? QStringLiteral(PELLARIS_CRASH_UPLOAD_URL) : endpoint);
    m_token = settings.value(QLatin1String(CrashReporter::uploadTokenSetting)).toByteArray();
    if (m_token.isEmpty())
        m_token = QByteArray(PELLARIS_CRASH_UPLOAD_TOKEN);
}

bool AsyncCrashSender::isUsableToken(const QByteArray &token)
{
    if (token.size() != 64)
        return false;
    for (const char c : token)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

QByteArray AsyncCrashSender::userHeaderValue(const QString &userName)
{
    QString name = userName;
    if (name.isEmpty())
        name = qEnvironmentVariable("USERNAME");
    if (name.isEmpty())
        name = qEnvironmentVariable("USER");
    QByteArray value = name.toUtf8();
    value.removeIf([](char c) { return uchar(c) < 0x20 || c == 0x7f; });
    return value;
}

void AsyncCrashSender::run()
{
    const QMutexLocker lock(&transferMutex());
    tell(QT_TRANSLATE_NOOP("AsyncCrashSender", "Downloading Crash Report from Device"));
    if (!CrashReporter::initializeTransport() || !downloadCrashArchive()) {
        tell(QT_TRANSLATE_NOOP("AsyncCrashSender", "Download Failed"));
        return;
    }
    tell(QT_TRANSLATE_NOOP("AsyncCrashSender", "Uploading Crash Report to Server"));
    if (uploadCrashArchive())
        tell(QT_TRANSLATE_NOOP("AsyncCrashSender", "Complete"));
    else
        tell(QT_TRANSLATE_NOOP("AsyncCrashSender", "Upload Failed"));
}

bool AsyncCrashSender::downloadCrashArchive()
{
    std::unique_ptr<CURL, CurlDeleter> handle(curl()->easy_init());
    if (!handle)
        return false;
    const QByteArray url = m_url.toUtf8();
    curl()->easy_setopt(handle.get(), CURLOPT_URL, url.constData());
    // A device answers over HTTP; other schemes (file: above all) would copy local files out.
    curl()->easy_setopt(handle.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    applyCommonOptions(handle.get(), m_limits);

    QFile archive(m_archivePath);
    if (!archive.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    curl()->easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, &writeToFile);
    curl()->easy_setopt(handle.get(), CURLOPT_WRITEDATA, &archive);
    const bool ok = performed(handle.get());
    archive.close();
    return ok && archive.error() == QFileDevice::NoError;
}

bool AsyncCrashSender::uploadCrashArchive()
{
    // The token travels in a header: only over TLS, except to a service on this machine.
    const bool secure = m_endpoint.scheme() == QLatin1String("https")
        || (m_endpoint.scheme() == QLatin1String("http") && isLoopback(m_endpoint));
    if (!m_endpoint.isValid() || !secure) {
        qWarning("AsyncCrashSender::uploadCrashArchive: no usable upload endpoint is configured");
        return false;
    }
    if (!isUsableToken(m_token)) {
        qWarning("AsyncCrashSender::uploadCrashArchive: no usable upload token is configured");
        return false;
    }

    std::unique_ptr<CURL, CurlDeleter> handle(curl()->easy_init());
    if (!handle)
        return false;
    std::unique_ptr<curl_mime, CurlDeleter> form(curl()->mime_init(handle.get()));
    curl_mimepart *part = curl()->mime_addpart(form.get());
    curl()->mime_name(part, "file");
    const QByteArray path = m_archivePath.toUtf8();
    if (curl()->mime_filedata(part, path.constData()) != CURLE_OK)
        return false;

    const QByteArray endpoint = m_endpoint.toString(QUrl::FullyEncoded).toUtf8();
    curl()->easy_setopt(handle.get(), CURLOPT_URL, endpoint.constData());
    curl()->easy_setopt(handle.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    curl()->easy_setopt(handle.get(), CURLOPT_MIMEPOST, form.get());
    applyCommonOptions(handle.get(), m_limits);

    const QByteArray authorization = "Authorization: " + m_token;
    // libcurl drops a header with nothing after the colon; the semicolon form sends it empty.
    const QByteArray userValue = userHeaderValue(m_userName);
    const QByteArray user = userValue.isEmpty() ? QByteArray("User;") : "User: " + userValue;
    curl_slist *list = curl()->slist_append(nullptr, authorization.constData());
    if (list) {
        curl_slist *extended = curl()->slist_append(list, user.constData());
        list = extended ? extended : (curl()->slist_free_all(list), nullptr);
    }
    std::unique_ptr<curl_slist, CurlDeleter> headers(list);
    if (!headers)
        return false;
    curl()->easy_setopt(handle.get(), CURLOPT_HTTPHEADER, headers.get());
    // The body of the answer is of no interest; keep it off standard output.
    curl()->easy_setopt(
        handle.get(), CURLOPT_WRITEFUNCTION, +[](char *, size_t size, size_t count, void *) { return size * count; });
    return performed(handle.get());
}
