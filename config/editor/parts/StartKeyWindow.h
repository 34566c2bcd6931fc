// The main window's key window of the start-up step: for a while (rounds of 10 ms)
// a key press switches the hardware off and skips loading the last project. Below
// the widgets: the window passes the key presses on and goes on with its start-up
// when the key window closes (by its time, or by the first press).
#pragma once

#include <QObject>
#include <QTimer>

namespace quintor {

class TStartKeyWindow : public QObject {
    Q_OBJECT
public:
    explicit TStartKeyWindow(QObject* parent = nullptr);

    // How long the window stays open, in rounds of 10 ms (the tests' own pacing).
    void setRounds(int rounds) { rounds_ = rounds; }
    // Opens the window afresh (no key pressed yet): timedOut follows unless a key
    // closes it first.
    void open();
    // Closes it without timedOut.
    void close() { timer_.stop(); }
    bool isOpen() const { return timer_.isActive(); }

    // What a key press did.
    struct Press {
        bool first = false;        // the first press of the run (the window beeps once)
        bool closedWindow = false; // it closed the open window
    };
    // A key was pressed (in the window or later in the start-up step): the
    // hardware goes off and the last project is not loaded.
    Press press();
    bool pressed() const { return pressed_; }
    bool skipAutoLoad() const { return skipAutoLoad_; }

signals:
    // The window's time ran out without a key.
    void timedOut();

private:
    QTimer timer_;
    int rounds_ = 100;
    bool pressed_ = false;
    bool skipAutoLoad_ = false;
    bool beeped_ = false;
};

} // namespace quintor
