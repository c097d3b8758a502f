/*
 * Turns the bars of one section into line and glow vertices and publishes them as a frame for the
 * renderer. Input changes that affect the lines reach requestRebuild(), which rebuilds at once.
 * rebuildVertices() gathers the inputs and, if they match those of the published frame, reuses its
 * vertices. Otherwise prepareChannel() collects what each channel needs from the presenter, and
 * buildChannel() makes the vertices from that record alone, on several threads when there are many
 * bars. Preparation therefore has to be complete before building starts.
 */
#include "lineplotlines.h"

#include "lineplotchannels.h"
#include "lineplotlinesrenderer.h"
#include "logsdatapresenter.h"
#include "plotfunctions.h"
#include "propertysetter.h"
#include "threadlimit.h"

#include <QQuickWindow>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cmath>

namespace {

// From this many bars over all drawn channels their vertices are built on several threads.
constexpr std::size_t parallelBars = 8192;
// First, minimum, maximum and last.
constexpr std::size_t maxPointsPerBar = 4;
// The rectangle a layer without a layout reports: the item, 5 pixels in.
constexpr int unreadyMargin = 5;

// The threads that build the channels' vertices, as many as the CPUs the program may use
// allow; the GUI thread builds its share as well. Null where the program has one CPU.
QThreadPool *vertexPool()
{
    // Decided on the first call: later calls get the same pool, or the same null, whatever the
    // limit is by then.
    static QThreadPool *const pool = []() -> QThreadPool * {
        const int threads = parallelThreadLimit();
        if (threads < 2)
            return nullptr;
        static QThreadPool builders;
        // The calling thread counts as one of the builders, so a limit of 4 gives three pool
        // threads.
        builders.setMaxThreadCount(threads - 1);
        return &builders;
    }();
    return pool;
}

} // namespace

LinePlotLines::LinePlotLines(QQuickItem *parent) : GlPlotItem(parent)
{
    setAntialiasing(true);
    setAlphaBlending(true);
    setSampleCount(1);

    // rebindPresenter() requests the rebuild itself, once the new presenter is connected.
    connect(this, &LinePlotLines::dataSourceChanged, this, &LinePlotLines::rebindPresenter);
    connect(this, &LinePlotLines::channelSettingsChanged, this, &LinePlotLines::requestRebuild);
    connect(this, &LinePlotLines::defaultChannelColorsChanged, this, &LinePlotLines::requestRebuild);
    connect(this, &LinePlotLines::overlayColorsChanged, this, &LinePlotLines::requestRebuild);
    connect(this, &LinePlotLines::overlayIDChanged, this, &LinePlotLines::requestRebuild);
    connect(this, &LinePlotLines::channelStatisticsChanged, this, &LinePlotLines::requestRebuild);
    connect(this, &LinePlotLines::plotDrawingInformationChanged, this, &LinePlotLines::requestRebuild);
    connect(this, &QQuickItem::widthChanged, this, &LinePlotLines::requestRebuild);
    connect(this, &QQuickItem::heightChanged, this, &LinePlotLines::requestRebuild);
    // Only becoming visible calls for a rebuild; hiding leaves the published frame as it is.
    connect(this, &QQuickItem::visibleChanged, this, [this] {
        if (isVisible())
            requestRebuild();
    });
    // The window is null when the item leaves its scene, and then there is nothing to rebuild for.
    connect(this, &QQuickItem::windowChanged, this, [this](QQuickWindow *window) {
        if (window != nullptr)
            requestRebuild();
    });
}

LinePlotLines::~LinePlotLines() = default;

QQuickFramebufferObject::Renderer *LinePlotLines::createRenderer() const
{
    // Ownership passes to the scene graph, which deletes the renderer.
    return new LinePlotLinesRenderer();
}

const LinePlotLinesFrame &LinePlotLines::frame() const
{
    // Stands in until a frame has been published, so that callers get a valid reference at any
    // time.
    static const LinePlotLinesFrame empty;
    const LinePlotLinesFrame *published = publishedFrame<LinePlotLinesFrame>();
    return published != nullptr ? *published : empty;
}

