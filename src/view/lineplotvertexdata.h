#pragma once

// The vertex records of the line plot's graphics-pipeline layers and the encoders that turn a
// channel's pixel points into them. Everything is computed on the GUI thread; the renderers upload
// the arrays as they are.

#include <QColor>
#include <QRect>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class QQuickItem;

// One line-strip vertex: position in normalised device coordinates and the packed colour word,
// stored bit for bit in the third float slot.
struct LineVertex
{
    float x;
    float y;
    std::uint32_t color;

    static constexpr int floatCount = 3;
    static constexpr int stride = 12;
    static constexpr int colorOffset = 8;
};
static_assert(sizeof(LineVertex) == LineVertex::stride && offsetof(LineVertex, color) == LineVertex::colorOffset);

// One glow-band vertex: as a line vertex, then the signed distance across the band (-1 .. +1).
struct GlowVertex
{
    float x;
    float y;
    std::uint32_t color;
    float edge;

    static constexpr int floatCount = 4;
    static constexpr int stride = 16;
    static constexpr int colorOffset = 8;
    static constexpr int edgeOffset = 12;
};
static_assert(sizeof(GlowVertex) == GlowVertex::stride && offsetof(GlowVertex, edge) == GlowVertex::edgeOffset);

// What a line-plot series item hands its renderer.
struct LinePlotLinesFrame
{
    std::vector<float> lineVertices;
    std::vector<float> glowVertices;
    QRect clipRect;
    int itemWidth = 0;
    int itemHeight = 0;
    int generation = 0;
};

struct NdcPoint
{
    float x;
    float y;
    bool operator==(const NdcPoint &) const = default;
};

// The half-width the series item gives its glow bands, in item pixels.
inline constexpr float glowBandHalfWidth = 4.5f;

// Red in the top byte, alpha in the bottom byte; 0 is fully transparent and marks bridge vertices.
std::uint32_t packColorRgba(const QColor &color);
// Inline, as the encoders call it for every vertex.
inline NdcPoint pixelToNdc(float x, float y, float width, float height)
{
    if (width <= 0.0f || height <= 0.0f)
        return {0.0f, 0.0f};
    return {x / width * 2.0f - 1.0f, 1.0f - y / height * 2.0f};
}

// The colour word as it sits in a float slot, and back.
float colorWordAsFloat(std::uint32_t word);
std::uint32_t colorWordOfFloat(float slot);

void openStripSeries(std::vector<float> &lineVertices);
void closeStripSeries(std::vector<float> &lineVertices);
// Points are x0, y0, x1, y1, ... in item pixels (y downwards); the item's current size converts them.
void appendLineStripSeries(const QQuickItem *item, std::span<const float> points, const QColor &color,
                           std::vector<float> &lineVertices);
void appendGlowBand(const QQuickItem *item, std::span<const float> points, const QColor &color, float halfWidth,
                    std::vector<float> &glowVertices);
