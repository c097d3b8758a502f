#pragma once

// For tests that run the whole program in their own process and watch its window: the home
// folder set up before the application object, the program started and its window shown, waits on
// the program's own signals, where an item stands, and what a cursor reads from a log's series.

#include "applicationfonts.h"
#include "kaquickview.h"
#include "logformatloaders.h"
#include "logsdatapresenter.h"
#include "logseriesstore.h"
#include "programobjects.h"
#include "qmltypes.h"
#include "signalcounter.h"
#include "windowset.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <algorithm>

namespace ProgramWindow {

// A ceiling for each wait on a signal, never a pause: a step that hangs fails instead of blocking.
constexpr int kCeilingMs = 30000;
// The ceiling of one turn of the event loop on a signal: a window that animates draws a frame
// within it, so a turn ends at once at each of its frames.
constexpr int kIdleTurnMs = 100;

// The program's folders under `home`, its names, and the log readers; called before the
// application object, with the window drawn by the graphics pipeline under a display.
inline void prepare(const QTemporaryDir &home)
{
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QSG_RHI_BACKEND", "opengl");
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    qputenv("XDG_CACHE_HOME", home.filePath("cache").toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.filePath("run").toUtf8());
    QDir(home.path()).mkpath("run");
    QFile::setPermissions(home.filePath("run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                    | QFileDevice::ExeOwner);
    QCoreApplication::setOrganizationName(QStringLiteral("Kavori"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("kavori.com"));
    QCoreApplication::setApplicationName(QStringLiteral("Pellaris"));
    installLogReaders();
}

// What initTestCase does first, once a display is known to be there: the folder the pictures go
// to, the program's fonts and its QML types.
inline void setUpTestCase(const QString &outputFolder)
{
    QDir().mkpath(outputFolder);
    installApplicationFonts();
    registerQmlTypes();
}

// For a test that draws the window with Qt's software renderer in a home folder of its own, set
// in initTestCase: the folders, the channels of every source, the fonts and the QML types. A run
// that asks for OpenGL (QSG_RHI_BACKEND=opengl, as the surface's does) draws with it instead.
inline void setUpSoftwareWindow(const QTemporaryDir &home)
{
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    qunsetenv("KAVORI_ONLY_FILE_CHANNELS");
    if (qgetenv("QSG_RHI_BACKEND") != "opengl")
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    installApplicationFonts();
    registerQmlTypes();
}

// Copies the channel database the build writes beside the program into `dataFolder`, where a
// test's program finds it.
inline bool copyChannelDatabase(const QString &dataFolder)
{
    return QDir().mkpath(dataFolder)
        && QFile::copy(QCoreApplication::applicationDirPath() + "/../channels.db", dataFolder + "/channels.db");
}

// The program on `options` with its windows made; its first window, or null.
inline KaQuickView *startProgram(std::unique_ptr<ProgramObjects> &program, ProgramOptions options)
{
    program = std::make_unique<ProgramObjects>(std::move(options));
    program->createWindows();
    return program->windows()->window(0);
}

// The item's bounds in the scene.
inline QRectF sceneRect(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// The item's middle in the scene.
inline QPointF sceneCentre(const QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
}

// A rectangle as a failure message gives it: "x,y wxh".
inline QString rectText(const QRectF &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Whether `inner` lies within `outer`, give or take the half pixel of a rounded position.
inline bool inside(const QRectF &inner, const QRectF &outer)
{
    return outer.adjusted(-0.5, -0.5, 0.5, 0.5).contains(inner);
}

// Runs the event loop until `counter` has counted more than `count` signals or `ms` have passed;
// whether it has.
inline bool waitPast(SignalCounter &counter, qsizetype count, int ms)
{
    const QDeadlineTimer turn(ms);
    while (counter.count() <= count && !turn.hasExpired())
        counter.wait(int(std::max<qint64>(turn.remainingTime(), 1)));
    return counter.count() > count;
}

// Runs the event loop on `signal` of `sender` until `done` holds, or the ceiling passes.
template<class Sender, class Signal, class Done>
bool waitFor(const Sender *sender, Signal signal, Done done)
{
    // A signal that keeps coming (a window drawing frame after frame) must not hold it for ever,
    // and one that has stopped must not either: a window falls quiet after the frame that made
    // `done` hold, so `done` is asked again at least once a turn.
    // Its answer is kept rather than asked for once more at the end.
    const QDeadlineTimer ceiling(kCeilingMs);
    SignalCounter counter(sender, signal);
    bool held = done();
    while (!held && !ceiling.hasExpired()) {
        waitPast(counter, counter.count(), int(std::clamp<qint64>(ceiling.remainingTime(), 1, kIdleTurnMs)));
        held = done();
    }
    return held;
}

// Runs the event loop until `item` stands where the last frame left it: a popup lays its content
// out over a few frames, and a click goes where the item comes to rest.
inline bool waitUntilStill(QQuickWindow *window, const QQuickItem *item)
{
    QRectF before;
    return waitFor(window, &QQuickWindow::frameSwapped, [&] {
        const QRectF now = sceneRect(item);
        const bool still = now == before;
        before = now;
        window->update();
        return still;
    });
}

// Points at the item and clicks it where it comes to rest, as a hand would: a move onto it
// first, so that it sees the pointer arrive.
inline bool clickWhereStill(QQuickWindow *window, QQuickItem *item)
{
    if (!item || !waitUntilStill(window, item))
        return false;
    const QPoint centre = sceneCentre(item).toPoint();
    QTest::mouseMove(window, centre - QPoint(2, 0));
    QTest::mouseMove(window, centre);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre);
    return true;
}

// Waits until the main document in `view` has drawn its first frame and made its menus'
// entries, which it makes after that frame. Another document has none to wait for.
inline bool waitForFirstFrame(QQuickView *view)
{
    return waitFor(view, &QQuickWindow::frameSwapped, [view] {
        const QVariant shown = view->rootObject() ? view->rootObject()->property("firstFrameShown") : QVariant();
        return view->rootObject() && (!shown.isValid() || shown.toBool());
    });
}

// Shows `view` at `size` and waits until it is on the screen and has drawn its first frame.
inline bool showWindow(QQuickView *view, const QSize &size)
{
    view->resize(size);
    return QTest::qWaitForWindowExposed(view) && waitForFirstFrame(view);
}

// Waits until the program has the log it started on open.
inline bool waitForLogOpen(LogsDataPresenter *presenter)
{
    return waitFor(presenter, &LogsDataPresenter::logOpenChanged, [presenter] { return presenter->logOpen(); });
}

// What a cursor at `time` reads from the series store: the line between the samples either side
// for a channel joined point to point, else the last sample at or before it (the first one before
// the log's start).
inline double valueAt(const ChannelSeries &series, double time, bool interpolate)
{
    const double *times = series.times->constData();
    const qsizetype n = series.sampleCount();
    const qsizetype after = std::upper_bound(times, times + n, time) - times;
    if (after == 0)
        return series.values.first();
    const qsizetype at = after - 1;
    if (!interpolate || after == n || times[after] == times[at])
        return series.values.at(at);
    const double share = (time - times[at]) / (times[after] - times[at]);
    return series.values.at(at) + (series.values.at(after) - series.values.at(at)) * share;
}

} // namespace ProgramWindow