bool LinePlotLines::set_dataSource(QObject *v)
{
    return assignAndNotify(this, m_dataSource, v, &LinePlotLines::dataSourceChanged);
}
bool LinePlotLines::set_channelSettings(const PlotChannelSettingsList &v)
{
    return assignAndNotify(this, m_channelSettings, v, &LinePlotLines::channelSettingsChanged);
}
// The rebuild does not hang on this rectangle: the lines are laid out in the data area of the
// drawing information.
bool LinePlotLines::set_plotDataArea(const QRect &v)
{
    return assignAndNotify(this, m_plotDataArea, v, &LinePlotLines::plotDataAreaChanged);
}
bool LinePlotLines::set_defaultChannelColors(const QList<QColor> &v)
{
    return assignAndNotify(this, m_defaultChannelColors, v, &LinePlotLines::defaultChannelColorsChanged);
}
bool LinePlotLines::set_overlayColors(const QList<QColor> &v)
{
    return assignAndNotify(this, m_overlayColors, v, &LinePlotLines::overlayColorsChanged);
}
bool LinePlotLines::set_backgroundColor(const QColor &v)
{
    return assignAndNotify(this, m_backgroundColor, v, &LinePlotLines::backgroundColorChanged);
}
bool LinePlotLines::set_cursorColor(const QColor &v)
{
    return assignAndNotify(this, m_cursorColor, v, &LinePlotLines::cursorColorChanged);
}
bool LinePlotLines::set_foregroundColor(const QColor &v)
{
    return assignAndNotify(this, m_foregroundColor, v, &LinePlotLines::foregroundColorChanged);
}
bool LinePlotLines::set_borderColor(const QColor &v)
{
    return assignAndNotify(this, m_borderColor, v, &LinePlotLines::borderColorChanged);
}
bool LinePlotLines::set_overlayID(int v)
{
    return assignAndNotify(this, m_overlayID, v, &LinePlotLines::overlayIDChanged);
}
bool LinePlotLines::set_legendFontSizePx(int v)
{
    return assignAndNotify(this, m_legendFontSizePx, v, &LinePlotLines::legendFontSizePxChanged);
}
bool LinePlotLines::set_axisLabelFontSizePx(int v)
{
    return assignAndNotify(this, m_axisLabelFontSizePx, v, &LinePlotLines::axisLabelFontSizePxChanged);
}
bool LinePlotLines::set_showXAxis(bool v)
{
    return assignAndNotify(this, m_showXAxis, v, &LinePlotLines::showXAxisChanged);
}
bool LinePlotLines::set_showYAxis(bool v)
{
    return assignAndNotify(this, m_showYAxis, v, &LinePlotLines::showYAxisChanged);
}
bool LinePlotLines::set_plotDrawingInformation(const LinePlotDrawing::PlotDrawingInformation &v)
{
    return assignAndNotify(this, m_plotDrawingInformation, v, &LinePlotLines::plotDrawingInformationChanged);
}

// Signals even when the map is equal to the old one. The rebuild that follows then finds matching
// inputs and reuses the vertices, so a repeated call stays cheap.
void LinePlotLines::setChannelStatistics(const ChannelIDToStatistics &channelStatistics)
{
    m_channelStatistics = channelStatistics;
    emit channelStatisticsChanged(m_channelStatistics);
}

void LinePlotLines::rebindPresenter()
{
    // Cuts all connections from the former presenter, whose signals would otherwise still cause
    // rebuilds from the new one's data.
    if (m_presenter)
        disconnect(m_presenter, nullptr, this, nullptr);
    m_presenter = qobject_cast<LogsDataPresenter *>(m_dataSource);
    if (LogsDataPresenter *p = m_presenter) {
        connect(p, &LogsDataPresenter::normalFidelityBarsChanged, this, [this](int overlayID) {
            if (overlayID == m_overlayID || overlayID == -1)
                requestRebuild();
        });
        connect(p, &LogsDataPresenter::liveOffsetPreviewChanged, this, [this](int section) {
            if (section == m_overlayID || section < 0)
                requestRebuild();
        });
        // Only opening a log asks for a rebuild here; closing one does not.
        connect(p, &LogsDataPresenter::logOpenChanged, this, [this](bool logOpen) {
            if (logOpen)
                requestRebuild();
        });
    }
    // Needed without a presenter too: the rebuild then publishes an empty frame, which takes the
    // former source's lines off the plot.
    requestRebuild();
}

void LinePlotLines::requestRebuild()
{
    // Has to be set first, since rebuildVertices() returns at once when nothing is marked dirty.
    // The rebuild runs within this call, and update() then has the renderer pick up the new frame.
    m_dirty = true;
    rebuildVertices();
    update();
}

