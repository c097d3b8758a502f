#pragma once

// Painting the painted plots share: a channel's bars as a polyline, point markers, text with an
// optional halo, and a log event as a flagged dashed line with its name and x value.

#include "eventloader.h"
#include "lineplotdrawing.h"
#include "logbar.h"
#include "plotchannelsettings.h"

#include <QColor>
#include <QList>
#include <QRect>
#include <QString>

class QPainter;
class QQuickPaintedItem;

// `valueMin`/`valueMax` is the channel's range unless the settings ask for the reference axis or
// override it.
void drawBarsPath(QPainter *painter, const QList<LogBar> &bars, double valueMin, double valueMax,
                  PlotChannelSettings settings, LinePlotDrawing::PlotDrawingInformation info, QColor color,
                  bool stepped);
// `markerType` is a PlotPresenter::MarkerType (0 to 7); anything else draws a cross.
void drawMarker(QPainter *painter, double x, double y, double width, double height, int markerType);
void drawGlowText(QPainter *painter, bool dimmed, bool glow, QColor color, const QRect &rect, const QString &text);
// Places the event by `info`'s window, so a layer that shifts its window (a log dragged sideways)
// keeps its flags on the trace. A missing neighbour is a default EventPoint (x NaN).
void drawEventMarker(QPainter *painter, LinePlotDrawing::PlotDrawingInformation info, const QRect &dataRect,
                     const EventPoint &event, const EventPoint &rightNeighbour, const EventPoint &leftNeighbour,
                     const QColor &color, const QString &eventName);
// Paints a transparent layer of a plot again, or, with nothing to paint, leaves it out of the
// scene: no texture of its size is then made, filled, uploaded and blended over the plot (as for
// every layer of a plot before its log opens). A layer starts without contents.
void repaintLayer(QQuickPaintedItem *layer, bool hasContents);
// A layer's texture is as large as the layer in device pixels and lies on whole pixels, so every
// pixel takes its own texel: the layer is sampled nearest rather than interpolated, the same
// pixels for less work in a software rasteriser, which samples every covered pixel every frame.
void sampleLayerPixelForPixel(QQuickPaintedItem *layer);
