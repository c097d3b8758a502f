/*
 * Holds what a plot renderer needs to know and announces changes to it. Every property pairs a
 * plain getter with a setter slot and a signal that carries the new value, and the class listens
 * to some of its own signals to follow a new data source or configuration. Reports from the
 * sources arrive in updateRequested, which may drop them; configuration and index changes arrive
 * in updateRequestedNoReason, which does not. The destructor deletes none of the objects the
 * pointers name.
 */
#pragma once

#include "plotconfig.h"
#include "plotdatasource.h"

#include <QColor>
#include <QFont>
#include <QQuickFramebufferObject>

// A pointer member needs no more than this; code that calls the manager includes its header
// itself.
class ChannelManagerCommon;

// The base of the plot items that draw into an offscreen framebuffer: one configuration, up to
// two data sources, the colours, font and switches a renderer reads, and the decision when the
// item repaints. A subclass supplies the renderer.
// Its parser-status half is the item's own: QQuickItem is already a QQmlParserStatus.
class PlotView : public QQuickFramebufferObject
{
    Q_OBJECT
    Q_PROPERTY(PlotConfig *plotConfig READ plotConfig WRITE set_plotConfig NOTIFY plotConfigChanged)
    Q_PROPERTY(PlotDataSource *plotData READ plotData WRITE set_plotData NOTIFY plotDataChanged)
    Q_PROPERTY(PlotDataSource *plotDataSecondary READ plotDataSecondary WRITE set_plotDataSecondary NOTIFY
                   plotDataSecondaryChanged)
    Q_PROPERTY(QFont font READ font WRITE set_font NOTIFY fontChanged)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE set_backgroundColor NOTIFY backgroundColorChanged)
    Q_PROPERTY(QColor foregroundColor READ foregroundColor WRITE set_foregroundColor NOTIFY foregroundColorChanged)
    Q_PROPERTY(QColor cursorColor READ cursorColor WRITE set_cursorColor NOTIFY cursorColorChanged)
    Q_PROPERTY(QColor focusColor READ focusColor WRITE set_focusColor NOTIFY focusColorChanged)
    Q_PROPERTY(bool realTimeTracesVisible READ realTimeTracesVisible WRITE set_realTimeTracesVisible NOTIFY
                   realTimeTracesVisibleChanged)
    Q_PROPERTY(bool referenceBestTracesVisible READ referenceBestTracesVisible WRITE set_referenceBestTracesVisible
                   NOTIFY referenceBestTracesVisibleChanged)
    Q_PROPERTY(bool showXAxisLabel READ showXAxisLabel WRITE set_showXAxisLabel NOTIFY showXAxisLabelChanged)
    Q_PROPERTY(bool showYAxisLabel READ showYAxisLabel WRITE set_showYAxisLabel NOTIFY showYAxisLabelChanged)
    Q_PROPERTY(bool showLegend READ showLegend WRITE set_showLegend NOTIFY showLegendChanged)
    Q_PROPERTY(int dataLineWidth READ dataLineWidth WRITE set_dataLineWidth NOTIFY dataLineWidthChanged)
    Q_PROPERTY(int legendDataIndex READ legendDataIndex WRITE set_legendDataIndex NOTIFY legendDataIndexChanged)
    Q_PROPERTY(int cursorDataIndex READ cursorDataIndex WRITE set_cursorDataIndex NOTIFY cursorDataIndexChanged)
    Q_PROPERTY(int selectedDataIndex READ selectedDataIndex WRITE set_selectedDataIndex NOTIFY selectedDataIndexChanged)

public:
    explicit PlotView(QQuickItem *parent = nullptr);
    ~PlotView() override;

    // This and the two source getters return null until something is set, and again after a null
    // is assigned, so callers check.
    PlotConfig *plotConfig() const { return m_plotConfig; }
    PlotDataSource *plotData() const { return m_plotData; }
    PlotDataSource *plotDataSecondary() const { return m_plotDataSecondary; }
    QFont font() const { return m_font; }
    QColor backgroundColor() const { return m_backgroundColor; }
    QColor foregroundColor() const { return m_foregroundColor; }
    QColor cursorColor() const { return m_cursorColor; }
    QColor focusColor() const { return m_focusColor; }
    bool realTimeTracesVisible() const { return m_realTimeTracesVisible; }
    bool referenceBestTracesVisible() const { return m_referenceBestTracesVisible; }
    bool showXAxisLabel() const { return m_showXAxisLabel; }
    bool showYAxisLabel() const { return m_showYAxisLabel; }
    bool showLegend() const { return m_showLegend; }
    int dataLineWidth() const { return m_dataLineWidth; }
    int legendDataIndex() const { return m_legendDataIndex; }
    int cursorDataIndex() const { return m_cursorDataIndex; }
    int selectedDataIndex() const { return m_selectedDataIndex; }

    void classBegin() override;
    // Runs the base step first, then fills in the series' decimal places for the configuration
    // declared with the item.
    void componentComplete() override;

