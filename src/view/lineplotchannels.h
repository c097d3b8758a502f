#pragma once

// The line plot's channel pass: for every plotted channel the y range it is drawn against, its
// colour and its decimal places, all from the log data presenter's stores. The series layers
// share the colour rule, so a trace and its cursor read-out always agree.

#include "channelproperties.h"
#include "lineplotdrawing.h"
#include "logbar.h"
#include "plotchannelsettings.h"

#include <QColor>
#include <QList>
#include <QMap>

class LogsDataPresenter;

// The range of a channel's preview bars, with the lists it was taken from. Bars lists are made
// whole and then shared, never changed in place: while a channel's previews are the same lists
// their range is the same, so a pass after a pan or zoom (new bars of the window, the same
// previews) takes it from the pass before instead of walking every preview again.
struct PreviewRange
{
    // Held, not only compared: no other list can come to the same address while they live.
    QList<SharedBars> previews;
    LinePlotDrawing::ChannelStatistics range;
};
using PreviewRanges = QMap<KavoriId, PreviewRange>;

struct LinePlotChannelPass
{
    KavoriId::Raw referenceChannel = 0;
    ChannelIDToStatistics statistics;
    QList<QColor> colors;
    QList<int> decimalPlaces;
    // The preview ranges this pass used, for the next pass.
    PreviewRanges previewRanges;
};

// (min, max) over every finite value of every point of the lists; NaN ends when there is none.
// A single value v widens to (2v, 0), (0, 2v) or (-1, 1) for 0, so the trace sits inside the range.
LinePlotDrawing::ChannelStatistics barsRangeOf(const QList<const Bars *> &lists);

// The y range of one entry, in the units the entry displays. `soFar` holds the ranges this pass
// has stored already (ScaleToReferenceAxis copies the reference channel's). A fitted range takes
// its preview range from `known` when the previews are the same lists, and records it in `used`.
LinePlotDrawing::ChannelStatistics channelRange(const LogsDataPresenter &presenter, const PlotChannelSettings &entry,
                                                KavoriId::Raw referenceChannel, const ChannelIDToStatistics &soFar,
                                                const PreviewRanges &known, PreviewRanges &used);

// Entry `index`'s colour: opaque black without default colours, else the cycle, the channel's
// database colour, then the entry's own override.
QColor configuredChannelColor(const QList<QColor> &defaultColors, int index, const ChannelIdToProperties &properties,
                              const PlotChannelSettings &entry);

// The pass over a non-empty channel list; `known` is the previous pass's preview ranges.
LinePlotChannelPass computeChannelPass(const LogsDataPresenter &presenter, const PlotChannelSettingsList &settings,
                                       const QList<QColor> &defaultColors, const PreviewRanges &known = {});

// The presenter's conversion of a channel into a units id, resolved once as the affine map it is:
// value × scale + offset. Identity without a conversion.
struct ValueConversion
{
    double scale = 1;
    double offset = 0;
    double operator()(double value) const { return value * scale + offset; }
};
ValueConversion resolvedConversion(const LogsDataPresenter &presenter, KavoriId::Raw channel, int unitsId);
