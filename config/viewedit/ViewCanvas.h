// The drawing surface of the view editor: the view's background picture, the red
// border of the visualisation screen and the marking rectangle; it takes presses
// on empty space and drops from the object picker and hands them to the editor.
#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>

#include <functional>
#include <utility>

namespace quintor {

class ViewCanvas : public QWidget {
public:
    explicit ViewCanvas(QWidget* parent = nullptr);

    using MouseHandler = std::function<void(QMouseEvent*)>;
    // A picker entry dropped at the point.
    using DropHandler = std::function<void(int objIdx, const QPoint&)>;

    // Drawn unscaled at 0, 0 (painted at the next update).
    void setBackground(const QImage& image) { background = image; }
    // The visualisation screen; width 0: no border.
    void setScreen(int width, int height) {
        screenX = width;
        screenY = height;
    }
    QSize screen() const { return {screenX, screenY}; }
    // The marking rectangle, drawn from a press at p until stopMarking.
    void startMarking(const QPoint& p) {
        focusRect = QRect(p, QSize(0, 0));
        marking = true;
    }
    void extendMarking(const QPoint& p) { focusRect.setBottomRight(p); }
    void stopMarking() { marking = false; }
    QRect markingRect() const { return focusRect; }

    void setPressHandler(MouseHandler h) { onPress = std::move(h); }
    void setMoveHandler(MouseHandler h) { onMove = std::move(h); }
    void setReleaseHandler(MouseHandler h) { onRelease = std::move(h); }
    void setDropHandler(DropHandler h) { onDropObject = std::move(h); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QImage background;
    int screenX = 0;
    int screenY = 0;
    QRect focusRect;
    bool marking = false;
    MouseHandler onPress, onMove, onRelease;
    DropHandler onDropObject;
};

} // namespace quintor
