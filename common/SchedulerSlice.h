#pragma once
// A short scheduler slice for a thread that only answers peers. Where the kernel's
// fair scheduler takes a slice length per task (EEVDF, Linux 6.12 and later), a task
// with a shorter slice gets an earlier deadline when it wakes, so a thread that wakes
// for a request and sleeps again soon runs before busy tasks finish their longer
// slices. Its share of the CPU stays what its nice value gives: no spin and no
// priority raise.

#include <chrono>

// The shortest slice the kernel takes.
inline constexpr std::chrono::microseconds kShortSchedulerSlice{100};

// Asks the kernel for this slice for the calling thread, keeping its policy and nice
// value; true when it was taken. Threads it starts afterwards begin with the default
// slice. On a kernel or policy without slices per task it does nothing and answers
// false.
bool AskSchedulerSlice(std::chrono::microseconds slice = kShortSchedulerSlice);

// Whether the threads that serve peers ask for the short slice: yes unless
// DRAVIX_RPC_SHORT_SLICE=0 leaves them the kernel's default.
bool ShortSliceWanted();

// The slice of the thread with this id (0: the calling thread) as the kernel reports
// it; zero where it reports none.
std::chrono::microseconds SchedulerSliceOf(int tid);
inline std::chrono::microseconds CurrentSchedulerSlice() {
    return SchedulerSliceOf(0);
}
