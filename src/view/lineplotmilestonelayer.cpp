/*
 * Stores what the cursor layer shows and turns it into QPainter calls when the scene graph asks.
 * Both setters copy their arguments into the members and end in repaint(), which counts the
 * request and tells repaintLayer whether there is a box or label text to show. paint() then works
 * from those members alone, and the font given with the milestones also draws the label.
 */
#include "lineplotmilestonelayer.h"

#include "plotpainting.h"
#include "racemilestonelanes.h"

#include <QPainter>

LinePlotMilestoneLayer::LinePlotMilestoneLayer(QQuickItem *parent)
    : QQuickPaintedItem(parent), m_font(QStringLiteral("B612"), -1, -1, false)
{
    setRenderTarget(QQuickPaintedItem::FramebufferObject);
    setAntialiasing(true);
    sampleLayerPixelForPixel(this);
    setOpaquePainting(false);
    setFillColor(Qt::transparent);
    setAcceptedMouseButtons(Qt::NoButton);
    // Until it has a box or a label to paint.
    setFlag(ItemHasContents, false);
}

LinePlotMilestoneLayer::~LinePlotMilestoneLayer() = default;

void LinePlotMilestoneLayer::setMilestones(const QList<LinePlotDrawing::RaceMilestonUIElement> &elements,
                                           const QFont &font, const QColor &normalRectangleColor,
                                           const QColor &highlightRectangleColor, const QColor &normalTextColor,
                                           const QColor &highlightTextColor)
{
    m_elements = elements;
    m_font = font;
    m_normalRectangleColor = normalRectangleColor;
    m_highlightRectangleColor = highlightRectangleColor;
    m_normalTextColor = normalTextColor;
    m_highlightTextColor = highlightTextColor;
    repaint();
}

void LinePlotMilestoneLayer::setCursorDeltaLabel(const QString &text, QPointF position, const QColor &color,
                                                 bool visible)
{
    // A cursor update that leaves the label as it was requests no repaint; setMilestones has no
    // such test and requests one on every call.
    if (m_labelVisible == visible && m_labelText == text && m_labelPosition == position && m_labelColor == color)
        return;
    m_labelText = text;
    m_labelPosition = position;
    m_labelColor = color;
    m_labelVisible = visible;
    repaint();
}

void LinePlotMilestoneLayer::paint(QPainter *painter)
{
    drawMilestoneElements(painter, m_elements, QFont(m_font), m_normalRectangleColor, m_highlightRectangleColor,
                          m_normalTextColor, m_highlightTextColor);
    // After the boxes, so the label lies above any box it overlaps.
    if (m_labelVisible && !m_labelText.isEmpty()) {
        painter->setPen(m_labelColor);
        painter->setFont(m_font);
        painter->drawText(m_labelPosition, m_labelText);
    }
}

void LinePlotMilestoneLayer::repaint()
{
    ++m_repaintRequests;
    // The label condition is the one paint() uses; keep the two alike, or a label could be painted
    // with no content announced, or the reverse.
    repaintLayer(this, !m_elements.isEmpty() || (m_labelVisible && !m_labelText.isEmpty()));
}
