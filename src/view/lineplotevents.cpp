/*
 * Marks one section's events over the plot and keeps the layer up to date with its inputs. Change
 * signals of the properties and of the presenter lead to repaint(), which also passes on, through
 * hasEventsToMark(), whether the layer has anything to show. paint() then fetches the section's
 * events, shifts the window by the live offset and walks from the right edge to the left, giving
 * each marker its drawn neighbours on both sides. That walk relies on the events being sorted by
 * x.
 */
#include "lineplotevents.h"

#include "logsdatapresenter.h"
#include "plotpainting.h"
#include "propertysetter.h"

#include <algorithm>

LinePlotEvents::LinePlotEvents(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setRenderTarget(QQuickPaintedItem::FramebufferObject);
    setAntialiasing(true);
    sampleLayerPixelForPixel(this);
    // The layer lies over the plot, so it starts from a transparent fill and covers only what a
    // marker paints.
    setOpaquePainting(false);
    setFillColor(Qt::transparent);
    // Until it has an event to mark.
    setFlag(ItemHasContents, false);

    connect(this, &LinePlotEvents::dataSourceChanged, this, &LinePlotEvents::onDataSourceChanged);
    // rebuildDrawnEventIdSet() ends in repaint() itself, so this signal needs no second
    // connection.
    connect(this, &LinePlotEvents::drawnEventIdsChanged, this, &LinePlotEvents::rebuildDrawnEventIdSet);
    connect(this, &LinePlotEvents::showAllEventsChanged, this, &LinePlotEvents::repaint);
    connect(this, &LinePlotEvents::plotDataAreaChanged, this, &LinePlotEvents::repaint);
    connect(this, &LinePlotEvents::defaultChannelColorsChanged, this, &LinePlotEvents::repaint);
    connect(this, &LinePlotEvents::overlayColorsChanged, this, &LinePlotEvents::repaint);
    connect(this, &LinePlotEvents::overlayIDChanged, this, &LinePlotEvents::repaint);
    connect(this, &LinePlotEvents::plotDrawingInformationChanged, this, &LinePlotEvents::repaint);
}

LinePlotEvents::~LinePlotEvents() = default;

// The setters only assign and signal; which change leads to a repaint is settled by the
// connections in the constructor.
bool LinePlotEvents::set_dataSource(QObject *v)
{
    return assignAndNotify(this, m_dataSource, v, &LinePlotEvents::dataSourceChanged);
}
bool LinePlotEvents::set_drawnEventIds(const QList<int> &v)
{
    return assignAndNotify(this, m_drawnEventIds, v, &LinePlotEvents::drawnEventIdsChanged);
}
bool LinePlotEvents::set_showAllEvents(bool v)
{
    return assignAndNotify(this, m_showAllEvents, v, &LinePlotEvents::showAllEventsChanged);
}
bool LinePlotEvents::set_plotDataArea(const QRect &v)
{
    return assignAndNotify(this, m_plotDataArea, v, &LinePlotEvents::plotDataAreaChanged);
}
bool LinePlotEvents::set_defaultChannelColors(const QList<QColor> &v)
{
    return assignAndNotify(this, m_defaultChannelColors, v, &LinePlotEvents::defaultChannelColorsChanged);
}
bool LinePlotEvents::set_overlayColors(const QList<QColor> &v)
{
    return assignAndNotify(this, m_overlayColors, v, &LinePlotEvents::overlayColorsChanged);
}
bool LinePlotEvents::set_overlayID(int v)
{
    return assignAndNotify(this, m_overlayID, v, &LinePlotEvents::overlayIDChanged);
}
bool LinePlotEvents::set_showXAxis(bool v)
{
    return assignAndNotify(this, m_showXAxis, v, &LinePlotEvents::showXAxisChanged);
}
bool LinePlotEvents::set_plotDrawingInformation(const LinePlotDrawing::PlotDrawingInformation &v)
{
    return assignAndNotify(this, m_plotDrawingInformation, v, &LinePlotEvents::plotDrawingInformationChanged);
}

void LinePlotEvents::onDataSourceChanged(QObject *source)
{
    // Without this the former presenter would go on triggering repaints here.
    if (m_presenter)
        disconnect(m_presenter, nullptr, this, nullptr);
    m_presenter = qobject_cast<LogsDataPresenter *>(source);
    LogsDataPresenter *p = m_presenter;
    if (p == nullptr)
        return;
    // The lambdas read m_overlayID when the signal arrives, so a change of section needs no new
    // connections. A section of -1 concerns whichever section is shown.
    connect(p, &LogsDataPresenter::eventPointsChanged, this, [this](int section) {
        if (section == m_overlayID || section == -1)
            repaint();
    });
    connect(p, &LogsDataPresenter::liveOffsetPreviewChanged, this, [this](int section) {
        if (section == m_overlayID || section < 0)
            repaint();
    });
    repaint();
}