// What rebuildVertices() must know before it goes on: the code after this check dereferences the
// presenter and asks it for a section by number.
bool LinePlotLines::isReady() const
{
    return m_presenter && !m_channelSettings.isEmpty() && m_overlayID >= 0;
}

void LinePlotLines::rebuildVertices()
{
    if (!m_dirty)
        return;
    m_dirty = false;

    const LinePlotDrawing::PlotDrawingInformation &info = m_plotDrawingInformation;
    LinePlotLinesFrame frame;
    frame.clipRect = info.dataArea;
    frame.itemWidth = int(std::lround(width()));
    frame.itemHeight = int(std::lround(height()));
    // Counts each pass that gets this far, also those that publish empty or reused vertices.
    frame.generation = ++m_rebuildCounter;

    if (!isReady()) {
        assignAndNotify(this, m_plotDrawArea,
                        QRect(unreadyMargin, unreadyMargin, truncatedToInt(width()), truncatedToInt(height())),
                        &LinePlotLines::plotDrawAreaChanged);
        // The published frame is now an empty one. Were the old inputs kept, a later pass with the
        // same inputs would match them and copy the empty vertices instead of building the lines.
        m_publishedInputs.reset();
        publish(std::move(frame));
        return;
    }
    // Negated tests, so a window or scale that is NaN counts as missing too.
    const QRect &area = info.dataArea;
    if (frame.itemWidth <= 0 || frame.itemHeight <= 0 || !area.isValid() || area.width() <= 0 || area.height() <= 0
        || !(info.xMax > info.xMin) || !(info.pixelsPerX > 0)) {
        // Marked dirty again because the layout is not usable yet: a further call to
        // rebuildVertices() will try once more instead of returning early.
        m_dirty = true;
        m_publishedInputs.reset();
        publish(std::move(frame));
        return;
    }
    assignAndNotify(this, m_plotDrawArea, area, &LinePlotLines::plotDrawAreaChanged);

    LinePlotDrawing::PlotDrawingInformation shifted = info;
    // While its lap is dragged sideways the section is drawn shifted by the drag.
    const double offset = m_presenter->liveOffsetPreviewFor(m_overlayID);
    // The shift goes into a copy, leaving the property alone. With an offset of 5 the window 100
    // to 200 becomes 95 to 195, so at 2 pixels per unit a point at x 150 moves from 100 to 110
    // pixels right of the area's edge.
    if (offset != 0) {
        shifted.xMin -= offset;
        shifted.xMax -= offset;
    }

    // Gathered from the shifted window, so each step of a drag differs from the published inputs
    // and is built anew.
    SeriesInputs inputs = seriesInputs(shifted, frame.itemWidth, frame.itemHeight);
    const LinePlotLinesFrame *published = publishedFrame<LinePlotLinesFrame>();
    if (published != nullptr && m_publishedInputs && m_publishedInputs->matches(inputs)) {
        frame.lineVertices = published->lineVertices;
        frame.glowVertices = published->glowVertices;
        publish(std::move(frame));
        return;
    }
    // Belongs to the frame published at the end of this pass; the two must change together.
    m_publishedInputs = std::move(inputs);

    // Last entry first, so entry 0 ends on top; highlighted channels glow over all the lines.
    std::size_t drawn = 0;
    std::size_t barCount = 0;
    // Entries 0, 1 and 2 with entry 1 highlighted are prepared in the order 2, 0, 1.
    for (const bool highlighted : {false, true}) {
        for (int i = int(m_channelSettings.size()) - 1; i >= 0; --i) {
            const PlotChannelSettings &entry = m_channelSettings.at(i);
            if (entry.hidden || entry.highlighted != highlighted)
                continue;
            // Records are kept from pass to pass and reused with the memory they hold. Only the
            // first "drawn" of them belong to this pass; those beyond may still carry an earlier
            // one's data.
            if (m_draws.size() <= drawn)
                m_draws.emplace_back();
            ChannelDraw &draw = m_draws[drawn++];
            prepareChannel(entry, i, shifted, draw);
            barCount += std::size_t(draw.bars->size());
        }
    }
    const auto first = m_draws.begin(), last = m_draws.begin() + std::ptrdiff_t(drawn);
    // Each channel's vertices depend on nothing but its own bars: many bars are shared out over
    // threads, each channel built whole on one, and joined in drawing order as they were built.
    const auto build = [this, &shifted](ChannelDraw &draw) { buildChannel(shifted, draw); };
    // A single channel cannot be shared out, however many bars it has. Three channels of 3000 bars
    // make 9000 and go to the pool; two make 6000 and stay on this thread.
    QThreadPool *pool = drawn > 1 && barCount >= parallelBars ? vertexPool() : nullptr;
    // Returns only when all channels are built, which keeps the captured references valid and lets
    // the code below read the results.
    if (pool)
        QtConcurrent::blockingMap(pool, first, last, build);
    else
        std::for_each(first, last, build);
    // Sizes are summed first so that each joined vector is allocated once.
    std::size_t lineFloats = 0, glowFloats = 0;
    for (auto draw = first; draw != last; ++draw)
        (draw->highlighted ? glowFloats : lineFloats) += draw->vertices.size();
    frame.lineVertices.reserve(lineFloats);
    frame.glowVertices.reserve(glowFloats);
    for (auto draw = first; draw != last; ++draw) {
        std::vector<float> &into = draw->highlighted ? frame.glowVertices : frame.lineVertices;
        into.insert(into.end(), draw->vertices.begin(), draw->vertices.end());
    }
    publish(std::move(frame));
}

