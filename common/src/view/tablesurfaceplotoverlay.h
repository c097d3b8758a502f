#pragma once

#include "surfaceplotshareddata.h"

#include <QFont>
#include <QLineF>
#include <QList>
#include <QPolygonF>
#include <QQuickPaintedItem>

#include <memory>

class QFontMetricsF;

// The line art and text over a TableSurfacePlot's surface: floor outline, wireframe, selection,
// active point with its two profiles, axis labels and captions. It projects with the surface's own
// view transform, so its lines lie on the surface, and takes no mouse input.
class TableSurfacePlotOverlay : public QQuickPaintedItem
{
    Q_OBJECT

public:
    struct Text
    {
        QString text;
        QPointF baseline;
    };

    // What one paint draws, in item coordinates.
    struct Scene
    {
        QPolygonF floor;
        QList<QLineF> wireframe;
        QList<QLineF> selectionLines;
        QList<QPointF> selectionVertices;
        bool active = false;
        QLineF dropLine;
        QPolygonF arrow;
        QPointF activePoint;
        QPolygonF rowProfile;
        QPolygonF columnProfile;
        QList<Text> columnLabels;
        QList<Text> rowLabels;
        QList<Text> captions;
    };

    struct Snapshot
    {
        SurfaceViewState view;
        int selX1 = -1;
        int selY1 = -1;
        int selX2 = -1;
        int selY2 = -1;
        double activeX = 0;
        double activeY = 0;
        QString captionX;
        QString captionY;
    };

    TableSurfacePlotOverlay(std::shared_ptr<SurfacePlotSharedData> shared, QQuickItem *parent = nullptr);
    ~TableSurfacePlotOverlay() override;

    void paint(QPainter *painter) override;

    Snapshot snapshot() const;
    // The scene of a snapshot on an area of width × height, with the metrics of the label and
    // caption fonts; empty when the grid is not valid.
    static Scene buildScene(const Snapshot &snapshot, double width, double height, const QFontMetricsF &labelMetrics,
                            const QFontMetricsF &captionMetrics);
    // The fonts paint uses, from the painter's font.
    static QFont captionFont(const QFont &base);
    static QFont labelFont(const QFont &base);

private:
    std::shared_ptr<SurfacePlotSharedData> m_shared;
};
