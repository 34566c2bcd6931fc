// Several setter threads add history records while the sender thread sends
// them to a service that is away at first and comes back: every record
// arrives once, each thread's in its order, and no setter waits for the
// service. Runs under ThreadSanitizer with the engine's tests.

#include "engine/core/logs/HistorySender.h"
#include "engine/core/logs/HistoryBacklog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/EngineConfig.h"
#include "engine/core/EngineServices.h"
#include "testsupport/engine/EngineTestSupport.h"

namespace {

// The engine's services with a history service of the test's; the sender's
// notice lines collected.
class TSenderHistoryServices final : public TNoEngineServices {
public:
    std::shared_ptr<THistoryService> service;
    std::shared_ptr<THistoryService> HistoryService() override { return service; }
    void HistoryNotice(const std::string& line) override {
        std::lock_guard lock(linesMutex);
        lines.push_back(line);
    }
    std::mutex linesMutex;
    std::vector<std::string> lines;
};

// Away (no answer, each call slow) until told otherwise, then records what it gets.
class ComingBackService : public THistoryService {
public:
    bool OpenDb(const std::string&, int, const std::string&, std::string&) override {
        opens.fetch_add(1);
        return answering.load();
    }
    THistoryAnswer WriteHist(const std::string&, int, const THistoryRecord& record) override {
        if (!answering.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return THistoryAnswer::NoAnswer;
        }
        std::lock_guard lock(mutex);
        received.push_back(record);
        return THistoryAnswer::Ok;
    }
    std::size_t Count() {
        std::lock_guard lock(mutex);
        return received.size();
    }
    std::atomic<bool> answering{false};
    std::atomic<int> opens{0};
    std::mutex mutex;
    std::vector<THistoryRecord> received;
};

TEST(HistorySenderThreads, SettersAddWhileTheServiceIsAwayAndEverythingArrivesInOrder) {
    auto service = std::make_shared<ComingBackService>();
    static TSenderHistoryServices services; // the sender thread may outlive the test
    services.service = service;
    const TEngineServicesInUse inUse(services);
    HistoryServiceOpen = false;
    constexpr int kThreads = 4;
    constexpr int kPerThread = 1500;
    std::vector<std::thread> setters;
    for (int t = 0; t < kThreads; ++t) {
        setters.emplace_back([t] {
            for (int i = 0; i < kPerThread; ++i) {
                THistoryRecord record;
                record.Name = "Objekt" + std::to_string(t);
                record.Value = std::to_string(i);
                QueueHistoryRecord(std::move(record));
                if (i == kPerThread / 2) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    }
    for (auto& setter : setters)
        setter.join();
    FlushHistorySender();
    EXPECT_EQ(service->Count(), 0u);
    EXPECT_EQ(WaitingHistoryRecords(), static_cast<std::size_t>(kThreads * kPerThread));

    service->answering = true;
    for (int waited = 0; waited < 20000 && service->Count() < kThreads * kPerThread; waited += 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    StopHistorySender();
    ASSERT_EQ(service->Count(), static_cast<std::size_t>(kThreads * kPerThread));
    std::map<std::string, int> next;
    for (const THistoryRecord& record : service->received) {
        EXPECT_EQ(record.Value, std::to_string(next[record.Name]++)) << record.Name;
    }
    EXPECT_EQ(next.size(), static_cast<std::size_t>(kThreads));
    EXPECT_EQ(WaitingHistoryRecords(), 0u);
    ClearHistoryBacklog();
    HistoryServiceOpen = false;
}

// The line that counts waiting changes: none under a steady load the service
// keeps up with (the changes gathered for the next batch are no news), one
// once the service stops storing.
TEST(HistorySenderThreads, TheWaitingLineComesOnlyWhenChangesWaitTooLong) {
    auto service = std::make_shared<ComingBackService>();
    service->answering = true;
    static TSenderHistoryServices services; // the sender thread may outlive the test
    services.service = service;
    const TEngineServicesInUse inUse(services);
    HistoryServiceOpen = false;
    {
        std::lock_guard lock(services.linesMutex);
        services.lines.clear();
    }
    const auto waitingLines = [&] {
        std::lock_guard lock(services.linesMutex);
        std::size_t count = 0;
        for (const std::string& line : services.lines)
            count += line.find("changes wait for the service") != std::string::npos;
        return count;
    };
    SetHistoryCountLineInterval(std::chrono::milliseconds(50));
    const auto feed = [](std::chrono::milliseconds span) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; std::chrono::steady_clock::now() - start < span; ++i) {
            THistoryRecord record;
            record.Name = "Objekt";
            record.Value = std::to_string(i);
            QueueHistoryRecord(std::move(record));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
    feed(std::chrono::milliseconds(1500));
    FlushHistorySender();
    EXPECT_EQ(waitingLines(), 0u);
    service->answering = false;
    feed(std::chrono::milliseconds(100));
    for (int waited = 0; waited < 20000 && waitingLines() == 0; waited += 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GT(waitingLines(), 0u);
    StopHistorySender();
    SetHistoryCountLineInterval(std::chrono::minutes(1));
    ClearHistoryBacklog();
    HistoryServiceOpen = false;
}

// Changes dropped while the service is away, after the last count line:
// the end line counts them beside those still waiting.
TEST(HistorySenderThreads, TheEndLineCountsTheDropsNoLineToldYet) {
    auto service = std::make_shared<ComingBackService>();
    static TSenderHistoryServices services; // the sender thread may outlive the test
    services.service = service;
    const TEngineServicesInUse inUse(services);
    HistoryServiceOpen = false;
    {
        std::lock_guard lock(services.linesMutex);
        services.lines.clear();
    }
    for (std::size_t i = 0; i < HistoryBacklogMaxRecords + 50; ++i) {
        THistoryRecord record;
        record.Name = "Objekt";
        record.Value = std::to_string(i);
        QueueHistoryRecord(std::move(record));
    }
    StopHistorySender();
    std::string end;
    {
        std::lock_guard lock(services.linesMutex);
        for (const std::string& line : services.lines)
            if (line.find("not sent to the service") != std::string::npos) end = line;
    }
    EXPECT_NE(end.find(std::to_string(HistoryBacklogMaxRecords) + " changes not sent to the service; they are lost; 50"
                       " more were dropped since the last count"),
              std::string::npos)
        << end;
    ClearHistoryBacklog();
    HistoryServiceOpen = false;
}

} // namespace
