// What the scatter plot shows, gathered from the data source: the traces, the bars of each,
// the channels' ranges, the colour range boxes and the points paired from the x and y bars.
#include "scatterplot.h"

#include "lineplotvertexdata.h"
#include "logsdatapresenter.h"
#include "pellarismathsevaluator.h"
#include "plotfunctions.h"
#include "plotlayout.h"
#include "propertysetter.h"
#include "scatterplotchrome.h"
#include "scatterplotrenderer.h"

#include <QQuickWindow>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// Serves as an open end: for the outer range boxes, for the window when there is no presenter, and
// as the start value of the minimum and maximum search.
constexpr double kLargest = std::numeric_limits<double>::max();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Either half is enough to name a lap; only an empty first part together with a negative second
// means no lap.
bool lapGiven(const LapIdentifier &lap)
{
    return !lap.first.isEmpty() || lap.second >= 0;
}

// One channel's bars with the axis they belong to. The axis number travels along because sorting
// by point count loses the original x, y, colour order.
struct Series
{
    int axis;
    const QList<LogBar> *bars;
    bool interpolates;
    qint64 points;
};

// One of the two sparser channels, walked forward alongside the driver.
struct Companion
{
    const Series *series;
    LogBarCursor cursor;
    QPointF previous;
    QPointF next;

    // Loads the first two samples as the initial bracket. A channel with fewer than two cannot
    // form one and fails here.
    bool start()
    {
        const QPointF *a = nextLogBarPoint(*series->bars, cursor);
        const QPointF *b = a ? nextLogBarPoint(*series->bars, cursor) : nullptr;
        if (!b)
            return false;
        previous = *a;
        next = *b;
        return true;
    }
    // False once the channel has no sample at or after x.
    bool advanceTo(double x)
    {
        // Loops because several samples may lie between two driver positions, or in a stretch the
        // window skipped. It stops with x at or before next, the state valueAt relies on.
        while (x > next.x()) {
            const QPointF *p = nextLogBarPoint(*series->bars, cursor);
            if (!p)
                return false;
            previous = next;
            next = *p;
        }
        return true;
    }
    double valueAt(double x) const
    {
        // Between samples (10, 3) and (20, 4), position 15 yields 3.5 when interpolated linearly.
        if (series->interpolates)
            return interpolateSample(previous.x(), next.x(), previous.y(), next.y(), x);
        // A stepped channel holds its earlier value until the next sample is reached: with (10, 3)
        // and (20, 4), position 15 gives 3 and position 20 gives 4.
        return x >= next.x() ? next.y() : previous.y();
    }
};

void setAxis(ScatterPoint &point, int axis, double value)
{
    switch (axis) {
    case 0:
        point.x = value;
        break;
    case 1:
        point.y = value;
        break;
    default:
        point.z = value;
        break;
    }
}

} // namespace

QList<ScatterTrace> ScatterPlot::displayedTraces() const
{
    QList<ScatterTrace> traces;
    if (!m_logsDataPresenter)
        return traces;
    const QMap<int, LapIdentifier> &sections = m_logsDataPresenter->sectionLapIds();
    // Compare laps come before the reference lap in the result. A section is left out when the
    // presenter has no lap for it or its compare lap is switched off.
    for (int section : {2, 1, 0}) {
        if (!sections.contains(section) || (section == 1 && !m_showFirstCompare)
            || (section == 2 && !m_showSecondCompare))
            continue;
        traces.append({section, sections.value(section)});
    }
    // With no section left, for example when the only one is a hidden compare lap, the reference
    // lap is shown as section 0.
    if (traces.isEmpty() && lapGiven(m_logsDataPresenter->referenceLapID()))
        traces.append({0, m_logsDataPresenter->referenceLapID()});
    return traces;
}

const QList<LogBar> &ScatterPlot::barsForChannel(KavoriId channel, const LapIdentifier &lap) const
{
    if (!m_logsDataPresenter)
        return m_noBars;
    const Bars *full = m_logsDataPresenter->valueForFileAndChannel(channel, lap);
    if (full && !full->isEmpty())
        return *full;
    // A channel set to full fidelity gets no bars rather than the normal ones, so reduced data is
    // not passed off as full data.
    for (const PlotChannelSettings &settings : m_channelSettings)
        if (KavoriId(settings.channelID) == channel && settings.fullFidelity)
            return m_noBars;
    const Bars *normal = m_logsDataPresenter->barsForFileAndChannel(channel, lap);
    return normal ? *normal : m_noBars;
}

const QList<LogBar> &ScatterPlot::referenceBarsForChannel(KavoriId channel) const
{
    if (!m_logsDataPresenter)
        return m_noBars;
    return barsForChannel(channel, m_logsDataPresenter->referenceLapID());
}

