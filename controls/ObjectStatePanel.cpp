/*
 * Shows an object's name with its current state, as a picture with a value box in mode 1 or as a
 * coloured field in mode 2. setup() stores the object's data and creates the child for the mode;
 * after that showValue() looks up the state's text and picture by number, lays the panel out and
 * asks for a repaint. Left clicks on the child or the panel itself end in the same handler, called
 * with the object's index.
 */
#include "controls/ObjectStatePanel.h"

#include "common/qt/TextFields.h"
#include "controls/pictures/PictureLoader.h"
#include "controls/StoredColor.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

// Children pass their clicks to the panel's handler.
template <class Base>
class ClickChild : public Base {
public:
    ClickChild(QWidget* parent, std::function<void()> click) : Base(parent), click_(std::move(click)) {}

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && click_) click_();
    }

private:
    std::function<void()> click_;
};

} // namespace

ObjectStatePanel::ObjectStatePanel(QWidget* parent) : PanelBase(parent) {}

void ObjectStatePanel::setup(const Setup& s) {
    setup_ = s;
    // Forces the next showValue through, even with an unchanged value, because the texts behind it
    // may be new.
    shown_ = false;
    const int mode = s.mode;
    mode_ = mode;
    const int w = textWidth(font(), setup_.objBez);
    const int th = textHeight(font());
    auto click = [this] {
        if (onClick_) onClick_(setup_.objIdx);
    };
    if (mode == 1) {
        image_ = new ClickChild<ImageWidget>(this, click);
        image_->setCursor(cursor());
        // An area 80 high gives a margin of 10 and a square of 60.
        const int top = areaHeight() / 8;
        const int side = areaHeight() - 2 * top;
        image_->setGeometry(0, top, side, side);
        // width() - areaWidth() is the part outside the content area; added back, the area itself
        // becomes w + side.
        if (areaWidth() < w) resize(w + side + (width() - areaWidth()), height());
        image_->move(areaWidth() - side - side / 4, top);
        image_->setStretch(true);
    } else if (mode == 2) {
        field_ = new ClickChild<PanelBase>(this, click);
        field_->setCursor(cursor());
        const int top = areaHeight() / 8;
        const int side = areaHeight() - 2 * top;
        field_->resize(side, side);
        if (areaWidth() < w) resize(w + side + th + (width() - areaWidth()), height());
        field_->move(areaWidth() - top - side, top);
        QFont f(QStringLiteral("MS Sans Serif"));
        f.setPixelSize(std::max(1, areaHeight() / 3));
        f.setBold(true);
        field_->setFont(f);
    }
    relayout();
}

void ObjectStatePanel::showValue(int value) {
    // A value repeated changes nothing; a new one marks the panel for the next paint.
    if (shown_ && topText_ == setup_.objBez && wertIndex_ == value) return;
    shown_ = true;
    topText_ = setup_.objBez;
    wertIndex_ = value;
    updateState();
    relayout();
    update();
}

void ObjectStatePanel::updateState() {
    // States count from 0 but their keys from 1: value 0 reads "1Z:" and "1B:".
    const QString n = QString::number(wertIndex_ + 1);
    valueTxt_ = GetKeyField(n + QStringLiteral("Z:"), setup_.typInfo);
    if (mode_ == 1 && image_) {
        const QString ref = GetKeyField(n + QStringLiteral("B:"), setup_.typInfoB);
        const bool hasPath = ref.contains(u'/') || ref.contains(u'\\');
        // through the picture cache: each state's picture is decoded once per file
        QImage pic;
        bool show = false;
        // A failed load leaves the previous picture standing; a reference that loads nothing
        // without an error clears it.
        if (ReadImagePicture(pic, show, ' ', ref, '1', kBlueKeyColour, hasPath ? QString() : setup_.bitmapDir)) {
            if (!show) pic = QImage();
            image_->setStretch(!(image_->width() >= pic.width() && image_->height() >= pic.height()));
            image_->setPicture(pic);
        }
    } else if (mode_ == 2 && field_) {
        field_->setCaption(valueTxt_);
        field_->setColor(wertIndex_ == 1 ? stored::clRed : stored::clLime);
    }
}

void ObjectStatePanel::relayout() {
    const QFont head = headFont().font();
    const int hw = textWidth(head, topText_);
    const int extra = width() - areaWidth();
    if (areaWidth() < hw) {
        // After this the area is at least 15 wider than the heading, so the repeated call skips
        // this branch and the recursion ends.
        resize(hw + 15 + (mode_ == 1 && image_ ? image_->width() : 0) + extra, height());
        return; // resizeEvent comes back here
    }
    if (image_) image_->move(areaWidth() - image_->width() - image_->width() / 4, areaHeight() / 8);
}

void ObjectStatePanel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && onClick_) onClick_(setup_.objIdx);
}

void ObjectStatePanel::paintContent(QPainter& p) {
    const int w = areaWidth(), h = areaHeight(), bw = frameWidth();
    const QFont head = headFont().font();
    p.setFont(head);
    p.setPen(StoredColorToQColor(headFont().color));
    int th = textHeight(head);
    // An eighth of the height the text leaves free, plus the frame: h = 80, th = 16 and bw = 2
    // give 8 + 2 = 10.
    const int a = (h - th) / 8 + bw;
    textAt(p, th / 2 + bw, a, topText_);
    const QFont val = valueFont().font();
    p.setFont(val);
    th = textHeight(val);
    // In mode 2 the value stands in the child field's caption instead.
    if (mode_ == 1) {
        // Values of up to three characters share the width of four digits, so the box does not
        // change size between them.
        const int tw = textWidth(val, valueTxt_.size() <= 3 ? QStringLiteral("2222") : valueTxt_);
        const QRect box((w - tw) / 2, h - th - bw - a, tw + 6, th + 3);
        p.fillRect(box, StoredColorToQColor(setup_.valColor));
        p.setPen(StoredColorToQColor(valueFont().color));
        textAt(p, box.left() + (box.width() - textWidth(val, valueTxt_)) / 2, box.top(), valueTxt_);
    }
    if (selected()) selectionFrame(p, 1);
}
