#include "engine/core/logs/HistorySender.h"

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "common/WorkerThread.h"
#include "engine/core/EngineSteps.h"
#include "engine/core/logs/HistoryBacklog.h"
#include "engine/core/logs/LogFolders.h"

std::atomic<bool> HistoryServiceOpen{false};
std::atomic<int> HistoryServicePort{2501};

std::vector<THistoryAnswer> THistoryService::WriteHistBatch(const std::string& host, int port,
                                                            const std::vector<THistoryRecord>& records) {
    std::vector<THistoryAnswer> answers;
    for (const THistoryRecord& record : records) {
        answers.push_back(WriteHist(host, port, record));
        if (answers.back() == THistoryAnswer::NoAnswer) break;
    }
    return answers;
}

namespace {

using TClock = std::chrono::steady_clock;
constexpr auto kCountLineInterval = std::chrono::minutes(1);
// A record the service answered with a fault this often is given up.
constexpr int kMaxFaults = 2;

// The folder sent with "opendb": HistoryFolder with a closing '/', the
// working folder when it is empty.
std::string ServiceFolder() {
    std::string folder = HistoryFolder;
    if (folder.empty()) {
        char buf[4096];
        if (getcwd(buf, sizeof buf)) folder = buf;
    }
    if (folder.empty() || (folder.back() != '/' && folder.back() != '\\')) folder += '/';
    return folder;
}

THistoryBacklog& Backlog() {
    static THistoryBacklog backlog(HistoryBacklogMaxRecords, HistoryBacklogMaxAge);
    return backlog;
}

void Notice(const std::string& detail) {
    if (EngineSteps().HistoryNotice) EngineSteps().HistoryNotice(detail);
}

// The sender thread. Lock order: startMutex_, then the worker's own; the
// backlog's mutex and idleMutex_ are leaves.
class THistorySender {
public:
    void Post(THistoryRecord record) {
        Backlog().Add(std::move(record), TClock::now());
        if (!running_.load())
            Start();
        else if (sleeping_.exchange(false))
            worker_.Wake();
    }

    void Flush() {
        const std::uint64_t target = Backlog().Added();
        worker_.Wake();
        std::unique_lock lock(idleMutex_);
        idle_.wait(lock, [&] { return idleAdded_ >= target || !running_.load(); });
    }

    void Stop() {
        {
            std::lock_guard lock(startMutex_);
            running_.store(false);
        }
        worker_.Stop(HistoryStopDrainLimit);
        { std::lock_guard lock(idleMutex_); } // a waiter saw running_ set and sleeps now
        idle_.notify_all();
        const std::size_t waiting = Backlog().Size();
        if (waiting > 0) Notice(std::to_string(waiting) + " changes not sent yet; they wait for the next start");
    }

private:
    void Start() {
        std::lock_guard lock(startMutex_);
        if (worker_.Running()) {
            running_.store(true);
            return;
        }
        if (worker_.Start([this](TWorkerRun& run) { Run(run); })) running_.store(true);
    }

    void MarkIdle(std::uint64_t added) {
        {
            std::lock_guard lock(idleMutex_);
            idleAdded_ = std::max(idleAdded_, added);
        }
        idle_.notify_all();
    }

    void WriteCountLine(TClock::time_point now) {
        if (now - lastCountLine_ < kCountLineInterval) return;
        const std::size_t waiting = Backlog().Size();
        const std::uint64_t dropped = Backlog().TakeDropped();
        if (waiting == 0 && dropped == 0) return;
        lastCountLine_ = now;
        Notice(std::to_string(waiting) + " changes wait for the service, " + std::to_string(dropped) +
               " dropped (more than " + std::to_string(HistoryBacklogMaxRecords) + " waiting, older than " +
               std::to_string(HistoryBacklogMaxAge.count()) + " minutes, or refused)");
    }

