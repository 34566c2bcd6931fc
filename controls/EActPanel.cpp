/*
 * Shows clickable shapes over a picture and turns mouse presses on them into ShapeButton reports.
 * Each shape keeps its description in rec and its current look in the widget, so marking changes
 * only the widget and normal() can restore it from rec. The event filter leads presses and
 * releases to pressShape() and releaseShape(). One shared timer counts both blinking and the
 * length of a press; it is started on demand and tick() stops it when neither is left.
 */
#include "controls/EActPanel.h"

#include "controls/pictures/PictureLoader.h"
#include "controls/ImageWidget.h"
#include "controls/StoredColor.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

Qt::PenStyle penStyleOf(ShapePen pen) {
    switch (pen) {
    case ShapePen::Dash: return Qt::DashLine;
    case ShapePen::Dot: return Qt::DotLine;
    case ShapePen::DashDot: return Qt::DashDotLine;
    case ShapePen::DashDotDot: return Qt::DashDotDotLine;
    case ShapePen::Clear: return Qt::NoPen;
    default: return Qt::SolidLine;
    }
}

} // namespace

// Pen, pen mode, pen width and fill are copied because the panel changes them later; shape type
// and brush are read from rec_ at each paint.
ShapeButtonWidget::ShapeButtonWidget(const TShapeBtnRec& rec, QWidget* parent)
    : QWidget(parent), pen(rec.PenStyle), penMode(rec.PenMode), penWidth(rec.PenWidth), fill(rec.Color), rec_(rec) {
    setGeometry(rec.Left, rec.Top, rec.Width, rec.Height);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
}

void ShapeButtonWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool noPen = pen == ShapePen::Clear || penMode == PenModeNop || penWidth <= 0;
    const int w = noPen ? 0 : penWidth;
    p.setPen(noPen ? QPen(Qt::NoPen) : QPen(QColor(Qt::black), w, penStyleOf(pen)));
    p.setBrush(rec_.BrushStyle == ShapeBrush::Clear ? QBrush(Qt::NoBrush) : QBrush(StoredColorToQColor(fill)));
    // The stroke is centred on the outline, so the shape shrinks by half the pen width on each
    // side: a 20 wide button with pen 3 gets a 17 wide outline.
    QRectF r = QRectF(rect()).adjusted(w / 2.0, w / 2.0, -w / 2.0, -w / 2.0);
    const ShapeKind kind = rec_.ShapeType;
    if (kind == ShapeKind::Square || kind == ShapeKind::RoundSquare || kind == ShapeKind::Circle) {
        // These kinds take the shorter side and are centred: 30 x 20 gives a 20 x 20 shape that
        // starts at x = 5.
        const qreal side = qMin(r.width(), r.height());
        r = QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
    }
    switch (kind) {
    case ShapeKind::RoundRect:
    case ShapeKind::RoundSquare: p.drawRoundedRect(r, r.width() / 4, r.height() / 4); break;
    case ShapeKind::Ellipse:
    case ShapeKind::Circle: p.drawEllipse(r); break;
    default: p.drawRect(r); break;
    }
}

TEActPanel::TEActPanel(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    timer_.setInterval(100);
    connect(&timer_, &QTimer::timeout, this, &TEActPanel::tick);
}

int TEActPanel::AddShape(const TShapeBtnRec& rec) {
    TShapeInfo info;
    info.rec = rec;
    const int index = ShapeCount();
    if (info.rec.ShapeID == 0) info.rec.ShapeID = index;
    info.button = new ShapeButtonWidget(info.rec, this);
    // The event filter finds the shape again through this index. It stays valid because entries
    // are only appended to shapes_.
    info.button->setProperty("shapeIndex", index);
    info.button->installEventFilter(this);
    info.button->setVisible(!hideShapes_);
    info.button->raise();
    shapes_.push_back(info);
    return index;
}

void TEActPanel::setBitmap(const QImage& picture) {
    if (!image_) {
        image_ = new ImageWidget(this);
        image_->setGeometry(rect());
        image_->setStretch(true);
        image_->show();
    }
    image_->setPicture(MakeTransparent(picture, kBlueKeyColour));
    image_->lower();
    for (TShapeInfo& s : shapes_)
        s.button->raise();
}

void TEActPanel::DeleteBitMap() {
    delete image_;
    image_ = nullptr;
}

void TEActPanel::setBgColor(std::int32_t colour) {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, StoredColorToQColor(colour));
    setPalette(pal);
}

ShapeButtonWidget* TEActPanel::shape(int idx) const { return valid(idx) ? shapes_[size_t(idx)].button : nullptr; }
int TEActPanel::shapeId(int idx) const { return valid(idx) ? shapes_[size_t(idx)].rec.ShapeID : -1; }
int TEActPanel::blinkTicks(int idx) const { return valid(idx) ? shapes_[size_t(idx)].timerTics : 0; }

// With duplicate ids the first shape wins. The -1 for an unknown id fails valid(), which is what
// makes the id forms ignore it.
int TEActPanel::indexOfId(int id) const {
    for (int i = 0; i < ShapeCount(); ++i)
        if (shapes_[size_t(i)].rec.ShapeID == id) return i;
    return -1;
}

// An invisible outline is made visible so that the mark can be seen. Clearing timerTics ends a
// running blink, so the new mark stays until it is reset.
void TEActPanel::mark(TShapeInfo& s, std::int32_t fill) {
    ShapeButtonWidget& b = *s.button;
    if (hideShapes_) b.show();
    if (b.pen == ShapePen::Clear) b.pen = ShapePen::Solid;
    if (b.penMode == PenModeNop) b.penMode = PenModeCopy;
    b.fill = fill;
    s.timerTics = 0;
    b.update();
}

