/*
 * Paints the largest centred circle that fits the widget and passes left releases on to the
 * handler, if one is set.
 */
#include "controls/RoundShape.h"

#include "controls/StoredColor.h"

#include <QMouseEvent>
#include <QPainter>

RoundShape::RoundShape(QWidget* parent) : QWidget(parent) {}

void RoundShape::setFillColor(std::int32_t colour) {
    colour_ = colour;
    update();
}

void RoundShape::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(Qt::black);
    p.setBrush(StoredColorToQColor(colour_));
    // One less than the shorter side, because the outline needs a further pixel: 30 by 20 gives a
    // circle of 19 at (5, 0).
    const int side = std::min(width(), height()) - 1;
    p.drawEllipse(QRect((width() - side) / 2, (height() - side) / 2, side, side));
}

void RoundShape::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && onMouseUp_) onMouseUp_();
}
