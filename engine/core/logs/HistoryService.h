// The history database service: a peer that takes value changes instead of
// history.hst ("opendb" and "writehist" over XML-RPC, port 2501 by default).
//
// The engine core does not speak XML-RPC itself: the RPC side's services
// (EngineServices.h) hand it an implementation. Without one, every call
// fails (no service). Only the history sender thread calls it.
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

// One value change: the first six values are what "writehist" sends; the
// engine's batches send every field by its name.
struct THistoryRecord {
    std::int64_t Time = 0; // local seconds
    std::string Name;      // the owner object's name
    std::string Kind;      // the owner's kind letter, or the value type code in decimal
    std::string Value;     // the number: a double with the variable's decimals, else an int
    std::string Text;      // the value's text form, "" when it has none
    std::string Source;    // the change source in decimal

    std::int64_t Utc = 0;  // Unix time of the change
    std::string Variable;  // the variable's own name; empty for its object's value
    bool Numeric = true;   // Value is a number (not for a text's value)
    std::uint64_t Seq = 0; // the change's number in this engine run (the backlog gives it)
};

// How the service answered one record: stored, no answer, a fault (not
// stored now: send it again), refused (the service will never take it).
enum class THistoryAnswer { Ok, NoAnswer, Fault, Refused };

// The fault code with which the service refuses a record for good; any
// other fault means "not stored now".
inline constexpr int HistoryRefusedFaultCode = -2;

// This engine run's identity in the batch header (random, not 0).
std::int64_t HistoryRunId();

class THistoryService {
public:
    virtual ~THistoryService() = default;
    // "opendb" with the folder. True when the call was carried out and the
    // answer is no fault; fault: the text of a fault answer.
    virtual bool OpenDb(const std::string& host, int port, const std::string& folder, std::string& fault) = 0;
    // "writehist" with the record.
    virtual THistoryAnswer WriteHist(const std::string& host, int port, const THistoryRecord& record) = 0;
    // Several records in one exchange into the folder's database, with their
    // identity (run, Seq); one answer per record, in order; fault: the text
    // of the first fault. By default one "writehist" each, stopping at the
    // first that was not stored (without an answer or with a fault).
    virtual std::vector<THistoryAnswer> WriteHistBatch(const std::string& host, int port,
                                                       const std::string& folder, std::int64_t run,
                                                       const std::vector<THistoryRecord>& records,
                                                       std::string& fault);
    // What the service said about this engine's file with its last stored
    // batch (it set a damaged file aside and started a new one), once; empty
    // without news.
    virtual std::string TakeNews() { return {}; }
};
