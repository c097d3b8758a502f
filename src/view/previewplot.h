/*
 * Gives QML a small plot that is set up through properties and painted with QPainter. Work passes
 * in two steps that share the members below: the polish pass leaves a finished layout in them, and
 * painting turns that layout into pixels, so a change shows only once both have run. The selection
 * bar goes both ways, written by the item to follow the plots and by the view while the user
 * drags. The invokables are the way in for mouse handling in QML, which works in pixels while the
 * logs are in data units.
 */
#pragma once

// The preview strip under the plot panes: the navigator channel over the whole x extent of the open
// logs, one trace per displayed section, with the x axis, the race milestones and the cursor line.
// The view draws the selection bar of the plots' visible window on top of it at `selectionBarX`,
// `selectionBarWidth`, which the item keeps in step with the data source unless a drag is under way.
//
// The layout is computed on the GUI thread (in the polish pass asked with every repaint), so that
// `raceMilestoneDrawAreaChanged` reaches QML bindings there; painting only reads it.

#include "kavoriid.h"
#include "lineplotdrawing.h"
#include "plotchannelsettings.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QRect>

// A forward declaration is enough here because the class is named only as the target of a
// QPointer; code that calls through that pointer needs the full type.
class LogsDataPresenter;

class PreviewPlot : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(QObject *dataSource READ dataSource WRITE set_dataSource NOTIFY dataSourceChanged)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE set_backgroundColor NOTIFY backgroundColorChanged)
    Q_PROPERTY(QColor cursorColor READ cursorColor WRITE set_cursorColor NOTIFY cursorColorChanged)
    Q_PROPERTY(QColor foregroundColor READ foregroundColor WRITE set_foregroundColor NOTIFY foregroundColorChanged)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE set_borderColor NOTIFY borderColorChanged)
    Q_PROPERTY(QList<QColor> overlayPreviewColors READ overlayPreviewColors WRITE set_overlayPreviewColors NOTIFY
                   overlayPreviewColorsChanged)
    Q_PROPERTY(QColor raceMilestoneNormalRectangleColor READ raceMilestoneNormalRectangleColor WRITE
                   set_raceMilestoneNormalRectangleColor NOTIFY raceMilestoneNormalRectangleColorChanged)
    Q_PROPERTY(QColor raceMilestoneHighlightRectangleColor READ raceMilestoneHighlightRectangleColor WRITE
                   set_raceMilestoneHighlightRectangleColor NOTIFY raceMilestoneHighlightRectangleColorChanged)
    Q_PROPERTY(QColor raceMilestoneNormalTextColor READ raceMilestoneNormalTextColor WRITE
                   set_raceMilestoneNormalTextColor NOTIFY raceMilestoneNormalTextColorChanged)
    Q_PROPERTY(QColor raceMilestoneHighlightTextColor READ raceMilestoneHighlightTextColor WRITE
                   set_raceMilestoneHighlightTextColor NOTIFY raceMilestoneHighlightTextColorChanged)
    Q_PROPERTY(QRect raceMilestoneDrawArea READ raceMilestoneDrawArea NOTIFY raceMilestoneDrawAreaChanged)
    Q_PROPERTY(double selectionBarX READ selectionBarX WRITE set_selectionBarX NOTIFY selectionBarXChanged)
    Q_PROPERTY(double selectionBarWidth READ selectionBarWidth WRITE set_selectionBarWidth NOTIFY
                   selectionBarWidthChanged)
    Q_PROPERTY(bool selectionBeingAdjusted READ selectionBeingAdjusted WRITE set_selectionBeingAdjusted NOTIFY
                   selectionBeingAdjustedChanged)
    Q_PROPERTY(int axisLabelFontSizePx READ axisLabelFontSizePx WRITE set_axisLabelFontSizePx NOTIFY
                   axisLabelFontSizePxChanged)
    Q_PROPERTY(int channelNameFontSizePx READ channelNameFontSizePx WRITE set_channelNameFontSizePx NOTIFY
                   channelNameFontSizePxChanged)
    Q_PROPERTY(KavoriId::Raw channelId READ channelId WRITE set_channelId NOTIFY channelIdChanged)
    Q_PROPERTY(bool showLaps READ showLaps WRITE set_showLaps NOTIFY showLapsChanged)

