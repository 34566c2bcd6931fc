#pragma once
// The history database service reached over XML-RPC: "opendb" [folder] and
// "writehist" [[time, name, kind, number, text, source]], each with a client
// of its own and bounded waits.

#include "engine/core/logs/HistoryService.h"

class THistoryClient : public THistoryService {
public:
    bool OpenDb(const std::string& host, int port, const std::string& folder) override;
    bool WriteHist(const std::string& host, int port, const THistoryRecord& record) override;
};
