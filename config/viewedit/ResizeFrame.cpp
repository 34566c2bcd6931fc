/*
 * Surrounds a control with eight drag handles and turns mouse events into moves and size changes
 * of that control. The constructor takes over the control's tooltip and cursor and filters the
 * events of the handles, the control and its inner widgets. eventFilter() passes them to press(),
 * move() and release(), which share dragging_ and the grabbed point downX_/downY_. After a step,
 * move() places the handles anew and emits geometryChanged(). detach() gives the control back its
 * tooltip and cursor; the destructor calls it too.
 */
#include "config/viewedit/ResizeFrame.h"

#include "controls/viewrules/Geometry.h"

#include <QCursor>
#include <QLabel>
#include <QMouseEvent>
#include <QWidget>

namespace quintor {

namespace {

// Indexed like handles_: 1 and 4 size vertically, 6 and 7 horizontally, the others diagonally.
// HandlePositions(), ResizeByHandle() and the groups hidden through dirs use the same numbers, so
// the order must not change in one place alone.
constexpr Qt::CursorShape kHandleCursors[8] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor,
                                               Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor,
                                               Qt::SizeHorCursor,   Qt::SizeHorCursor};

Box BoxOf(const QWidget* w) { return {w->x(), w->y(), w->width(), w->height()}; }

} // namespace

ResizeFrame::ResizeFrame(QWidget* control, bool showPos, int pointSize, int grid, int dirs, int objIdx)
    : comp_(control), objIdx_(objIdx), showPos_(showPos), pointSize_(pointSize), gridSize_(grid) {
    moveSize_ = MoveDeadZone(grid, false);
    memToolTip_ = control->toolTip();
    control->setToolTip(QString());
    // Handles and label become siblings of the control, since children would be clipped at its
    // edges.
    QWidget* parent = control->parentWidget();
    for (int i = 0; i < 8; ++i) {
        auto* h = new QWidget(parent);
        h->setAutoFillBackground(true);
        QPalette pal = h->palette();
        pal.setColor(QPalette::Window, Qt::black);
        h->setPalette(pal);
        h->resize(pointSize, pointSize);
        h->setCursor(kHandleCursors[i]);
        h->installEventFilter(this);
        h->show();
        handles_[static_cast<size_t>(i)] = h;
    }
    // cursor() also reports a cursor inherited from the parent. The attribute tells whether the
    // control had its own, so that detach() knows whether to set or unset it.
    hadCursor_ = control->testAttribute(Qt::WA_SetCursor);
    memCursor_ = control->cursor().shape();
    control->setCursor(Qt::SizeAllCursor);
    // dirs is a bit mask: 1 allows moving, 2 the horizontal handles, 4 the vertical ones, 8 the
    // corners. With 3 the control can be moved and only handles 6 and 7 remain; 15 leaves
    // everything on.
    if (dirs < 15) {
        if (!(dirs & 1)) {
            lockPosition_ = true;
            control->setCursor(memCursor_);
        }
        auto hide = [this](std::initializer_list<int> which) {
            for (int i : which) handles_[static_cast<size_t>(i)]->hide();
        };
        if (!(dirs & 2)) hide({6, 7});
        if (!(dirs & 4)) hide({1, 4});
        if (!(dirs & 8)) hide({0, 2, 3, 5});
    }
    placeHandles();
    control->installEventFilter(this);
    // A mouse press on an inner widget goes to that widget first, so the control's own filter
    // would miss it.
    for (QWidget* child : control->findChildren<QWidget*>()) child->installEventFilter(this);
    label_ = new QLabel(parent);
    label_->setAutoFillBackground(true);
    QPalette pal = label_->palette();
    pal.setColor(QPalette::Window, Qt::yellow);
    label_->setPalette(pal);
    label_->resize(80, 16);
    label_->hide();
}

ResizeFrame::~ResizeFrame() {
    detach();
}

// May run more than once. The handles are deleted later because the call can come from a handle's
// own mouse event, by way of childCommand(). Once comp_ is null, eventFilter(), move() and
// placeHandles() do nothing.
void ResizeFrame::detach() {
    dragging_ = false;
    for (const QPointer<QWidget>& h : handles_)
        if (h) {
            h->hide();
            h->deleteLater();
        }
    if (label_) {
        label_->hide();
        label_->deleteLater();
    }
    if (comp_) {
        comp_->removeEventFilter(this);
        for (QWidget* child : comp_->findChildren<QWidget*>()) child->removeEventFilter(this);
        comp_->setToolTip(memToolTip_);
        if (hadCursor_)
            comp_->setCursor(memCursor_);
        else
            comp_->unsetCursor();
        comp_ = nullptr;
    }
}

