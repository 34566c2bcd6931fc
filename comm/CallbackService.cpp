#include "comm/CallbackService.h"

#include "comm/RecordText.h"

#include "common/xmlrpc/XmlRpcException.h"

#include <chrono>

namespace skervil {

using XmlRpc::XmlRpcException;
using XmlRpc::XmlRpcValue;
using XmlRpc::XmlRpcValueType;

namespace {

// The parameters from first on, at most count of them.
std::vector<XmlRpcValue> Fields(const XmlRpcValue& params, int first, int count) {
    std::vector<XmlRpcValue> fields;
    if (params.type() != XmlRpcValueType::Array) return fields;
    for (int i = first; i < params.size() && i < first + count; ++i)
        fields.push_back(params.checkedAt(i));
    return fields;
}

// The parameter's text: a String as it is, an Int in decimal.
std::string TextParam(const XmlRpcValue& params, int i) {
    const XmlRpcValue& value = params.checkedAt(i);
    if (value.type() == XmlRpcValueType::Int) return std::to_string(value.getInt());
    return value.getString();
}

const std::vector<std::string> kDeviceNotices = {"newDevices",    "deleteDevices", "updateDevice",
                                                 "updateDevices", "replaceDevice", "replaceDevices",
                                                 "readdedDevice", "readdedDevices"};

} // namespace

const std::vector<std::string>& CallbackService::methodNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all = {"setvisuval", "objevent", "event", "enoevent", "listDevices"};
        all.insert(all.end(), kDeviceNotices.begin(), kDeviceNotices.end());
        return all;
    }();
    return names;
}

void CallbackService::setNotifier(Notifier notifier, void* context, int message) {
    std::unique_lock lock(notifierMutex_);
    notifier_ = notifier;
    context_ = context;
    message_ = message;
    const std::uint64_t replaced = generation_++;
    const auto self = std::this_thread::get_id();
    for (const std::thread::id& caller : callers_)
        if (caller == self) return; // a notifier that changes the notifier
    notifierIdle_.wait(lock, [&] { return running_.empty() || running_.begin()->first > replaced; });
}

void CallbackService::notify(long lparam) {
    Notifier notifier;
    void* context;
    int message;
    std::uint64_t generation;
    {
        std::lock_guard lock(notifierMutex_);
        notifier = notifier_;
        context = context_;
        message = message_;
        generation = generation_;
        if (!notifier) return;
        ++running_[generation];
        callers_.push_back(std::this_thread::get_id());
    }
    notifier(context, message, lparam);
    {
        std::lock_guard lock(notifierMutex_);
        if (--running_[generation] == 0) running_.erase(generation);
        for (auto it = callers_.begin(); it != callers_.end(); ++it)
            if (*it == std::this_thread::get_id()) {
                callers_.erase(it);
                break;
            }
    }
    notifierIdle_.notify_all();
}

void CallbackService::noticeChanges() {
    // The window fetches every change waiting on a notice: a push behind others
    // that are still waiting needs none, except now and then for a window that
    // stopped fetching before the list was empty.
    const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
    const std::int64_t last = lastChangesNotice_.load();
    if (changes_.size() > 1 && now - last < kChangesRenoticeMs) return;
    lastChangesNotice_.store(now);
    notify(kChangesWaiting);
}

void CallbackService::handle(const std::string& method, XmlRpcValue& params, XmlRpcValue& result) {
    if (method == "setvisuval") {
        // [i4 object index, string VisuMessage]
        const int index = params.checkedAt(0).getInt();
        changes_.push(MakeChangeRecord(index, params.checkedAt(1).getString()));
        noticeChanges();
    } else if (method == "objevent") {
        // [string object name, string value text]
        const std::string name = TextParam(params, 0);
        const std::string value = TextParam(params, 1);
        events_.push(EventRecord(
            {XmlRpcValue("objevent"), XmlRpcValue(name), XmlRpcValue("VALUE"), XmlRpcValue(value)}));
        notify(kEventsWaiting);
    } else if (method == "event") {
        // [string interface id, string address, string datapoint, value]
        params.requireArraySize(3);
        events_.push(EventRecord(Fields(params, 0, 4)));
        notify(kEventsWaiting);
    } else if (method == "enoevent") {
        // [string id, string sender, string telegram kind, value, int data, ...]
        params.requireArraySize(3);
        events_.push(EventRecord(Fields(params, 0, 5)));
        notify(kEventsWaiting);
    } else if (method == "listDevices") {
        result.asArray();
    } else {
        for (const std::string& notice : kDeviceNotices)
            if (method == notice) return; // answered, nothing kept
        throw XmlRpcException(method + ": unknown method name", -1);
    }
}

} // namespace skervil