public:
    explicit PreviewPlot(QQuickItem *parent = nullptr);
    ~PreviewPlot() override;

    // With Qt Quick's threaded render loop this runs on the render thread while the GUI thread
    // waits. It must therefore neither emit signals nor compute layout, and should only read what
    // the polish pass stored.
    void paint(QPainter *painter) override;

    QObject *dataSource() const { return m_dataSource; }
    QColor backgroundColor() const { return m_backgroundColor; }
    QColor cursorColor() const { return m_cursorColor; }
    QColor foregroundColor() const { return m_foregroundColor; }
    QColor borderColor() const { return m_borderColor; }
    // The list is implicitly shared, so returning it by value is cheap, and a caller that edits
    // its copy leaves the item's colours alone.
    QList<QColor> overlayPreviewColors() const { return m_overlayPreviewColors; }
    QColor raceMilestoneNormalRectangleColor() const { return m_raceMilestoneNormalRectangleColor; }
    QColor raceMilestoneHighlightRectangleColor() const { return m_raceMilestoneHighlightRectangleColor; }
    QColor raceMilestoneNormalTextColor() const { return m_raceMilestoneNormalTextColor; }
    QColor raceMilestoneHighlightTextColor() const { return m_raceMilestoneHighlightTextColor; }
    // The property has no WRITE, so QML can bind to this rectangle but not assign it; it changes
    // only from inside the item.
    QRect raceMilestoneDrawArea() const { return m_raceMilestoneDrawArea; }
    double selectionBarX() const { return m_selectionBarX; }
    double selectionBarWidth() const { return m_selectionBarWidth; }
    bool selectionBeingAdjusted() const { return m_selectionBeingAdjusted; }
    int axisLabelFontSizePx() const { return m_axisLabelFontSizePx; }
    int channelNameFontSizePx() const { return m_channelNameFontSizePx; }
    KavoriId::Raw channelId() const { return m_channelId; }
    bool showLaps() const { return m_showLaps; }

    // This is a reference to the live member, not a snapshot: a caller that holds on to it sees
    // the next layout's values, and must not outlive the item. Copy it to keep one state.
    const LinePlotDrawing::PlotDrawingInformation &drawingInformation() const { return m_drawingInformation; }
    QPair<double, double> valueRange() const { return m_valueRange; }
    // The pixel column of the cursor line, or none for a cursor or extent that is not a number.
    std::optional<int> cursorLineX() const;

    Q_INVOKABLE double dataXToMouseX(double dataX) const;
    Q_INVOKABLE double dataDistanceToMouseDistance(double dataX) const;
    // Takes whole pixels while `dataXToMouseX` gives fractions, so a trip from data to mouse and
    // back through this loses whatever is smaller than one pixel.
    Q_INVOKABLE double mouseXToDataX(int mouseX) const;
    Q_INVOKABLE double mouseDistanceToDataDistance(int mouseX) const;
    Q_INVOKABLE void raceMilestoneSelect(int mouseX, int mouseY);

public slots:
    // The property system drops the bool these setters return, so a write from QML never sees it;
    // only a direct call can use it.
    bool set_dataSource(QObject *dataSource);
    bool set_backgroundColor(const QColor &color);
    bool set_cursorColor(const QColor &color);
    bool set_foregroundColor(const QColor &color);
    bool set_borderColor(const QColor &color);
    bool set_overlayPreviewColors(const QList<QColor> &colors);
    bool set_raceMilestoneNormalRectangleColor(const QColor &color);
    bool set_raceMilestoneHighlightRectangleColor(const QColor &color);
    bool set_raceMilestoneNormalTextColor(const QColor &color);
    bool set_raceMilestoneHighlightTextColor(const QColor &color);
    bool set_selectionBarX(double selectionBarX);
    bool set_selectionBarWidth(double selectionBarWidth);
    // The view has to clear this again when a drag ends, since the bar follows the data source
    // only while no drag is under way.
    bool set_selectionBeingAdjusted(bool selectionBeingAdjusted);
    bool set_axisLabelFontSizePx(int axisLabelFontSizePx);
    bool set_channelNameFontSizePx(int channelNameFontSizePx);
    bool set_channelId(KavoriId::Raw channelId);
    bool set_showLaps(bool showLaps);

