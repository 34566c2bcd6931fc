/*
 * Paints two thermostat panels from value sets handed in as a whole. Each setter stores its data
 * and asks for a new painting; paintContent() then has the text methods turn numbers into words,
 * dashes or temperatures. Both panels share FormatOneDecimal(), which follows the program's own
 * separators. The first chooses its texts by device code, the second by mode and status bits.
 */
#include "controls/ThermostatPanels.h"

#include "common/DeviceCodes.h"
#include "common/qt/FormatSettings.h"
#include "controls/StoredColor.h"

#include <QPainter>

#include <cmath>

QString FormatOneDecimal(double value) {
    double v = value;
    // Zero has no logarithm and needs no rounding.
    if (v != 0) {
        const int mag = static_cast<int>(std::floor(std::log10(std::fabs(v))));
        const double unit = std::pow(10.0, mag - 2);
        if (mag - 2 < -1) v = std::round(v * 10) / 10;
        else v = std::round(v / unit) * unit;
    }
    const FormatSettings& fs = ProgFormatSettings();
    QString t = QString::number(std::fabs(v), 'f', 1);
    const int dot = t.indexOf(u'.');
    QString whole = t.left(dot);
    // Works from the right, so an inserted separator does not shift the places still to come.
    for (int i = whole.size() - 3; i > 0; i -= 3) whole.insert(i, fs.ThousandSeparator);
    // The sign follows the rounded value, so -0.04 shows as zero without a minus.
    return (v < 0 ? QStringLiteral("-") : QString()) + whole + fs.DecimalSeparator + t.mid(dot + 1);
}

namespace {

const QString kDegrees = QString::fromUtf8(" \u00B0C");

void pen(QPainter& p, const QColor& c, int width = 1) { p.setPen(QPen(c, width)); }

} // namespace

RoomThermostatPanel::RoomThermostatPanel(QWidget* parent) : PanelBase(parent) {
    setCursor(Qt::PointingHandCursor);
    setBevelInner(Bevel::Lowered);
    setBevelWidth(1);
}

void RoomThermostatPanel::setup(const Setup& s) {
    setup_ = s;
    update();
}

void RoomThermostatPanel::setTopText(const QString& text) {
    topText_ = text;
    repaint();
}

void RoomThermostatPanel::setValues(const RoomThermostatValues& values) {
    values_ = values;
    repaint();
}

// For devices that show temperatures, 6 and 30 themselves still appear as numbers; only values
// beyond them become words. EnOceanRoom60 has a plain switch text that changes at 20, and
// EnOceanRoom65 shows its number without limits. Other codes give an empty text.
QString RoomThermostatPanel::setPointText() const {
    const double sp = values_.setPoint;
    if (DevCode::showsTemperatures(setup_.devCode)) {
        if (sp < 6) return QStringLiteral("Off");
        if (sp > 30) return QStringLiteral("On");
        return FormatOneDecimal(sp) + kDegrees;
    }
    if (setup_.devCode == DevCode::EnOceanRoom60)
        return sp >= 20 ? QStringLiteral("an") : QStringLiteral("aus");
    if (setup_.devCode == DevCode::EnOceanRoom65) return FormatOneDecimal(sp) + kDegrees;
    return {};
}

QString RoomThermostatPanel::actualText() const {
    if (!DevCode::showsTemperatures(setup_.devCode)) return {};
    // Zero counts as no reading, so it shows dashes too.
    if (values_.actTemperature <= 0) return QStringLiteral("------");
    return FormatOneDecimal(values_.actTemperature) + kDegrees;
}

QString RoomThermostatPanel::thirdText() const {
    switch (setup_.devCode) {
    case DevCode::Thermostat:
    case DevCode::Thermostat11:
    case DevCode::Thermostat12:
    case DevCode::Thermostat14:
        if (values_.actHumidity < 1 || values_.actHumidity > 99) return QStringLiteral("------");
        return QString::number(values_.actHumidity) + QStringLiteral(" %");
    case DevCode::Radiator16:
    case DevCode::Radiator17:
        // Only negative positions count as missing; 0 shows as "V 00" and 5 as "V 05".
        if (values_.ventilPos < 0) return QStringLiteral("------");
        return QStringLiteral("V ") + QStringLiteral("%1").arg(values_.ventilPos, 2, 10, QChar(u'0'));
    default: return {};
    }
}

