/*
 * Encodes channels given as pixel points into float arrays of line-strip and glow-band vertices,
 * appending to what the array already holds. Positions are converted with the item's size at the
 * time of the call, so a resized item needs its arrays built again. Line series share one strip,
 * joined by transparent bridges. Glow bands are separate triangles, built from thinned points with
 * shared border positions at each corner.
 */
#include "lineplotvertexdata.h"

#include <QQuickItem>

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>

std::uint32_t packColorRgba(const QColor &color)
{
    // The casts come before the shifts: red() is an int, and 255 shifted left by 24 does not fit a
    // signed one. Opaque red packs to 0xff0000ff.
    return std::uint32_t(color.red()) << 24 | std::uint32_t(color.green()) << 16 | std::uint32_t(color.blue()) << 8
        | std::uint32_t(color.alpha());
}

float colorWordAsFloat(std::uint32_t word)
{
    // The bits are kept, not the numeric value: opaque white, 0xffffffff, becomes a NaN, so
    // compare colours as words and not as floats.
    return std::bit_cast<float>(word);
}

std::uint32_t colorWordOfFloat(float slot)
{
    return std::bit_cast<std::uint32_t>(slot);
}

namespace {

// Where the last whole vertex of a strip starts; the strip holds at least one.
std::size_t lastVertexStart(const std::vector<float> &lineVertices)
{
    // Incomplete trailing floats are left out: 7 floats give 7 / 3 * 3 - 3 = 3. Below 3 floats the
    // unsigned subtraction would wrap, so both callers check the size first.
    return lineVertices.size() / LineVertex::floatCount * LineVertex::floatCount - LineVertex::floatCount;
}

} // namespace

// Works on the last vertex, so it has to run right after a series' first point is appended: that
// vertex becomes the transparent end of the bridge and a copy after it carries the colour.
void openStripSeries(std::vector<float> &lineVertices)
{
    if (lineVertices.size() < std::size_t(LineVertex::floatCount))
        return;
    const std::size_t last = lastVertexStart(lineVertices);
    const float x = lineVertices[last];
    const float y = lineVertices[last + 1];
    const float color = lineVertices[last + 2];
    lineVertices[last + 2] = colorWordAsFloat(0);
    lineVertices.insert(lineVertices.end(), {x, y, color});
}

void closeStripSeries(std::vector<float> &lineVertices)
{
    if (lineVertices.size() < std::size_t(LineVertex::floatCount))
        return;
    const std::size_t last = lastVertexStart(lineVertices);
    const float x = lineVertices[last];
    const float y = lineVertices[last + 1];
    lineVertices.insert(lineVertices.end(), {x, y, colorWordAsFloat(0)});
}

// Points P0 and P1 become P0 with word 0, P0 and P1 in colour, then P1 with word 0, so n points
// take n + 2 vertices. The next series opens with word 0 too, which leaves the segment between
// them without colour at either end. An odd trailing float is ignored; no points, or an item
// without area, adds nothing.
void appendLineStripSeries(const QQuickItem *item, std::span<const float> points, const QColor &color,
                           std::vector<float> &lineVertices)
{
    const std::size_t n = points.size() / 2;
    const float width = float(item->width());
    const float height = float(item->height());
    if (n == 0 || width <= 0.0f || height <= 0.0f)
        return;
    const float c = colorWordAsFloat(packColorRgba(color));
    const NdcPoint first = pixelToNdc(points[0], points[1], width, height);
    lineVertices.insert(lineVertices.end(), {first.x, first.y, c});
    openStripSeries(lineVertices);
    // Written in place: the per-point work stays free of the vector's growth checks.
    const std::size_t start = lineVertices.size();
    lineVertices.resize(start + (n - 1) * LineVertex::floatCount);
    float *out = lineVertices.data() + start;
    for (std::size_t i = 1; i < n; ++i, out += LineVertex::floatCount) {
        const NdcPoint p = pixelToNdc(points[2 * i], points[2 * i + 1], width, height);
        out[0] = p.x;
        out[1] = p.y;
        out[2] = c;
    }
    closeStripSeries(lineVertices);
}

