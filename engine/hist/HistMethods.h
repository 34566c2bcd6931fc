#pragma once
// The served methods of the history service:
//   "writehistrows" [String folder, String run, [Struct row ...]]
//       the engine's batch: stores the rows in the folder's database in one
//       transaction and answers 1 once it committed. Each row names its
//       fields: seq (String, the change's number in the run), time (local
//       seconds) and utc (Unix time) as int or i8, name, variable ("" or
//       missing for the object's value), kind, value, text, source as
//       strings, and numeric (boolean: false when the value is no number,
//       so that its number is NULL; missing: read from the value).
//       A row whose run and seq are stored already is not stored again. No
//       rows: opens (creates) the folder's database only. The answer is 1,
//       or, once after the service set the folder's file aside (damaged)
//       and started a new one, the line that says so (a string).
//   "opendb" [String folder]  opens (creates) folder/history.sqlite; from
//       then on it takes the rows of callers that name no folder
//   "writehist" [[Int time, String name, String kind, String value, String text, String source]]
//       stores one row; answered once it is committed; time also as i8
//   "system.multicall": its "writehist" calls are one batch, stored in one
//       transaction and answered once it committed; any malformed call
//       refuses the whole batch. A "histbatch" call in front of them
//       [String folder, String run, [[String seq, String utc, String variable] ...]]
//       (as engines of the last version send it) names the batch's folder
//       and gives each following row its identity, its Unix time and its
//       variable's own name; an "opendb" of that folder after it opens its
//       database and leaves the folder of plain "writehist" calls as it was.
//       Any other name, and "opendb" without the header or of another
//       folder, refuses the batch.
// A fault leaves nothing written: code HistFaultRetry means the rows could
// not be stored now (send them again), HistFaultRefused that the call itself
// is wrong; a field that cannot be stored as sent (an <int> beyond 32 bits, a
// NUL) is refused, named. Requests are read by ReadHistRequest (HistRequest.h):
// a body that is not well-formed writes nothing. Texts are stored as UTF-8.

#include "common/xmlrpc/XmlRpcServer.h"
#include "common/xmlrpc/XmlRpcServerMethod.h"
#include "engine/hist/HistStore.h"

#include <functional>
#include <memory>
#include <vector>

inline constexpr int HistFaultRetry = -1;
inline constexpr int HistFaultRefused = -2;

// The row of a "writehist" parameter list; false with the reason (naming the
// field) when it has too few fields or a field that cannot be stored as sent.
bool HistRowFromParams(const XmlRpc::XmlRpcValue& params, THistRow& row, std::string& error);
// The folder and rows of a "writehistrows" parameter list; false with the
// reason naming the row and the member.
bool HistRowsFromParams(XmlRpc::XmlRpcValue& params, std::string& folder, std::vector<THistRow>& rows,
                        std::string& error);
// One row struct of "writehistrows" (all but its run).
bool HistRowFromStruct(XmlRpc::XmlRpcValue& fields, THistRow& row, std::string& error);
// An int field (an <int>, or an <i8> of any size), or a text field (no NUL).
bool HistIntField(const XmlRpc::XmlRpcValue& value, const std::string& field, std::int64_t& number,
                  std::string& error);
bool HistTextField(const XmlRpc::XmlRpcValue& value, const std::string& field, std::string& text,
                   std::string& error);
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

// The service's server: its connections read requests with ReadHistRequest.
class THistServer : public XmlRpc::XmlRpcServer {
protected:
    std::unique_ptr<XmlRpc::XmlRpcServerConnection> newConnection(int fd,
                                                                  const std::string& peerAddress) override;
};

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
