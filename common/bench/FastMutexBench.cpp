// One uncontended lock and unlock: the standard mutex against TFastMutex.
#include <benchmark/benchmark.h>

#include <mutex>

#include "common/FastMutex.h"

namespace {

template <class Mutex> void BM_LockUnlock(benchmark::State& state) {
    Mutex mutex;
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

} // namespace
