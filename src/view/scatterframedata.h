#pragma once

#include <QColor>
#include <QRect>

#include <cstddef>
#include <cstdint>
#include <vector>

// One corner of a soft point's square: position in normalised device coordinates, (u, v) from
// (0, 0) at the bottom left to (1, 1) at the top right, then the packed colour word stored bit for
// bit in the last float slot.
struct SoftPointVertex
{
    float x;
    float y;
    float u;
    float v;
    std::uint32_t color;

    static constexpr int floatCount = 5;
    static constexpr int stride = 20;
    static constexpr int uvOffset = 8;
    static constexpr int colorOffset = 16;
};
static_assert(sizeof(SoftPointVertex) == SoftPointVertex::stride
              && offsetof(SoftPointVertex, color) == SoftPointVertex::colorOffset);

// What the scatter plot hands its renderer for one frame.
struct ScatterFrameData
{
    std::vector<float> lineVertices;
    std::vector<float> softPointVertices;
    QRect clipRect;
    int itemWidth = 0;
    int itemHeight = 0;
    int generation = 0;
    QColor clearColor = QColor(30, 30, 30, 255);
    bool softFalloff = false;
};
