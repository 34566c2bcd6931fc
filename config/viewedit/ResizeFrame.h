// The frame around the one selected control of the view editor: eight handles and
// a yellow position label. Dragging the control moves it (snapping to the grid
// outside a dead zone), dragging a handle resizes it (never below 10 x 10), a right
// press on either asks for the object menu. While it exists it takes the control's
// mouse presses; destroying it gives them back.
#pragma once

#include <QObject>
#include <QPointer>

#include <array>

#include <QLabel>
class QWidget;

namespace quintor {

class ResizeFrame : public QObject {
    Q_OBJECT
public:
    // dirs: 1 moving, 2 side handles, 4 top and bottom handles, 8 corners;
    // objIdx: the framed object.
    ResizeFrame(QWidget* control, bool showPos, int pointSize, int grid, int dirs = 15, int objIdx = -1);
    ~ResizeFrame() override;

    QWidget* control() const { return comp_; }
    int objIdx() const { return objIdx_; }
    bool lockPosition() const { return lockPosition_; }
    int gridSize() const { return gridSize_; }
    int moveSize() const { return moveSize_; }
    // A grid change from outside: new dead zone, press point the control's centre.
    void setGridSize(int grid);
    QWidget* handle(int i) const { return handles_[static_cast<size_t>(i)]; }
    QLabel* positionLabel() const { return label_; }
    bool dragging() const { return dragging_; }

    // Gives the control its mouse back and takes the handles away (the frame stays
    // an empty object until deleted).
    void detach();
    // The control was pressed through the editor (the press that made the frame).
    void pressControl(const QPoint& posInControl, Qt::MouseButtons buttons);

signals:
    // Right press on the control or a handle (the object menu).
    void childCommand();
    // The control moved or changed its size.
    void geometryChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void press(QWidget* source, const QPoint& pos, Qt::MouseButtons buttons);
    void move(QWidget* source, const QPoint& pos);
    void release();
    void placeHandles();

    QPointer<QWidget> comp_;
    int objIdx_ = -1;
    std::array<QPointer<QWidget>, 8> handles_{};
    QPointer<QLabel> label_;
    bool showPos_ = true;
    bool lockPosition_ = false;
    int pointSize_ = 5;
    int gridSize_ = 0;
    int moveSize_ = 0;
    bool dragging_ = false;
    int downX_ = 0, downY_ = 0;
    Qt::CursorShape memCursor_ = Qt::ArrowCursor;
    bool hadCursor_ = false;
    QString memToolTip_;
};

} // namespace quintor
