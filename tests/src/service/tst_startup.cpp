// The real program started on a generated log, driven by second starts as a user would: listing,
// opening a relative path from another folder, the reference log and closing. The "screenshot"
// function starts it as a first start would, on the shipped layout, and writes the main window as
// it looks once the log is listed and plotted (scripts/screenshot.sh; PELLARIS_SCREENSHOT_LOG
// names a log to show in place of the generated one, PELLARIS_SCREENSHOT_OUT the picture).
// "displayCheckHeldUntilConnected" starts it on a stand-in X server that only watches its
// connections.
#include "logsynth.h"
#include "windowpixels.h"
#ifdef PELLARIS_HAVE_RACE_SESSION
#include "racesession.h"
#endif

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

class tst_Startup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void commandsFromSecondStarts();
    void screenshot();
    void displayCheckHeldUntilConnected();

private:
    QProcessEnvironment environment() const;
    void startFirst(const QStringList &args);
    // A second start's reply, once the first instance answers at all.
    QString ask(const QStringList &args, const QString &workingFolder = QString());
    bool listed(const QString &logName);
    QString writeLog(const QString &path, double seconds) const;
    // The session a first look shows: the race car's on its circuit, with the circuit's track
    // file beside it, where the build has the race session; a log of waves before it had.
    QString writeSample(const QString &path) const;
    // The window's stored geometry: the whole screen, as a user who enlarged it left it.
    bool writeWindowGeometry(const QSize &size) const;

    // Each function starts from a home of its own: what one start stores (its workspace among
    // it) must not become the next function's first start.
    std::unique_ptr<QTemporaryDir> m_home;
    QProcess m_first;
};

void tst_Startup::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs a display (the test script runs the tests under Xvfb)");
    QVERIFY(QFile::exists(PELLARIS_BINARY));
}

void tst_Startup::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    QDir(m_home->path()).mkpath("run");
    QFile::setPermissions(m_home->filePath("run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void tst_Startup::cleanup()
{
    if (m_first.state() != QProcess::NotRunning) {
        m_first.terminate();
        QVERIFY(m_first.waitForFinished(20000));
        QCOMPARE(m_first.exitCode(), 0);
    }
}

QProcessEnvironment tst_Startup::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", m_home->path());
    env.insert("XDG_RUNTIME_DIR", m_home->filePath("run"));
    env.insert("XDG_DATA_HOME", m_home->filePath("data"));
    env.insert("XDG_CONFIG_HOME", m_home->filePath("config"));
    env.insert("XDG_CACHE_HOME", m_home->filePath("cache"));
    env.insert("QT_QPA_PLATFORM", "xcb");
    // Nothing listens there: the release notes' request fails at once, off the network.
    env.insert("PELLARIS_RELEASE_SERVICE_URL", "http://127.0.0.1:9");
    return env;
}

QString tst_Startup::writeLog(const QString &path, double seconds) const
{
    LogSynth::Spec spec;
    spec.durationSeconds = seconds;
    spec.channelCount = 20;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(LogSynth::framedLz4(LogSynth::Generator(spec))) <= 0)
        return QString();
    return path;
}

QString tst_Startup::writeSample(const QString &path) const
{
#ifdef PELLARIS_HAVE_RACE_SESSION
    LogSynth::Spec spec;
    spec.shape = LogSynth::Shape::Race;
    spec.laps = 20;
    spec.durationSeconds = 1e9; // as long as its laps
    const LogSynth::Generator generator(spec);
    QFile file(path);
    QFile track(QFileInfo(path).absolutePath() + "/" + QFileInfo(path).completeBaseName() + ".geojson");
    if (!file.open(QIODevice::WriteOnly) || file.write(LogSynth::framedLz4(generator)) <= 0
        || !track.open(QIODevice::WriteOnly) || track.write(generator.race()->trackGeoJson()) <= 0)
        return QString();
    return path;
#else
    return writeLog(path, 600);
#endif
}

// Whether the process has the library (by its file name's start, "libcurl.so") mapped.
bool mapsLibrary(qint64 pid, const QByteArray &name)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/" + name);
}

