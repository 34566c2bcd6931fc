#include "controls/BarGauge.h"

#include "controls/StoredColor.h"

#include <QPainter>

#include <cmath>

BarGauge::BarGauge(QWidget* parent) : PanelBase(parent) { setVisible(false); }

void BarGauge::layout() {
    const int th = textHeight(headFont().font());
    d_ = 2 * bevelWidth() + borderWidth();
    ht_ = th + 4;
    h_ = (noHeadline || direction == 1) ? d_ : d_ + ht_;
}

void BarGauge::init() {
    if (autoSize) {
        FontSpec vf = valueFont();
        if (4 * vf.size < areaHeight()) vf.size = std::max(1, areaHeight() / 5);
        layout();
        const int room = direction == 1 ? 3 * areaWidth() : areaWidth() - 3 * d_;
        while (vf.size > 5) {
            vf.style = 0;
            if (textWidth(vf.font(), header) <= room) break;
            --vf.size;
        }
        setValueFont(vf);
    }
    layout();
    setVisible(true);
    repaint();
}

void BarGauge::setValue(double v) {
    value_ = v;
    repaint();
}

QString BarGauge::valueText() const {
    if (kind == ' ') return {};
    if (value_ < -9999999) return QStringLiteral("----");
    QString t;
    if (kind == 'W') {
        t = QStringLiteral("%1").arg(value_, 9, 'f', decimals).replace(u'.', decimalSep);
    } else if (kind == 'P') {
        if (maxValue == 0) return QStringLiteral("----");
        const double pc = 100.0 * value_ / maxValue;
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
    p.setBrush(StoredColorToQColor(barColor));
    if (minValue >= maxValue) return;
    int v = value_ < -9999999 ? 0 : RoundHalfEven(value_);
    int c = 0;
    if (v > maxValue) { v = maxValue; c = 2; }
    else if (v < minValue) { v = minValue; c = -2; }
    const int len = (direction == 0 ? w : ht) - 2 * (d + 2);
    const double s = double(len) / (maxValue - minValue);
    const int x0 = d + 2, xe = d + 2 + len, y0 = d + 2 + len, ye = d + 2;
    if (direction == 0) {
        if (minValue >= 0) {
            int bx = x0 + RoundHalfEven((v - minValue) * s);
            if (bx != x0) bx += c;
            rectangle(p, x0, h + 2, bx, ht - d - 2);
        } else if (maxValue <= 0) {
            int bx = xe - RoundHalfEven(std::abs(v - maxValue) * s);
            if (bx != xe) bx += c;
            rectangle(p, bx, h + 2, xe, ht - d - 2);
        } else {
            const int zx = x0 + RoundHalfEven(std::abs(minValue) * s);
            p.drawLine(zx, h, zx, ht - d - 1);
            int bx = zx + RoundHalfEven(v * s);
            if (bx != zx) bx += c;
            if (v < 0) rectangle(p, bx, h + 2, zx + 1, ht - d - 2);
            else rectangle(p, zx, h + 2, bx, ht - d - 2);
        }
    } else {
        if (minValue >= 0) {
            int by = y0 - RoundHalfEven((v - minValue) * s);
            if (by != y0) by -= c;
            rectangle(p, d + 2, y0, w - d - 2, by);
        } else if (maxValue <= 0) {
            int by = ye + RoundHalfEven(std::abs(v - maxValue) * s);
            if (by != ye) by -= c;
            rectangle(p, d + 2, ye, w - d - 2, by);
        } else {
            const int zy = y0 - RoundHalfEven(std::abs(minValue) * s);
            p.drawLine(d, zy, w - d - 1, zy);
            int by = zy - RoundHalfEven(v * s);
            if (by != zy) by -= c;
            if (v < 0) rectangle(p, d + 2, by, w - d - 2, zy);
            else rectangle(p, d + 2, zy + 1, w - d - 2, by);
        }
    }
    const QString text = valueText();
    if (!text.isEmpty() && !noValue) {
        FontSpec vf = valueFont();
        vf.style = 0;
        const QFont f = vf.font();
        const int tw = textWidth(f, text);
        if (!(direction == 1 && tw >= w - 4)) {
            const int x = w / 2 - tw / 2, y = (ht - d + h - textHeight(f)) / 2;
            p.fillRect(QRect(x, y, tw, textHeight(f)), face);
            p.setFont(f);
            p.setPen(StoredColorToQColor(vf.color));
            textAt(p, x, y, text);
        }
    }
    if (!noHeadline) {
        const QFont f = headFont().font();
        const int tw = textWidth(f, header);
        if (!(direction == 1 && tw >= w - 4)) {
            const int x = (w - tw) / 2;
            p.fillRect(QRect(x, d + 2, tw, textHeight(f)), face);
            p.setFont(f);
            p.setPen(StoredColorToQColor(headFont().color));
            textAt(p, x, d + 2, header);
        }
    }
    if (selected()) selectionFrame(p, 2);
}
