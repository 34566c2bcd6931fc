// The drawing surface of the view editor: the view's background picture, the red
// border of the visualisation screen and the marking rectangle; it takes presses
// on empty space and drops from the object picker and hands them to the editor.
#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>

#include <functional>

class ViewCanvas : public QWidget {
public:
    explicit ViewCanvas(QWidget* parent = nullptr);

    QImage background;       // drawn unscaled at 0, 0
    int screenX = 0;         // visualisation screen; 0: no border
    int screenY = 0;
    QRect focusRect;         // the marking rectangle (drawn when marking)
    bool marking = false;

    std::function<void(QMouseEvent*)> onPress, onMove, onRelease;
    // A picker entry dropped at the point.
    std::function<void(int objIdx, const QPoint&)> onDropObject;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};
