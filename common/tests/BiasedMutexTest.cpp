#include "common/BiasedMutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Locks as the owner until the bias stands (or the build cannot bias).
void OwnerLocksUntilBiased(TBiasedMutex& mutex) {
    for (unsigned i = 0; i <= TBiasedMutex::kQuietLocks && !mutex.Biased(); ++i) {
        std::lock_guard lock(mutex);
    }
}

// The owner counts in long runs while three threads count now and then, each
// its own way; every hundred rounds each of them waits until the owner has
// its bias back, so the owner's plain holds meet revocations whatever the
// machine's pace. A hold that two threads shared shows as a lost update.
TEST(BiasedMutex, OwnerAndOthersCountingLoseNoUpdate) {
    constexpr int kOtherRounds = 3000;
    TBiasedMutex mutex;
    long counter = 0;
    long ownerRounds = 0;
    std::atomic<int> othersDone{0};
    // How often the owner has seen its bias come back.
    std::atomic<int> biasRestored{0};
    std::atomic<int> claimed{-1};
    std::thread owner([&] {
        claimed = mutex.ClaimBias() ? 1 : 0;
        bool wasBiased = false;
        for (long i = 0; othersDone.load(std::memory_order_relaxed) < 3; ++i) {
            if (i % 7 == 0) {
                if (!mutex.try_lock()) mutex.lock();
                ++counter;
                mutex.unlock();
            } else {
                // A read and a later write: another thread inside the
                // hold in between loses its update.
                std::lock_guard lock(mutex);
                const long seen = counter;
                for (int spin = 0; spin < 20; ++spin) asm volatile("" ::: "memory");
                counter = seen + 1;
            }
            ++ownerRounds;
            const bool biased = mutex.Biased();
            if (biased && !wasBiased) biasRestored.fetch_add(1);
            wasBiased = biased;
        }
        mutex.ReleaseBias();
    });
    while (claimed.load() < 0) std::this_thread::yield();
    const bool canBias = claimed.load() == 1;
    auto other = [&](int way) {
        for (int i = 0; i < kOtherRounds; ++i) {
            const int restoredBefore = biasRestored.load();
            if (way == 0) {
                std::lock_guard lock(mutex);
                ++counter;
            } else if (way == 1) {
                std::unique_lock lock(mutex);
                ++counter;
            } else {
                if (!mutex.try_lock()) mutex.lock();
                ++counter;
                mutex.unlock();
            }
            // The owner restores its bias after quiet locks of its own: a
            // wait that needs no timing, since every thread that revokes
            // comes here or ends.
            if (canBias && i % 100 == 0) {
                while (biasRestored.load() == restoredBefore) std::this_thread::yield();
            }
        }
        othersDone.fetch_add(1);
    };
    std::vector<std::thread> others;
    for (int way = 0; way < 3; ++way) others.emplace_back(other, way);
    for (auto& t : others) t.join();
    owner.join();
    EXPECT_EQ(counter, ownerRounds + 3L * kOtherRounds);
    if (canBias) {
        EXPECT_GE(biasRestored.load(), 30);
    }
}

// Another thread waits while the owner holds under its bias, and gets in
// once the owner lets go; its visit revokes the bias, and the owner's quiet
// locks restore it.
TEST(BiasedMutex, OthersWaitForTheOwnersHoldAndRevokeTheBias) {
    TBiasedMutex mutex;
    // Without the kernel's barrier (or under the thread checker) the mutex
    // is its inner one: the waits still hold.
    const bool canBias = mutex.ClaimBias();
    OwnerLocksUntilBiased(mutex);
    EXPECT_EQ(mutex.Biased(), canBias);

    for (int round = 0; round < 20; ++round) {
        std::atomic<bool> got{false};
        std::atomic<bool> tried{false};
        std::atomic<bool> tryFailed{false};
        mutex.lock();
        std::thread other([&] {
            tryFailed = !mutex.try_lock();
            if (!tryFailed) mutex.unlock();
            tried = true;
            std::lock_guard lock(mutex);
            got = true;
        });
        while (!tried.load()) std::this_thread::yield();
        // Long enough, now and then, for the other thread to sleep in its wait.
        std::this_thread::sleep_for(round % 4 == 0 ? 20ms : 100us);
        EXPECT_FALSE(got.load()) << "round " << round;
        mutex.unlock();
        other.join();
        EXPECT_TRUE(got.load());
        EXPECT_TRUE(tryFailed.load()) << "round " << round;
        EXPECT_FALSE(mutex.Biased());
        OwnerLocksUntilBiased(mutex);
        EXPECT_EQ(mutex.Biased(), canBias);
    }
    mutex.ReleaseBias();
    EXPECT_FALSE(mutex.Biased());
}

// One owner at a time: a second thread's claim fails until the first
// releases; a thread that is not the owner cannot release.
TEST(BiasedMutex, OneOwnerAtATime) {
    TBiasedMutex mutex;
    if (!mutex.ClaimBias()) GTEST_SKIP() << "no process-wide barrier here";
    bool claimedByOther = true;
    std::thread([&] {
        claimedByOther = mutex.ClaimBias();
        mutex.ReleaseBias();
    }).join();
    EXPECT_FALSE(claimedByOther);
    OwnerLocksUntilBiased(mutex);
    EXPECT_TRUE(mutex.Biased());
    mutex.ReleaseBias();
    std::thread([&] {
        claimedByOther = mutex.ClaimBias();
        { std::lock_guard lock(mutex); }
        mutex.ReleaseBias();
    }).join();
    EXPECT_TRUE(claimedByOther);
    // Without an owner every thread takes the inner mutex.
    std::lock_guard lock(mutex);
    EXPECT_FALSE(mutex.Biased());
}

} // namespace
