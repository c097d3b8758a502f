/*
 * Paints the wheel and turns left-button drags into colour changes. geometryChange derives the
 * shapes from the item's size, and both paint and the mouse handlers work from them in coordinates
 * centred on the item. A press selects hue or saturation/value mode, moves keep applying that
 * mode, and release ends it. Each step emits colorChanged, which the constructor ties to a
 * repaint.
 */
#include "colorwheel.h"

#include "propertysetter.h"

#include <QCursor>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

ColorWheel::ColorWheel(QQuickItem *parent) : QQuickPaintedItem(parent), m_hueGradient(0, 0, 0)
{
    const QColor stops[] = {Qt::red, Qt::yellow, Qt::green, Qt::cyan, Qt::blue, Qt::magenta};
    for (int i = 0; i < 6; ++i)
        m_hueGradient.setColorAt(i / 6.0, stops[i]);
    // Six stops sit 60 degrees apart, for instance green at 2/6 or 120 degrees. Repeating red at
    // 1.0 closes the ring without a seam.
    m_hueGradient.setColorAt(1.0, Qt::red);
    setAcceptedMouseButtons(Qt::AllButtons);
    setAcceptHoverEvents(true);
    connect(this, &ColorWheel::colorChanged, this, [this] { update(); });
}

bool ColorWheel::set_color(const QColor &color)
{
    return assignAndNotify(this, m_color, color, &ColorWheel::colorChanged);
}

// Takes the hue as a fraction of a turn, so 0.5 means 180 degrees, and emits colorChanged even if
// the colour stays the same.
void ColorWheel::setHue(double value)
{
    m_color = QColor::fromHsvF(float(value), m_color.hsvSaturationF(), m_color.valueF(), m_color.alphaF());
    emit colorChanged();
}

void ColorWheel::forceRepaint()
{
    update();
}

void ColorWheel::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    // For a 200 by 200 item r is 100, giving an outer radius of 99, an inner radius of 75 and a
    // triangle whose tip reaches 81.
    const double r = std::min(newGeometry.width(), newGeometry.height()) / 2.0;
    m_outerRadius = r - 1;
    m_innerRadius = r - r / 4;
    const double u = r * 0.01;
    const double ri = m_innerRadius;
    m_triangle = QPolygonF({QPointF(ri, 3 * u), QPointF(ri + 6 * u, 0), QPointF(ri, -3 * u)});
    m_markerRadius = std::max(ri * 0.04, 1.0);
    // c is half the side of the largest square that fits the inner circle, and e trims 5% so the
    // corners stay clear of the ring. With an inner radius of 75, the square runs from about -50.4
    // to 50.4.
    const double c = ri * std::cos(M_PI / 4);
    const double e = c * 0.05;
    m_square = QRectF(QPointF(e - c, e - c), QPointF(c - e, c - e));
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    update();
}

void ColorWheel::itemChange(ItemChange change, const ItemChangeData &value)
{
    if (change == ItemVisibleHasChanged && value.boolValue)
        update();
    QQuickPaintedItem::itemChange(change, value);
}

