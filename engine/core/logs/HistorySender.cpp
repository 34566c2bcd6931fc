#include "engine/core/logs/HistorySender.h"

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <random>

#include "common/WorkerThread.h"
#include "engine/core/EngineServices.h"
#include "engine/core/logs/HistoryBacklog.h"
#include "engine/core/logs/LogFolders.h"

std::atomic<bool> HistoryServiceOpen{false};
std::atomic<int> HistoryServicePort{2501};

std::int64_t HistoryRunId() {
    static const std::int64_t run = [] {
        std::random_device random;
        std::int64_t value = 0;
        while (value == 0)
            value = static_cast<std::int64_t>((static_cast<std::uint64_t>(random()) << 31) ^ random()) &
                    0x3fffffffffffffff;
        return value;
    }();
    return run;
}

std::vector<THistoryAnswer> THistoryService::WriteHistBatch(const std::string& host, int port,
                                                            const std::string&, std::int64_t,
                                                            const std::vector<THistoryRecord>& records,
                                                            std::string&) {
    std::vector<THistoryAnswer> answers;
    for (const THistoryRecord& record : records) {
        answers.push_back(WriteHist(host, port, record));
        // What follows a record that was not stored waits, so the order holds.
        if (answers.back() == THistoryAnswer::NoAnswer || answers.back() == THistoryAnswer::Fault) break;
    }
    return answers;
}

