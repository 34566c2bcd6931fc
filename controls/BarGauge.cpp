/*
 * Draws a bar between a minimum and a maximum, with a header and the value as text. setup() stores
 * the settings, may adapt the value font and shows the gauge, while setValue() and setBarColor()
 * change one field and ask for a repaint. The painting works out the layout again first, so it
 * follows later changes of size or font. Frame width and bar top from that layout are the base of
 * all the drawing coordinates.
 */
#include "controls/BarGauge.h"

#include "controls/StoredColor.h"

#include <QPainter>

#include <cmath>

// Stays hidden until setup() has given it a scale and a header.
BarGauge::BarGauge(QWidget* parent) : PanelBase(parent) { setVisible(false); }

// A header row is reserved for a horizontal bar with a headline. With a bevel of 1, a border of 2
// and a text height of 13, d_ is 4, ht_ 17 and h_ 21; an upright bar starts at 4 and the header
// lies over it.
void BarGauge::layout() {
    const int th = textHeight(headFont().font());
    d_ = 2 * bevelWidth() + borderWidth();
    ht_ = th + 4;
    h_ = (setup_.noHeadline || setup_.direction == 1) ? d_ : d_ + ht_;
}

void BarGauge::setup(const Setup& s) {
    setup_ = s;
    barColor_ = s.barColor;
    if (setup_.autoSize) {
        FontSpec vf = valueFont();
        // A font that is small for the area grows to a fifth of the height: at height 100, size 10
        // becomes 20, while size 30 stays.
        if (4 * vf.size < areaHeight()) vf.size = std::max(1, areaHeight() / 5);
        // The room below depends on d_, so the layout is needed before the font is fitted.
        layout();
        const int room = setup_.direction == 1 ? 3 * areaWidth() : areaWidth() - 3 * d_;
        // The header is measured in the value font, in plain style, and the size drops by one
        // until it fits or reaches 5.
        while (vf.size > 5) {
            vf.style = 0;
            if (textWidth(vf.font(), setup_.header) <= room) break;
            --vf.size;
        }
        setValueFont(vf);
    }
    layout();
    setVisible(true);
    update();
}

void BarGauge::setBarColor(std::int32_t colour) {
    barColor_ = colour;
    update();
}

void BarGauge::setValue(double v) {
    if (v == value_) return;
    value_ = v;
    update();
}

QString BarGauge::valueText() const {
    if (setup_.kind == ' ') return {};
    // Anything below this limit counts as no value; paintContent() draws it as 0.
    if (value_ < -9999999) return QStringLiteral("----");
    QString t;
    if (setup_.kind == 'W') {
        // The padding to nine places is trimmed off at the end, so 21.5 with one decimal and a
        // comma gives " 21,5 ".
        t = QStringLiteral("%1").arg(value_, 9, 'f', setup_.decimals).replace(u'.', setup_.decimalSep);
    } else if (setup_.kind == 'P') {
        // A maximum of 0 would make the percentage a division by zero.
        if (setup_.maxValue == 0) return QStringLiteral("----");
        const double pc = 100.0 * value_ / setup_.maxValue;
        if (pc < -9999999) return QStringLiteral("----");
        t = QString::number(RoundHalfEven(pc)) + QStringLiteral(" %");
    } else {
        t = QString::number(RoundHalfEven(value_));
    }
    return u' ' + t.trimmed() + u' ';
}

