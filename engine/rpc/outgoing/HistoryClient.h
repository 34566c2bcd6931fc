#pragma once
// The history database service reached over XML-RPC: "opendb" [folder] and
// "writehist" [[time, name, kind, number, text, source]], each with a client
// of its own and bounded waits. "opendb" goes in a "system.multicall" behind
// a "histbatch" header with no rows, which opens the folder for this engine's
// batches and leaves where other callers' plain rows go; a service without
// multicall, or refusing "opendb" in one, gets it plainly. A batch goes as one "system.multicall" over a
// kept-alive connection that only the history sender thread uses: a
// "histbatch" call [folder, run, [[seq, utc, variable] ...]] and then one
// "writehist" per record. A service that refuses the multicall as a whole
// gets them one call each.

#include "engine/core/logs/HistoryService.h"
#include "engine/rpc/outgoing/OutgoingCall.h"

class THistoryClient : public THistoryService {
public:
    bool OpenDb(const std::string& host, int port, const std::string& folder, std::string& fault) override;
    THistoryAnswer WriteHist(const std::string& host, int port, const THistoryRecord& record) override;
    std::vector<THistoryAnswer> WriteHistBatch(const std::string& host, int port, const std::string& folder,
                                               std::int64_t run, const std::vector<THistoryRecord>& records,
                                               std::string& fault) override;

private:
    TPeerConnection batches_; // the sender thread's

};
