/*
 * Gives a thread's body and its owner one shared run object that carries the stop flag, the
 * deadline and the wakes. The thread's lambda keeps its own reference to the run, so the run lives
 * until the body is done even after Stop has taken it out of run_. Stop and Join move the thread
 * out under the lock and join it without the lock, so other callers are not held up by a long
 * body.
 */
#include "common/WorkerThread.h"

#include <utility>

bool TWorkerRun::PastDeadline() const {
    if (!StopRequested()) return false;
    std::lock_guard lock(mutex_);
    return TClock::now() >= deadline_;
}

bool TWorkerRun::Pause(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // The condition is tested before waiting, so a wake given earlier ends the pause at once, and
    // a spurious wakeup goes back to waiting.
    changed_.wait_for(lock, timeout, [this] { return woken_ || StopRequested(); });
    // One pause uses up the wake, however many were given; the stop flag stays set, so each later
    // pause returns false at once.
    woken_ = false;
    return !StopRequested();
}

void TWorkerRun::Wake() {
    {
        std::lock_guard lock(mutex_);
        woken_ = true;
        changed_.notify_all();
    }
    if (ownWake_) ownWake_();
}

void TWorkerRun::RequestStop(TClock::time_point deadline) {
    {
        std::lock_guard lock(mutex_);
        // A further request can bring the deadline forward but not push it back: after RequestStop
        // has set it to now, a Stop with 500 ms to drain leaves it there.
        if (!StopRequested() || deadline < deadline_) deadline_ = deadline;
        // The flag is atomic, yet it is set under mutex_: otherwise a Pause that has just tested
        // its condition and not yet gone to sleep would miss the notification.
        stop_.store(true, std::memory_order_release);
        changed_.notify_all();
    }
    if (ownWake_) ownWake_();
}

bool TWorkerThread::Start(TBody body, std::function<void()> ownWake) {
    std::thread ended;
    {
        std::lock_guard lock(mutex_);
        if (run_ && !run_->Ended()) return false;
        // Assigning to a std::thread that is still joinable terminates the program, so the old one
        // is moved out first.
        ended = std::move(thread_);
        auto run = std::make_shared<TWorkerRun>();
        run->SetOwnWake(std::move(ownWake));
        run_ = run;
        thread_ = std::thread([run, body = std::move(body)] {
            body(*run);
            run->MarkEnded();
        });
    }
    if (ended.joinable()) ended.join(); // its body has returned: only its exit is left
    return true;
}

void TWorkerThread::Stop(std::optional<std::chrono::milliseconds> drainLimit) {
    std::shared_ptr<TWorkerRun> run;
    std::thread thread;
    {
        std::lock_guard lock(mutex_);
        run = std::move(run_);
        thread = std::move(thread_);
    }
    // Without a limit the deadline is time_point::max(), so PastDeadline stays false; the default
    // of 0 ms makes it true at once.
    if (run)
        run->RequestStop(drainLimit ? TWorkerRun::TClock::now() + *drainLimit : TWorkerRun::TClock::time_point::max());
    if (thread.joinable()) thread.join();
}

std::shared_ptr<TWorkerRun> TWorkerThread::CurrentRun() const {
    std::lock_guard lock(mutex_);
    return run_;
}

// The run's wakes are given outside mutex_: the body's own wake is the
// caller's code.
void TWorkerThread::RequestStop() {
    if (const auto run = CurrentRun()) run->RequestStop(TWorkerRun::TClock::now());
}

// The run stays current while it is joined, so no second one starts beside it.
void TWorkerThread::Join() {
    std::shared_ptr<TWorkerRun> run;
    std::thread thread;
    {
        std::lock_guard lock(mutex_);
        run = run_;
        thread = std::move(thread_);
    }
    if (thread.joinable()) thread.join();
    std::lock_guard lock(mutex_);
    // A Start may have put in a new run while this one was joined; that one must stay.
    if (run_ == run) run_.reset();
}

void TWorkerThread::Wake() {
    if (const auto run = CurrentRun()) run->Wake();
}

bool TWorkerThread::Running() const {
    std::lock_guard lock(mutex_);
    return run_ && !run_->Ended();
}

bool TWorkerThread::Started() const {
    std::lock_guard lock(mutex_);
    return thread_.joinable();
}