void ColorWheel::paint(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate(width() / 2.0, height() / 2.0);

    QPainterPath ring;
    // Odd-even filling leaves the inner ellipse empty, so only the band between the two radii is
    // painted.
    ring.setFillRule(Qt::OddEvenFill);
    ring.addEllipse(QPointF(0, 0), m_outerRadius, m_outerRadius);
    ring.addEllipse(QPointF(0, 0), m_innerRadius, m_innerRadius);
    painter->setPen(Qt::NoPen);
    painter->fillPath(ring, m_hueGradient);

    // hsvHueF is -1 for a grey, which has no hue; red stands in for it in the gradient.
    const float hue = std::max(0.0f, m_color.hsvHueF());
    QLinearGradient horizontal(m_square.left(), 0, m_square.right(), 0);
    horizontal.setColorAt(0, QColor::fromHsvF(hue, 0, 1));
    horizontal.setColorAt(1, QColor::fromHsvF(hue, 1, 1));
    painter->fillRect(m_square, horizontal);

    // Fading to black over the white-to-hue gradient gives saturation from left to right and value
    // from bottom to top.
    QLinearGradient vertical(0, m_square.top(), 0, m_square.bottom());
    vertical.setColorAt(0, QColor(0, 0, 0, 0));
    vertical.setColorAt(1, QColor(0, 0, 0, 255));
    painter->setBrush(vertical);
    painter->setPen(QPen(Qt::black, 1));
    painter->drawRect(m_square);

    painter->save();
    // Hue grows counterclockwise but a positive QPainter rotation turns clockwise, hence the minus
    // sign: hue 90 puts the marker at the top.
    painter->rotate(-std::max(0, m_color.hsvHue()));
    painter->setPen(Qt::NoPen);
    painter->setBrush(Qt::black);
    painter->drawPolygon(m_triangle);
    painter->setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->drawLine(QPointF(m_innerRadius + 1, 0), QPointF(m_outerRadius, 0));
    painter->restore();

    // Inverse of applySaturationValue: saturation 1 and value 1 land on the top right corner, with
    // y negated because it grows downwards.
    const float mx = (m_color.hsvSaturationF() - 0.5f) * float(m_square.width());
    const float my = (m_color.valueF() - 0.5f) * -float(m_square.height());
    painter->drawEllipse(QPointF(mx, my), m_markerRadius, m_markerRadius);
    painter->setBrush(m_color);
    painter->setPen(QPen(Qt::white, 1));
    painter->drawEllipse(QPointF(mx, my), m_markerRadius - 1, m_markerRadius - 1);
}

void ColorWheel::storePosition(const QPointF &itemPos)
{
    m_x = float(itemPos.x() - width() / 2.0);
    m_y = float(itemPos.y() - height() / 2.0);
}

void ColorWheel::applyHue()
{
    const float length = std::sqrt(m_x * m_x + m_y * m_y);
    if (length <= 0)
        return; // the centre has no angle: keep the hue
    // acos covers only 0 to 180 degrees, so points below the centre are mirrored: x 0, y 10 gives
    // 90, then 270. The clamp keeps rounding from pushing the ratio past 1, where acos returns
    // NaN.
    const float a = std::acos(std::clamp(m_x / length, -1.0f, 1.0f)) * 57.29578f;
    const float hue = m_y > 0 ? 360.0f - a : a;
    m_color = QColor::fromHsvF(std::fmod(hue, 360.0f) / 360.0f, m_color.hsvSaturationF(), m_color.valueF(),
                               m_color.alphaF());
}

void ColorWheel::applySaturationValue()
{
    // Clamping lets a drag go on outside the square and stick to its edge. In a square 100 wide, x
    // 25 gives saturation 0.75, and y -50 gives value 1.
    const double x = std::clamp(double(m_x), m_square.left(), m_square.right());
    const double ny = std::clamp(double(-m_y), m_square.top(), m_square.bottom());
    const double s = m_square.width() > 0 ? x / m_square.width() + 0.5 : 0;
    const double v = m_square.height() > 0 ? ny / m_square.height() + 0.5 : 0;
    // A grey has no hue (-1): start it from red rather than staying grey.
    m_color = QColor::fromHsvF(std::max(0.0f, m_color.hsvHueF()), float(std::clamp(s, 0.0, 1.0)),
                               float(std::clamp(v, 0.0, 1.0)), m_color.alphaF());
}

void ColorWheel::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    storePosition(event->position());
    const double d = std::sqrt(double(m_x) * m_x + double(m_y) * m_y);
    // The mode is fixed at the press, so a hue drag goes on turning the hue after the pointer
    // leaves the ring.
    if (d > m_innerRadius && d < m_outerRadius) {
        m_mode = HueDrag;
        applyHue();
        setCursor(Qt::ClosedHandCursor);
    } else if (m_square.contains(QPointF(m_x, m_y))) {
        m_mode = SaturationValueDrag;
        applySaturationValue();
        setCursor(Qt::BlankCursor);
    } else {
        return;
    }
    emit colorChanged();
}

void ColorWheel::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton) || m_mode == NoDrag)
        return;
    storePosition(event->position());
    if (m_mode == HueDrag)
        applyHue();
    else
        applySaturationValue();
    emit colorChanged();
}

void ColorWheel::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Handlers of editFinished still see the drag mode, since it is reset only afterwards. A click
    // that hit neither ring nor square emits nothing.
    if (m_mode != NoDrag)
        emit editFinished();
    m_mode = NoDrag;
    setCursor(Qt::ArrowCursor);
}