namespace {

using TClock = std::chrono::steady_clock;
std::atomic<std::int64_t> countLineIntervalMs{60000};

std::chrono::milliseconds CountLineInterval() {
    return std::chrono::milliseconds(countLineIntervalMs.load());
}
// A record the service refused this often is given up.
constexpr int kMaxRefusals = 2;

// The folder sent with "opendb" and in each batch: HistoryFolder with a
// closing '/'; the working folder when it is empty, and joined to it when it
// is relative, so the service (with a working folder of its own) writes
// where this engine's files are.
std::string ServiceFolder() {
    std::string folder = HistoryFolder;
    const bool absolute =
        !folder.empty() && (folder[0] == '/' || folder[0] == '\\' || (folder.size() > 1 && folder[1] == ':'));
    if (!absolute) {
        char buf[4096];
        if (getcwd(buf, sizeof buf)) folder = std::string(buf) + (folder.empty() ? "" : "/") + folder;
    }
    if (folder.empty() || (folder.back() != '/' && folder.back() != '\\')) folder += '/';
    return folder;
}

THistoryBacklog& Backlog() {
    static THistoryBacklog backlog(HistoryBacklogMaxRecords, HistoryBacklogMaxAge);
    return backlog;
}

void Notice(const std::string& detail) {
    EngineServices().HistoryNotice(detail);
}

void UserSysLog(const std::string& message, const std::string& detail) {
    EngineServices().HistorySysLog(message, detail);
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
        // The thread has ended: the drops since its last count line are
        // told here, or in no line at all.
        const std::size_t waiting = Backlog().Size();
        const std::uint64_t dropped = Backlog().TakeDropped();
        if (waiting == 0 && dropped == 0) return;
        std::string line = std::to_string(waiting) + " changes not sent to the service; they are lost";
        if (dropped > 0)
            line += "; " + std::to_string(dropped) + " more were dropped since the last count (more than " +
                    std::to_string(HistoryBacklogMaxRecords) + " waiting, older than " +
                    std::to_string(HistoryBacklogMaxAge.count()) + " minutes, or refused)";
        Notice(line);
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

    // The line counts changes that wait longer than one batch's gathering
    // (the service does not store them, or does not keep up), and dropped
    // ones; changes gathered for the next batch are no news.
    void WriteCountLine(TClock::time_point now) {
        if (now - lastCountLine_ < CountLineInterval()) return;
        const std::size_t waiting = lagging_ ? Backlog().Size() : 0;
        const std::uint64_t dropped = Backlog().TakeDropped();
        if (waiting == 0 && dropped == 0) return;
        lastCountLine_ = now;
        Notice(std::to_string(waiting) + " changes wait for the service, " + std::to_string(dropped) +
               " dropped (more than " + std::to_string(HistoryBacklogMaxRecords) + " waiting, older than " +
               std::to_string(HistoryBacklogMaxAge.count()) + " minutes, or refused)");
    }

    // A fault of the service (it cannot store now) goes into the system log
    // once, until a batch is stored again.
    void ServiceFault(const std::string& fault) {
        if (faultLogged_) return;
        faultLogged_ = true;
        UserSysLog("Historie kann nicht geschrieben werden: ", fault);
    }
    void ServiceStored() {
        if (!faultLogged_) return;
        faultLogged_ = false;
        UserSysLog("Historie wird wieder geschrieben", "");
    }

    // One exchange: opens the service when needed, sends the oldest records
    // and puts back what it did not store. False when the service did not
    // answer or did not store a record (the next attempt waits).
    bool SendBatch() {
        const std::shared_ptr<THistoryService> service = EngineServices().HistoryService();
        if (!service) return false;
        const std::string host = HistoryServiceHost;
        const int port = HistoryServicePort.load();
        const std::string folder = ServiceFolder();
        std::string fault;
        if (!HistoryServiceOpen.load()) {
            HistoryServiceOpen.store(service->OpenDb(host, port, folder, fault));
            if (!HistoryServiceOpen.load()) {
                if (!fault.empty()) ServiceFault(fault);
                return false;
            }
        }
        std::vector<THistoryBacklog::TEntry> batch = Backlog().Take(HistoryBatchSize, TClock::now());
        std::vector<THistoryRecord> records;
        records.reserve(batch.size());
        for (const auto& entry : batch)
            records.push_back(entry.Record);
        const std::vector<THistoryAnswer> answers =
            service->WriteHistBatch(host, port, folder, HistoryRunId(), records, fault);
        std::vector<THistoryBacklog::TEntry> back;
        std::uint64_t givenUp = 0;
        bool failed = false;
        bool faulted = false;
        for (std::size_t i = 0; i < batch.size(); ++i) {
            const THistoryAnswer answer = i < answers.size() ? answers[i] : THistoryAnswer::NoAnswer;
            if (answer == THistoryAnswer::Ok) continue;
            failed = true;
            faulted = faulted || answer == THistoryAnswer::Fault;
            if (answer == THistoryAnswer::Refused && ++batch[i].Faults >= kMaxRefusals)
                ++givenUp;
            else
                back.push_back(std::move(batch[i]));
        }
        Backlog().PutBack(std::move(back));
        if (givenUp > 0) Backlog().CountDropped(givenUp);
        if (faulted) ServiceFault(fault.empty() ? "the service answered with a fault" : fault);
        if (!failed) ServiceStored();
        if (const std::string news = service->TakeNews(); !news.empty()) UserSysLog("Historiedienst: ", news);
        // A service that refused or lost a record is opened again first (it
        // may have been started anew without its database).
        if (failed) HistoryServiceOpen.store(false);
        return !failed;
    }

    // How long to wait for more records before a batch that is not full
    // goes: none once the oldest waited HistoryGatherDelay, or on a stop.
    std::chrono::milliseconds GatherWait(TWorkerRun& run, TClock::time_point now) {
        if (run.StopRequested() || Backlog().Size() >= HistoryBatchSize) return {};
        const std::optional<TClock::time_point> oldest = Backlog().OldestQueued();
        if (!oldest || now - *oldest >= HistoryGatherDelay) return {};
        return std::chrono::duration_cast<std::chrono::milliseconds>(*oldest + HistoryGatherDelay - now) +
               std::chrono::milliseconds(1);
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
                run.Pause(CountLineInterval());
                sleeping_.store(false);
                continue;
            }
            if (now < nextTry) {
                MarkIdle(added);
                run.Pause(std::chrono::duration_cast<std::chrono::milliseconds>(nextTry - now) +
                          std::chrono::milliseconds(1));
                continue;
            }
            if (const std::chrono::milliseconds wait = GatherWait(run, now); wait.count() > 0) {
                run.Pause(wait);
                continue;
            }
            const bool sent = SendBatch();
            const std::optional<TClock::time_point> oldest = Backlog().OldestQueued();
            lagging_ = !sent || (oldest && TClock::now() - *oldest > HistoryGatherDelay);
            if (!sent) {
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
    std::uint64_t idleAdded_ = 0;                      // guarded by idleMutex_
    TClock::time_point lastCountLine_ = TClock::now(); // the sender thread's
    bool faultLogged_ = false;                         // the sender thread's
    bool lagging_ = false; // the sender thread's: after the last batch, changes still waited too long
};

THistorySender& Sender() {
    static THistorySender sender;
    return sender;
}

} // namespace

void SetHistoryCountLineInterval(std::chrono::milliseconds interval) {
    countLineIntervalMs.store(interval.count());
}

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
    const std::shared_ptr<THistoryService> service = EngineServices().HistoryService();
    if (!service) return false;
    std::string fault;
    return service->OpenDb(HistoryServiceHost, HistoryServicePort.load(), ServiceFolder(), fault);
}

bool SendHistoryRecord(const THistoryRecord& record) {
    if (!HistoryServiceOpen.load()) {
        HistoryServiceOpen.store(OpenHistoryService());
        if (!HistoryServiceOpen.load()) return false;
    }
    const std::shared_ptr<THistoryService> service = EngineServices().HistoryService();
    if (!service) return false;
    return service->WriteHist(HistoryServiceHost, HistoryServicePort.load(), record) == THistoryAnswer::Ok;
}
