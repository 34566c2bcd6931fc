#pragma once
// The served methods of the history service:
//   "opendb" [String folder]  opens (creates) folder/history.sqlite; from
//       then on it takes the rows of callers that name no folder
//   "writehist" [[Int time, String name, String kind, String value, String text, String source]]
//       stores one row; answered once it is committed
//   "system.multicall": its "writehist" calls are one batch, stored in one
//       transaction and answered once it committed; any malformed call
//       refuses the whole batch. A "histbatch" call in front of them
//       [String folder, String run, [[String seq, String utc, String variable] ...]]
//       names the batch's folder and gives each following row its identity
//       (engine run and sequence number: a row stored before is not stored
//       again), its Unix time and its variable's own name. An "opendb" of
//       that folder after the header opens (creates) its database before
//       the rows go in, and leaves the folder of plain "writehist" calls as
//       it was (a header with no rows and an "opendb" is how the engine opens
//       its folder). Any other name, and "opendb" without the header or of
//       another folder, refuses the batch.
// A fault leaves nothing written: code HistFaultRetry means the rows could
// not be stored now (send them again), HistFaultRefused that the call itself
// is wrong. Texts arrive as Windows-1252 and are kept as UTF-8.

#include "common/xmlrpc/XmlRpcServer.h"
#include "common/xmlrpc/XmlRpcServerMethod.h"
#include "engine/hist/HistStore.h"

#include <functional>
#include <memory>
#include <vector>

inline constexpr int HistFaultRetry = -1;
inline constexpr int HistFaultRefused = -2;

// The row of a "writehist" parameter list; false with the reason when it has
// too few fields or a field of the wrong type.
bool HistRowFromParams(const XmlRpc::XmlRpcValue& params, THistRow& row, std::string& error);
// The folder of an "opendb" parameter list; false with the reason.
bool HistFolderFromParams(const XmlRpc::XmlRpcValue& params, std::string& folder, std::string& error);

// What a "histbatch" call gives the rows after it.
struct THistBatchHeader {
    std::string Folder;
    std::int64_t Run = 0;
    struct TRowExtra {
        std::int64_t Seq = 0;
        std::int64_t Utc = 0;
        std::string Variable;
    };
    std::vector<TRowExtra> Rows;
};
bool HistBatchHeaderFromParams(const XmlRpc::XmlRpcValue& params, THistBatchHeader& header,
                               std::string& error);

// Whether a caller's address may use the service; empty: every caller.
using THistCallerCheck = std::function<bool(const std::string& address)>;

class THistMethods {
public:
    THistMethods(XmlRpc::XmlRpcServer& server, THistStore& store, THistCallerCheck allowed = {});
    ~THistMethods();

private:
    THistCallerCheck allowed_;
    std::vector<std::unique_ptr<XmlRpc::XmlRpcServerMethod>> methods_;
};