using WindowPixels::boundsOf;
using WindowPixels::pixelsNear;

bool tst_Startup::writeWindowGeometry(const QSize &size) const
{
    const QString folder = m_home->filePath("config/Kavori");
    QFile file(folder + "/Pellaris.conf");
    return QDir().mkpath(folder) && file.open(QIODevice::WriteOnly)
        && file.write(QStringLiteral("[window0]\nx=0\ny=0\nwidth=%1\nheight=%2\n")
                          .arg(size.width()).arg(size.height()).toUtf8())
        > 0;
}

void tst_Startup::startFirst(const QStringList &args)
{
    // The log the first instance writes once it listens; an earlier run's must not count.
    QFile::remove(m_home->filePath("data/Kavori/Pellaris/app.log"));
    m_first.setProcessEnvironment(environment());
    m_first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_first.start(PELLARIS_BINARY, args);
    QVERIFY(m_first.waitForStarted());
    // A second start made while the first is still starting may become a first instance itself.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_home->filePath("data/Kavori/Pellaris/app.log")), 20000);
}

QString tst_Startup::ask(const QStringList &args, const QString &workingFolder)
{
    QProcess second;
    second.setProcessEnvironment(environment());
    if (!workingFolder.isEmpty())
        second.setWorkingDirectory(workingFolder);
    second.start(PELLARIS_BINARY, args);
    if (!second.waitForFinished(20000)) {
        // It found no instance and became one itself.
        second.kill();
        second.waitForFinished();
        return QStringLiteral("(no answer)");
    }
    if (second.exitCode() != 0)
        return QStringLiteral("(no answer)");
    return QString::fromUtf8(second.readAllStandardOutput());
}

bool tst_Startup::listed(const QString &logName)
{
    return ask({"--list-logs"}).contains(logName);
}

void tst_Startup::commandsFromSecondStarts()
{
    const QString sample = writeLog(m_home->filePath("sample.klo"), 30);
    QVERIFY(!sample.isEmpty());
    QDir(m_home->path()).mkpath("elsewhere");
    QVERIFY(!writeLog(m_home->filePath("elsewhere/second.klo"), 10).isEmpty());
    startFirst({sample});
    QTRY_VERIFY_WITH_TIMEOUT(ask({"--list-logs"}) != QStringLiteral("(no answer)"), 20000);
#ifdef PELLARIS_HAVE_LOGS_DATA_MODEL
    QTRY_VERIFY_WITH_TIMEOUT(listed("sample.klo"), 20000);
    // The crash reporter's transfer library and the archive reader's come with their first use:
    // a start that opens a plain log loads neither, nor the libraries they link.
    QVERIFY(!mapsLibrary(m_first.processId(), "libcurl.so"));
    QVERIFY(!mapsLibrary(m_first.processId(), "libzip.so"));
    // Relative to the second start's own folder, not the first instance's.
    QCOMPARE(ask({"--open", "second.klo"}, m_home->filePath("elsewhere")), QStringLiteral("\nOK\n"));
    QTRY_VERIFY_WITH_TIMEOUT(listed("second.klo"), 20000);
    QVERIFY(listed("sample.klo"));
    QVERIFY(ask({"--list-log"}).contains(".klo"));
    QCOMPARE(ask({"--close-logs"}), QStringLiteral("\nOK\n"));
    // At once, while the close may still be under way: no closed log is named as the one open.
    QCOMPARE(ask({"--list-log"}), QStringLiteral("\n(no log open)\n"));
    QTRY_COMPARE_WITH_TIMEOUT(ask({"--list-logs"}), QStringLiteral("\n(no logs loaded)\n"), 20000);
    QCOMPARE(ask({"--list-log"}), QStringLiteral("\n(no log open)\n"));
#else
    // Without the open logs model nothing opens: the instance answers as if nothing were open.
    QCOMPARE(ask({"--list-logs"}), QStringLiteral("\n(no logs loaded)\n"));
    QCOMPARE(ask({"--close-logs"}), QStringLiteral("\nOK\n"));
    QSKIP("the open logs model is not in this build: nothing opens, so nothing is listed");
#endif
}

