#pragma once
// What the callback server's methods do: pushes of the engine become change items,
// events of centrals, gateways and interface programs become event records, and the
// window is told through the registered notifier. Independent of the network, so the
// method bodies can be driven directly.

#include "comm/BoundedQueue.h"
#include "comm/RecordText.h"

#include "common/xmlrpc/XmlRpcValue.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace skervil {

using Notifier = void (*)(void* context, int message, long lparam);

class CallbackService {
public:
    static constexpr std::size_t kMaxChangeItems = 20000;
    static constexpr std::size_t kMaxEventRecords = 1000;
    static constexpr long kChangesWaiting = 1;
    static constexpr long kEventsWaiting = 2;
    // A change notice goes out when a push finds no other change waiting (the
    // window fetches all of them on a notice), and at most this long after the
    // last one while changes keep coming. Event notices go out one per event.
    static constexpr std::int64_t kChangesRenoticeMs = 40;

    // Every method name the server answers (system.multicall is the server's own).
    static const std::vector<std::string>& methodNames();

    // Returns only when no call of an earlier notifier is running any more (except
    // when called from inside a notifier call, which would wait for itself).
    void setNotifier(Notifier notifier, void* context, int message);
    // Runs the named method's body; throws XmlRpcException for a malformed call.
    void handle(const std::string& method, XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result);

    BoundedQueue<ChangeRecord>& changes() { return changes_; }
    BoundedQueue<std::string>& events() { return events_; }

private:
    void notify(long lparam);
    void noticeChanges();

    BoundedQueue<ChangeRecord> changes_{kMaxChangeItems};
    BoundedQueue<std::string> events_{kMaxEventRecords};
    std::mutex notifierMutex_;
    std::condition_variable notifierIdle_;
    // Notifier calls running, by the generation of the notifier they called, and the
    // threads running them.
    std::uint64_t generation_ = 0;
    std::map<std::uint64_t, int> running_;
    std::vector<std::thread::id> callers_;
    Notifier notifier_ = nullptr;
    void* context_ = nullptr;
    int message_ = 0;
    // Steady-clock milliseconds of the last change notice.
    std::atomic<std::int64_t> lastChangesNotice_{std::numeric_limits<std::int64_t>::min() / 2};
};

} // namespace skervil
