#pragma once

// The reference frame of the window benchmarks: 20 line strips of 3,840 vertices, drawn by the
// scene graph's own renderer into the window, with new data each frame. What a frame of that much
// fresh line data costs on the display at hand, beside which a felt latency is a ratio.

#include "lineplotlinesrenderer.h"
#include "lineplotvertexdata.h"

#include <QQuickItem>
#include <QSGFlatColorMaterial>
#include <QSGGeometry>
#include <QSGGeometryNode>

#include <cmath>
#include <cstdint>
#include <span>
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

// The reference frame that draws the very segments a frame of the plot's lines draws: each run of
// one colour of their vertex array (the segments their renderer draws) as a bare line strip of the
// scene graph, one pixel wide, in the run's colour, clipped to the plot's data area, with no plot
// around it. Placed where the lines item lies, of its size, so the same vertex positions give the
// same pixels; what that frame's segments cost on their own, drawn the scene graph's plain way.
class SegmentStrips : public QQuickItem
{
public:
    explicit SegmentStrips(QQuickItem *parent = nullptr) : QQuickItem(parent)
    {
        setFlag(ItemHasContents, true);
    }

    struct Strip
    {
        std::vector<float> points; // x0, y0, x1, y1, ... in the item's pixels
        std::uint32_t color = 0;   // red in the top byte, alpha in the bottom one
    };

    // The segments of a frame of the plot's lines for the next frame, its vertices turned back from
    // the lines item's device coordinates (of that item's size) into pixels; built on the GUI
    // thread, as the plot builds its vertices.
    void advance(std::span<const float> lineVertices, int itemWidth, int itemHeight)
    {
        LinePlotLinesRenderer::colorRuns(lineVertices, m_runs);
        m_strips.resize(m_runs.size());
        const float sx = 0.5f * float(itemWidth), sy = 0.5f * float(itemHeight);
        for (std::size_t r = 0; r < m_runs.size(); ++r) {
            const LinePlotLinesRenderer::ColorRun &run = m_runs[r];
            Strip &strip = m_strips[r];
            strip.color = run.color;
            strip.points.resize(std::size_t(run.count) * 2);
            const float *v = lineVertices.data() + std::size_t(run.first) * LineVertex::floatCount;
            for (int i = 0; i < run.count; ++i, v += LineVertex::floatCount) {
                strip.points[2 * std::size_t(i)] = (v[0] + 1.0f) * sx;
                strip.points[2 * std::size_t(i) + 1] = (1.0f - v[1]) * sy;
            }
        }
        update();
    }

    // The segments a frame draws.
    std::size_t segments() const
    {
        std::size_t n = 0;
        for (const Strip &strip : m_strips)
            n += strip.points.size() / 2 - 1;
        return n;
    }

protected:
    QSGNode *updatePaintNode(QSGNode *node, UpdatePaintNodeData *) override
    {
        if (node == nullptr)
            node = new QSGNode;
        while (node->childCount() > int(m_strips.size())) {
            QSGNode *last = node->lastChild();
            node->removeChildNode(last);
            delete last;
        }
        while (node->childCount() < int(m_strips.size())) {
            auto *strip = new QSGGeometryNode;
            auto *geometry = new QSGGeometry(QSGGeometry::defaultAttributes_Point2D(), 0);
            geometry->setDrawingMode(QSGGeometry::DrawLineStrip);
            geometry->setLineWidth(1);
            geometry->setVertexDataPattern(QSGGeometry::DynamicPattern);
            strip->setGeometry(geometry);
            strip->setFlag(QSGNode::OwnsGeometry);
            strip->setMaterial(new QSGFlatColorMaterial);
            strip->setFlag(QSGNode::OwnsMaterial);
            node->appendChildNode(strip);
        }
        std::size_t s = 0;
        for (QSGNode *child = node->firstChild(); child != nullptr; child = child->nextSibling(), ++s) {
            auto *strip = static_cast<QSGGeometryNode *>(child);
            const Strip &data = m_strips[s];
            const int count = int(data.points.size() / 2);
            QSGGeometry *geometry = strip->geometry();
            if (geometry->vertexCount() != count)
                geometry->allocate(count);
            QSGGeometry::Point2D *vertices = geometry->vertexDataAsPoint2D();
            for (int i = 0; i < count; ++i)
                vertices[i].set(data.points[2 * std::size_t(i)], data.points[2 * std::size_t(i) + 1]);
            auto *material = static_cast<QSGFlatColorMaterial *>(strip->material());
            const QColor color(int(data.color >> 24), int(data.color >> 16 & 255u), int(data.color >> 8 & 255u),
                               int(data.color & 255u));
            if (material->color() != color) {
                material->setColor(color);
                strip->markDirty(QSGNode::DirtyMaterial);
            }
            strip->markDirty(QSGNode::DirtyGeometry);
        }
        return node;
    }

private:
    std::vector<LinePlotLinesRenderer::ColorRun> m_runs;
    std::vector<Strip> m_strips;
};
