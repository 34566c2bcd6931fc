/*
 * Builds one write entry for each thermostat found in the device table and passes the entries on
 * in one of two ways: sent in a loop on the calling thread, or posted for another thread to send.
 * The entries are complete copies, so the table lock is already released when either way starts.
 */
#include "engine/rpc/outgoing/FhtReportRequest.h"
#include "common/DeviceCodes.h"

#include "engine/core/Tables.h"
#include "engine/rpc/outgoing/DeviceCalls.h"
#include "engine/rpc/outgoing/OutputSender.h"

#include <shared_mutex>

namespace {

constexpr int kReportAll = 0x661F;
constexpr std::size_t kLongAddress = 32;

} // namespace

std::vector<TQueueEntry> FhtReportRequests() {
    std::vector<TQueueEntry> entries;
    std::shared_lock lock(EngineLock);
    for (const auto& device : DevTable) {
        if (!device || device->InterfaceKind != IfKind::Fhz || device->Address.empty()) continue;
        // A device without an owner has no device code to test and is passed over.
        if (!device->Owner || device->Owner->DevCode != DevCode::Fht) continue;
        TQueueEntry e;
        e.InterfaceIndex = device->InterfaceIndex;
        e.EntryKind = 1;
        e.SendMode = smWrite;
        e.AtChar = device->AT;
        e.Datapoint = "FHTCMD";
        e.Address = device->Address.size() < kLongAddress ? device->Address : std::string();
        e.Value = TRtValue::MakeInt(kReportAll);
        e.IpValue = device->IP;
        e.InterfaceKind = device->InterfaceKind;
        e.Port = device->BT;
        e.Index = -1;
        e.ClientsOnly = 0;
        entries.push_back(std::move(e));
    }
    return entries;
}

void SendFhtReportRequests() {
    // No note is passed, so rpcSetValue writes the line about an unanswered call itself, and the
    // loop goes on to the next thermostat.
    for (TQueueEntry& entry : FhtReportRequests())
        rpcSetValue(entry);
}

void PostFhtReportRequests() {
    PostHardwareEntries(FhtReportRequests());
}
