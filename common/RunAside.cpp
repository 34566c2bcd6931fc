#include "common/RunAside.h"

#include <atomic>
#include <thread>

void RunAside(const std::function<void()>& work, const std::function<void()>& pump) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done.store(true, std::memory_order_release);
    });
    while (!done.load(std::memory_order_acquire))
        pump();
    worker.join();
}
