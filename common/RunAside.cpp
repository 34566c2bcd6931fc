/*
 * Runs work beside the caller's pump loop; a slow pump call delays the return.
 */
#include "common/RunAside.h"

#include "common/WorkerThread.h"

void RunAside(const std::function<void()>& work, const std::function<void()>& pump) {
    TWorkerThread worker;
    worker.Start([&](TWorkerRun&) { work(); });
    while (worker.Running())
        pump();
    worker.Join();
}
