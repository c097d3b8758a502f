#pragma once

// The cursor layer of a line plot: the cursor line, in dual-cursor mode the second cursor's dashes,
// the bar joining the two and the difference label, and while an x-zoom is dragged the translucent
// box of the selection. The lines and the box are vertex arrays built on the GUI thread and drawn
// as the scene's own geometry, in the window's pass and clipped to the data area: no texture of the
// plot's size to clear, draw and blend on every frame. The texts are painted by a child milestone
// layer.

#include "kavoriid.h"
#include "lineplotcursorpaneframe.h"
#include "lineplotdrawing.h"
#include "plotchannelsettings.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QQuickItem>
#include <QRect>

#include <memory>
#include <vector>

class LinePlotMilestoneLayer;
class LogsDataPresenter;

// Line vertices of the cursor layer, in item pixels converted against the item size W × H.
void appendVertex(std::vector<float> &array, float x, float y, float W, float H, std::uint32_t color);
// A line as its own piece of the strip: after an earlier piece, a transparent joint and a
// transparent copy of the line's start come first, so no segment ramps into the line's colour.
void appendLine(std::vector<float> &array, float x0, float y0, float x1, float y1, float W, float H,
                std::uint32_t color);
void appendQuad(std::vector<float> &array, float x0, float y0, float x1, float y1, float W, float H,
                std::uint32_t color);

class LinePlotCursorPane : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(QObject *dataSource READ dataSource WRITE set_dataSource NOTIFY dataSourceChanged)
    Q_PROPERTY(PlotChannelSettingsList channelSettings READ channelSettings WRITE set_channelSettings NOTIFY
                   channelSettingsChanged)
    Q_PROPERTY(QRect plotDataArea READ plotDataArea WRITE set_plotDataArea NOTIFY plotDataAreaChanged)
    Q_PROPERTY(QRect raceMilestoneArea READ raceMilestoneArea WRITE set_raceMilestoneArea NOTIFY
                   raceMilestoneAreaChanged)
    Q_PROPERTY(QList<LinePlotDrawing::RaceMilestonUIElement> milestoneUIElements READ milestoneUIElements WRITE
                   set_milestoneUIElements NOTIFY milestoneUIElementsChanged)
    Q_PROPERTY(QColor raceMilestoneNormalRectangleColor READ raceMilestoneNormalRectangleColor WRITE
                   set_raceMilestoneNormalRectangleColor NOTIFY raceMilestoneNormalRectangleColorChanged)
    Q_PROPERTY(QColor raceMilestoneHighlightRectangleColor READ raceMilestoneHighlightRectangleColor WRITE
                   set_raceMilestoneHighlightRectangleColor NOTIFY raceMilestoneHighlightRectangleColorChanged)
    Q_PROPERTY(QColor raceMilestoneNormalTextColor READ raceMilestoneNormalTextColor WRITE
                   set_raceMilestoneNormalTextColor NOTIFY raceMilestoneNormalTextColorChanged)
    Q_PROPERTY(QColor raceMilestoneHighlightTextColor READ raceMilestoneHighlightTextColor WRITE
                   set_raceMilestoneHighlightTextColor NOTIFY raceMilestoneHighlightTextColorChanged)
    Q_PROPERTY(QList<QColor> defaultChannelColors READ defaultChannelColors WRITE set_defaultChannelColors NOTIFY
                   defaultChannelColorsChanged)
    Q_PROPERTY(QList<QColor> overlayColors READ overlayColors WRITE set_overlayColors NOTIFY overlayColorsChanged)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE set_backgroundColor NOTIFY backgroundColorChanged)
    Q_PROPERTY(QColor cursorColor READ cursorColor WRITE set_cursorColor NOTIFY cursorColorChanged)
    Q_PROPERTY(QColor foregroundColor READ foregroundColor WRITE set_foregroundColor NOTIFY foregroundColorChanged)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE set_borderColor NOTIFY borderColorChanged)
    Q_PROPERTY(int legendFontSizePx READ legendFontSizePx WRITE set_legendFontSizePx NOTIFY legendFontSizePxChanged)
    Q_PROPERTY(QRect axisLegendDrawArea READ axisLegendDrawArea NOTIFY axisLegendDrawAreaChanged)
    Q_PROPERTY(int axisLegendChannelQty READ axisLegendChannelQty NOTIFY axisLegendChannelQtyChanged)
    Q_PROPERTY(int xZoomFirstX READ xZoomFirstX WRITE set_xZoomFirstX NOTIFY xZoomFirstXChanged)
    Q_PROPERTY(int xZoomSecondX READ xZoomSecondX WRITE set_xZoomSecondX NOTIFY xZoomSecondXChanged)
    Q_PROPERTY(QList<QColor> configuredChannelColors READ configuredChannelColors WRITE set_configuredChannelColors
                   NOTIFY configuredChannelColorsChanged)
    Q_PROPERTY(QList<int> configuredChannelDecimalPlaces READ configuredChannelDecimalPlaces WRITE
                   set_configuredChannelDecimalPlaces NOTIFY configuredChannelDecimalPlacesChanged)
    Q_PROPERTY(LinePlotDrawing::PlotDrawingInformation plotDrawingInformation READ plotDrawingInformation WRITE
                   set_plotDrawingInformation NOTIFY plotDrawingInformationChanged)

