// The way a child program is ended: its own stop request, then SIGTERM, then
// SIGKILL, each after its time, driven by a timer, so nobody waits. The owner
// says what each step does and tells the sequence when the program has ended.
#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

class TStopSequence : public QObject {
    Q_OBJECT
public:
    // How far the sequence went.
    enum class TStep { None, Request, Terminate, Kill };

    explicit TStopSequence(QObject* parent = nullptr);

    // The program's own way to end (none: the sequence begins with SIGTERM).
    // It must not block.
    void setRequest(std::function<void()> request);
    // Time the request and SIGTERM each get before the next step.
    void setTimes(std::chrono::milliseconds request, std::chrono::milliseconds terminate);

    // Begins the sequence (once until reset); terminate and kill signal the program.
    void begin(std::function<void()> terminate, std::function<void()> kill);
    // The program has ended: no further step.
    void ended();
    // Back to the start (a new program).
    void reset();
    TStep step() const { return step_; }

private:
    void next();

    QTimer timer_;
    std::function<void()> request_;
    std::function<void()> terminate_;
    std::function<void()> kill_;
    std::chrono::milliseconds requestTime_{3000};
    std::chrono::milliseconds terminateTime_{3000};
    TStep step_ = TStep::None;
};