void ResizeFrame::setGridSize(int grid) {
    gridSize_ = grid;
    moveSize_ = MoveDeadZone(grid, true);
    if (comp_) {
        // Takes the middle of the control as the grabbed point, 50/20 for a size of 100 x 40,
        // until the next press() sets it.
        downX_ = comp_->width() / 2;
        downY_ = comp_->height() / 2;
    }
}

void ResizeFrame::placeHandles() {
    if (!comp_) return;
    const auto pos = HandlePositions(BoxOf(comp_), pointSize_);
    for (int i = 0; i < 8; ++i) {
        if (!handles_[static_cast<size_t>(i)]) continue;
        handles_[static_cast<size_t>(i)]->move(pos[static_cast<size_t>(i)].left, pos[static_cast<size_t>(i)].top);
        // Raised each time, so that other widgets of the same parent do not cover the handles.
        handles_[static_cast<size_t>(i)]->raise();
    }
}

void ResizeFrame::pressControl(const QPoint& pos, Qt::MouseButtons buttons) { press(comp_, pos, buttons); }

void ResizeFrame::press(QWidget* source, const QPoint& pos, Qt::MouseButtons buttons) {
    // The right button wins even when the left one is held as well, and it starts no drag.
    if (buttons & Qt::RightButton) {
        // The receiver may end the frame: it is then deleted later, not under this call.
        emit childCommand();
        return;
    }
    downX_ = pos.x();
    downY_ = pos.y();
    dragging_ = true;
    if (showPos_ && label_) label_->show();
    (void)source;
}

void ResizeFrame::move(QWidget* source, const QPoint& pos) {
    if (!dragging_ || !comp_) return;
    const int x = pos.x(), y = pos.y();
    if (source == comp_) {
        // With a locked position only the move is skipped; the label and geometryChanged() still
        // follow.
        if (!lockPosition_) {
            const MoveStep s = GridMove(comp_->x(), comp_->y(), x - downX_, y - downY_, gridSize_, moveSize_);
            if (!s.moved) return;
            // x and y are relative to the control. Grabbed at 10 with the pointer now at 18, the
            // difference is 8; once the control has followed by 8, the pointer is at 10 again and
            // the difference is 0.
            comp_->move(s.left, s.top);
            // Keep the grabbed point under the pointer.
            if (gridSize_ >= 2) QCursor::setPos(comp_->mapToGlobal(QPoint(downX_, downY_)));
            if (comp_->parentWidget()) comp_->parentWidget()->update();
        }
        if (showPos_) label_->setText(QStringLiteral("[%1/%2]").arg(comp_->x()).arg(comp_->y()));
    } else {
        int idx = 0;
        while (idx < 8 && handles_[static_cast<size_t>(idx)] != source) ++idx;
        // The source is neither the control nor one of the handles.
        if (idx >= 8) return;
        // Here the pointer and the grabbed point are relative to the handle, so its own place in
        // the parent is passed along.
        const Box b = ResizeByHandle(BoxOf(comp_), idx, x, y, downX_, downY_, {source->x(), source->y()});
        comp_->setGeometry(b.left, b.top, b.width, b.height);
        if (showPos_) label_->setText(QStringLiteral("[%1/%2]").arg(b.width).arg(b.height));
    }
    placeHandles();
    if (showPos_) {
        QWidget* origin = source == comp_ ? comp_.data() : source;
        // Converts to the parent's coordinates, in which the label lies, 10 below the pointer: an
        // origin at 100/50 and a pointer at 10/5 give 110/65.
        label_->move(x + origin->x(), y + origin->y() + 10);
        label_->raise();
    }
    emit geometryChanged();
}

void ResizeFrame::release() {
    if (!dragging_) return;
    dragging_ = false;
    if (label_) label_->hide();
}

bool ResizeFrame::eventFilter(QObject* watched, QEvent* event) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || !comp_) return false;
    bool isHandle = false;
    for (const QPointer<QWidget>& h : handles_) isHandle = isHandle || h == w;
    // An inner widget stands for the whole control. Its positions are mapped below: 3/4 in a child
    // lying at 20/10 becomes 23/14.
    QWidget* source = isHandle ? w : comp_.data();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // On a handle, a double click counts as a further press.
        if (event->type() == QEvent::MouseButtonDblClick && !isHandle) return false; // the editor's double click
        auto* me = static_cast<QMouseEvent*>(event);
        press(source, isHandle ? me->position().toPoint() : w->mapTo(source, me->position().toPoint()),
              me->buttons() | me->button());
        return true;
    }
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(event);
        // w is the control or one of its inner widgets.
        move(source, isHandle ? me->position().toPoint() : w->mapTo(source, me->position().toPoint()));
        // Outside a drag the event goes on to the widget; presses and releases are kept from it,
        // so that it does not react to clicks.
        return dragging_;
    }
    case QEvent::MouseButtonRelease:
        release();
        return true;
    default: return false;
    }
}

} // namespace quintor
