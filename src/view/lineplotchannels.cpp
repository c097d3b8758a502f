/*
 * Works out how each plotted channel is scaled, coloured and rounded. computeChannelPass() walks
 * the settings in order and asks channelRange() for each entry's range, which comes from an
 * override, the reference channel, the database record or a fit to the logged values. The first
 * entry is the reference and must be handled first, because later entries may copy its range. Fits
 * reuse the preview ranges of the previous pass where the bars lists are the same, and the pass
 * hands its own on to the next.
 */
#include "lineplotchannels.h"

#include "logsdatapresenter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using LinePlotDrawing::ChannelStatistics;
using LinePlotDrawing::kNaN;

// A NaN end stands for "no range found"; one such end is enough to reject the range.
bool hasNaNEnd(const ChannelStatistics &range)
{
    return std::isnan(range.min) || std::isnan(range.max);
}

// Ends in the entry's display units; a conversion with a negative factor turns the range over,
// so the ends are swapped back.
ChannelStatistics convertedRange(const LogsDataPresenter &presenter, const PlotChannelSettings &entry,
                                 ChannelStatistics range)
{
    if (entry.unitsId <= 0 || hasNaNEnd(range))
        return range;
    range.min = presenter.convertFromPreferred(entry.channelID, range.min, entry.unitsId);
    range.max = presenter.convertFromPreferred(entry.channelID, range.max, entry.unitsId);
    if (range.max < range.min)
        std::swap(range.min, range.max);
    return range;
}

ChannelStatistics previewRange(const LogsDataPresenter &presenter, KavoriId channel, const PreviewRanges &known,
                               PreviewRanges &used)
{
    PreviewRange preview;
    for (const SharedBars &bars : presenter.previewBarsForChannel(channel)) {
        if (bars)
            preview.previews.append(bars);
    }
    // The same lists in the same order mean that the stored range still holds; otherwise the bars
    // are walked again.
    const auto found = known.constFind(channel);
    if (found != known.cend() && found->previews == preview.previews) {
        preview.range = found->range;
    } else {
        QList<const Bars *> lists;
        lists.reserve(preview.previews.size());
        for (const SharedBars &bars : std::as_const(preview.previews))
            lists.append(bars.get());
        preview.range = barsRangeOf(lists);
    }
    // Copied out before the entry is moved into `used`. Recording it on both paths keeps the cache
    // alive from pass to pass, while channels no longer asked for drop out.
    const ChannelStatistics range = preview.range;
    used.insert(channel, std::move(preview));
    return range;
}

ChannelStatistics fittedRange(const LogsDataPresenter &presenter, const PlotChannelSettings &entry,
                              KavoriId::Raw referenceChannel, const PreviewRanges &known, PreviewRanges &used)
{
    const KavoriId channel(entry.channelID);
    ChannelStatistics range = previewRange(presenter, channel, known, used);

    // Previews gave no finite value, so the bars of the displayed sections are measured instead.
    if (hasNaNEnd(range)) {
        QList<const Bars *> lists;
        for (int section = 0; section < 3; ++section) {
            if (!presenter.sectionIsBeingDisplayed(section))
                continue;
            const Bars *bars = presenter.barsForFileAndChannel(channel, presenter.lapIdOfSection(section));
            if (!bars->isEmpty())
                lists.append(bars);
        }
        range = barsRangeOf(lists);
    }
    // The database range is a last source for the reference channel alone; any other channel
    // without values ends at (0, 1).
    if (hasNaNEnd(range) && entry.channelID == referenceChannel) {
        const ChannelIdToProperties properties = presenter.channelProperties();
        const auto record = properties.constFind(channel);
        if (record != properties.cend())
            range = {record->displayMin, record->displayMax};
    }
    // barsRangeOf() has already widened single values, so equal ends here come from the database
    // record. They would leave an axis of no height. The substitute (0, 1) is converted like any
    // other range.
    if (hasNaNEnd(range) || range.min == range.max)
        range = {0, 1};
    return convertedRange(presenter, entry, range);
}

} // namespace