// Leaves penWidth alone, since only a press changes it and the release takes that back.
void TEActPanel::normal(TShapeInfo& s) {
    ShapeButtonWidget& b = *s.button;
    if (hideShapes_) b.hide();
    b.fill = s.rec.Color;
    b.pen = s.rec.PenStyle;
    b.penMode = s.rec.PenMode;
    b.update();
}

void TEActPanel::SetShapeBtn(int idx) {
    if (valid(idx)) mark(shapes_[size_t(idx)], shapes_[size_t(idx)].rec.ColorAct);
}

void TEActPanel::ResetShapeBtn(int idx) {
    if (!valid(idx)) return;
    normal(shapes_[size_t(idx)]);
    shapes_[size_t(idx)].timerTics = 0;
}

void TEActPanel::BlinkShapeBtn(int idx, int ticks) {
    if (!valid(idx)) return;
    SetShapeBtn(idx);
    // Must follow SetShapeBtn(), which sets the count to 0. With 5 ticks the mark lasts about 500
    // ms; with 0 it stays.
    shapes_[size_t(idx)].timerTics = ticks;
    timer_.start();
}

void TEActPanel::SetShapeBtnColor(int idx, std::int32_t colour) {
    if (valid(idx)) mark(shapes_[size_t(idx)], colour);
}

void TEActPanel::ActivateShapeBtn(int idx, bool status) {
    if (valid(idx)) shapes_[size_t(idx)].button->setEnabled(status);
}

void TEActPanel::SetShapeBtnID(int id) { SetShapeBtn(indexOfId(id)); }
void TEActPanel::ResetShapeBtnID(int id) { ResetShapeBtn(indexOfId(id)); }
void TEActPanel::BlinkShapeBtnID(int id, int ticks) { BlinkShapeBtn(indexOfId(id), ticks); }
void TEActPanel::SetShapeBtnColorID(int id, std::int32_t colour) { SetShapeBtnColor(indexOfId(id), colour); }
void TEActPanel::ActivateShapeBtnID(int id, bool status) { ActivateShapeBtn(indexOfId(id), status); }

void TEActPanel::HideShapeBtns() {
    // From now on mark() shows a single shape and normal() hides it again, so a hidden panel can
    // still display its marked shapes.
    hideShapes_ = true;
    for (TShapeInfo& s : shapes_)
        s.button->hide();
}

void TEActPanel::ShowShapeBtns() {
    hideShapes_ = false;
    for (TShapeInfo& s : shapes_)
        s.button->show();
}

void TEActPanel::pressShape(int idx) {
    if (!valid(idx)) return;
    TShapeInfo& s = shapes_[size_t(idx)];
    ShapeButtonWidget& b = *s.button;
    if (b.pen == ShapePen::Clear) b.pen = ShapePen::Solid;
    if (b.penMode == PenModeNop) b.penMode = PenModeCopy;
    b.penWidth += 1;
    b.fill = s.rec.ColorPressed;
    b.update();
    // Each press begins as a short one with the count at 0; tick() may turn it into a long one
    // while the button is held.
    s.action = TPushAction::Short;
    timer_.start();
    mouseAction_ = true;
    mouseDownTics_ = 0;
    aktShape_ = idx;
}

void TEActPanel::releaseShape(int idx) {
    if (!valid(idx)) return;
    TShapeInfo& s = shapes_[size_t(idx)];
    ShapeButtonWidget& b = *s.button;
    // Takes back the extra pixel of pressShape(); the lower bound keeps a release without a press
    // from making the width negative.
    b.penWidth = qMax(0, b.penWidth - 1);
    // The look returns to the record's normal colours, not to a mark set before the press, so the
    // owner has to mark the shape again if it should look active.
    b.fill = s.rec.Color;
    b.pen = s.rec.PenStyle;
    b.penMode = s.rec.PenMode;
    b.update();
    // Shape 7 reports 7 after a short press and 1007 after a long one. The press state is cleared
    // before the signal, so a handler no longer finds a shape held.
    const int id = s.rec.ShapeID + (s.action == TPushAction::Long ? LongPressOffset : 0);
    mouseAction_ = false;
    aktShape_ = -1;
    emit ShapeButton(PanelID, id);
}

void TEActPanel::tick() {
    bool blinking = false;
    for (TShapeInfo& s : shapes_) {
        if (s.timerTics <= 0) continue;
        blinking = true;
        if (--s.timerTics == 0) normal(s);
    }
    if (mouseAction_) {
        ++mouseDownTics_;
        // The limit has to be exceeded, so the press turns long on the 11th tick, after about 1.1
        // s.
        if (mouseDownTics_ > LongPressTicks && valid(aktShape_)) {
            TShapeInfo& s = shapes_[size_t(aktShape_)];
            s.button->fill = s.rec.ColorLongPressed;
            s.button->update();
            s.action = TPushAction::Long;
        }
    }
    // A blink that ended in this tick still counts as blinking, so the timer stops one tick later.
    if (!mouseAction_ && !blinking) timer_.stop();
}

bool TEActPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) {
        const QVariant index = watched->property("shapeIndex");
        if (index.isValid() && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            if (event->type() == QEvent::MouseButtonPress) pressShape(index.toInt());
            else releaseShape(index.toInt());
            // The event ends here, so the shape widget itself does not handle the left button;
            // other buttons pass on.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
