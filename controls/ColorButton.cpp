/*
 * Paints a push button by hand, from the outside in. The rectangle r starts as the whole button
 * and shrinks with each frame drawn, and what is left gets the face colour, the caption and the
 * owner's extra drawing. The setters store a value and ask for a repaint.
 */
#include "controls/ColorButton.h"

#include "controls/StoredColor.h"

#include <QMouseEvent>
#include <QPainter>

ColorButton::ColorButton(QWidget* parent) : QPushButton(parent), face_(stored::clBtnFace) {}

void ColorButton::setFaceColor(std::int32_t colour) { face_ = colour; update(); }
void ColorButton::setFontColor(std::int32_t colour) { fontColor_ = colour; update(); }
void ColorButton::setSelected(bool on) { selected_ = on; update(); }

// Qt sends a double click in place of the second press, so it is handed on as a press.
void ColorButton::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void ColorButton::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::EnabledChange) update();
}

void ColorButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QRect r = rect();
    const bool pushed = isDown();
    const bool focused = isDefault() || hasFocus();
    // Draws one line around r and then shrinks r by a pixel on each side. The -1 is needed because
    // drawRect() covers one pixel more than the given size.
    auto outline = [&](std::int32_t colour) {
        p.setPen(StoredColorToQColor(colour));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(0, 0, -1, -1));
        r.adjust(1, 1, -1, -1);
    };
    if (focused) outline(stored::clWindowFrame);
    if (pushed) {
        p.fillRect(r, StoredColorToQColor(stored::clBtnFace));
        outline(stored::clBtnShadow);
        // The face and caption move right and down by a pixel, which makes the button look
        // pressed.
        r.translate(1, 1);
    } else {
        // Raised button frame, two pixels.
        auto edge = [&](const QColor& tl, const QColor& br) {
            p.fillRect(QRect(r.left(), r.top(), r.width(), 1), tl);
            p.fillRect(QRect(r.left(), r.top(), 1, r.height()), tl);
            // Drawn after the light lines, so the dark ones own the two shared corners.
            p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), br);
            p.fillRect(QRect(r.right(), r.top(), 1, r.height()), br);
            r.adjust(1, 1, -1, -1);
        };
        edge(StoredColorToQColor(stored::clBtnHighlight), QColor(0x40, 0x40, 0x40));
        edge(StoredColorToQColor(0xFF000016), StoredColorToQColor(stored::clBtnShadow));
    }
    // A raised button of 100 by 30 with focus has lost three pixels per side by now, leaving a
    // face of 94 by 24.
    p.fillRect(r, StoredColorToQColor(face_));
    QFont f = font();
    f.setStyleStrategy(QFont::NoAntialias);
    p.setFont(f);
    if (!isEnabled()) {
        p.setPen(Qt::white);
        // A white copy one pixel off under the grey caption gives the engraved look of a disabled
        // button.
        p.drawText(r.translated(1, 1), Qt::AlignCenter | Qt::TextSingleLine, text());
        p.setPen(StoredColorToQColor(stored::clBtnShadow));
        p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, text());
    } else {
        p.setPen(StoredColorToQColor(fontColor_));
        p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, text());
    }
    // Runs before the focus and selection frames, so these stay visible over the owner's drawing.
    if (onDrawButton_) onDrawButton_(p, r);
    if (isDefault() && hasFocus()) {
        p.setPen(QPen(StoredColorToQColor(stored::clWindowFrame), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect().adjusted(4, 4, -5, -5));
    }
    if (selected_) {
        p.setPen(QPen(Qt::red, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(2, 2, width() - 5, height() - 5));
    }
}
