/*
 * Draws the common panel look and keeps its settings. A setter that can move things goes through
 * lookChanged, which places the children again and then repaints; one that changes only colour,
 * caption or selection just repaints. Painting runs from the outside in: single-line border,
 * bevels and face, caption, then the subclass's paintContent in coordinates of the drawing area.
 */
#include "controls/PanelBase.h"

#include "controls/StoredColor.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>

Bevel BevelFromIndex(int index) {
    switch (index) {
    case 0: return Bevel::Lowered;
    case 2: return Bevel::Raised;
    case 3: return Bevel::Space;
    default: return Bevel::None;
    }
}

// std::round takes halves away from zero, so exact halves are redone by rounding half the value
// and doubling it: 2.5 gives round(1.25) * 2 = 2, 3.5 gives round(1.75) * 2 = 4.
int RoundHalfEven(double value) {
    double r = std::round(value);
    if (std::fabs(value - std::trunc(value)) == 0.5) r = 2.0 * std::round(value / 2.0);
    return static_cast<int>(r);
}

QFont FontSpec::font() const {
    QFont f(name);
    // Qt refuses point sizes of zero or less, hence the fallback to 8.
    f.setPointSize(size > 0 ? size : 8);
    f.setBold(style & 1);
    f.setItalic(style & 2);
    f.setUnderline(style & 4);
    f.setStrikeOut(style & 8);
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

PanelBase::PanelBase(QWidget* parent) : QWidget(parent), color_(stored::clBtnFace) {
    resize(185, 41);
}

void PanelBase::lookChanged() {
    relayout();
    update();
}

void PanelBase::setColor(std::int32_t colour) { color_ = colour; update(); }
void PanelBase::setBevelOuter(Bevel b) { outer_ = b; lookChanged(); }
void PanelBase::setBevelInner(Bevel b) { inner_ = b; lookChanged(); }
void PanelBase::setBevelWidth(int w) { bevelWidth_ = w; lookChanged(); }
void PanelBase::setBorderWidth(int w) { borderWidth_ = w; lookChanged(); }
void PanelBase::setBorder(bool on) { border_ = on; lookChanged(); }
void PanelBase::setCaption(const QString& text) { caption_ = text; update(); }
void PanelBase::setHeadFont(const FontSpec& f) { head_ = f; lookChanged(); }
void PanelBase::setValueFont(const FontSpec& f) { val_ = f; lookChanged(); }
void PanelBase::setSelected(bool on) { selected_ = on; update(); }

void PanelBase::textAt(QPainter& p, int x, int y, const QString& text) {
    // drawText expects the baseline; adding the ascent lets callers pass the top of the text.
    p.drawText(x, y + QFontMetrics(p.font()).ascent(), text);
}

int PanelBase::textWidth(const QFont& f, const QString& text) { return QFontMetrics(f).horizontalAdvance(text); }
int PanelBase::textHeight(const QFont& f) { return QFontMetrics(f).height(); }

void PanelBase::rectangle(QPainter& p, int x1, int y1, int x2, int y2) {
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    if (x2 == x1 || y2 == y1) return;
    if (p.brush().style() != Qt::NoBrush) p.fillRect(QRect(x1, y1, x2 - x1, y2 - y1), p.brush());
    if (p.pen().style() != Qt::NoPen) {
        p.save();
        p.setBrush(Qt::NoBrush);
        // With a one pixel pen drawRect covers one pixel more than the rectangle's size, so one is
        // taken off. From 0 to 10 the outline then ends on pixel 9, like the filling.
        p.drawRect(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
        p.restore();
    }
}

void PanelBase::fill(QPainter& p, int x1, int y1, int x2, int y2, const QColor& c) {
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    p.fillRect(QRect(x1, y1, x2 - x1, y2 - y1), c);
}

void PanelBase::selectionFrame(QPainter& p, int penWidth) const {
    p.save();
    p.setPen(QPen(QColor(Qt::red), penWidth, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    // On an area of 185 by 41 the outline runs from 2 to 182 and from 2 to 38, which leaves two
    // pixels free on each side.
    p.drawRect(QRect(2, 2, areaWidth() - 5, areaHeight() - 5));
    p.restore();
}

void PanelBase::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void PanelBase::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (border_) {
        // The whole widget turns black and the panel is painted over all but the outermost pixel,
        // which remains as the border. The shift applies to painting only; child widgets have to
        // add the one pixel to their own positions.
        p.fillRect(rect(), QColor(Qt::black));
        p.translate(1, 1);
    }
    paintPanel(p);
    p.save();
    paintContent(p);
    p.restore();
}

void PanelBase::paintContent(QPainter&) {}

void PanelBase::paintPanel(QPainter& p) {
    QRect r(0, 0, areaWidth(), areaHeight());
    const QColor face = StoredColorToQColor(color_);
    const QColor light = StoredColorToQColor(stored::clBtnHighlight);
    const QColor shadow = StoredColorToQColor(stored::clBtnShadow);
    // Draws w nested one-pixel rings and shrinks r by each, so what follows starts inside them.
    // The bottom and right lines come last and own the corners they share. The loop ends early
    // once a small panel has no room left.
    auto frame = [&](Bevel b, int w) {
        for (int i = 0; i < w && r.width() > 0 && r.height() > 0; ++i) {
            QColor top = b == Bevel::Lowered ? shadow : b == Bevel::Raised ? light : face;
            QColor bottom = b == Bevel::Lowered ? light : b == Bevel::Raised ? shadow : face;
            p.fillRect(QRect(r.left(), r.top(), r.width(), 1), top);
            p.fillRect(QRect(r.left(), r.top(), 1, r.height()), top);
            p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottom);
            p.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottom);
            r.adjust(1, 1, -1, -1);
        }
    };
    // None takes no room at all, while Space uses up the bevel width in the panel's own colour.
    if (outer_ != Bevel::None) frame(outer_, bevelWidth_);
    frame(Bevel::Space, borderWidth_);
    if (inner_ != Bevel::None) frame(inner_, bevelWidth_);
    if (r.width() > 0 && r.height() > 0) p.fillRect(r, face);
    if (!caption_.isEmpty()) {
        p.setFont(font());
        p.setPen(Qt::black);
        p.drawText(r, Qt::AlignCenter, caption_);
    }
}
