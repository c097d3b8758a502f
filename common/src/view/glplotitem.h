#pragma once

#include <QQuickFramebufferObject>

#include <any>
#include <memory>

// The item half of an OpenGL plot: it publishes frames of ready-made vertices on the GUI thread,
// and its renderer (a GlPlotRenderer) takes the newest one while Qt Quick synchronises. A frame is
// published behind a shared pointer, so taking it copies nothing.
class GlPlotItem : public QQuickFramebufferObject
{
    Q_OBJECT

public:
    explicit GlPlotItem(QQuickItem *parent = nullptr);

    // Kept as the plots set them: the texture of a framebuffer item is always blended, and its
    // framebuffer has one sample.
    bool alphaBlending() const { return m_alphaBlending; }
    void setAlphaBlending(bool enable) { m_alphaBlending = enable; }
    int sampleCount() const { return m_sampleCount; }
    void setSampleCount(int count) { m_sampleCount = count; }

    int publishedGeneration() const { return m_publishedGeneration; }
    // The published frame as the renderer takes it: empty before the first publication.
    const std::any &publishedFrameData() const { return m_publishedFrame; }

    template<class Frame>
    const Frame *publishedFrame() const
    {
        const auto *held = std::any_cast<std::shared_ptr<const Frame>>(&m_publishedFrame);
        return held != nullptr ? held->get() : nullptr;
    }

protected:
    // Replaces the published frame and asks for a new synchronisation; the frame's generation
    // tells the renderer whether it is new.
    template<class Frame>
    void publishFrame(Frame frame)
    {
        publishFrame(std::shared_ptr<const Frame>(std::make_shared<const Frame>(std::move(frame))));
    }
    // The same for a frame the item keeps a handle on, so that it can reuse the frame's storage
    // once nobody else holds it.
    template<class Frame>
    void publishFrame(std::shared_ptr<const Frame> frame)
    {
        const int generation = frame->generation;
        m_publishedFrame = std::move(frame);
        m_publishedGeneration = generation;
        update();
    }

    QSGNode *updatePaintNode(QSGNode *node, UpdatePaintNodeData *data) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    std::any m_publishedFrame;
    int m_publishedGeneration = 0;
    bool m_alphaBlending = false;
    int m_sampleCount = 1;
};
