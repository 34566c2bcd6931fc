#include "engine/core/logs/HistorySender.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <unistd.h>

#include "engine/core/EngineSteps.h"
#include "engine/core/logs/LogFolders.h"

std::atomic<bool> HistoryServiceOpen{false};
std::string HistoryServiceHost = "127.0.0.1";
std::atomic<int> HistoryServicePort{2501};

namespace {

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

class THistorySender {
public:
    ~THistorySender() { Stop(); }

    void Queue(THistoryRecord record) {
        std::lock_guard lock(mutex_);
        if (static_cast<int>(records_.size()) >= HistorySenderCapacity) return;
        records_.push_back(std::move(record));
        if (!thread_.joinable()) {
            stopping_ = false;
            thread_ = std::thread([this] { Run(); });
        }
        wake_.notify_all();
    }

    void Flush() {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return records_.empty() && !sending_; });
    }

    void Stop() {
        std::thread thread;
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            wake_.notify_all();
            thread = std::move(thread_);
        }
        if (thread.joinable()) thread.join();
    }

private:
    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !records_.empty(); });
            if (records_.empty()) return; // stopping, everything sent
            std::deque<THistoryRecord> batch;
            batch.swap(records_);
            sending_ = true;
            lock.unlock();
            for (const THistoryRecord& record : batch)
                SendHistoryRecord(record);
            lock.lock();
            sending_ = false;
            if (records_.empty()) idle_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<THistoryRecord> records_;
    bool sending_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

THistorySender& Sender() {
    static THistorySender sender;
    return sender;
}

} // namespace

void QueueHistoryRecord(THistoryRecord record) {
    Sender().Queue(std::move(record));
}

void FlushHistorySender() {
    Sender().Flush();
}

void StopHistorySender() {
    Sender().Stop();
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
    return service->WriteHist(HistoryServiceHost, HistoryServicePort.load(), record);
}