void BarGauge::paintContent(QPainter& p) {
    const int w = areaWidth(), ht = areaHeight();
    layout();
    const int d = d_, h = h_;
    const QColor face = StoredColorToQColor(color());
    p.setPen(QPen(Qt::black, 1));
    if (borderWidth() == 0 && !border() && bevelInner() != Bevel::Space) {
        p.setBrush(face);
        rectangle(p, d, d, w - d, ht - d);
        p.drawLine(d, h, w - d - 1, h);
    }
    p.setBrush(StoredColorToQColor(barColor_));
    // An empty or reversed range ends the drawing here, ahead of the division by the range, so
    // texts and selection frame are left out too.
    if (setup_.minValue >= setup_.maxValue) return;
    int v = value_ < -9999999 ? 0 : RoundHalfEven(value_);
    // A value outside the scale is held at its end, and c lets the bar stick out two pixels there.
    // On -50..50 with a length of 200, 25 reaches 50 pixels right of zero and 80 reaches 102.
    int c = 0;
    if (v > setup_.maxValue) { v = setup_.maxValue; c = 2; }
    else if (v < setup_.minValue) { v = setup_.minValue; c = -2; }
    const int len = (setup_.direction == 0 ? w : ht) - 2 * (d + 2);
    const double s = double(len) / (setup_.maxValue - setup_.minValue);
    const int x0 = d + 2, xe = d + 2 + len, y0 = d + 2 + len, ye = d + 2;
    if (setup_.direction == 0) {
        // A scale from zero up fills from the left end, one up to zero fills from the right end,
        // and one across zero fills from a line at zero. A bar of no length gets no overshoot.
        if (setup_.minValue >= 0) {
            int bx = x0 + RoundHalfEven((v - setup_.minValue) * s);
            if (bx != x0) bx += c;
            rectangle(p, x0, h + 2, bx, ht - d - 2);
        } else if (setup_.maxValue <= 0) {
            int bx = xe - RoundHalfEven(std::abs(v - setup_.maxValue) * s);
            if (bx != xe) bx += c;
            rectangle(p, bx, h + 2, xe, ht - d - 2);
        } else {
            const int zx = x0 + RoundHalfEven(std::abs(setup_.minValue) * s);
            p.drawLine(zx, h, zx, ht - d - 1);
            int bx = zx + RoundHalfEven(v * s);
            if (bx != zx) bx += c;
            if (v < 0) rectangle(p, bx, h + 2, zx + 1, ht - d - 2);
            else rectangle(p, zx, h + 2, bx, ht - d - 2);
        }
    } else {
        // The same three cases upright. As y grows downwards, y0 is the low end of the scale, and
        // lengths and overshoot change sign.
        if (setup_.minValue >= 0) {
            int by = y0 - RoundHalfEven((v - setup_.minValue) * s);
            if (by != y0) by -= c;
            rectangle(p, d + 2, y0, w - d - 2, by);
        } else if (setup_.maxValue <= 0) {
            int by = ye + RoundHalfEven(std::abs(v - setup_.maxValue) * s);
            if (by != ye) by -= c;
            rectangle(p, d + 2, ye, w - d - 2, by);
        } else {
            const int zy = y0 - RoundHalfEven(std::abs(setup_.minValue) * s);
            p.drawLine(d, zy, w - d - 1, zy);
            int by = zy - RoundHalfEven(v * s);
            if (by != zy) by -= c;
            if (v < 0) rectangle(p, d + 2, by, w - d - 2, zy);
            else rectangle(p, d + 2, zy + 1, w - d - 2, by);
        }
    }
    const QString text = valueText();
    if (!text.isEmpty() && !setup_.noValue) {
        FontSpec vf = valueFont();
        vf.style = 0;
        const QFont f = vf.font();
        const int tw = textWidth(f, text);
        // An upright gauge is often narrow, so a text that does not fit is left out instead of
        // cut.
        if (!(setup_.direction == 1 && tw >= w - 4)) {
            // Centred between h and ht - d: with ht 100, d 4, h 21 and a text height of 13, y is
            // 52.
            const int x = w / 2 - tw / 2, y = (ht - d + h - textHeight(f)) / 2;
            p.fillRect(QRect(x, y, tw, textHeight(f)), face);
            p.setFont(f);
            p.setPen(StoredColorToQColor(vf.color));
            textAt(p, x, y, text);
        }
    }
    if (!setup_.noHeadline) {
        const QFont f = headFont().font();
        const int tw = textWidth(f, setup_.header);
        if (!(setup_.direction == 1 && tw >= w - 4)) {
            const int x = (w - tw) / 2;
            p.fillRect(QRect(x, d + 2, tw, textHeight(f)), face);
            p.setFont(f);
            p.setPen(StoredColorToQColor(headFont().color));
            textAt(p, x, d + 2, setup_.header);
        }
    }
    if (selected()) selectionFrame(p, 2);
}
