#include "engine/core/logs/HistorySender.h"

#include <unistd.h>

#include "common/SenderThread.h"
#include "engine/core/EngineSteps.h"
#include "engine/core/logs/LogFolders.h"

std::atomic<bool> HistoryServiceOpen{false};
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

TSenderThread<THistoryRecord>& Sender() {
    static TSenderThread<THistoryRecord> sender([](THistoryRecord&& record) { SendHistoryRecord(record); },
                                                HistorySenderCapacity, std::nullopt);
    return sender;
}

} // namespace

void QueueHistoryRecord(THistoryRecord record) {
    Sender().Post(std::move(record));
}

void FlushHistorySender() {
    Sender().WaitIdle();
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
