/*
 * Paints the two axes of a line plot as a scene-graph item. The property signals connected in the
 * constructor lead to repaint(), directly or through reconnect(), which marks the layer dirty and
 * asks for an update. updatePaintNode() then runs paint() once into a canvas, cuts textures from
 * it for the area around the plot, and turns the lines noted inside that area into geometry. The
 * list of noted lines passes from updatePaintNode() to paint() through m_insideLines, which is
 * null at other times.
 */
#include "lineplotaxes.h"

#include "axispainting.h"
#include "logsdatapresenter.h"
#include "plotpainting.h"
#include "plotfunctions.h"
#include "propertysetter.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRectangleNode>
#include <QSGRendererInterface>
#include <QSGVertexColorMaterial>

#include <cmath>

LinePlotAxes::LinePlotAxes(QQuickItem *parent) : QQuickItem(parent)
{
    // Without this flag Qt Quick does not call updatePaintNode() for the item.
    setFlag(ItemHasContents, true);
    connect(this, &LinePlotAxes::dataSourceChanged, this, &LinePlotAxes::reconnect);
    connect(this, &LinePlotAxes::plotDrawingInformationChanged, this, &LinePlotAxes::repaint);
    connect(this, &LinePlotAxes::referenceChannelChanged, this, &LinePlotAxes::repaint);
    connect(this, &LinePlotAxes::channelSettingsChanged, this, &LinePlotAxes::repaint);
}

LinePlotAxes::~LinePlotAxes() = default;

bool LinePlotAxes::set_plotDataArea(const QRect &v)
{
    return assignAndNotify(this, m_plotDataArea, v, &LinePlotAxes::plotDataAreaChanged);
}
bool LinePlotAxes::set_showXAxis(bool v)
{
    return assignAndNotify(this, m_showXAxis, v, &LinePlotAxes::showXAxisChanged);
}
bool LinePlotAxes::set_showYAxis(bool v)
{
    return assignAndNotify(this, m_showYAxis, v, &LinePlotAxes::showYAxisChanged);
}
bool LinePlotAxes::set_plotDrawingInformation(const LinePlotDrawing::PlotDrawingInformation &v)
{
    return assignAndNotify(this, m_plotDrawingInformation, v, &LinePlotAxes::plotDrawingInformationChanged);
}
bool LinePlotAxes::set_dataSource(QObject *v)
{
    return assignAndNotify(this, m_dataSource, v, &LinePlotAxes::dataSourceChanged);
}
bool LinePlotAxes::set_foregroundColor(const QColor &v)
{
    return assignAndNotify(this, m_foregroundColor, v, &LinePlotAxes::foregroundColorChanged);
}
bool LinePlotAxes::set_referenceChannel(KavoriId::Raw v)
{
    return assignAndNotify(this, m_referenceChannel, v, &LinePlotAxes::referenceChannelChanged);
}
bool LinePlotAxes::set_channelSettings(const PlotChannelSettingsList &v)
{
    return assignAndNotify(this, m_channelSettings, v, &LinePlotAxes::channelSettingsChanged);
}

// Moves the signal connections from the old presenter to the new one. The old connections go
// first, or a replaced presenter would still trigger repaints. A source of another type casts to
// null and leaves the layer without a presenter.
void LinePlotAxes::reconnect()
{
    if (m_presenter)
        disconnect(m_presenter, nullptr, this, nullptr);
    m_presenter = qobject_cast<LogsDataPresenter *>(m_dataSource);
    if (!m_presenter)
        return;
    // The reference section's bars may bring new units or a new reference; the comparisons' do not.
    connect(m_presenter, &LogsDataPresenter::normalFidelityBarsChanged, this, [this](int overlayID) {
        if (overlayID == 0 || overlayID == -1)
            repaint();
    });
    repaint();
}

// update() alone would not be enough: updatePaintNode() hands back the existing node while m_dirty
// is false.
void LinePlotAxes::repaint()
{
    m_dirty = true;
    update();
}

