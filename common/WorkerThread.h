// One worker thread: started with a body, asked to stop, joined. The body
// pauses only through its run (TWorkerRun::Pause), which waits in the kernel
// and wakes at once on Wake and on Stop, so a stop never waits out a pause.
// A long-lived body that waits on a wake of its own (an event descriptor, a
// dispatcher) gives it at Start: Wake, RequestStop and Stop give it too.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// What the body of one run sees. Each Start makes a new run, so a run that is
// still ending never sees the stop state of the next.
class TWorkerRun {
public:
    using TClock = std::chrono::steady_clock;

    bool StopRequested() const { return stop_.load(std::memory_order_acquire); }
    // True once a stop was asked and its deadline has passed: the body gives
    // up what it still does.
    bool PastDeadline() const;
    // Waits up to timeout for a wake or a stop; false when a stop was asked.
    // A wake given while the body was busy ends the next pause at once.
    bool Pause(std::chrono::milliseconds timeout);
    void Wake();
    void RequestStop(TClock::time_point deadline);
    // The body's own wake, given after the run's state changed; set before the
    // thread starts, then only read.
    void SetOwnWake(std::function<void()> wake) { ownWake_ = std::move(wake); }
    bool Ended() const { return ended_.load(std::memory_order_acquire); }
    void MarkEnded() { ended_.store(true, std::memory_order_release); }

private:
    mutable std::mutex mutex_; // leaf
    std::condition_variable changed_;
    bool woken_ = false;                            // guarded by mutex_
    TClock::time_point deadline_ = TClock::time_point::max(); // guarded by mutex_
    std::atomic<bool> stop_{false};
    std::atomic<bool> ended_{false};
    std::function<void()> ownWake_;
};

class TWorkerThread {
public:
    using TBody = std::function<void(TWorkerRun&)>;

    TWorkerThread() = default;
    ~TWorkerThread() { Stop(); }
    TWorkerThread(const TWorkerThread&) = delete;
    TWorkerThread& operator=(const TWorkerThread&) = delete;

    // Runs body on a new thread; false (and nothing starts) while a run has
    // not ended. A run that ended by itself is joined first. ownWake: what
    // ends the body's own wait (none: it pauses only through its run); it
    // must not block.
    bool Start(TBody body, std::function<void()> ownWake = {});
    // Asks the run to stop, wakes its pause and joins it. The body may go on
    // for drainLimit (none: as long as it likes; PastDeadline tells it when
    // the time is up).
    void Stop(std::optional<std::chrono::milliseconds> drainLimit = std::chrono::milliseconds(0));
    // Asks the run to stop and gives its wakes without waiting for it, so that
    // several threads can be asked at once before each is stopped.
    void RequestStop();
    // Waits until the body returns by itself (a stop signal of its own ended
    // it), without asking it to stop, and joins the thread.
    void Join();
    // Ends the current run's pause early.
    void Wake();
    // A run was started and its body has not returned.
    bool Running() const;
    // A run was started and its thread not yet joined by Stop or Join (its
    // body may have returned).
    bool Started() const;

private:
    std::shared_ptr<TWorkerRun> CurrentRun() const;

    mutable std::mutex mutex_; // leaf: guards run_ and thread_, held only to swap them
    std::shared_ptr<TWorkerRun> run_;
    std::thread thread_;
};
