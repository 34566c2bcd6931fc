// The history database service: a peer that takes value changes instead of
// history.hst ("opendb" and "writehist" over XML-RPC, port 2501 by default).
//
// The engine core does not speak XML-RPC itself: the RPC client side installs
// an implementation in EngineSteps().HistoryService at start-up. Without one,
// every call fails (no service). Only the history sender thread calls it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/EngineConfig.h"

// The service accepted "opendb".
extern std::atomic<bool> HistoryServiceOpen;
// Port of the history service.
extern std::atomic<int> HistoryServicePort;

// One value change as "writehist" sends it: an array of these six values.
struct THistoryRecord {
    std::int64_t Time = 0; // local seconds
    std::string Name;      // the owner object's name
    std::string Kind;      // the owner's kind letter, or the value type code in decimal
    std::string Value;     // the number: a double with the variable's decimals, else an int
    std::string Text;      // the value's text form, "" when it has none
    std::string Source;    // the change source in decimal
};

// How the service answered one record.
enum class THistoryAnswer { Ok, NoAnswer, Fault };

class THistoryService {
public:
    virtual ~THistoryService() = default;
    // "opendb" with the folder. True when the call was carried out and the
    // answer is no fault.
    virtual bool OpenDb(const std::string& host, int port, const std::string& folder) = 0;
    // "writehist" with the record.
    virtual THistoryAnswer WriteHist(const std::string& host, int port, const THistoryRecord& record) = 0;
    // Several records in one exchange; one answer per record, in order. By
    // default one "writehist" each, stopping at the first without an answer.
    virtual std::vector<THistoryAnswer> WriteHistBatch(const std::string& host, int port,
                                                       const std::vector<THistoryRecord>& records);
};