ChannelStatistics barsRangeOf(const QList<const Bars *> &lists)
{
    double min = std::numeric_limits<double>::infinity();
    double max = -std::numeric_limits<double>::infinity();
    bool seen = false;
    for (const Bars *bars : lists) {
        for (const LogBar &bar : *bars) {
            for (const QPointF &point : bar.points()) {
                const double v = point.y();
                // An infinite maths value would stretch the range until every other point lies on
                // one edge; like NaN it has no place on the axis.
                if (!std::isfinite(v))
                    continue;
                min = std::min(min, v);
                max = std::max(max, v);
                seen = true;
            }
        }
    }
    // Without this check an empty input would return the infinite start values.
    if (!seen)
        return {kNaN, kNaN};
    // A lone value of 4 gives (0, 8) and a lone -3 gives (-6, 0), which puts the trace at
    // mid-height.
    if (min == max) {
        if (min < 0)
            return {2 * min, 0};
        if (min > 0)
            return {0, 2 * min};
        return {-1, 1};
    }
    return {min, max};
}

ChannelStatistics channelRange(const LogsDataPresenter &presenter, const PlotChannelSettings &entry,
                               KavoriId::Raw referenceChannel, const ChannelIDToStatistics &soFar,
                               const PreviewRanges &known, PreviewRanges &used)
{
    // An override is already in display units.
    if (entry.minMaxOverride && entry.minOverride < entry.maxOverride)
        return {entry.minOverride, entry.maxOverride};
    switch (entry.scalingMode) {
    case PlotChannelSettings::ScaleToReferenceAxis:
        // Taken as stored, in the reference entry's display units. If nothing is stored yet, as
        // when the reference entry itself has this mode, the result is a default-constructed
        // range.
        return soFar.value(KavoriId(referenceChannel));
    case PlotChannelSettings::ScaleFromDatabaseMinMax: {
        const ChannelProperties record = presenter.channelProperties().value(KavoriId(entry.channelID));
        return convertedRange(presenter, entry, {record.displayMin, record.displayMax});
    }
    case PlotChannelSettings::ScaleToFit:
    default:
        return fittedRange(presenter, entry, referenceChannel, known, used);
    }
}

QColor configuredChannelColor(const QList<QColor> &defaultColors, int index, const ChannelIdToProperties &properties,
                              const PlotChannelSettings &entry)
{
    if (defaultColors.isEmpty())
        return QColor(0, 0, 0, 255);
    // The cycle repeats: with 8 default colours, entry 10 takes colour 2.
    QColor color = defaultColors.at(index % defaultColors.size());
    const auto record = properties.constFind(KavoriId(entry.channelID));
    if (record != properties.cend() && record->color.isValid())
        color = record->color;
    if (entry.colorOverride) {
        const QColor override(entry.plotColor);
        if (override.isValid())
            color = override;
    }
    return color;
}

LinePlotChannelPass computeChannelPass(const LogsDataPresenter &presenter, const PlotChannelSettingsList &settings,
                                       const QList<QColor> &defaultColors, const PreviewRanges &known)
{
    LinePlotChannelPass pass;
    if (settings.isEmpty())
        return pass;
    pass.referenceChannel = settings.first().channelID;
    const ChannelIdToProperties properties = presenter.channelProperties();
    pass.colors.reserve(settings.size());
    pass.decimalPlaces.reserve(settings.size());
    for (int i = 0; i < settings.size(); ++i) {
        const PlotChannelSettings &entry = settings.at(i);
        // channelRange() runs before the insert, so it sees the ranges of earlier entries only.
        // Statistics are kept by channel, so a channel listed twice keeps its last range, while
        // colours and decimal places stay parallel to the settings, one per entry.
        pass.statistics.insert(KavoriId(entry.channelID),
                               channelRange(presenter, entry, pass.referenceChannel, pass.statistics, known,
                                            pass.previewRanges));
        pass.colors.append(configuredChannelColor(defaultColors, i, properties, entry));
        pass.decimalPlaces.append(presenter.getDecimalPlacesForChannelID(entry.channelID));
    }
    return pass;
}

ValueConversion resolvedConversion(const LogsDataPresenter &presenter, KavoriId::Raw channel, int unitsId)
{
    if (unitsId <= 0)
        return {};
    // The conversion is (value + before) × multiplier + after: two probes give the whole map.
    const double atZero = presenter.convertFromPreferred(channel, 0, unitsId);
    // From Celsius to Fahrenheit the probes give 32 and 33.8, so the scale is 1.8 and the offset
    // 32, and 100 maps to 212.
    const double atOne = presenter.convertFromPreferred(channel, 1, unitsId);
    return {atOne - atZero, atZero};
}
