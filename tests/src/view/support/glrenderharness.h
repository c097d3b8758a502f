#pragma once

// Drives a plot renderer as Qt Quick's framebuffer node does: an offscreen context of the default
// format, a published frame taken in synchronize, a framebuffer from the renderer, one render, and
// the framebuffer read back. Pixels are read premultiplied, as the framebuffer holds them.

#include "glplotitem.h"

#include <QDir>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QtTest>

#include <functional>
#include <memory>

// A plot item for tests: publishes whatever frame a test builds, and renders with what the test
// hands it.
class TestPlotItem : public GlPlotItem
{
public:
    using GlPlotItem::GlPlotItem;

    template<class Frame>
    void publish(Frame frame)
    {
        publishFrame(std::move(frame));
    }

    std::function<Renderer *()> rendererFactory;
    Renderer *createRenderer() const override { return rendererFactory(); }
};

// Opens the renderer's own hooks to the test.
template<class R>
class DrivenRenderer : public R
{
public:
    using R::createFramebufferObject;
    using R::R;
    using R::render;
    using R::synchronize;
};

class GlTestContext
{
public:
    bool makeCurrent()
    {
        m_surface.setFormat(QSurfaceFormat::defaultFormat());
        m_surface.create();
        m_context.setFormat(QSurfaceFormat::defaultFormat());
        return m_context.create() && m_context.makeCurrent(&m_surface);
    }
    QOpenGLContext &context() { return m_context; }

private:
    QOffscreenSurface m_surface;
    QOpenGLContext m_context;
};

struct Rgba
{
    int r, g, b, a;
};

inline Rgba pixelAt(const QImage &premultiplied, int x, int y)
{
    const uchar *p = premultiplied.constScanLine(y) + 4 * x;
    return {p[0], p[1], p[2], p[3]};
}

// Takes the item's frame, renders once into a new framebuffer of the target size, reads it back.
template<class R>
QImage renderToImage(R &renderer, TestPlotItem &item, QSize target)
{
    renderer.synchronize(&item);
    std::unique_ptr<QOpenGLFramebufferObject> framebuffer(renderer.createFramebufferObject(target));
    framebuffer->bind();
    renderer.render();
    framebuffer->bindDefault();
    return framebuffer->toImage().convertToFormat(QImage::Format_RGBA8888_Premultiplied);
}

inline QString testOutputPath(const QString &name)
{
    const QString folder = QStringLiteral(PELLARIS_TEST_OUTPUT_DIR);
    QDir().mkpath(folder);
    QString file = name;
    file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
    return folder + QLatin1Char('/') + file + QStringLiteral(".png");
}
