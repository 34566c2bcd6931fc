// Collects the exits of started programs that nobody waits for, so that they
// leave no zombies behind: one worker thread waits in the kernel on each
// adopted child's process descriptor and on its own wake. A program may outlive
// the reaper: Stop forgets the children still running (the system reaps them
// once this process has ended).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <mutex>
#include <vector>

#include "common/WorkerThread.h"

class TChildReaper {
public:
    TChildReaper();
    ~TChildReaper();
    TChildReaper(const TChildReaper&) = delete;
    TChildReaper& operator=(const TChildReaper&) = delete;

    // Takes over collecting pid's exit, a child of this process; starts the
    // worker on first use.
    void Adopt(pid_t pid);
    // Ends the worker; children that have exited are collected, the others
    // forgotten.
    void Stop();
    // Children adopted and not yet collected.
    std::size_t Pending() const;

    // The process's one reaper.
    static TChildReaper& Shared();

private:
    struct Child {
        pid_t Pid;
        int Fd; // process descriptor, -1 when the system gives none
    };
    void Run(TWorkerRun& run);
    void Signal();
    // Collects every child that has exited and closes its descriptor; on the
    // worker or after it was joined.
    void CollectExited();

    const int wakeFd_; // event descriptor: a child was adopted, or stop
    mutable std::mutex mutex_; // leaf: guards children_
    std::vector<Child> children_;
    TWorkerThread worker_;
};