namespace {

// Equal, NaN counting as equal to NaN: a range that is not known yet is the same unknown range.
bool sameNumber(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

bool sameStatistics(const ChannelIDToStatistics &a, const ChannelIDToStatistics &b)
{
    // Two maps sharing their data are equal without a look at the entries, which is the usual
    // outcome while the statistics stand still.
    if (a.isSharedWith(b))
        return true;
    if (a.size() != b.size())
        return false;
    // Both maps iterate in key order, so equal maps agree pair by pair, and the size test above
    // keeps j from running past its end. The map's own comparison would not do, as a NaN range
    // never equals itself.
    for (auto i = a.cbegin(), j = b.cbegin(); i != a.cend(); ++i, ++j) {
        if (i.key() != j.key() || !sameNumber(i->min, j->min) || !sameNumber(i->max, j->max))
            return false;
    }
    return true;
}

} // namespace

// Bars and properties are compared by shared data, not by content. An equal list built separately
// counts as different, which costs a rebuild and nothing else. The kept inputs hold a reference to
// the data, so a presenter that changes its list detaches from it and the change shows up here.
bool LinePlotLines::SeriesInputs::matches(const SeriesInputs &other) const
{
    if (presenter != other.presenter || overlayID != other.overlayID || dataArea != other.dataArea
        || itemWidth != other.itemWidth || itemHeight != other.itemHeight || !properties.isSharedWith(other.properties)
        || bars.size() != other.bars.size() || conversions.size() != other.conversions.size())
        return false;
    for (std::size_t i = 0; i < window.size(); ++i) {
        if (!sameNumber(window[i], other.window[i]))
            return false;
    }
    for (qsizetype i = 0; i < bars.size(); ++i) {
        if (!bars.at(i).isSharedWith(other.bars.at(i)))
            return false;
    }
    // Compared apart from the channel settings, because the same units ID may resolve to another
    // scale or offset later.
    for (qsizetype i = 0; i < conversions.size(); ++i) {
        const ValueConversion &a = conversions.at(i), &b = other.conversions.at(i);
        if (!sameNumber(a.scale, b.scale) || !sameNumber(a.offset, b.offset))
            return false;
    }
    return sameStatistics(statistics, other.statistics) && channelSettings == other.channelSettings
        && defaultChannelColors == other.defaultChannelColors && overlayColors == other.overlayColors;
}

// Takes a snapshot of what the vertices depend on. It needs a presenter, so call it only after
// isReady() has held.
LinePlotLines::SeriesInputs LinePlotLines::seriesInputs(const LinePlotDrawing::PlotDrawingInformation &shifted,
                                                        int itemWidth, int itemHeight) const
{
    SeriesInputs inputs;
    inputs.presenter = m_presenter;
    inputs.channelSettings = m_channelSettings;
    inputs.defaultChannelColors = m_defaultChannelColors;
    inputs.overlayColors = m_overlayColors;
    inputs.overlayID = m_overlayID;
    inputs.statistics = m_channelStatistics;
    inputs.dataArea = shifted.dataArea;
    // The y limits may be NaN, hence the NaN-aware comparison of this array in matches().
    inputs.window = {shifted.pixelsPerX, shifted.xMin, shifted.xMax, shifted.yMin, shifted.yMax};
    inputs.itemWidth = itemWidth;
    inputs.itemHeight = itemHeight;
    inputs.properties = m_presenter->channelProperties();
    inputs.bars.reserve(m_channelSettings.size());
    inputs.conversions.reserve(m_channelSettings.size());
    // One entry per channel in the order of the settings, hidden ones included, so equal positions
    // in two snapshots can be compared directly.
    for (const PlotChannelSettings &entry : std::as_const(m_channelSettings)) {
        inputs.bars.append(*m_presenter->barsForSectionAndChannel(KavoriId(entry.channelID), m_overlayID));
        // Has to choose the conversion by the same rule as prepareChannel(), or a change of units
        // could pass for a match.
        inputs.conversions.append(entry.unitsId > 0 ? resolvedConversion(*m_presenter, entry.channelID, entry.unitsId)
                                                    : ValueConversion());
    }
    return inputs;
}

void LinePlotLines::publish(LinePlotLinesFrame frame)
{
    // Read before the frame is moved away. The property follows the publishing, so whoever reacts
    // to its signal finds the new frame in place.
    const bool content = !frame.lineVertices.empty() || !frame.glowVertices.empty();
    publishFrame(std::move(frame));
    assignAndNotify(this, m_hasContent, content, &LinePlotLines::hasContentChanged);
}

// Does all the reading from the presenter for one channel on the calling thread. The record it
// fills is what a pool thread later works from.
void LinePlotLines::prepareChannel(const PlotChannelSettings &entry, int index,
                                   const LinePlotDrawing::PlotDrawingInformation &info, ChannelDraw &draw) const
{
    const KavoriId channel(entry.channelID);
    draw.bars = m_presenter->barsForSectionAndChannel(channel, m_overlayID);
    draw.color = channelColor(entry, index);
    draw.highlighted = entry.highlighted;
    const ChannelIdToProperties properties = m_presenter->channelProperties();
    const auto record = properties.constFind(channel);
    // A channel the database does not describe is drawn as steps: nothing says it may be joined.
    draw.steps = record == properties.cend() || !record->interpolate;
    // A channel the statistics do not hold has NaN ends, so it draws nothing unless overridden.
    const auto [min, max] = channelDrawRange(entry, m_channelStatistics.value(channel), info);
    draw.min = min;
    draw.max = max;
    draw.convert = entry.unitsId > 0 ? resolvedConversion(*m_presenter, entry.channelID, entry.unitsId)
                                     : ValueConversion();
}

void LinePlotLines::buildChannel(const LinePlotDrawing::PlotDrawingInformation &info, ChannelDraw &draw) const
{
    // The record may hold an earlier pass's points and vertices, to which the functions below
    // would append.
    draw.points.clear();
    draw.vertices.clear();
    channelPixelPoints(draw, info, draw.points);
    // The list holds floats, two to a point, so this leaves when no point at all was emitted.
    if (draw.points.size() < 2)
        return;
    if (draw.highlighted)
        appendGlowBand(this, draw.points, draw.color, glowBandHalfWidth, draw.vertices);
    else
        appendLineStripSeries(this, draw.points, draw.color, draw.vertices);
}

// Section 0 keeps the configured channel colours. A later section replaces them only if the
// overlay list holds a valid colour for it: with a single colour in the list, section 1 keeps the
// channel colours too.
QColor LinePlotLines::channelColor(const PlotChannelSettings &entry, int index) const
{
    if (m_defaultChannelColors.isEmpty())
        return QColor(0, 0, 0, 255);
    QColor color = configuredChannelColor(
        m_defaultChannelColors, index, m_presenter ? m_presenter->channelProperties() : ChannelIdToProperties(), entry);
    // Every channel of a comparison section takes that section's colour.
    if (m_overlayID >= 1 && m_overlayID < m_overlayColors.size() && m_overlayColors.at(m_overlayID).isValid())
        color = m_overlayColors.at(m_overlayID);
    return color;
}

// Appends the pixel positions as x, y pairs. It uses only its arguments, so several channels can
// run at once, each with its own list.
void LinePlotLines::channelPixelPoints(const ChannelDraw &draw, const LinePlotDrawing::PlotDrawingInformation &info,
                                       std::vector<float> &points)
{
    const Bars &bars = *draw.bars;
    const bool steps = draw.steps;
    const double min = draw.min, max = draw.max;
    if (bars.isEmpty())
        return;
    // A max below min is allowed: the channel is drawn upside down.
    if (std::isnan(min) || std::isnan(max) || min == max)
        return;
    const QRect &area = info.dataArea;
    const int h = area.height();
    const int w = area.width();
    if (h <= 0 || w <= 0)
        return;
    const double yScale = pixelsPerUnit(min, max, h);
    const double yOffset = zeroLineOffset(min, max, h);
    // Not QRect::bottom(), which is one less: an area at y 10 with height 100 ends at 110 here.
    const double bottom = double(area.y()) + double(h);
    const ValueConversion &convert = draw.convert;

    // Only the points of segments that reach into the window are drawn: the rest would lie wholly
    // outside the data area, under the scissor. Cost then follows the window's pixels, not how far
    // the presenter's bars reach beyond it.
    const double windowMin = info.xMin;
    const double windowMax = info.xMax;
    const std::size_t start = points.size();
    // Room for the largest result, written through a raw pointer and cut to length at the end. A
    // stepped point takes up to 4 floats, a joined one 2, so ten stepped bars get 10 * 4 * 4 + 4 =
    // 164.
    points.resize(start + std::size_t(bars.size()) * maxPointsPerBar * (steps ? 4 : 2) + 4);
    float *out = points.data() + start;
    bool emitted = false;
    bool previousValid = false;
    bool previousEmitted = false;
    double previousX = 0;
    float previousPx = 0, previousPy = 0, lastY = 0;
    // A step runs level to the new x at the old height, then turns to the new height: (10, 50)
    // followed by (20, 30) gives (10, 50), (20, 50), (20, 30). The first point has no height to
    // come from and is written alone.
    const auto put = [&](float px, float py) {
        if (steps && emitted) {
            *out++ = px;
            *out++ = lastY;
        }
        *out++ = px;
        *out++ = py;
        lastY = py;
        emitted = true;
    };
    const std::size_t floatsPerPoint = steps ? 4 : 2;
    for (const LogBar &bar : bars) {
        // A bar holds at most four points; one that holds more gets the room it needs.
        const std::size_t written = std::size_t(out - points.data());
        // The extra point is the one held back from an earlier bar, which may have to be written
        // before this bar's own.
        const std::size_t needed = written + std::size_t(bar.pointCount() + 1) * floatsPerPoint;
        if (needed > points.size()) {
            // Resizing may move the buffer, so the write pointer is set again from the count of
            // floats written.
            points.resize(std::max(needed, 2 * points.size()));
            out = points.data() + written;
        }
        for (const QPointF &point : bar.points()) {
            const double x = point.x();
            const float px = float(area.x() + (x - info.xMin) * info.pixelsPerX);
            // Converted to the chosen units before scaling, and taken from the bottom edge because
            // item y grows downwards.
            const float py = float(bottom - (convert(point.y()) * yScale + yOffset));
            // An infinite value (or one beyond a float) would give a vertex at infinity; like NaN
            // it has no pixel.
            if (!std::isfinite(px) || !std::isfinite(py))
                continue;
            // Tests the stretch between two points, not the points alone: with the window 10 to
            // 20, a segment from 5 to 25 counts although both ends lie outside. A first point has
            // no segment and must lie inside.
            const bool reaches = previousValid
                ? std::min(previousX, x) <= windowMax && std::max(previousX, x) >= windowMin
                : x >= windowMin && x <= windowMax;
            if (reaches) {
                // The start of an entering segment was passed over at its own turn and is written
                // now. For x values 2, 8, 12, 25, 30 and the window 10 to 20, the points 8, 12 and
                // 25 are written, each once.
                if (previousValid && !previousEmitted)
                    put(previousPx, previousPy);
                put(px, py);
            }
            // A point without a pixel never gets here, so the next finite point is joined to the
            // last finite one across the gap.
            previousValid = true;
            previousEmitted = reaches;
            previousX = x;
            previousPx = px;
            previousPy = py;
        }
    }
    // Drops the unused room; what remains is exactly the floats written.
    points.resize(std::size_t(out - points.data()));
}
