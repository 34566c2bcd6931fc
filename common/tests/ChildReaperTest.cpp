/*
 * Starts real programs, hands their process ids to a TChildReaper and checks through the kernel
 * who collected them. The tests poll Pending() until it reaches zero and only then ask Reaped(),
 * since before that a child may still be running or uncollected. Two of them also call Stop() and
 * adopt again on the same reaper.
 */
#include "common/ChildReaper.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// The arguments come by value because posix_spawnp wants writable char pointers; they stay valid
// until it returns. Gives -1 when the program could not be started.
pid_t Spawn(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return pid;
}

bool WaitFor(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The child was collected: it is no longer ours to wait for.
bool Reaped(pid_t pid) {
    // WNOHANG gives 0 for a running child and its pid for an ended one, which this very call then
    // collects; only ECHILD counts as reaped.
    return waitpid(pid, nullptr, WNOHANG) < 0 && errno == ECHILD;
}

TEST(ChildReaperTest, CollectsChildrenAdoptedFromSeveralThreads) {
    TChildReaper reaper;
    std::vector<pid_t> pids(12, -1);
    std::vector<std::thread> threads;
    // Thread t fills every third slot, so thread 1 takes 1, 4, 7 and 10; no two threads share an
    // element and the vector never grows.
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&, t] {
            for (int i = t; i < 12; i += 3) {
                // Some exit at once, some while the worker already waits.
                pids[i] = i % 2 ? Spawn({"true"}) : Spawn({"sleep", "0.2"});
                reaper.Adopt(pids[i]);
            }
        });
    for (std::thread& t : threads)
        t.join();
    ASSERT_TRUE(WaitFor([&] { return reaper.Pending() == 0; }));
    for (pid_t pid : pids) {
        // Must come before Reaped(): waitpid(-1) asks about any child and would hide a failed
        // start.
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(Reaped(pid)) << pid;
    }
}

TEST(ChildReaperTest, StopLeavesAProgramStillRunningAndStartsAgain) {
    TChildReaper reaper;
    const pid_t longRunning = Spawn({"sleep", "30"});
    ASSERT_GT(longRunning, 0);
    reaper.Adopt(longRunning);
    reaper.Stop(); // does not wait for the program
    EXPECT_EQ(reaper.Pending(), 0u);
    // Signal 0 delivers nothing and only checks that the process exists.
    EXPECT_EQ(kill(longRunning, 0), 0);
    kill(longRunning, SIGKILL);
    EXPECT_EQ(waitpid(longRunning, nullptr, 0), longRunning); // still ours, not collected

    const pid_t quick = Spawn({"true"});
    reaper.Adopt(quick);
    ASSERT_TRUE(WaitFor([&] { return reaper.Pending() == 0; }));
    EXPECT_TRUE(Reaped(quick));
}

TEST(ChildReaperTest, StopWhileAdoptingFromAnotherThread) {
    TChildReaper reaper;
    std::vector<pid_t> pids;
    std::thread adopter([&] {
        for (int i = 0; i < 20; ++i) {
            pids.push_back(Spawn({"true"}));
            reaper.Adopt(pids.back());
        }
    });
    for (int i = 0; i < 5; ++i)
        reaper.Stop();
    // The adopter alone fills pids, so the list may be read only after this join.
    adopter.join();
    // Whatever Stop forgot is collected here; what the reaper kept, by it.
    ASSERT_TRUE(WaitFor([&] { return reaper.Pending() == 0; }));
    // Blocks until a forgotten child ends; for one already reaped it fails at once, which is fine.
    for (pid_t pid : pids)
        waitpid(pid, nullptr, 0);
    for (pid_t pid : pids)
        EXPECT_TRUE(Reaped(pid));
}

} // namespace