public:
    explicit LinePlotCursorPane(QQuickItem *parent = nullptr);
    ~LinePlotCursorPane() override;

    QObject *dataSource() const { return m_dataSource; }
    PlotChannelSettingsList channelSettings() const { return m_channelSettings; }
    QRect plotDataArea() const { return m_plotDataArea; }
    QRect raceMilestoneArea() const { return m_raceMilestoneArea; }
    QList<LinePlotDrawing::RaceMilestonUIElement> milestoneUIElements() const { return m_milestoneUIElements; }
    QColor raceMilestoneNormalRectangleColor() const { return m_raceMilestoneNormalRectangleColor; }
    QColor raceMilestoneHighlightRectangleColor() const { return m_raceMilestoneHighlightRectangleColor; }
    QColor raceMilestoneNormalTextColor() const { return m_raceMilestoneNormalTextColor; }
    QColor raceMilestoneHighlightTextColor() const { return m_raceMilestoneHighlightTextColor; }
    QList<QColor> defaultChannelColors() const { return m_defaultChannelColors; }
    QList<QColor> overlayColors() const { return m_overlayColors; }
    QColor backgroundColor() const { return m_backgroundColor; }
    QColor cursorColor() const { return m_cursorColor; }
    QColor foregroundColor() const { return m_foregroundColor; }
    QColor borderColor() const { return m_borderColor; }
    int legendFontSizePx() const { return m_legendFontSizePx; }
    QRect axisLegendDrawArea() const { return m_axisLegendDrawArea; }
    int axisLegendChannelQty() const { return m_axisLegendChannelQty; }
    int xZoomFirstX() const { return m_xZoomFirstX; }
    int xZoomSecondX() const { return m_xZoomSecondX; }
    QList<QColor> configuredChannelColors() const { return m_configuredChannelColors; }
    QList<int> configuredChannelDecimalPlaces() const { return m_configuredChannelDecimalPlaces; }
    LinePlotDrawing::PlotDrawingInformation plotDrawingInformation() const { return m_plotDrawingInformation; }

    Q_INVOKABLE int getLegendItemIDAtMousePosition(int mouseX, int mouseY) const;

    LinePlotMilestoneLayer *milestoneLayer() const { return m_milestoneLayer; }
    int rebuildCounter() const { return m_rebuildCounter; }
    // The frame the scene graph draws next; an empty one before the first rebuild.
    const LinePlotCursorPaneFrame &frame() const;
    int publishedGeneration() const { return frame().generation; }

public slots:
    bool set_dataSource(QObject *dataSource);
    bool set_channelSettings(const PlotChannelSettingsList &channelSettings);
    bool set_plotDataArea(const QRect &plotDataArea);
    bool set_raceMilestoneArea(const QRect &raceMilestoneArea);
    bool set_milestoneUIElements(const QList<LinePlotDrawing::RaceMilestonUIElement> &milestoneUIElements);
    bool set_raceMilestoneNormalRectangleColor(const QColor &color);
    bool set_raceMilestoneHighlightRectangleColor(const QColor &color);
    bool set_raceMilestoneNormalTextColor(const QColor &color);
    bool set_raceMilestoneHighlightTextColor(const QColor &color);
    bool set_defaultChannelColors(const QList<QColor> &defaultChannelColors);
    bool set_overlayColors(const QList<QColor> &overlayColors);
    bool set_backgroundColor(const QColor &backgroundColor);
    bool set_cursorColor(const QColor &cursorColor);
    bool set_foregroundColor(const QColor &foregroundColor);
    bool set_borderColor(const QColor &borderColor);
    bool set_legendFontSizePx(int legendFontSizePx);
    bool set_xZoomFirstX(int xZoomFirstX);
    bool set_xZoomSecondX(int xZoomSecondX);
    bool set_configuredChannelColors(const QList<QColor> &configuredChannelColors);
    bool set_configuredChannelDecimalPlaces(const QList<int> &configuredChannelDecimalPlaces);
    bool set_plotDrawingInformation(const LinePlotDrawing::PlotDrawingInformation &plotDrawingInformation);

