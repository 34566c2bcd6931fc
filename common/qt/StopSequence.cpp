/*
 * Moves one step further on each call of next(): begin() makes the first call, the timer's
 * timeouts the later ones. After Kill no timer is started, so the sequence rests there.
 */
#include "common/qt/StopSequence.h"

TStopSequence::TStopSequence(QObject* parent) : QObject(parent) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer); // a program gets its whole grace time, never less
    connect(&timer_, &QTimer::timeout, this, &TStopSequence::next);
}

void TStopSequence::setRequest(std::function<void()> request) { request_ = std::move(request); }

void TStopSequence::setTimes(std::chrono::milliseconds request, std::chrono::milliseconds terminate) {
    requestTime_ = request;
    terminateTime_ = terminate;
}

void TStopSequence::begin(std::function<void()> terminate, std::function<void()> kill) {
    if (step_ != TStep::None) return;
    terminate_ = std::move(terminate);
    kill_ = std::move(kill);
    next();
}

// step_ stays as it is, so begin() does nothing until reset().
void TStopSequence::ended() { timer_.stop(); }

void TStopSequence::reset() {
    timer_.stop();
    step_ = TStep::None;
}

void TStopSequence::next() {
    switch (step_) {
    case TStep::None:
        if (request_) {
            step_ = TStep::Request;
            // Step and timer are set before the callback runs: if it calls ended() at once, the
            // timer is already there to be stopped.
            timer_.start(requestTime_);
            request_();
            return;
        }
        // Without a request the sequence goes straight to terminate.
        [[fallthrough]];
    case TStep::Request:
        step_ = TStep::Terminate;
        timer_.start(terminateTime_);
        if (terminate_) terminate_();
        return;
    case TStep::Terminate:
        step_ = TStep::Kill;
        if (kill_) kill_();
        return;
    case TStep::Kill:
        return;
    }
}
