/*
 * Draws the view's background, the screen border and the selection rectangle, and passes mouse
 * events and drops to callbacks, so the editing logic stays with whoever sets them. A callback
 * left empty is skipped. Drags are accepted only in the picker's format, and a drop delivers the
 * object index with its position.
 */
#include "config/viewedit/ViewCanvas.h"

#include "common/NumberParse.h"
#include "config/viewedit/SelectObjF.h"

#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

namespace quintor {

ViewCanvas::ViewCanvas(QWidget* parent) : QWidget(parent) {
    setAcceptDrops(true);
    // Without tracking, move events would arrive only while a button is held.
    setMouseTracking(true);
    setAutoFillBackground(true);
}

void ViewCanvas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!background.isNull()) p.drawImage(QPoint(0, 0), background);
    // Just the right and bottom edges are drawn: 1280 x 1024 gives lines at x = 1280 and y = 1024.
    // A width of 0 or less draws none.
    if (screenX > 0) {
        p.setPen(QPen(Qt::red, 1));
        p.drawLine(screenX, 0, screenX, screenY);
        p.drawLine(0, screenY, screenX, screenY);
    }
    if (marking && !focusRect.isNull()) {
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        // Dragging up or left gives a negative width or height, which normalized() turns round.
        p.drawRect(focusRect.normalized());
    }
}

void ViewCanvas::mousePressEvent(QMouseEvent* event) {
    setFocus();
    if (onPress) onPress(event);
}

void ViewCanvas::mouseMoveEvent(QMouseEvent* event) {
    if (onMove) onMove(event);
}

void ViewCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (onRelease) onRelease(event);
}

void ViewCanvas::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasFormat(QString::fromLatin1(kPickerMimeType))) event->acceptProposedAction();
}

void ViewCanvas::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasFormat(QString::fromLatin1(kPickerMimeType))) event->acceptProposedAction();
}

void ViewCanvas::dropEvent(QDropEvent* event) {
    // Only entries of the picker carry this format.
    const QByteArray data = event->mimeData()->data(QString::fromLatin1(kPickerMimeType));
    const auto number = ParseInt(std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
    if (!number) return;
    const int idx = *number;
    event->acceptProposedAction();
    if (onDropObject) onDropObject(idx, event->position().toPoint());
}

} // namespace quintor
