/*
 * Hands jobs to a worker thread through a single slot; one mutex guards the slot and both flags,
 * and one condition variable wakes either side. start fills the slot and sets busy; run empties
 * it, executes the job unlocked and clears busy, which releases wait. A start must be followed by
 * wait before the next one, or a job not yet taken is replaced.
 */
#include "glsidecontext.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>

GlSideContext::GlSideContext()
    : m_shareContext(QOpenGLContext::currentContext()),
      m_format(m_shareContext ? m_shareContext->format() : QSurfaceFormat::defaultFormat()),
      m_surface(std::make_unique<QOffscreenSurface>())
{
    m_surface->setFormat(m_format);
    m_surface->create();
    m_thread = std::thread([this] { run(); });
}

GlSideContext::~GlSideContext()
{
    {
        const std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void GlSideContext::start(Job job)
{
    {
        const std::lock_guard lock(m_mutex);
        m_job = std::move(job);
        m_busy = true;
    }
    m_changed.notify_all();
}

void GlSideContext::wait()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_busy; });
}

void GlSideContext::run()
{
    std::unique_ptr<QOpenGLContext> context;
    bool tried = false;
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_busy || m_quit; });
            // Quitting ends the loop only when nothing is busy, so a job already handed over still
            // runs.
            if (!m_busy)
                break;
            job = std::move(m_job);
        }
        if (!tried) {
            tried = true;
            context = std::make_unique<QOpenGLContext>();
            context->setShareContext(m_shareContext);
            context->setFormat(m_format);
            // Tried once: after a failure later jobs get null as well. The share context is
            // compared because create can succeed without sharing.
            if (m_shareContext == nullptr || !m_surface->isValid() || !context->create()
                || context->shareContext() != m_shareContext || !context->makeCurrent(m_surface.get()))
                context.reset();
        }
        job(context ? context->extraFunctions() : nullptr);
        {
            const std::lock_guard lock(m_mutex);
            m_busy = false;
        }
        m_changed.notify_all();
    }
    if (context)
        context->doneCurrent();
}
