#pragma once
// The history database service reached over XML-RPC: "opendb" [folder] and
// "writehist" [[time, name, kind, number, text, source]], each with a client
// of its own and bounded waits. Several records go in one
// "system.multicall"; a service that refuses the multicall as a whole gets
// them one call each.

#include "engine/core/logs/HistoryService.h"

class THistoryClient : public THistoryService {
public:
    bool OpenDb(const std::string& host, int port, const std::string& folder) override;
    THistoryAnswer WriteHist(const std::string& host, int port, const THistoryRecord& record) override;
    std::vector<THistoryAnswer> WriteHistBatch(const std::string& host, int port,
                                               const std::vector<THistoryRecord>& records) override;
};
