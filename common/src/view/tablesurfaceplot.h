/*
 * Declares the item that owns the state of the surface plot and turns mouse input into view
 * changes or signals. The state that drawing reads sits in one SurfacePlotSharedData object behind
 * a shared pointer, while the press and drag bookkeeping stays in plain members here. Two timers
 * separate events from their effects: one stands between a press and a value drag, the other
 * between a request to rebuild and the rebuild itself.
 */
#pragma once

#include "glplotitem.h"
#include "surfaceplotshareddata.h"

#include <QAbstractItemModel>
#include <QPointer>
#include <QTimer>

#include <memory>

class TableSurfacePlotOverlay;

// A breakpoint table drawn as a coloured surface that turns, tilts and zooms with the mouse, picks
// cells by clicking and changes a cell's value by a long press and a vertical drag. The surface is
// drawn by its renderer; the overlay child paints the lines, labels, selection and active point.
class TableSurfacePlot : public GlPlotItem
{
    Q_OBJECT
    Q_PROPERTY(QAbstractItemModel *model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(double rotation READ rotation WRITE setRotation NOTIFY rotationChanged)
    Q_PROPERTY(double elevation READ elevation WRITE setElevation NOTIFY elevationChanged)
    Q_PROPERTY(double zoom READ zoom WRITE setZoom NOTIFY zoomChanged)
    Q_PROPERTY(int selX1 READ selX1 WRITE setSelX1 NOTIFY selX1Changed)
    Q_PROPERTY(int selY1 READ selY1 WRITE setSelY1 NOTIFY selY1Changed)
    Q_PROPERTY(int selX2 READ selX2 WRITE setSelX2 NOTIFY selX2Changed)
    Q_PROPERTY(int selY2 READ selY2 WRITE setSelY2 NOTIFY selY2Changed)
    Q_PROPERTY(QString captionX READ captionX WRITE setCaptionX NOTIFY captionXChanged)
    Q_PROPERTY(QString captionY READ captionY WRITE setCaptionY NOTIFY captionYChanged)
    Q_PROPERTY(double activeX READ activeX WRITE setActiveX NOTIFY activeXChanged)
    Q_PROPERTY(double activeY READ activeY WRITE setActiveY NOTIFY activeYChanged)

public:
    explicit TableSurfacePlot(QQuickItem *parent = nullptr);
    ~TableSurfacePlot() override;

    // The result can be null, before a model is set and again after the model is destroyed
    // elsewhere.
    QAbstractItemModel *model() const { return m_model; }
    double rotation() const;
    double elevation() const;
    double zoom() const;
    // The two corners may come in either order, since the overlay sorts them. The higher index is
    // exclusive when it draws: 2 and 5 mark columns 2 to 4. A negative index on either axis hides
    // the selection.
    int selX1() const;
    int selY1() const;
    int selX2() const;
    int selY2() const;
    QString captionX() const;
    QString captionY() const;
    // Given in the units of the axis headers, not as a column index. NaN in either coordinate
    // hides the active point.
    double activeX() const;
    double activeY() const;

    void setModel(QAbstractItemModel *model);
    void setRotation(double rotation);
    void setElevation(double elevation);
    void setZoom(double zoom);
    void setSelX1(int value);
    void setSelY1(int value);
    void setSelX2(int value);
    void setSelY2(int value);
    void setCaptionX(const QString &caption);
    void setCaptionY(const QString &caption);
    void setActiveX(double value);
    void setActiveY(double value);

    const std::shared_ptr<SurfacePlotSharedData> &sharedData() const { return m_shared; }
    TableSurfacePlotOverlay *overlay() const { return m_overlay; }

    // The model column and row nearest to (x, y) in item pixels within radius; false when none is.
    bool pickCell(int x, int y, float radius, int *column, int *row) const;

    // What the timers would start, reachable so that a press can be followed without waiting.
    bool longPressPending() const { return m_longPress.isActive(); }
    bool rebuildPending() const { return m_rebuild.isActive(); }
    bool valueDragging() const { return m_dragging; }

    Renderer *createRenderer() const override;

public slots:
    void rebuildFromModel();
    void scheduleRebuild();
    void beginValueDrag();

signals:
    void modelChanged();
    void rotationChanged();
    void elevationChanged();
    void zoomChanged();
    void selX1Changed();
    void selY1Changed();
    void selX2Changed();
    void selY2Changed();
    void captionXChanged();
    void captionYChanged();
    void activeXChanged();
    void activeYChanged();

    void cellClicked(int col, int row);
    void cellRangeClicked(int col1, int row1, int col2, int row2);
    void cellValueDragStarted(int col, int row);
    void cellValueDragged(int col, int row, double delta);
    void cellValueDragFinished(int col, int row);

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void redrawBoth();
    void redrawOverlay();
    // The pointer to member names the field to write, so one helper can serve any double in the
    // shared data. The two helpers below do the same for int and QString.
    bool setDouble(double SurfacePlotSharedData::*field, double value);
    bool setInt(int SurfacePlotSharedData::*field, int value);
    bool setString(QString SurfacePlotSharedData::*field, const QString &value);
    void valueDragStep(int previousY, int y);

    // QPointer clears itself when the model is deleted, so it must be tested before use rather
    // than assumed to stay valid.
    QPointer<QAbstractItemModel> m_model;
    // Fields in here are read under the mutex the object carries, because painting can happen on
    // another thread. Writers need the same lock.
    std::shared_ptr<SurfacePlotSharedData> m_shared;
    TableSurfacePlotOverlay *m_overlay = nullptr;
    int m_lastX = 0;
    int m_lastY = 0;
    int m_pressX = 0;
    int m_pressY = 0;
    bool m_moved = false;
    // Minus one stands for no cell, as it does for the drag cell below; zero is a real column and
    // row.
    int m_anchorColumn = -1;
    int m_anchorRow = -1;
    bool m_dragging = false;
    int m_dragColumn = -1;
    int m_dragRow = -1;
    // Both timers are members by value, so they end with the item and cannot fire into a destroyed
    // one.
    QTimer m_longPress;
    QTimer m_rebuild;
};
