#pragma once

// The events of one section of the open logs (0 the reference, 1 and 2 the comparisons), marked
// over a line plot inside its visible window: a dashed line with a flag, name and x value for each
// drawn event, in the colour of the section. While the section is dragged sideways the layer
// shifts its window by the live offset, so the flags move with the trace.

#include "eventloader.h"
#include "kavoriid.h"
#include "lineplotdrawing.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QRect>
#include <QSet>

class LogsDataPresenter;

class LinePlotEvents : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(QObject *dataSource READ dataSource WRITE set_dataSource NOTIFY dataSourceChanged)
    Q_PROPERTY(QList<int> drawnEventIds READ drawnEventIds WRITE set_drawnEventIds NOTIFY drawnEventIdsChanged)
    Q_PROPERTY(bool showAllEvents READ showAllEvents WRITE set_showAllEvents NOTIFY showAllEventsChanged)
    Q_PROPERTY(QRect plotDataArea READ plotDataArea WRITE set_plotDataArea NOTIFY plotDataAreaChanged)
    Q_PROPERTY(QRect plotDrawArea READ plotDrawArea NOTIFY plotDrawAreaChanged)
    Q_PROPERTY(QList<QColor> defaultChannelColors READ defaultChannelColors WRITE set_defaultChannelColors NOTIFY
                   defaultChannelColorsChanged)
    Q_PROPERTY(QList<QColor> overlayColors READ overlayColors WRITE set_overlayColors NOTIFY overlayColorsChanged)
    Q_PROPERTY(int overlayID READ overlayID WRITE set_overlayID NOTIFY overlayIDChanged)
    Q_PROPERTY(bool showXAxis READ showXAxis WRITE set_showXAxis NOTIFY showXAxisChanged)
    Q_PROPERTY(LinePlotDrawing::PlotDrawingInformation plotDrawingInformation READ plotDrawingInformation WRITE
                   set_plotDrawingInformation NOTIFY plotDrawingInformationChanged)

public:
    explicit LinePlotEvents(QQuickItem *parent = nullptr);
    ~LinePlotEvents() override;

    void paint(QPainter *painter) override;

    QObject *dataSource() const { return m_dataSource; }
    QList<int> drawnEventIds() const { return m_drawnEventIds; }
    bool showAllEvents() const { return m_showAllEvents; }
    QRect plotDataArea() const { return m_plotDataArea; }
    QRect plotDrawArea() const { return m_plotDrawArea; }
    QList<QColor> defaultChannelColors() const { return m_defaultChannelColors; }
    QList<QColor> overlayColors() const { return m_overlayColors; }
    int overlayID() const { return m_overlayID; }
    bool showXAxis() const { return m_showXAxis; }
    LinePlotDrawing::PlotDrawingInformation plotDrawingInformation() const { return m_plotDrawingInformation; }

    // The plot's drawing information with the window shifted by the section's live offset.
    LinePlotDrawing::PlotDrawingInformation offsetDrawingInformation() const;
    // How many repaints the layer has asked for.
    int repaintRequests() const { return m_repaintRequests; }
    // Whether its section has an event it draws; without one the layer has no contents.
    bool hasEventsToMark() const;

public slots:
    bool set_dataSource(QObject *dataSource);
    bool set_drawnEventIds(const QList<int> &drawnEventIds);
    bool set_showAllEvents(bool showAllEvents);
    bool set_plotDataArea(const QRect &plotDataArea);
    bool set_defaultChannelColors(const QList<QColor> &defaultChannelColors);
    bool set_overlayColors(const QList<QColor> &overlayColors);
    bool set_overlayID(int overlayID);
    bool set_showXAxis(bool showXAxis);
    bool set_plotDrawingInformation(const LinePlotDrawing::PlotDrawingInformation &plotDrawingInformation);

signals:
    void dataSourceChanged(QObject *dataSource);
    void drawnEventIdsChanged(const QList<int> &drawnEventIds);
    void showAllEventsChanged(bool showAllEvents);
    void plotDataAreaChanged(const QRect &plotDataArea);
    void plotDrawAreaChanged(const QRect &plotDrawArea);
    void defaultChannelColorsChanged(const QList<QColor> &defaultChannelColors);
    void overlayColorsChanged(const QList<QColor> &overlayColors);
    void overlayIDChanged(int overlayID);
    void showXAxisChanged(bool showXAxis);
    void plotDrawingInformationChanged(const LinePlotDrawing::PlotDrawingInformation &plotDrawingInformation);
    // Declared for the bindings the plot pane makes to every layer; this layer measures nothing.
    void channelStatisticsChanged(const ChannelIDToStatistics &channelStatistics);

private:
    void onDataSourceChanged(QObject *source);
    void rebuildDrawnEventIdSet();
    QColor overlayColor() const;
    bool isDrawn(const EventPoint &event) const;
    int previousDrawnEvent(const QList<EventPoint> &events, int index, double xMin, double xMax) const;
    void repaint();

    QObject *m_dataSource = nullptr;
    QList<int> m_drawnEventIds;
    bool m_showAllEvents = false;
    QRect m_plotDataArea;
    QRect m_plotDrawArea;
    QList<QColor> m_defaultChannelColors;
    QList<QColor> m_overlayColors;
    int m_overlayID = 0;
    bool m_showXAxis = false;
    LinePlotDrawing::PlotDrawingInformation m_plotDrawingInformation;
    QSet<KavoriId> m_drawnEventIdSet;
    // Not owned; null unless the data source is a LogsDataPresenter (and once it is gone).
    QPointer<LogsDataPresenter> m_presenter;
    int m_repaintRequests = 0;
};