void tst_Startup::screenshot()
{
    QString log = qEnvironmentVariable("PELLARIS_SCREENSHOT_LOG");
    if (log.isEmpty()) {
        log = writeSample(m_home->filePath("sample.klo"));
        QVERIFY(!log.isEmpty());
    } else {
        log = QFileInfo(log).absoluteFilePath();
        QVERIFY2(QFileInfo(log).isFile(), qPrintable(log + " is not a file"));
    }
    // Larger than any screen: the program keeps a stored size within the screen.
    QVERIFY(writeWindowGeometry(QSize(7680, 4320)));
    startFirst({log});
    QTRY_VERIFY_WITH_TIMEOUT(ask({"--list-logs"}) != QStringLiteral("(no answer)"), 20000);
#ifdef PELLARIS_HAVE_LOGS_DATA_MODEL
    QTRY_VERIFY_WITH_TIMEOUT(listed(QFileInfo(log).fileName()), 20000);
#endif
    QString out = qEnvironmentVariable("PELLARIS_SCREENSHOT_OUT");
    if (out.isEmpty())
        out = QStringLiteral(PELLARIS_SCREENSHOT_DIR) + QStringLiteral("/main-window.png");
    out = QFileInfo(out).absoluteFilePath();
    QDir().mkpath(QFileInfo(out).absolutePath());
    const auto grabScreen = [&out] {
        QFile::remove(out);
        QProcess grab;
        grab.start(PELLARIS_GRAB, {out});
        return grab.waitForFinished(20000) && grab.exitCode() == 0 ? QImage(out) : QImage();
    };
    // The window is drawn: not one flat colour. Its first frame can come a little after the log is
    // listed, so the picture is taken again until it is there.
    QImage image;
    const auto windowDrawn = [&] {
        image = grabScreen();
        if (image.isNull())
            return false;
        const QColor corner = image.pixelColor(image.width() / 2, 10);
        for (int x = 0; x < image.width(); x += 7)
            if (image.pixelColor(x, 12) != corner)
                return true;
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(windowDrawn(), 20000);
#ifdef PELLARIS_HAVE_LOGS_DATA_MODEL
    if (!qEnvironmentVariableIsEmpty("PELLARIS_SCREENSHOT_LOG"))
        return; // a log of the user's own carries channels the shipped pages may not plot
#ifndef PELLARIS_HAVE_RACE_SESSION
    QSKIP("the shipped pages plot the race session's channels, which this build's generator lacks");
#endif
    // The colours below need a true-colour screen that holds the whole window.
    if (image.width() < 1250 || image.height() < 720 || image.depth() < 24)
        QSKIP("the display is smaller than the window or has fewer than 24 bits a pixel");
    // The shipped start-up layout's first page plots the sample's first two channels in the
    // first two colours of the on-plot palette, in the left column of the window; the pages of
    // the right column draw other colours. The plots come up a few frames after the log is
    // listed: the picture is taken again until they are there.
    const QColor first(0x00, 0xff, 0xcc), second(0xff, 0x33, 0x66);
    QRect firstBounds, secondBounds;
    const auto plotsDrawn = [&] {
        image = grabScreen();
        firstBounds = boundsOf(pixelsNear(image, first));
        secondBounds = boundsOf(pixelsNear(image, second));
        return firstBounds.width() > 300 && secondBounds.width() > 300;
    };
    QTRY_VERIFY_WITH_TIMEOUT(plotsDrawn(), 20000);
    QVERIFY2(secondBounds.right() < image.width() * 0.7,
             qPrintable(QStringLiteral("the first page's plot reaches x %1 of %2")
                            .arg(secondBounds.right()).arg(image.width())));
#endif
}

namespace {

// A display number no X server uses: neither its socket nor its lock file is there.
int freeDisplayNumber()
{
    for (int n = 700; n < 800; ++n) {
        if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))
            && !QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            return n;
    }
    return -1;
}

int acceptWithin(int server, int milliseconds)
{
    pollfd ready{server, POLLIN, 0};
    if (::poll(&ready, 1, milliseconds) != 1)
        return -1;
    return ::accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
}