void ScatterPlot::updateChannelRanges()
{
    m_channelRanges.clear();
    if (!m_logsDataPresenter || m_channelSettings.size() < 2)
        return;
    QList<int> places;
    for (const PlotChannelSettings &settings : m_channelSettings) {
        // The NaN pairs are placeholders: computeChannelRanges walks the keys present in the map,
        // so a channel without an entry would get no range.
        m_channelRanges.insert(KavoriId(settings.channelID), {kNaN, kNaN});
        places.append(m_logsDataPresenter->getDecimalPlacesForChannelID(settings.channelID));
    }
    set_configuredChannelDecimalPlaces(places);
    m_xChannelId = KavoriId(m_channelSettings.at(0).channelID);
    m_yChannelId = KavoriId(m_channelSettings.at(1).channelID);
    m_colorChannelId = m_channelSettings.size() >= 3 ? KavoriId(m_channelSettings.at(2).channelID) : KavoriId();
    computeChannelRanges();
    // Comes after the computation, which would otherwise overwrite the overrides. The loop covers
    // the x and y axis; an override on the colour channel is not applied here.
    for (int i = 0; i < 2; ++i) {
        const PlotChannelSettings &settings = m_channelSettings.at(i);
        if (settings.minMaxOverride)
            m_channelRanges[i == 0 ? m_xChannelId : m_yChannelId] = {settings.minOverride, settings.maxOverride};
    }
}

void ScatterPlot::computeChannelRanges()
{
    const QList<ScatterTrace> traces = displayedTraces();
    for (auto it = m_channelRanges.begin(); it != m_channelRanges.end(); ++it) {
        double min = kLargest;
        double max = -kLargest;
        // Reads all samples, not just those in the navigation window, so moving the window does
        // not alter the ranges. With the running value as first argument, std::min and std::max
        // keep it when a sample is NaN.
        auto widen = [&](const QList<LogBar> &bars) {
            LogBarCursor cursor;
            while (const QPointF *p = nextLogBarPoint(bars, cursor)) {
                min = std::min(min, p->y());
                max = std::max(max, p->y());
            }
        };
        bool found = false;
        for (const ScatterTrace &trace : traces) {
            const QList<LogBar> &bars = barsForChannel(it.key(), trace.lap);
            if (bars.isEmpty())
                continue;
            found = true;
            widen(bars);
        }
        if (!found) {
            // Preview bars count only if no displayed lap has bars for this channel.
            const QMap<LapIdentifier, SharedBars> previews = m_logsDataPresenter->previewBarsForChannel(it.key());
            for (const SharedBars &bars : previews)
                if (bars)
                    widen(*bars);
        }
        // If no sample was seen, this stores the start values, a pair whose minimum is greater
        // than its maximum.
        it.value() = {min, max};
    }
}

// The colour scale and the range centres are kept in the colour channel's stored unit, its bars
// come in its display unit: the scale follows them, so a unit change moves the colours with it.
void ScatterPlot::updateRangeBoxes()
{
    const KavoriId::Raw channel = m_channelSettings.size() > 2 ? m_channelSettings.at(2).channelID : 0;
    const auto shown = [&](double value) {
        return m_logsDataPresenter && channel != 0 ? m_logsDataPresenter->convertToDisplayUnit(channel, value) : value;
    };
    // Starts from the stored points each time, then converts the copy; the parsing and the boxes
    // below both depend on the converted values.
    m_displayColorPoints = m_colorPoints;
    for (PlotColorPoint &point : m_displayColorPoints)
        point.value = shown(point.value);
    m_parsedColorPoints = parseColorPoints(m_displayColorPoints);
    // Without a presenter the colour scale is still renewed, unconverted, but the range boxes stay
    // as they were.
    if (!m_logsDataPresenter)
        return;
    if (m_channelSettings.size() > 2 && m_channelSettings.at(2).rangeMode) {
        QList<PlotRangeCenter> centres = m_channelSettings.at(2).rangeCentres;
        for (PlotRangeCenter &centre : centres)
            centre.value = shown(centre.value);
        m_rangeBoxes = buildRangeBoxes(m_displayColorPoints, centres);
    } else {
        m_rangeBoxes.clear();
    }
}

QList<ScatterRangeBox> ScatterPlot::buildRangeBoxes(const PlotColorPointList &colorPoints,
                                                    const QList<PlotRangeCenter> &centres)
{
    QList<ScatterRangeBox> boxes;
    if (centres.size() < 2)
        return boxes;
    double lower = -kLargest;
    for (qsizetype i = 0; i < centres.size(); ++i) {
        ScatterRangeBox box;
        box.lowerBound = lower;
        // Neighbouring boxes meet halfway between their centres, and the outermost run to the ends
        // of the number range. Centres 10, 20 and 40 give bounds at 15 and 30, so a value of 17
        // belongs to the box of 20.
        box.upperBound = i + 1 < centres.size() ? (centres.at(i).value + centres.at(i + 1).value) * 0.5 : kLargest;
        box.centre = centres.at(i).value;
        box.visible = centres.at(i).visible;
        box.color = colorForValue(colorPoints, box.centre);
        lower = box.upperBound;
        boxes.append(box);
    }
    return boxes;
}