namespace {

struct Vec2
{
    float x;
    float y;
};

bool isZero(Vec2 v)
{
    return v.x == 0.0f && v.y == 0.0f;
}

// The unit direction halfway between two segment normals; a corner is not lengthened for its angle.
Vec2 joinDirection(Vec2 a, Vec2 b)
{
    if (isZero(a))
        return b;
    if (isZero(b))
        return a;
    const Vec2 sum{a.x + b.x, a.y + b.y};
    const float length = std::sqrt(sum.x * sum.x + sum.y * sum.y);
    // Opposite normals, where the line doubles back, sum to nearly zero and cannot be scaled to
    // unit length; the later segment's normal is used.
    if (!(length > 0.0001f))
        return b;
    const float inverse = 1.0f / length;
    return {sum.x * inverse, sum.y * inverse};
}

// Drops points closer than the minimum spacing to the last kept one, so the band's triangle count
// follows its length on screen; the first and the last point always stay.
std::vector<float> thinnedPoints(std::span<const float> points, float halfWidth)
{
    const std::size_t n = points.size() / 2;
    // For a half-width of 4.5 this is max(1.35, 1.5) = 1.5 pixels, compared below as 2.25 to spare
    // a square root per point.
    const float spacing = std::max(0.3f * halfWidth, 1.5f);
    const float spacingSquared = spacing * spacing;
    std::vector<float> kept;
    kept.reserve(2 * std::min<std::size_t>(n, 4096));
    float lastX = points[0];
    float lastY = points[1];
    kept.push_back(lastX);
    kept.push_back(lastY);
    for (std::size_t i = 1; i < n; ++i) {
        const float x = points[2 * i];
        const float y = points[2 * i + 1];
        const float dx = x - lastX;
        const float dy = y - lastY;
        if (i == n - 1 || dx * dx + dy * dy >= spacingSquared) {
            kept.push_back(x);
            kept.push_back(y);
            lastX = x;
            lastY = y;
        }
    }
    return kept;
}

} // namespace

void appendGlowBand(const QQuickItem *item, std::span<const float> points, const QColor &color, float halfWidth,
                    std::vector<float> &glowVertices)
{
    const float width = float(item->width());
    const float height = float(item->height());
    if (points.size() / 2 < 2 || halfWidth <= 0.0f || width <= 0.0f || height <= 0.0f)
        return;
    const std::vector<float> q = thinnedPoints(points, halfWidth);
    const std::size_t m = q.size() / 2;
    if (m < 2)
        return;

    auto normalOf = [&](std::size_t j) {
        // Taken in pixels, before the conversion to device coordinates, so the band does not
        // change width with direction on an item that is not square.
        const float dx = q[2 * j + 2] - q[2 * j];
        const float dy = q[2 * j + 3] - q[2 * j + 1];
        const float length = std::sqrt(dx * dx + dy * dy);
        if (!(length > 0.0001f))
            return Vec2{0.0f, 0.0f};
        const float inverse = 1.0f / length;
        return Vec2{-dy * inverse, dx * inverse};
    };

    // Reserved for every segment up front; each segment's six vertices go in with one copy.
    const float c = colorWordAsFloat(packColorRgba(color));
    glowVertices.reserve(glowVertices.size() + (m - 1) * 6 * GlowVertex::floatCount);
    float segment[6 * GlowVertex::floatCount];
    float *out = segment;
    auto put = [&out, c](NdcPoint p, float edge) {
        out[0] = p.x;
        out[1] = p.y;
        out[2] = c;
        out[3] = edge;
        out += GlowVertex::floatCount;
    };

    // Each point's two border positions serve the segment before it and the one after it.
    auto borders = [&](std::size_t k, Vec2 offset) {
        const float x = q[2 * k], y = q[2 * k + 1];
        return std::pair{pixelToNdc(x + offset.x, y + offset.y, width, height),
                         pixelToNdc(x - offset.x, y - offset.y, width, height)};
    };
    Vec2 normal = normalOf(0);
    auto [aPlus, aMinus] = borders(0, Vec2{normal.x * halfWidth, normal.y * halfWidth});
    for (std::size_t j = 0; j + 1 < m; ++j) {
        // The last segment has no successor: normalOf(j + 1) would read past the last point, so
        // its own normal shapes the end.
        const Vec2 next = j + 2 < m ? normalOf(j + 1) : normal;
        const Vec2 direction = j + 2 < m ? joinDirection(normal, next) : normal;
        const auto [bPlus, bMinus] = borders(j + 1, Vec2{direction.x * halfWidth, direction.y * halfWidth});
        // A segment without length adds no triangles, but the borders still move on, so the next
        // segment starts where this one ended.
        if (!isZero(normal)) {
            out = segment;
            put(aPlus, -1.0f);
            put(aMinus, 1.0f);
            put(bPlus, -1.0f);
            put(aMinus, 1.0f);
            put(bMinus, 1.0f);
            put(bPlus, -1.0f);
            glowVertices.insert(glowVertices.end(), std::begin(segment), std::end(segment));
        }
        normal = next;
        aPlus = bPlus;
        aMinus = bMinus;
    }
}
