/*
 * Hands object indices from the RPC side to the execution thread, which then sets their device
 * code to 1. Noting adds an index once, raises anyRouted and wakes the thread; applying empties
 * the list in one swap and checks each object again, since the object may have changed in between.
 */
#include "engine/rpc/served/AppButtonCodes.h"

#include "common/TextUtils.h"
#include "engine/core/Tables.h"
#include "engine/core/ExecutionWake.h"

#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace {

constexpr int kTypeNameLimit = 62;

std::mutex routedLock;
std::vector<int> routed;            // object indices, guarded by routedLock
std::atomic<bool> anyRouted{false}; // lets the input step skip the locks

} // namespace

std::string AppTypeName(const TRtObject& object) {
    std::string name;
    CStrField(name, kTypeNameLimit, 1, object.ViewFields.get().ListText, ';');
    return name;
}

bool IsButtonTypeName(std::string_view typeName) {
    return typeName == "Taster" || typeName == "Taster2";
}

void RouteButtonDeviceCode(int objectIndex) {
    std::lock_guard lock(routedLock);
    for (int index : routed)
        if (index == objectIndex) return;
    routed.push_back(objectIndex);
    anyRouted.store(true);
    WakeExecutionThread();
}

void ApplyRoutedButtonDeviceCodes() {
    if (!anyRouted.load()) return;
    std::vector<int> indices;
    {
        // This block ends before EngineLock is taken: a thread noting an object may already hold
        // that lock shared, and waiting for it with routedLock held could block both.
        std::lock_guard lock(routedLock);
        indices.swap(routed);
        anyRouted.store(false);
    }
    std::unique_lock tables(EngineLock);
    for (int index : indices) {
        TRtObject* object = ObjectAt(index);
        if (object != nullptr && !object->ViewFields.get().ListText.empty() && IsButtonTypeName(AppTypeName(*object)))
            object->DevCode = 1;
    }
}

void ClearRoutedButtonDeviceCodes() {
    std::lock_guard lock(routedLock);
    routed.clear();
    anyRouted.store(false);
}