QList<ScatterPoint> ScatterPlot::gatherPoints(const QList<LogBar> &xBars, const QList<LogBar> &yBars,
                                              const QList<LogBar> &colorBars, const QList<ScatterRangeBox> &rangeBoxes,
                                              bool xInterpolates, bool yInterpolates) const
{
    QList<ScatterPoint> result;
    std::array<Series, 3> series{{{0, &xBars, xInterpolates, totalLogBarPointCount(xBars)},
                                  {1, &yBars, yInterpolates, totalLogBarPointCount(yBars)},
                                  {2, &colorBars, true, totalLogBarPointCount(colorBars)}}};
    // The densest channel drives, so its samples set the positions and the sparser two are looked
    // up there. On equal counts the stable sort keeps the order x, y, colour: with 100, 400 and
    // 400 points, y drives.
    std::stable_sort(series.begin(), series.end(), [](const Series &a, const Series &b) { return a.points > b.points; });
    const Series &driver = series[0];
    if (series[2].points <= 1 || series[1].points <= 1 || driver.points == 0)
        return result;
    // The companions keep pointers into the array, so they can be set up only after sorting;
    // moving the entries later would switch their channels.
    Companion a{&series[1], {}, {}, {}};
    Companion b{&series[2], {}, {}, {}};
    if (!a.start() || !b.start())
        return result;

    // The window is read once per call: gathering runs inside one rebuild, which nothing moves.
    const double left = m_logsDataPresenter ? m_logsDataPresenter->navigationLeftX() : -kLargest;
    const double right = m_logsDataPresenter ? m_logsDataPresenter->navigationRightX() : kLargest;
    result.reserve(driver.points);
    bool started = false;
    for (const LogBar &bar : *driver.bars) {
        for (const QPointF &d : bar.points()) {
            const double x = d.x();
            if (!started) {
                // Positions before a companion's first sample have no bracket and are dropped:
                // with companions starting at 5 and 8, points begin at 8 or later. After the first
                // success the test is no longer needed, as positions ascend.
                if (x < b.previous.x() || x < a.previous.x())
                    continue;
                started = true;
            }
            if (x < left || x > right)
                continue;
            // Once a companion has run out, later driver positions have no value either, so
            // gathering ends with the points found so far instead of extrapolating.
            if (!b.advanceTo(x) || !a.advanceTo(x))
                return result;
            ScatterPoint point;
            setAxis(point, b.series->axis, b.valueAt(x));
            setAxis(point, a.series->axis, a.valueAt(x));
            setAxis(point, driver.axis, d.y());
            point.position = x;
            // Both bounds are inclusive, so a value exactly on the border between a hidden and a
            // visible box is hidden.
            const bool hidden = std::any_of(rangeBoxes.cbegin(), rangeBoxes.cend(), [&](const ScatterRangeBox &box) {
                return !box.visible && box.lowerBound <= point.z && point.z <= box.upperBound;
            });
            if (!hidden)
                result.append(point);
        }
    }
    return result;
}

QColor ScatterPlot::pointColor(int section, double z, bool hasColorChannel, bool useRangeBoxes) const
{
    // Compare laps have one flat colour whatever the colour channel says. With two overlay
    // colours, section 1 gets the second and section 2 the foreground colour.
    if (section == 1 || section == 2)
        return section < m_overlayColors.size() ? m_overlayColors.at(section) : m_foregroundColor;
    if (!hasColorChannel)
        return m_foregroundColor;
    if (useRangeBoxes) {
        // The first match wins, so a value on a shared bound takes the lower box's colour. A value
        // in no box, such as NaN, takes the foreground colour.
        for (const ScatterRangeBox &box : m_rangeBoxes)
            if (box.lowerBound <= z && z <= box.upperBound)
                return box.color;
        return m_foregroundColor;
    }
    return colorForValue(m_parsedColorPoints, z);
}

PlotPresenter::MarkerType ScatterPlot::markerTypeForTrace(int section) const
{
    if (section == 1)
        return m_firstCompareMarkerType;
    if (section == 2)
        return m_secondCompareMarkerType;
    return m_markerType;
}

bool ScatterPlot::channelInterpolates(KavoriId channel) const
{
    const ChannelIdToProperties properties = m_logsDataPresenter->channelProperties();
    const auto found = properties.constFind(channel);
    // A channel without known properties counts as interpolating.
    return found == properties.cend() || found->interpolate;
}
