#include "sharedopenglcontext.h"

#include "meanwhile.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QThread>

// Qt's own holder of the shared context, which its modules (the browser engine's among them)
// declare the same way.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);
Q_GUI_EXPORT QOpenGLContext *qt_gl_global_share_context();
QT_END_NAMESPACE

namespace {

QtMessageHandler s_previousHandler = nullptr;

// Qt warns of this attribute set once the application object exists, because it would then have
// made the shared context itself; here the context is already made and installed, so that one
// warning says nothing true and is dropped. Every other message goes on as before.
void passOverLateAttributeWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.contains(QLatin1String("AA_ShareOpenGLContexts")))
        return;
    if (s_previousHandler)
        s_previousHandler(type, context, message);
}

} // namespace

SharedOpenGLContext::SharedOpenGLContext()
{
    if (qt_gl_global_share_context())
        return;
    QThread *guiThread = QCoreApplication::instance()->thread();
    m_making = startMeanwhile([guiThread] {
        // As the application object makes it: the default format, and a failed creation is
        // handed on all the same, leaving the windows' contexts unshared as Qt would.
        auto *context = new QOpenGLContext;
        context->setFormat(QSurfaceFormat::defaultFormat());
        context->create();
        // It is used from the GUI thread from here on, and deleted there. Its share group goes
        // too: the group deletes itself later, on its own thread, once its last context has gone,
        // and this thread runs no event loop to do it.
        context->moveToThread(guiThread);
        if (QOpenGLContextGroup *group = context->shareGroup())
            group->moveToThread(guiThread);
        return context;
    });
}

SharedOpenGLContext::~SharedOpenGLContext()
{
    if (m_making.valid())
        m_context.reset(m_making.get());
    if (m_context && qt_gl_global_share_context() == m_context.get())
        qt_gl_set_global_share_context(nullptr);
}

bool SharedOpenGLContext::made(std::chrono::milliseconds wait) const
{
    // Work that runs where it is waited for (no thread could be had) is done by install itself.
    return m_installed || !m_making.valid() || m_making.wait_for(wait) != std::future_status::timeout;
}

void SharedOpenGLContext::install()
{
    if (m_installed || !m_making.valid())
        return;
    m_installed = true;
    m_context.reset(m_making.get());
    qt_gl_set_global_share_context(m_context.get());
    s_previousHandler = qInstallMessageHandler(passOverLateAttributeWarning);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qInstallMessageHandler(s_previousHandler);
}