void RoomThermostatPanel::paintContent(QPainter& p) {
    const int w = areaWidth(), h = areaHeight();
    const QFont hf = headFont().font(), vf = valueFont().font();
    const int th = textHeight(hf), m = th / 2;
    if (!setup_.noHeadline) {
        p.setFont(hf);
        p.setPen(StoredColorToQColor(headFont().color));
        textAt(p, m, (h - th) / 4 - 3, topText_);
    }
    p.setFont(vf);
    const QColor box = StoredColorToQColor(setup_.valColor);
    // The widths come from sample texts, not from the current values, so the boxes stay in place
    // when a value changes.
    const int bw = setup_.devCode == DevCode::EnOceanRoom60 ? textWidth(vf, QStringLiteral("ausx"))
                                                            : textWidth(vf, QStringLiteral("-88.8-C."));
    // The top depends on the headline font and the height on the value font: h = 60 and th = 16
    // put the top at 33.
    const int top = h - th - th / 2 - 3, bottom = top + textHeight(vf) + 3;
    auto boxText = [&](int left, int right, const QString& text) {
        fill(p, left, top, right, bottom, box);
        p.setPen(StoredColorToQColor(valueFont().color));
        textAt(p, left + 5, top + 2, text);
    };
    const int first = setup_.devCode == DevCode::EnOceanRoom60 ? (w - bw) / 2 : m;
    boxText(first, first + bw + 3, setPointText());
    if (setup_.showHumidity) {
        // Counted from the right edge, leaving room for the actual value's box: with w 300, bw 80
        // and m 8 this box starts at 108 and the next at 204.
        const int left = w - 2 * bw - 4 * m;
        boxText(left, left + bw - textWidth(vf, QStringLiteral("C.")), thirdText());
    }
    if (!setup_.noValue) {
        const int left = w - bw - 2 * m;
        boxText(left, left + bw, actualText());
    }
    if (selected()) selectionFrame(p, 1);
}

FhtThermostatPanel::FhtThermostatPanel(QWidget* parent) : PanelBase(parent) {
    setCursor(Qt::PointingHandCursor);
    setBevelInner(Bevel::Lowered);
    setBevelWidth(1);
}

void FhtThermostatPanel::setTopText(const QString& text) {
    topText_ = text;
    repaint();
}

void FhtThermostatPanel::setValues(const FhtValues& values) {
    values_ = values;
    repaint();
}

QString FhtThermostatPanel::setPointText() const {
    QString t;
    // Both limits are exact in binary, so comparing with == works for them.
    if (values_.setPoint == 5.5) t = QStringLiteral("Off");
    else if (values_.setPoint == 30.5) t = QStringLiteral("On");
    else if (values_.setPoint == 0) t = QStringLiteral("---.--");
    else t = FormatOneDecimal(values_.setPoint);
    return t.left(6);
}

QString FhtThermostatPanel::modeText() const {
    const auto k = static_cast<std::uint16_t>(values_.koffer);
    // In mode 2 the two bytes are the two numbers of a date: 0x1805 gives 24 and 05. In mode 3
    // only the high byte counts, in steps of ten minutes: 75 gives 12 hours and 30 minutes.
    const int hi = k >> 8, lo = k & 0xFF;
    auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QChar(u'0')); };
    const FormatSettings& fs = ProgFormatSettings();
    if (values_.modus == 2) return (two(hi) + fs.DateSeparator + two(lo)).left(6);
    if (values_.modus == 3) return (two(hi / 6) + fs.TimeSeparator + two((hi % 6) * 10)).left(6);
    return values_.modus == 0 ? QStringLiteral("Auto") : QStringLiteral("Manu");
}