signals:
    void dataSourceChanged(QObject *dataSource);
    void channelSettingsChanged(const PlotChannelSettingsList &channelSettings);
    void plotDataAreaChanged(const QRect &plotDataArea);
    void raceMilestoneAreaChanged(const QRect &raceMilestoneArea);
    void milestoneUIElementsChanged(const QList<LinePlotDrawing::RaceMilestonUIElement> &milestoneUIElements);
    void raceMilestoneNormalRectangleColorChanged(const QColor &color);
    void raceMilestoneHighlightRectangleColorChanged(const QColor &color);
    void raceMilestoneNormalTextColorChanged(const QColor &color);
    void raceMilestoneHighlightTextColorChanged(const QColor &color);
    void defaultChannelColorsChanged(const QList<QColor> &defaultChannelColors);
    void overlayColorsChanged(const QList<QColor> &overlayColors);
    void backgroundColorChanged(const QColor &backgroundColor);
    void cursorColorChanged(const QColor &cursorColor);
    void foregroundColorChanged(const QColor &foregroundColor);
    void borderColorChanged(const QColor &borderColor);
    void legendFontSizePxChanged(int legendFontSizePx);
    void axisLegendDrawAreaChanged(const QRect &axisLegendDrawArea);
    void axisLegendChannelQtyChanged(int axisLegendChannelQty);
    void xZoomFirstXChanged(int xZoomFirstX);
    void xZoomSecondXChanged(int xZoomSecondX);
    void configuredChannelColorsChanged(const QList<QColor> &configuredChannelColors);
    void configuredChannelDecimalPlacesChanged(const QList<int> &configuredChannelDecimalPlaces);
    void plotDrawingInformationChanged(const LinePlotDrawing::PlotDrawingInformation &plotDrawingInformation);

protected:
    // No node while the layer has no line or box to draw: a plot's cursor layer stays out of the
    // scene until its log is open.
    QSGNode *updatePaintNode(QSGNode *node, UpdatePaintNodeData *data) override;

private:
    void onDataSourceChanged(QObject *source);
    void requestRebuild();
    void rebuildVertices();
    void hideLabel();
    void followChannelQty();
    void refreshMilestoneLayer();

    QObject *m_dataSource = nullptr;
    PlotChannelSettingsList m_channelSettings;
    QRect m_plotDataArea;
    QRect m_raceMilestoneArea;
    QList<LinePlotDrawing::RaceMilestonUIElement> m_milestoneUIElements;
    QColor m_raceMilestoneNormalRectangleColor;
    QColor m_raceMilestoneHighlightRectangleColor;
    QColor m_raceMilestoneNormalTextColor;
    QColor m_raceMilestoneHighlightTextColor;
    QList<QColor> m_defaultChannelColors;
    QList<QColor> m_overlayColors;
    QColor m_backgroundColor;
    QColor m_cursorColor;
    QColor m_foregroundColor;
    QColor m_borderColor;
    int m_legendFontSizePx = 0;
    QRect m_axisLegendDrawArea;
    int m_axisLegendChannelQty = 0;
    int m_xZoomFirstX = -1;
    int m_xZoomSecondX = -1;
    QList<QColor> m_configuredChannelColors;
    QList<int> m_configuredChannelDecimalPlaces;
    LinePlotDrawing::PlotDrawingInformation m_plotDrawingInformation;

    // Not owned; null unless the data source is a LogsDataPresenter (and once it is gone).
    QPointer<LogsDataPresenter> m_presenter;
    // Searched by getLegendItemIDAtMousePosition; the pane draws no legend, so nothing fills it.
    QMap<KavoriId, QRect> m_legendItemRects;
    LinePlotMilestoneLayer *m_milestoneLayer = nullptr;
    bool m_dirty = true;
    int m_rebuildCounter = 0;
    // The published frame, and whether the scene graph has yet to take it.
    std::shared_ptr<const LinePlotCursorPaneFrame> m_frame;
    bool m_frameTaken = false;
};
