// Counts the paint events a widget gets (an event filter; install it on the widget).
#pragma once

#include <QEvent>
#include <QObject>

class PaintCounter : public QObject {
public:
    PaintCounter() = default;
    explicit PaintCounter(QObject& widget) { widget.installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};
