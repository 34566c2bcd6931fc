/*
 * Shows a blind in front of a window and lets the user enter new levels. A left click opens an
 * input field inside the panel, enlarging the panel if it is too small; OK stores the values,
 * restores the size and reports them, while cancel only restores the size. Painting derives
 * everything from box(), which places the window, and glassRect(), the pane within it. A negative
 * slat level means a blind without slats throughout.
 */
#include "controls/ShutterPanel.h"

#include "controls/StoredColor.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>

// The panel stays hidden until setup gives it its settings.
ShutterPanel::ShutterPanel(QWidget* parent) : PanelBase(parent) { setVisible(false); }

void ShutterPanel::setup(const Setup& s) {
    setup_ = s;
    setVisible(true);
}

void ShutterPanel::setTopText(const QString& text) {
    topText_ = text;
    update();
}

void ShutterPanel::setLevels(int level, int levelSlats) {
    level_ = level;
    levelSlats_ = levelSlats;
    update();
}

void ShutterPanel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) panelClick();
}

// Runs once, at the first permitted click. The texts and the choice between one and two fields are
// taken from the setup and the slat level of that moment, so both must be set by then.
void ShutterPanel::createInput() {
    input_ = new QWidget(this);
    input_->setAutoFillBackground(true);
    input_->resize(200, 80);
    levelInp_ = new QSpinBox(input_);
    levelInp_->setRange(0, 100);
    slatsInp_ = new QSpinBox(input_);
    slatsInp_->setRange(0, 100);
    slatsLb_ = new QLabel(setup_.textSlats, input_);
    const int top = 20;
    if (levelSlats_ < 0) {
        levelInp_->setGeometry(80, top, 50, levelInp_->sizeHint().height());
        slatsInp_->hide();
        slatsLb_->hide();
    } else {
        levelInp_->setGeometry(20, top, 50, levelInp_->sizeHint().height());
        slatsInp_->setGeometry(input_->width() - 70, top, 50, slatsInp_->sizeHint().height());
        slatsLb_->adjustSize();
        slatsLb_->move(slatsInp_->x() - 5 - slatsLb_->width(), top + 2);
    }
    auto* ok = new QPushButton(QStringLiteral("OK"), input_);
    auto* cancel = new QPushButton(setup_.textCancel, input_);
    const int bh = ok->sizeHint().height(), bwid = 75;
    ok->setGeometry(input_->width() - bwid - 10, input_->height() - bh - 5, bwid, bh);
    cancel->setGeometry(10, input_->height() - bh - 5, bwid, bh);
    connect(ok, &QPushButton::clicked, this, [this] { pressOk(); });
    connect(cancel, &QPushButton::clicked, this, [this] { pressCancel(); });
    // Zero means that this dimension was not enlarged.
    oWidth_ = oHeight_ = 0;
}

void ShutterPanel::panelClick() {
    if (!inputAllowed_) return;
    if (!input_) createInput();
    input_->move((width() - input_->width()) / 2, (height() - input_->height()) / 2);
    // A panel of 185 by 41 grows to 200 by 80 and remembers 185 and 41. A second click while the
    // input is open finds the panel large enough, so the remembered size is not overwritten.
    if (width() < input_->width()) {
        oWidth_ = width();
        resize(input_->width(), height());
        input_->move(0, input_->y());
    }
    if (height() < input_->height()) {
        oHeight_ = height();
        resize(width(), input_->height());
        input_->move(input_->x(), 0);
    }
    levelInp_->setValue(level_);
    // The spin box starts at 0, so the -1 of a blind without slats is shown as 0 in the hidden
    // field; pressOk does not write it back.
    slatsInp_->setValue(std::max(levelSlats_, 0));
    input_->show();
    // The enlarged panel may reach over its neighbours and has to lie above them.
    raise();
}

void ShutterPanel::restoreSize() {
    resize(oWidth_ != 0 ? oWidth_ : width(), oHeight_ != 0 ? oHeight_ : height());
    oWidth_ = oHeight_ = 0;
}

void ShutterPanel::pressOk() {
    level_ = levelInp_->value();
    // A blind without slats keeps -1.
    if (levelSlats_ >= 0) levelSlats_ = slatsInp_->value();
    input_->hide();
    restoreSize();
    update();
    // The handler comes last, when the input is closed, the size is restored and the new levels
    // are stored.
    if (inputEvent_) inputEvent_(*this, level_, levelSlats_);
}

void ShutterPanel::pressCancel() {
    input_->hide();
    restoreSize();
    update();
}

// In a wide panel the window is a square near the right edge, with texts to its left. An area of
// 185 by 41 with frame width 1 gives q = 5, side = 41 - 2 - 2 - 10 = 27, y = 7, t = 142 and x =
// 147. If t falls below q the square is centred instead. Otherwise the window fills the whole
// area, with a wider margin m around the glass.
ShutterPanel::Box ShutterPanel::box() const {
    const int d = frameWidth(), w = areaWidth(), h = areaHeight();
    Box b{};
    if (w - 16 > h) {
        b.m = 4;
        const int q = h / 8;
        const int side = h - 2 * d - 2 - 2 * q;
        b.w = b.h = side;
        b.y = d + 1 + q;
        const int t = w - (h - 2 * d - 2) - d - q;
        b.x = t < q ? (w - side) / 2 : t + q;
    } else {
        b.m = 8;
        b.w = w;
        b.h = h;
    }
    if (setup_.window != 0) {
        // An opened window needs room for its wing, so the box gives up a sixth of its height on
        // each side: 27 becomes 27 - 2 * 4 = 19.
        b.e = b.h / 6;
        b.x += b.e;
        b.y += b.e;
        b.w -= 2 * b.e;
        b.h -= 2 * b.e;
    }
    return b;
}