bool readWithin(int fd, char *data, size_t size, int milliseconds)
{
    while (size > 0) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, milliseconds) != 1)
            return false;
        const ssize_t got = ::read(fd, data, size);
        if (got <= 0)
            return false;
        data += got;
        size -= size_t(got);
    }
    return true;
}

// Reads a client's connection setup (its header and authorisation) and accepts it: a server of
// protocol 11.0 with no screens, which is all a check of whether the display answers reads.
bool acceptSetup(int fd)
{
    char header[12];
    if (!readWithin(fd, header, sizeof header, 20000))
        return false;
    const bool little = header[0] == 'l';
    const auto field = [&](int at) {
        const auto lo = uchar(header[at + (little ? 0 : 1)]), hi = uchar(header[at + (little ? 1 : 0)]);
        return size_t(lo | hi << 8);
    };
    const auto padded = [](size_t n) { return (n + 3) / 4 * 4; };
    std::vector<char> authorisation(padded(field(6)) + padded(field(8)));
    if (!authorisation.empty() && !readWithin(fd, authorisation.data(), authorisation.size(), 20000))
        return false;
    QByteArray reply(40, '\0');
    const auto put = [&](int at, quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            reply[at + (little ? i : bytes - 1 - i)] = char(value >> (8 * i));
    };
    reply[0] = 1; // success
    put(2, 11, 2); // protocol 11.0
    put(6, 8, 2); // 32 more bytes
    put(12, 0x00200000, 4); // resource id base
    put(16, 0x001fffff, 4); // resource id mask
    put(26, 0xffff, 2); // longest request
    reply[32] = 32; // scanline unit
    reply[33] = 32; // scanline pad
    reply[34] = 8; // lowest key code
    reply[35] = char(255); // highest key code
    return ::write(fd, reply.constData(), size_t(reply.size())) == reply.size();
}

// Whether the peer of a connected socket still has its end open (it has sent nothing).
bool peerOpen(int fd)
{
    char byte;
    return ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) < 0 && errno == EAGAIN;
}

} // namespace

void tst_Startup::displayCheckHeldUntilConnected()
{
    // An X server that no other client uses resets when its last one leaves and closes every
    // connection made in the meantime. The program checks the display before its application
    // connects: a check that let go first would leave the application's connection to that
    // reset, and the application would abort. The stand-in server sees whether the check's
    // connection is still open when the application's arrives.
    const int number = freeDisplayNumber();
    QVERIFY(number >= 0);
    QDir().mkpath(QStringLiteral("/tmp/.X11-unix"));
    const QByteArray path = QStringLiteral("/tmp/.X11-unix/X%1").arg(number).toLocal8Bit();
    const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QVERIFY(server >= 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    QVERIFY(::bind(server, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0);
    const auto closeServer = qScopeGuard([&] {
        ::close(server);
        ::unlink(path.constData());
    });
    QVERIFY(::listen(server, 4) == 0);

    QProcess program;
    QProcessEnvironment env = environment();
    env.insert("DISPLAY", QStringLiteral(":%1").arg(number));
    program.setProcessEnvironment(env);
    // Where it leaves a core file when the stand-in server ends its start.
    program.setWorkingDirectory(m_home->path());
    program.start(PELLARIS_BINARY, {});
    QVERIFY(program.waitForStarted());
    const auto endProgram = qScopeGuard([&] {
        program.kill();
        program.waitForFinished();
    });

    const int check = acceptWithin(server, 20000);
    QVERIFY2(check >= 0, "the program did not check the display");
    const auto closeCheck = qScopeGuard([&] { ::close(check); });
    QVERIFY(acceptSetup(check));
    const int application = acceptWithin(server, 20000);
    QVERIFY2(application >= 0, "the application did not connect");
    const auto closeApplication = qScopeGuard([&] { ::close(application); });
    QVERIFY2(peerOpen(check), "the display check's connection ended before the application connected");
}

QTEST_GUILESS_MAIN(tst_Startup)
#include "tst_startup.moc"