void LinePlotEvents::rebuildDrawnEventIdSet()
{
    // The set mirrors the ID list for quick lookups in isDrawn(); duplicate IDs collapse into one
    // entry.
    m_drawnEventIdSet.clear();
    for (int id : std::as_const(m_drawnEventIds))
        m_drawnEventIdSet.insert(KavoriId(KavoriId::Raw(id)));
    repaint();
}

bool LinePlotEvents::hasEventsToMark() const
{
    return m_presenter && m_overlayID >= 0 && (m_showAllEvents || !m_drawnEventIdSet.isEmpty())
        && !m_presenter->eventPointsForSection(m_overlayID).isEmpty();
}

void LinePlotEvents::repaint()
{
    ++m_repaintRequests;
    repaintLayer(this, hasEventsToMark());
}

LinePlotDrawing::PlotDrawingInformation LinePlotEvents::offsetDrawingInformation() const
{
    LinePlotDrawing::PlotDrawingInformation info = m_plotDrawingInformation;
    if (m_presenter) {
        const double offset = m_presenter->liveOffsetPreviewFor(m_overlayID);
        if (offset != 0) {
            // Moving the window left moves the markers right: with an offset of 5 the window 100
            // to 200 becomes 95 to 195, and an event at 97 comes into view.
            info.xMin -= offset;
            info.xMax -= offset;
        }
    }
    return info;
}

QColor LinePlotEvents::overlayColor() const
{
    // Only the upper bound is tested, so the caller must rule out a negative section first, as
    // paint() does.
    if (m_overlayID < m_overlayColors.size())
        return m_overlayColors.at(m_overlayID);
    return Qt::white;
}

bool LinePlotEvents::isDrawn(const EventPoint &event) const
{
    return m_showAllEvents || m_drawnEventIdSet.contains(event.channelId);
}

// Finds the nearest drawn event before index, index itself excluded, or -1. Being sorted, the list
// holds nothing more to find once a drawn event lies left of xMin. With drawn events at 5, 12, 15
// and 25 and the window 10 to 20, index 4 gives 2, index 2 gives 1 and index 1 gives -1.
int LinePlotEvents::previousDrawnEvent(const QList<EventPoint> &events, int index, double xMin, double xMax) const
{
    for (int j = index - 1; j >= 0; --j) {
        const EventPoint &event = events.at(j);
        if (event.x > xMax || !isDrawn(event))
            continue;
        return event.x < xMin ? -1 : j;
    }
    return -1;
}

void LinePlotEvents::paint(QPainter *painter)
{
    if (!m_presenter || m_overlayID < 0 || (!m_showAllEvents && m_drawnEventIdSet.isEmpty()))
        return;
    const QList<EventPoint> events = m_presenter->eventPointsForSection(m_overlayID);
    const ChannelIdToProperties properties = m_presenter->eventPropertiesForSection(m_overlayID);
    const LinePlotDrawing::PlotDrawingInformation info = offsetDrawingInformation();
    const QColor color = overlayColor();

    // The events come sorted by x: the first one right of the window bounds the walk.
    const auto after = std::upper_bound(events.cbegin(), events.cend(), info.xMax,
                                        [](double x, const EventPoint &event) { return x < event.x; });
    // Either the first event beyond the window or the last one of all. An empty list gives -1, and
    // the walk below never begins.
    const int start = after == events.cend() ? int(events.size()) - 1 : int(after - events.cbegin());

    // The search excludes its index, hence start + 1; an event at start that lies beyond the
    // window is skipped there.
    int current = previousDrawnEvent(events, start + 1, info.xMin, info.xMax);
    EventPoint right;
    while (current >= 0) {
        // The left neighbour is looked up before drawing because the marker takes both; a default
        // EventPoint stands for a side without one.
        const int left = previousDrawnEvent(events, current, info.xMin, info.xMax);
        const EventPoint &event = events.at(current);
        const auto entry = properties.constFind(event.channelId);
        const QString label = entry != properties.cend() ? entry->name : QString();
        drawEventMarker(painter, info, m_plotDataArea, event, right, left >= 0 ? events.at(left) : EventPoint(),
                        color, label);
        // Walking leftwards, the event just drawn is the right neighbour of the next.
        right = event;
        current = left;
    }
}
