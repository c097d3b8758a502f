#pragma once

// The reference frame of the window benchmarks: 20 line strips of 3,840 vertices, drawn by the
// scene graph's own renderer into the window, with new data each frame. What a frame of that much
// fresh line data costs on the display at hand, beside which a felt latency is a ratio.

#include <QQuickItem>
#include <QSGFlatColorMaterial>
#include <QSGGeometry>
#include <QSGGeometryNode>

#include <cmath>
#include <vector>

class ReferenceStrips : public QQuickItem
{
public:
    static constexpr int kStrips = 20;
    static constexpr int kVertices = 3840;

    explicit ReferenceStrips(QQuickItem *parent = nullptr) : QQuickItem(parent)
    {
        setFlag(ItemHasContents, true);
        m_points.resize(size_t(kStrips) * kVertices * 2);
        advance();
    }

    // New data for the next frame, built on the GUI thread as the plots build their vertices.
    void advance()
    {
        ++m_phase;
        const float w = float(std::max(width(), 1.0)), h = float(std::max(height(), 1.0));
        for (int s = 0; s < kStrips; ++s) {
            float *p = m_points.data() + size_t(s) * kVertices * 2;
            const float band = h / kStrips, base = band * (float(s) + 0.5f);
            for (int i = 0; i < kVertices; ++i) {
                const float x = w * float(i) / float(kVertices - 1);
                const float wave = std::sin(0.013f * float(i + 7 * s) + 0.21f * float(m_phase));
                const float noise = float(((i * 2654435761u + unsigned(m_phase) * 40503u + unsigned(s)) >> 20) & 63);
                p[2 * i] = x;
                p[2 * i + 1] = base + band * 0.4f * wave + (noise - 32.0f) * band / 320.0f;
            }
        }
        update();
    }

protected:
    QSGNode *updatePaintNode(QSGNode *node, UpdatePaintNodeData *) override
    {
        if (node == nullptr) {
            node = new QSGNode;
            for (int s = 0; s < kStrips; ++s) {
                auto *strip = new QSGGeometryNode;
                auto *geometry = new QSGGeometry(QSGGeometry::defaultAttributes_Point2D(), kVertices);
                geometry->setDrawingMode(QSGGeometry::DrawLineStrip);
                geometry->setLineWidth(1);
                geometry->setVertexDataPattern(QSGGeometry::DynamicPattern);
                strip->setGeometry(geometry);
                strip->setFlag(QSGNode::OwnsGeometry);
                auto *material = new QSGFlatColorMaterial;
                material->setColor(QColor::fromHsv((s * 37) % 360, 200, 240));
                strip->setMaterial(material);
                strip->setFlag(QSGNode::OwnsMaterial);
                node->appendChildNode(strip);
            }
        }
        int s = 0;
        for (QSGNode *child = node->firstChild(); child != nullptr; child = child->nextSibling(), ++s) {
            auto *strip = static_cast<QSGGeometryNode *>(child);
            QSGGeometry::Point2D *vertices = strip->geometry()->vertexDataAsPoint2D();
            const float *p = m_points.data() + size_t(s) * kVertices * 2;
            for (int i = 0; i < kVertices; ++i)
                vertices[i].set(p[2 * i], p[2 * i + 1]);
            strip->markDirty(QSGNode::DirtyGeometry);
        }
        return node;
    }

private:
    std::vector<float> m_points;
    int m_phase = 0;
};
