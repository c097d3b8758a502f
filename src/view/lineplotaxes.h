#pragma once

// The layer of a line plot that paints its two axes (ticks, labels, grid lines, titles) behind the
// series. The geometry comes ready-made in the line plot's drawing information; this layer adds
// the titles: the reference channel's name and units on the y axis, the presenter's x title below.
//
// On screen the layer is no texture of the plot's size: what it paints around the data area goes
// into strips of texture, and its grid lines across the data area are the scene's own rectangles,
// so the data area's pixels cost nothing where no line crosses them.

#include "kavoriid.h"
#include "lineplotdrawing.h"
#include "plotchannelsettings.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QRect>

struct AxisLinesInside;
class LogsDataPresenter;

class LinePlotAxes : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(QRect plotDataArea READ plotDataArea WRITE set_plotDataArea NOTIFY plotDataAreaChanged)
    Q_PROPERTY(bool showXAxis READ showXAxis WRITE set_showXAxis NOTIFY showXAxisChanged)
    Q_PROPERTY(bool showYAxis READ showYAxis WRITE set_showYAxis NOTIFY showYAxisChanged)
    Q_PROPERTY(LinePlotDrawing::PlotDrawingInformation plotDrawingInformation READ plotDrawingInformation WRITE
                   set_plotDrawingInformation NOTIFY plotDrawingInformationChanged)
    Q_PROPERTY(QObject *dataSource READ dataSource WRITE set_dataSource NOTIFY dataSourceChanged)
    Q_PROPERTY(QColor foregroundColor READ foregroundColor WRITE set_foregroundColor NOTIFY foregroundColorChanged)
    Q_PROPERTY(
        KavoriId::Raw referenceChannel READ referenceChannel WRITE set_referenceChannel NOTIFY referenceChannelChanged)
    Q_PROPERTY(PlotChannelSettingsList channelSettings READ channelSettings WRITE set_channelSettings NOTIFY
                   channelSettingsChanged)

public:
    explicit LinePlotAxes(QQuickItem *parent = nullptr);
    ~LinePlotAxes() override;

    // Paints the whole layer, data area included, into any painter.
    virtual void paint(QPainter *painter);

    QRect plotDataArea() const { return m_plotDataArea; }
    bool showXAxis() const { return m_showXAxis; }
    bool showYAxis() const { return m_showYAxis; }
    LinePlotDrawing::PlotDrawingInformation plotDrawingInformation() const { return m_plotDrawingInformation; }
    QObject *dataSource() const { return m_dataSource; }
    QColor foregroundColor() const { return m_foregroundColor; }
    KavoriId::Raw referenceChannel() const { return m_referenceChannel; }
    PlotChannelSettingsList channelSettings() const { return m_channelSettings; }

    // "Name (units)" of the reference channel, in the units its settings entry asks for.
    QString yAxisTitle() const;

public slots:
    bool set_plotDataArea(const QRect &plotDataArea);
    bool set_showXAxis(bool showXAxis);
    bool set_showYAxis(bool showYAxis);
    bool set_plotDrawingInformation(const LinePlotDrawing::PlotDrawingInformation &plotDrawingInformation);
    bool set_dataSource(QObject *dataSource);
    bool set_foregroundColor(const QColor &foregroundColor);
    bool set_referenceChannel(KavoriId::Raw referenceChannel);
    bool set_channelSettings(const PlotChannelSettingsList &channelSettings);

signals:
    void plotDataAreaChanged(const QRect &plotDataArea);
    void showXAxisChanged(bool showXAxis);
    void showYAxisChanged(bool showYAxis);
    void plotDrawingInformationChanged(const LinePlotDrawing::PlotDrawingInformation &plotDrawingInformation);
    void dataSourceChanged(QObject *dataSource);
    void foregroundColorChanged(const QColor &foregroundColor);
    void referenceChannelChanged(KavoriId::Raw referenceChannel);
    void channelSettingsChanged(const PlotChannelSettingsList &channelSettings);

protected:
    QSGNode *updatePaintNode(QSGNode *node, UpdatePaintNodeData *data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void reconnect();
    void repaint();

    QRect m_plotDataArea;
    bool m_showXAxis = false;
    bool m_showYAxis = false;
    LinePlotDrawing::PlotDrawingInformation m_plotDrawingInformation;
    QObject *m_dataSource = nullptr;
    QColor m_foregroundColor;
    KavoriId::Raw m_referenceChannel = 0;
    PlotChannelSettingsList m_channelSettings;
    // Not owned; null unless the data source is a LogsDataPresenter (and once it is gone).
    QPointer<LogsDataPresenter> m_presenter;
    // Set by repaint(); the next scene-graph update paints again.
    bool m_dirty = true;
    // Painted into around the data area only, on the render thread; kept between paints.
    QImage m_canvas;
    // While the scene graph paints: where the lines painted inside the data area are noted.
    AxisLinesInside *m_insideLines = nullptr;
};
