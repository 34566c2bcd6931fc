// A busy flag: one atomic test-and-set that a thread holds for a few entries
// and never across a wait. A thread that finds it taken (or the guarded queue
// full) and may try again waits in the kernel until the flag is released
// after a change, at most the pause between two tries; it is never woken by a
// holder that changed nothing, so full queues do not make waiters spin.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

class TBusyFlag {
public:
    TBusyFlag() = default;
    TBusyFlag(const TBusyFlag&) = delete;
    TBusyFlag& operator=(const TBusyFlag&) = delete;

    bool TryTake() { return !busy_.exchange(true, std::memory_order_acquire); }
    // After a change: releases and wakes the waiters.
    void Release();
    // Nothing changed (the queue was full): releases without a wake.
    void GiveBack() { busy_.store(false, std::memory_order_release); }
    bool IsBusy() const { return busy_.load(std::memory_order_relaxed); }

    // How many releases there were: read before a try, so a release between
    // the try and the wait still ends the wait.
    unsigned Releases() const { return releases_.load(std::memory_order_seq_cst); }
    // Waits up to pause for a Release after the one counted in seen.
    void WaitForRelease(unsigned seen, std::chrono::milliseconds pause);

    // Takes the flag when usable(), which runs with the flag held, agrees;
    // checks at most `checks` times with a pause between two checks, each
    // pause ended early by a release. False when it gave up; the flag is
    // then not held.
    template <class Usable> bool TakeWithin(int checks, std::chrono::milliseconds pause, Usable usable) {
        for (int check = 1;; ++check) {
            const unsigned seen = Releases();
            if (TryTake()) {
                if (usable()) return true;
                GiveBack();
            }
            if (check >= checks) return false;
            WaitForRelease(seen, pause);
        }
    }
    bool TakeWithin(int checks, std::chrono::milliseconds pause) {
        return TakeWithin(checks, pause, [] { return true; });
    }

private:
    std::atomic<bool> busy_{false};
    std::atomic<int> waiters_{0};
    std::atomic<unsigned> releases_{0};
    std::mutex mutex_; // leaf: orders a release against a waiter going to sleep
    std::condition_variable released_;
};
