#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QThread>
#include <QUrl>

class QSettings;

// Fetches a crash report archive from a device and passes it on to the maker's crash-report
// service. The transfer runs on its own thread and reports its progress only as messages of the
// "displayToUser" logging category.
class CrashReporter : public QObject
{
    Q_OBJECT

public:
    static constexpr char uploadUrlSetting[] = "crashReport/uploadUrl";
    static constexpr char uploadTokenSetting[] = "crashReport/uploadToken";

    CrashReporter();

    // Starts a transfer and returns at once; the caller learns nothing of the outcome.
    static void sendCrashReport(const QString &url, const QString &userName);

    // Where the archive of the last transfer stays: the application data folder, the program's file
    // name and "-crash.zip".
    static QString archivePath();

    // Loads and initialises the transfer library for the process at the first call (a transfer makes
    // it); later calls do nothing. False when the library cannot be loaded: then no transfer is made.
    static bool initializeTransport();
};

class AsyncCrashSender : public QThread
{
    Q_OBJECT

public:
    // Time limits of each request, in seconds: a peer that cannot be reached or stops sending ends
    // the transfer instead of holding the thread (and every later transfer) forever.
    struct TimeLimits
    {
        long connectSeconds = 20;
        long lowSpeedBytesPerSecond = 1;
        long lowSpeedSeconds = 60;
    };

    // The upload endpoint and token come from the settings store, else from the build configuration.
    AsyncCrashSender(const QString &url, const QString &archivePath, const QString &userName);

    void setUploadEndpoint(const QUrl &endpoint) { m_endpoint = endpoint; }
    void setUploadToken(const QByteArray &token) { m_token = token; }
    void setTimeLimits(const TimeLimits &limits) { m_limits = limits; }

    // The token has the form the service expects: 64 lower-case hexadecimal characters.
    static bool isUsableToken(const QByteArray &token);
    // The User header's value: the user name, else the system's user name; line breaks and other
    // control characters are dropped so that the value cannot start another header.
    static QByteArray userHeaderValue(const QString &userName);

protected:
    void run() override;

private:
    bool downloadCrashArchive();
    bool uploadCrashArchive();

    QString m_url;
    QString m_archivePath;
    QString m_userName;
    QUrl m_endpoint;
    QByteArray m_token;
    TimeLimits m_limits;
};