void LinePlotAxes::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A mere move needs no painting, since the content is laid out in the item's own coordinates.
    if (newGeometry.size() != oldGeometry.size())
        repaint();
}

QString LinePlotAxes::yAxisTitle() const
{
    if (!m_presenter)
        return QString();
    // A copy of the channel's record, so replacing its units below leaves the presenter's data as
    // it was.
    ChannelProperties record = m_presenter->channelProperties().value(KavoriId(m_referenceChannel));
    const PlotChannelSettings *entry = nullptr;
    // The first entry is tried before the search; if several entries name the channel, the
    // earliest decides the units.
    if (!m_channelSettings.isEmpty() && m_channelSettings.first().channelID == m_referenceChannel) {
        entry = &m_channelSettings.first();
    } else {
        for (const PlotChannelSettings &candidate : m_channelSettings) {
            if (candidate.channelID == m_referenceChannel) {
                entry = &candidate;
                break;
            }
        }
    }
    // A units id of 0 or less, or an empty display name, keeps the units of the channel's record.
    if (entry != nullptr && entry->unitsId > 0) {
        const QString shown = m_presenter->unitsForDisplay(m_referenceChannel, entry->unitsId);
        if (!shown.isEmpty())
            record.units = shown;
    }
    return channelAxisTitle(record);
}

void LinePlotAxes::paint(QPainter *painter)
{
    if (!m_presenter)
        return;
    const LinePlotDrawing::PlotDrawingInformation &info = m_plotDrawingInformation;
    drawAxis(painter, info.yAxis.rect, info.yAxis, true, true, true, true, yAxisTitle(), info, m_foregroundColor,
             m_insideLines);
    drawAxis(painter, info.xAxis.rect, info.xAxis, false, false, true, true, m_presenter->xAxisTitle(), info,
             m_foregroundColor, m_insideLines);
}

namespace {

// The parts of the item around the rectangle: the rows above and below it, the columns left and
// right of it; the whole item when the rectangle is empty.
QList<QRect> stripsAround(const QRect &item, const QRect &inner)
{
    if (inner.isEmpty())
        return {item};
    // The strips do not overlap. For an item of 100×80 at the origin and an inner rectangle of
    // 60×50 at (20, 10), inner.right() is 79 and inner.bottom() is 59: the strips are 100×10 on
    // top, 100×20 from row 60, 20×50 on the left and 20×50 from column 80. Where the rectangle
    // touches the item's edge, the strip is empty and is dropped below.
    const QList<QRect> strips = {
        QRect(item.left(), item.top(), item.width(), inner.top() - item.top()),
        QRect(item.left(), inner.bottom() + 1, item.width(), item.bottom() - inner.bottom()),
        QRect(item.left(), inner.top(), inner.left() - item.left(), inner.height()),
        QRect(inner.right() + 1, inner.top(), item.right() - inner.right(), inner.height()),
    };
    QList<QRect> kept;
    for (const QRect &strip : strips)
        if (!strip.isEmpty())
            kept.append(strip);
    return kept;
}

} // namespace