    // One exchange: opens the service when needed, sends the oldest records
    // and puts back what it did not take. False when the service did not
    // answer or refused a record (the next attempt waits).
    bool SendBatch() {
        const std::shared_ptr<THistoryService> service = EngineSteps().HistoryService;
        if (!service) return false;
        const std::string host = HistoryServiceHost;
        const int port = HistoryServicePort.load();
        if (!HistoryServiceOpen.load()) {
            HistoryServiceOpen.store(service->OpenDb(host, port, ServiceFolder()));
            if (!HistoryServiceOpen.load()) return false;
        }
        std::vector<THistoryBacklog::TEntry> batch = Backlog().Take(HistoryBatchSize, TClock::now());
        std::vector<THistoryRecord> records;
        records.reserve(batch.size());
        for (const auto& entry : batch)
            records.push_back(entry.Record);
        const std::vector<THistoryAnswer> answers = service->WriteHistBatch(host, port, records);
        std::vector<THistoryBacklog::TEntry> back;
        std::uint64_t givenUp = 0;
        bool failed = false;
        for (std::size_t i = 0; i < batch.size(); ++i) {
            const THistoryAnswer answer = i < answers.size() ? answers[i] : THistoryAnswer::NoAnswer;
            if (answer == THistoryAnswer::Ok) continue;
            failed = true;
            if (answer == THistoryAnswer::Fault && ++batch[i].Faults >= kMaxFaults)
                ++givenUp;
            else
                back.push_back(std::move(batch[i]));
        }
        Backlog().PutBack(std::move(back));
        if (givenUp > 0) Backlog().CountDropped(givenUp);
        // A service that refused or lost a record is opened again first (it
        // may have been started anew without its database).
        if (failed) HistoryServiceOpen.store(false);
        return !failed;
    }

    void Run(TWorkerRun& run) {
        TClock::time_point nextTry{};
        for (;;) {
            const std::uint64_t added = Backlog().Added();
            const TClock::time_point now = TClock::now();
            const bool empty = Backlog().Size() == 0;
            if (run.StopRequested() && (empty || run.PastDeadline() || now < nextTry)) break;
            WriteCountLine(now);
            if (empty) {
                MarkIdle(added);
                sleeping_.store(true);
                if (Backlog().Size() > 0) {
                    sleeping_.store(false);
                    continue;
                }
                run.Pause(kCountLineInterval);
                sleeping_.store(false);
                continue;
            }
            if (now < nextTry) {
                MarkIdle(added);
                run.Pause(std::chrono::duration_cast<std::chrono::milliseconds>(nextTry - now) +
                          std::chrono::milliseconds(1));
                continue;
            }
            if (!SendBatch()) {
                nextTry = TClock::now() + HistoryRetryInterval;
                MarkIdle(added);
            }
        }
        MarkIdle(Backlog().Added());
    }

    TWorkerThread worker_;
    std::mutex startMutex_;
    std::atomic<bool> running_{false};
    std::atomic<bool> sleeping_{false};
    std::mutex idleMutex_;
    std::condition_variable idle_;
    std::uint64_t idleAdded_ = 0;          // guarded by idleMutex_
    TClock::time_point lastCountLine_ = TClock::now(); // the sender thread's
};

THistorySender& Sender() {
    static THistorySender sender;
    return sender;
}

} // namespace

void QueueHistoryRecord(THistoryRecord record) {
    Sender().Post(std::move(record));
}

void FlushHistorySender() {
    Sender().Flush();
}

void StopHistorySender() {
    Sender().Stop();
}

std::size_t WaitingHistoryRecords() {
    return Backlog().Size();
}

void ClearHistoryBacklog() {
    Backlog().Clear();
}

bool OpenHistoryService() {
    const std::shared_ptr<THistoryService>& service = EngineSteps().HistoryService;
    if (!service) return false;
    return service->OpenDb(HistoryServiceHost, HistoryServicePort.load(), ServiceFolder());
}

bool SendHistoryRecord(const THistoryRecord& record) {
    if (!HistoryServiceOpen.load()) {
        HistoryServiceOpen.store(OpenHistoryService());
        if (!HistoryServiceOpen.load()) return false;
    }
    const std::shared_ptr<THistoryService>& service = EngineSteps().HistoryService;
    if (!service) return false;
    return service->WriteHist(HistoryServiceHost, HistoryServicePort.load(), record) == THistoryAnswer::Ok;
}