signals:
    // The constructor's handler connects to the configuration passed here, so it must be the new
    // one and may be null.
    void plotConfigChanged(PlotConfig *plotConfig);
    void plotDataChanged(PlotDataSource *plotData);
    void plotDataSecondaryChanged(PlotDataSource *plotDataSecondary);
    void fontChanged(const QFont &font);
    void backgroundColorChanged(const QColor &backgroundColor);
    void foregroundColorChanged(const QColor &foregroundColor);
    void cursorColorChanged(const QColor &cursorColor);
    void focusColorChanged(const QColor &focusColor);
    void realTimeTracesVisibleChanged(bool realTimeTracesVisible);
    void referenceBestTracesVisibleChanged(bool referenceBestTracesVisible);
    void showXAxisLabelChanged(bool showXAxisLabel);
    void showYAxisLabelChanged(bool showYAxisLabel);
    void showLegendChanged(bool showLegend);
    void dataLineWidthChanged(int dataLineWidth);
    // The three index signals are each wired to an unconditional repaint request in the
    // constructor.
    void legendDataIndexChanged(int legendDataIndex);
    void cursorDataIndexChanged(int cursorDataIndex);
    void selectedDataIndexChanged(int selectedDataIndex);

public slots:
    bool set_plotConfig(PlotConfig *plotConfig);
    bool set_plotData(PlotDataSource *plotData);
    bool set_plotDataSecondary(PlotDataSource *plotDataSecondary);
    bool set_font(const QFont &font);
    bool set_backgroundColor(const QColor &backgroundColor);
    bool set_foregroundColor(const QColor &foregroundColor);
    bool set_cursorColor(const QColor &cursorColor);
    bool set_focusColor(const QColor &focusColor);
    bool set_realTimeTracesVisible(bool realTimeTracesVisible);
    bool set_referenceBestTracesVisible(bool referenceBestTracesVisible);
    bool set_showXAxisLabel(bool showXAxisLabel);
    bool set_showYAxisLabel(bool showYAxisLabel);
    bool set_showLegend(bool showLegend);
    bool set_dataLineWidth(int dataLineWidth);
    bool set_legendDataIndex(int legendDataIndex);
    bool set_cursorDataIndex(int cursorDataIndex);
    bool set_selectedDataIndex(int selectedDataIndex);
    // Asks for a frame without checking visibility or reason, and needs no argument, so
    // focusChanged can be connected to it.
    void repaint();

private slots:
    // Drops reports for a hidden item, and WindowChanged and NewData when nothing shown uses the
    // real-time window; ReferenceChanged refreshes the decimal places even while hidden.
    void updateRequested(PlotDataSource::PlotUpdateReason reason);
    // For changes that must show whatever the real-time window is doing: configuration, legend,
    // cursor and selection.
    void updateRequestedNoReason();

private:
    void followDataSource(PlotDataSource *source);
    // Series that follow the channel manager take its decimal places; the lists announce nothing.
    void updateSeriesDecPlaces();
    // Reads four members and caches nothing, so a changed switch or index counts from the next
    // report on.
    bool showsRealTimeWindow() const;

    // Raw pointers: an object assigned here has to outlive its use by the view or be replaced with
    // null first.
    PlotConfig *m_plotConfig = nullptr;
    PlotDataSource *m_plotData = nullptr;
    PlotDataSource *m_plotDataSecondary = nullptr;
    QFont m_font;
    QColor m_backgroundColor{Qt::black};
    QColor m_foregroundColor{Qt::white};
    QColor m_cursorColor{Qt::yellow};
    QColor m_focusColor{Qt::blue};
    // With this default a fresh view accepts every NewData report while it is visible.
    bool m_realTimeTracesVisible = true;
    bool m_referenceBestTracesVisible = false;
    bool m_showXAxisLabel = true;
    bool m_showYAxisLabel = true;
    bool m_showLegend = true;
    int m_dataLineWidth = 1;
    int m_legendDataIndex = 0;
    int m_cursorDataIndex = 0;
    int m_selectedDataIndex = 0;
    // Looked up by context property name on first need, then kept for the life of the item, so the
    // manager has to outlive the view.
    ChannelManagerCommon *m_channelManager = nullptr;
};