QSGNode *LinePlotAxes::updatePaintNode(QSGNode *node, UpdatePaintNodeData *)
{
    // Rounded up so that a fractional size still covers its last partial pixel: a width of 300.5
    // gives 301 columns.
    const QRect item(0, 0, int(std::ceil(width())), int(std::ceil(height())));
    QQuickWindow *view = window();
    if (item.isEmpty() || view == nullptr) {
        delete node;
        return nullptr;
    }
    // An update for another reason keeps the existing node. A null node is painted even when the
    // layer is not dirty, as after a spell with an empty size.
    if (node != nullptr && !m_dirty)
        return node;
    m_dirty = false;
    if (node == nullptr)
        node = new QSGNode;
    // Deleting a node takes it out of its parent, so firstChild() moves on until none is left.
    while (QSGNode *child = node->firstChild())
        delete child;

    // Painted once, as a layer of the item's size would be, but only around the data area: its
    // lines there are noted and drawn by the scene instead.
    const QRect inner = m_plotDrawingInformation.dataArea & item;
    const QList<QRect> strips = stripsAround(item, inner);
    const qreal ratio = view->effectiveDevicePixelRatio();
    const QSize canvasSize = (QSizeF(item.size()) * ratio).toSize();
    if (m_canvas.size() != canvasSize)
        m_canvas = QImage(canvasSize, QImage::Format_ARGB32_Premultiplied);
    // Set on each paint: the ratio lets the painter and the strips work in item coordinates while
    // the canvas holds device pixels.
    m_canvas.setDevicePixelRatio(ratio);
    AxisLinesInside lines{inner, {}};
    {
        QPainter painter(&m_canvas);
        // Source mode replaces the canvas's old pixels with transparent ones; blending transparent
        // over them would leave the previous axes visible.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        QRegion around;
        for (const QRect &strip : strips) {
            painter.fillRect(strip, Qt::transparent);
            around += strip;
        }
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setClipRegion(around);
        // Points at a local variable, so it must be null again before this function returns.
        m_insideLines = &lines;
        paint(&painter);
        m_insideLines = nullptr;
    }
    for (const QRect &strip : strips) {
        // The strip in device pixels, widened to whole ones: 41 columns from 0 at a ratio of 1.5
        // end at 61.5, so 62 are copied.
        const QRect pixels = QRectF(QPointF(strip.topLeft()) * ratio, QSizeF(strip.size()) * ratio).toAlignedRect();
        QSGImageNode *image = view->createImageNode();
        image->setTexture(view->createTextureFromImage(m_canvas.copy(pixels)));
        // The texture goes with its node, which the next paint deletes.
        image->setOwnsTexture(true);
        image->setFiltering(QSGTexture::Nearest);
        image->setRect(QRectF(strip));
        node->appendChildNode(image);
    }
    if (lines.fills.isEmpty())
        return node;
    if (view->rendererInterface()->graphicsApi() == QSGRendererInterface::Software) {
        // The software scene graph draws no geometry of its own: a rectangle node for each line.
        for (const auto &[rect, color] : std::as_const(lines.fills)) {
            QSGRectangleNode *fill = view->createRectangleNode();
            fill->setRect(QRectF(rect));
            fill->setColor(color);
            node->appendChildNode(fill);
        }
        return node;
    }
    // One draw for every line: two triangles a line, each vertex with the line's colour,
    // premultiplied as the painted layer held it.
    auto *geometry = new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), int(lines.fills.size()) * 6);
    geometry->setDrawingMode(QSGGeometry::DrawTriangles);
    QSGGeometry::ColoredPoint2D *vertex = geometry->vertexDataAsColoredPoint2D();
    for (const auto &[rect, color] : std::as_const(lines.fills)) {
        const QRgb premultiplied = qPremultiply(color.rgba());
        const auto put = [&](int x, int y) {
            vertex++->set(float(x), float(y), uchar(qRed(premultiplied)), uchar(qGreen(premultiplied)),
                          uchar(qBlue(premultiplied)), uchar(qAlpha(premultiplied)));
        };
        // The far edges are left + width and top + height because QRect::right() and bottom() name
        // the last pixel inside. A line one pixel wide at x = 10 has right() equal to 10, which
        // would give triangles of no width; here it spans 10 to 11.
        const int left = rect.left(), top = rect.top(), right = rect.left() + rect.width(),
                  bottom = rect.top() + rect.height();
        put(left, top);
        put(right, top);
        put(left, bottom);
        put(right, top);
        put(right, bottom);
        put(left, bottom);
    }
    auto *grid = new QSGGeometryNode;
    grid->setGeometry(geometry);
    // The node frees its geometry and, with the flag below, its material, since nothing else keeps
    // a pointer to them.
    grid->setFlag(QSGNode::OwnsGeometry);
    grid->setMaterial(new QSGVertexColorMaterial);
    grid->setFlag(QSGNode::OwnsMaterial);
    node->appendChildNode(grid);
    return node;
}