signals:
    // Each change signal passes the new value as its one parameter. QML handlers can read that
    // parameter by its name, so renaming one here can break a handler without any C++ error.
    void dataSourceChanged(QObject *dataSource);
    void backgroundColorChanged(const QColor &color);
    void cursorColorChanged(const QColor &color);
    void foregroundColorChanged(const QColor &color);
    void borderColorChanged(const QColor &color);
    void overlayPreviewColorsChanged(const QList<QColor> &colors);
    void raceMilestoneNormalRectangleColorChanged(const QColor &color);
    void raceMilestoneHighlightRectangleColorChanged(const QColor &color);
    void raceMilestoneNormalTextColorChanged(const QColor &color);
    void raceMilestoneHighlightTextColorChanged(const QColor &color);
    void raceMilestoneDrawAreaChanged(const QRect &raceMilestoneDrawArea);
    void selectionBarXChanged(double selectionBarX);
    void selectionBarWidthChanged(double selectionBarWidth);
    void selectionBeingAdjustedChanged(bool selectionBeingAdjusted);
    void axisLabelFontSizePxChanged(int axisLabelFontSizePx);
    void channelNameFontSizePxChanged(int channelNameFontSizePx);
    void channelIdChanged(KavoriId::Raw channelId);
    void showLapsChanged(bool showLaps);

protected:
    // Qt Quick calls this on the GUI thread before the scene is synchronised, once for however
    // many polish requests came in since the last frame. Several property changes in a row
    // therefore cost one layout.
    void updatePolish() override;

private:
    // Go through this rather than a bare `update()` when the layout may have changed: `update()`
    // alone asks for no polish pass, and painting would then read the old layout.
    void repaint();
    void onDataSourceChanged(QObject *source);
    void refreshPreview();
    bool canDraw() const;
    // Belongs in the polish pass. It can lead to `raceMilestoneDrawAreaChanged`, and QML bindings
    // on that signal must not run on the render thread.
    void updateDrawingInformation();
    // Must leave the bar alone during a drag: the view is writing its position then, and a value
    // from the data source would pull the bar away from the pointer.
    void synchroniseSelectionBar();
    void computeValueRange();
    void drawChannelLabel(QPainter *painter);
    void drawCursorLine(QPainter *painter);

    // Typed as a plain QObject so that the property accepts whatever object QML assigns;
    // `m_presenter` is the same object when it has the type this item can work with.
    QObject *m_dataSource = nullptr;
    // A default QColor is invalid, not transparent: painted with, it comes out as opaque black.
    // That holds for the other colours without an initialiser too.
    QColor m_backgroundColor;
    QColor m_cursorColor;
    QColor m_foregroundColor;
    QColor m_borderColor;
    QList<QColor> m_overlayPreviewColors;
    QColor m_raceMilestoneNormalRectangleColor;
    QColor m_raceMilestoneHighlightRectangleColor;
    QColor m_raceMilestoneNormalTextColor;
    QColor m_raceMilestoneHighlightTextColor;
    // Starts as a null rectangle of width and height 0, so QML bindings that read it before the
    // first layout get an empty area.
    QRect m_raceMilestoneDrawArea;
    double m_selectionBarX = 0;
    double m_selectionBarWidth = 0;
    bool m_selectionBeingAdjusted = false;
    // QFont refuses a pixel size of 0 or less with a warning, so this needs a positive value
    // before it is made into a font. The same goes for the channel name size.
    int m_axisLabelFontSizePx = 0;
    int m_channelNameFontSizePx = 0;
    KavoriId::Raw m_channelId = 0;
    bool m_showLaps = false;
    // Not owned; null unless the data source is a LogsDataPresenter (and once it is gone).
    QPointer<LogsDataPresenter> m_presenter;
    QFont m_axisLabelFont;
    QFont m_channelNameFont;
    // Both ends start at 0, a range without height, so a scale must not be derived by dividing by
    // it before real values are in.
    QPair<double, double> m_valueRange;
    // The layout that polishing and painting share. Writing it while a frame is being painted
    // would break the rule that painting only reads.
    LinePlotDrawing::PlotDrawingInformation m_drawingInformation;
    PlotChannelSettings m_previewChannelSettings;
};
