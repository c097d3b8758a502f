#pragma once

#include <chrono>
#include <future>
#include <memory>

class QOpenGLContext;

// The OpenGL context every Qt Quick window's context shares with the help view's browser engine,
// made on a thread of its own. Qt makes it in the application object's constructor when
// Qt::AA_ShareOpenGLContexts is set before that, on the GUI thread; making the first context loads
// and sets up the OpenGL driver, which takes the GUI thread 70 to 90 ms with a software renderer.
// Made here, that time passes while the GUI thread builds the program's objects.
class SharedOpenGLContext
{
public:
    // Starts making the context. The application object exists; the attribute is not set, or Qt
    // has made a context of its own, which this one then stands aside for.
    SharedOpenGLContext();
    // Takes the context back from Qt, if it still has it, and deletes it; before the application
    // object goes, after the windows.
    ~SharedOpenGLContext();
    SharedOpenGLContext(const SharedOpenGLContext &) = delete;
    SharedOpenGLContext &operator=(const SharedOpenGLContext &) = delete;

    // Waits for the context and hands it to Qt as the one later contexts share with, and sets the
    // attribute, which tells the browser engine that they do. Before the first Qt Quick window is
    // made: a window's making sets up the driver on the GUI thread, which must not run while the
    // other thread does. Qt's warning of the attribute set after the application object is passed
    // over, as the context it would have made is in place. Later calls do nothing.
    void install();
    // Whether the context is made, waiting up to `wait` for it: install then returns at once.
    bool made(std::chrono::milliseconds wait) const;

private:
    std::future<QOpenGLContext *> m_making;
    std::unique_ptr<QOpenGLContext> m_context;
    bool m_installed = false;
};
