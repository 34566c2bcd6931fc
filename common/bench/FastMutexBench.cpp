// One uncontended lock and unlock: the standard mutex against TFastMutex, and
// TBiasedMutex taken by the thread that owns its bias.
// The engine always runs several threads; the C library takes a shortcut
// without atomics while a process has only one, so a thread is started and
// ended first.
#include <benchmark/benchmark.h>

#include <mutex>
#include <thread>

#include "common/BiasedMutex.h"
#include "common/FastMutex.h"

namespace {

const bool processHasHadThreads = [] {
    std::thread([] {}).join();
    return true;
}();

template <class Mutex> void BM_LockUnlock(benchmark::State& state) {
    benchmark::DoNotOptimize(processHasHadThreads);
    Mutex mutex;
    if constexpr (requires { mutex.ClaimBias(); })
        mutex.ClaimBias();
    long counter = 0;
    for (auto _ : state) {
        mutex.lock();
        ++counter;
        benchmark::DoNotOptimize(counter);
        mutex.unlock();
    }
}
BENCHMARK_TEMPLATE(BM_LockUnlock, std::mutex);
BENCHMARK_TEMPLATE(BM_LockUnlock, TFastMutex);
BENCHMARK_TEMPLATE(BM_LockUnlock, TBiasedMutex);

} // namespace