void FhtThermostatPanel::paintContent(QPainter& p) {
    const int w = areaWidth(), h = areaHeight();
    QFont f(QStringLiteral("MS Sans Serif"));
    // Follows the panel height, 17 pixels at h = 60; the lower bound keeps the size positive on
    // very flat panels.
    f.setPixelSize(std::max(1, h / 3 - 3));
    f.setBold(true);
    f.setStyleStrategy(QFont::NoAntialias);
    p.setFont(f);
    const QColor blue = StoredColorToQColor(stored::clBlue);
    const int th = textHeight(f), s = th, m = th / 2, q = w / 32 + th / 4;
    p.setPen(blue);
    textAt(p, m, (h - th) / 4 - 3, topText_);
    const int top = h - th - th / 2 - 3, bottom = top + th + 3;
    const int w1 = textWidth(f, QStringLiteral("-88.8-"));
    fill(p, m, top, m + w1 + 3, bottom, Qt::white);
    int x = m + 5;
    p.setPen(Qt::black);
    textAt(p, x, top + 2, setPointText());
    const int w2 = textWidth(f, QStringLiteral("-Manu-"));
    // From here x is the running left edge: each part is placed from it and then moves it to the
    // right.
    const int modeLeft = x + w2, modeRight = x + 2 * w2 + q + 3 + (values_.modus > 1 ? 4 : 0);
    fill(p, modeLeft, top, modeRight, bottom, values_.modus > 1 ? QColor(0, 255, 0) : QColor(Qt::white));
    x = modeLeft + 3;
    if (values_.modus > 1) {
        // Suitcase: handle and case.
        const QRect r(x - s / 4, top + 2 + s / 4, s, s / 2 + 2);
        const int e = r.width() / 4;
        p.setPen(Qt::black);
        p.setBrush(Qt::white);
        p.drawEllipse(QRect(QPoint(r.left() + e, r.top() - e), QPoint(r.right() - e, r.top() + e)));
        p.fillRect(r, Qt::black);
        const QString t = modeText();
        const int tx = x + s / 2 + 5;
        p.fillRect(QRect(tx, top + 2, textWidth(f, t), th), Qt::white);
        textAt(p, tx, top + 2, t);
    } else {
        x += q;
        p.setPen(Qt::black);
        textAt(p, x, top + 2, modeText());
    }
    x += w2 + q;
    const int y = top + 2;
    // Reads x when it is called, so the same helper serves this place and, after x has moved, the
    // window symbol. With s = 16 the square is 24 wide and starts 4 to the left of x.
    auto square = [&](const QColor& c, const QColor& penColour) {
        p.setPen(penColour);
        p.setBrush(c);
        rectangle(p, x - s / 4, y - s / 4, x - s / 4 + s + s / 2, y - s / 4 + s + s / 2);
    };
    if (values_.setPoint == values_.komfTemp) {
        square(StoredColorToQColor(stored::clSilver), StoredColorToQColor(stored::clSilver));
        p.setPen(Qt::yellow);
        p.setBrush(Qt::yellow);
        p.drawEllipse(QRect(x, y, s - 1, s - 1));
        p.setPen(StoredColorToQColor(stored::clGray));
        p.drawEllipse(QRect(x + 2, y + 2, s - 5, s - 5));
    }
    // Tested separately from the comfort case: if both temperatures equal the set point, this
    // symbol covers the other. If neither does, the place stays empty.
    if (values_.setPoint == values_.absTemp) {
        const QColor gray = StoredColorToQColor(stored::clGray);
        square(gray, gray);
        const int e = s / 8, b = s / 2 - e, x1 = x + e / 2;
        p.setPen(Qt::yellow);
        p.setBrush(Qt::yellow);
        p.drawEllipse(QRect(x1, y, s - 1, s - 1));
        p.setPen(gray);
        p.setBrush(gray);
        // The gray disc covers the right part of the yellow one and leaves a crescent.
        p.drawEllipse(QRect(QPoint(x1 + b, y - e), QPoint(x1 + 2 * s - 1, y + s + e - 1)));
    }
    x += s + q;
    // Each status bit is tested on its own. 0x01 draws a bar at the upper right; 0x10 and 0x20
    // share one place, so with both set the later, open symbol is the one seen.
    if (values_.fenstStat & 0x01) {
        const int wx = w - 2 * q, wy = 3, ww = q, wh = h / 2 - 2;
        pen(p, Qt::black);
        p.setBrush(Qt::white);
        rectangle(p, wx, wy + 2, wx + ww, wy + wh - 2);
        p.setBrush(blue);
        rectangle(p, wx + 2, wy + 2, wx + ww - 2, wy + wh / 2 + 2);
        p.setBrush(Qt::red);
        rectangle(p, wx + 2, wy + wh / 2 + 3, wx + ww - 2, wy + wh - 2);
    }
    auto windowState = [&](bool open, const QColor& colour) {
        square(colour, Qt::black);
        const QRect sq(x - s / 4, y - s / 4, s + s / 2, s + s / 2);
        const QRect r(QPoint(sq.left() + 2, sq.top() + 4), QPoint(sq.right() - 6, sq.bottom() - 4));
        p.setBrush(Qt::NoBrush);
        pen(p, Qt::black);
        p.drawRect(r);
        const int cx = r.center().x(), cy = r.center().y();
        p.drawLine(cx, r.top(), cx, r.bottom());
        // The closed window gets the full crossbar and is done; the open one gets half a bar and
        // the outline of a sash standing out to the right.
        if (!open) {
            p.drawLine(r.left(), cy, r.right(), cy);
            return;
        }
        p.drawLine(r.left(), cy, cx, cy);
        p.drawLine(r.right(), cy, r.right() + 2, cy);
        p.drawLine(r.right(), r.top(), r.right() + 2, r.top() - 1);
        p.drawLine(r.right() + 2, r.top() - 1, r.right() + 2, r.bottom() + 2);
        p.drawLine(r.right(), r.bottom(), r.right() + 2, r.bottom() + 2);
    };
    if (values_.fenstStat & 0x10) windowState(false, Qt::red);
    if (values_.fenstStat & 0x20) windowState(true, StoredColorToQColor(stored::clAqua));
    // Tied to the right edge and not to x, so the current temperature keeps its place whichever
    // symbols are drawn.
    const int left = w - w2 - m;
    pen(p, Qt::black);
    fill(p, left, top, left + w2, bottom, StoredColorToQColor(stored::clAqua));
    textAt(p, left + 5, top + 2, FormatOneDecimal(values_.curTemp).left(6));
    if (selected()) selectionFrame(p, 1);
}
