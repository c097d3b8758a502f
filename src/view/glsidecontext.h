#pragma once

#include <QSurfaceFormat>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLExtraFunctions;

// A second OpenGL context in the share group of the one current where this is made, current on a
// thread of its own. The render thread hands it one job, goes on with its own GL calls, and waits
// for the job's end: the software rasteriser sets up and bins each context's primitives on the
// thread that calls it, so several contexts set up the bands of one draw at once. The context is
// made at the first job; a job is handed null functions when it could not be.
class GlSideContext
{
public:
    using Job = std::function<void(QOpenGLExtraFunctions *gl)>;

    // The surface is made here, on the calling thread, as Qt wants it.
    GlSideContext();
    ~GlSideContext();

    void start(Job job);
    void wait();

private:
    void run();

    QOpenGLContext *m_shareContext = nullptr;
    QSurfaceFormat m_format;
    std::unique_ptr<QOffscreenSurface> m_surface;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    Job m_job;
    bool m_busy = false;
    bool m_quit = false;
    std::thread m_thread;
};
