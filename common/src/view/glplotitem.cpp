#include "glplotitem.h"

#include <QQuickWindow>
#include <QSGRendererInterface>

#include <atomic>

GlPlotItem::GlPlotItem(QQuickItem *parent) : QQuickFramebufferObject(parent)
{
    setTextureFollowsItemSize(true);
    // The renderers draw as OpenGL does, device y = +1 on the framebuffer's last row; Qt Quick on
    // its graphics layer shows a texture's first row at the top, so the texture is turned over for
    // the plot to stand upright.
    setMirrorVertically(true);
    // The texture is as large as the item in device pixels and lies on whole pixels, so every
    // pixel takes its own texel: sampled nearest rather than interpolated, it gives the same pixels
    // for less work in a software rasteriser, which samples every covered pixel every frame.
    setSmooth(false);
}

QSGNode *GlPlotItem::updatePaintNode(QSGNode *node, UpdatePaintNodeData *data)
{
    const QQuickWindow *view = window();
    if (view != nullptr && view->rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL) {
        // Every frame would say it again: once per process is enough to explain the empty plots.
        static std::atomic_bool reported = false;
        if (!reported.exchange(true))
            qCritical("GlPlotItem: the scene graph does not draw with OpenGL; the plots stay empty");
        delete node;
        return nullptr;
    }
    // A hidden plot's node is out of the scene: neither a framebuffer nor a draw for it, until it
    // is shown again.
    if (!isVisible())
        return node;
    return QQuickFramebufferObject::updatePaintNode(node, data);
}

void GlPlotItem::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickFramebufferObject::itemChange(change, value);
    // Frames published while hidden were not drawn: the newest is drawn before the plot shows.
    if (change == ItemVisibleHasChanged && value.boolValue)
        update();
}
