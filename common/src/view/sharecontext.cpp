#include "sharecontext.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QThread>

// Qt Gui exports it without a public header: the place the application object's constructor looks
// at before making a share context of its own, and the one the windows and the browser engine take.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);

namespace ShareContext {
namespace {

QOpenGLContext *g_context = nullptr;
QThread *g_maker = nullptr;

void make(QOpenGLContext *context)
{
    context->create();
    // The context's group comes with it, on the thread that made it; it belongs on the main
    // thread with the context.
    QOpenGLContextGroup *group = context->shareGroup();
    QThread *mainThread = QCoreApplication::instance()->thread();
    if (group && group->thread() != mainThread)
        group->moveToThread(mainThread);
}

// At the application object's end, as Qt does with the one it makes.
void release()
{
    wait();
    qt_gl_set_global_share_context(nullptr);
    delete g_context;
    g_context = nullptr;
}

} // namespace

void reserve()
{
    if (g_context || QOpenGLContext::globalShareContext())
        return;
    g_context = new QOpenGLContext;
    qt_gl_set_global_share_context(g_context);
}

void startMaking()
{
    if (!g_context || g_maker || g_context->isValid())
        return;
    // As Qt makes its own: the default format, on the primary screen (there was none when the
    // place was held).
    g_context->setScreen(QGuiApplication::primaryScreen());
    g_context->setFormat(QSurfaceFormat::defaultFormat());
    qAddPostRoutine(release);
    // On X11 any thread makes contexts (the windows' render threads make theirs); elsewhere it is
    // made here, where Qt would make it.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        make(g_context);
        return;
    }
    g_maker = QThread::create(make, g_context);
    g_maker->setObjectName(QStringLiteral("ShareContext"));
    g_maker->start();
}

void wait()
{
    if (!g_maker)
        return;
    g_maker->wait();
    delete g_maker;
    g_maker = nullptr;
}

} // namespace ShareContext