QRect ShutterPanel::glassRect() const {
    const Box b = box();
    return QRect(b.x + b.m, b.y + b.m, b.w - 2 * b.m, b.h - 2 * b.m);
}

QString ShutterPanel::levelText() const {
    QString t = QString::number(level_) + QStringLiteral(" %");
    // Levels 40 and 20 read "40 %     Lam:20 %"; a negative slat level leaves out the second part.
    if (levelSlats_ >= 0) t += QStringLiteral("     Lam:") + QString::number(levelSlats_) + QStringLiteral(" %");
    return t;
}

void ShutterPanel::paintContent(QPainter& p) {
    const int d = frameWidth(), w = areaWidth(), h = areaHeight();
    const int th = textHeight(font());
    p.setPen(QPen(Qt::black, 1));
    if (borderWidth() == 0 && !border() && bevelInner() != Bevel::Space) {
        p.setBrush(StoredColorToQColor(color()));
        rectangle(p, d, d, w - d, h - d);
    }
    const Box b = box();
    p.setBrush(StoredColorToQColor(stored::clGray));
    rectangle(p, b.x, b.y, b.x + b.w, b.y + b.h);
    const QRect g = glassRect();
    p.fillRect(g, Qt::white);
    // The level is the open share, measured from below: 100 leaves the glass free, 0 covers it. A
    // glass 30 high at level 25 gives 22.5, rounded to the even 22.
    const int shutter = RoundHalfEven((100 - level_) * g.height() / 100.0);
    if (shutter > 0) p.fillRect(QRect(g.left(), g.top(), g.width(), shutter), StoredColorToQColor(stored::clSilver));
    const int edge = g.top() + shutter;
    if (levelSlats_ > 0) {
        const int sw = g.width() - 8, x = g.left() + 3;
        int pitch = std::max(g.height() / 10, 8);
        if (g.height() / pitch > 10) pitch = g.height() / 10;
        // The light gap grows with the slat level but never exceeds the pitch: at pitch 8, level
        // 50 gives 5, and level 100 gives 9, cut to 8.
        const int t = std::min(levelSlats_ * pitch / 100 + 1, pitch);
        for (int y = g.top() + 4; y < edge; y += pitch + 2) {
            p.fillRect(QRect(x, y - t / 2, sw + 1, t), Qt::white);
            p.fillRect(QRect(x - 2, y + t / 2 - 1, sw + 5, 1), Qt::black);
        }
        p.fillRect(QRect(g.left(), edge - 1, sw + 7, 2), Qt::black);
    }
    if (setup_.window == 1 || setup_.window == 2) {
        const int x0 = b.x, y0 = b.y, w0 = b.w, h0 = b.h, e = b.e;
        const QColor gray = StoredColorToQColor(stored::clGray);
        auto seg = [&](int x1, int y1, int x2, int y2, int width) {
            p.setPen(QPen(gray, width));
            p.drawLine(x1, y1, x2, y2);
        };
        // Window 1 is a wing hinged at the right edge, window 2 one hinged at the bottom. The
        // thicker middle stroke is the free edge, and the wing reaches into the room box() kept
        // clear.
        if (setup_.window == 1) {
            seg(x0 + w0 - 4, y0 + 4, x0 + e + 4, y0 - e + 4, 4);
            seg(x0 + e + 4, y0 - e + 4, x0 + e + 4, y0 + w0 + e - 4, 6);
            seg(x0 + e + 4, y0 + w0 + e - 4, x0 + w0 - 4, y0 + h0 - 4, 4);
        } else {
            seg(x0 + 4, y0 + w0 - 4, x0 - e + 4, y0 + e, 4);
            seg(x0 - e + 4, y0 + e, x0 + w0 + e - 4, y0 + e, 6);
            seg(x0 + w0 + e - 4, y0 + e, x0 + w0 - 4, y0 + w0 - 4, 4);
        }
    }
    if (!setup_.noHeadline) {
        const QFont f = headFont().font();
        const int tw = textWidth(f, topText_);
        // The headline is left out unless it fits to the left of the box. With b.x = 147 a text
        // 100 wide starts at 23.
        if (tw + 4 < b.x) {
            p.setFont(f);
            p.setPen(StoredColorToQColor(headFont().color));
            textAt(p, (b.x - tw) / 2, h / 10, topText_);
        }
    }
    if (!setup_.noValue) {
        const QFont f = valueFont().font();
        const QString t = levelText();
        const int vw = textWidth(f, t) + 4;
        const int limit = levelSlats_ > 0 ? g.left() : g.left() - 3;
        // The value follows the same rule, measured against the glass instead of the box, since
        // its field is centred in the space on the left.
        if (vw + 4 < limit) {
            const int left = (b.x - vw) / 2;
            const int top = setup_.window != 0 ? h - th - b.y : (g.width() - 8) / 2 + b.y + 5;
            p.fillRect(QRect(left, top, vw + 10, th + 6), StoredColorToQColor(setup_.valColor));
            p.setFont(f);
            p.setPen(StoredColorToQColor(valueFont().color));
            textAt(p, left + 5, top + 3, t);
        }
    }
    // Drawn last, so that nothing covers the frame.
    if (selected()) selectionFrame(p, 2);
}
