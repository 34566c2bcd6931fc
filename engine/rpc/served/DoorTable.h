#pragma once
// Who may call what: every served method is registered with its door and its
// answer to a caller the door refuses (the table in DoorTable.cpp; a method
// missing from it is refused to everybody). The methods register with a
// TDoorHost, which registers a door in front of each of them with the
// server: it decides on the caller once (CallerAccess.h), before the method
// reads its parameters, logs a refusal (RefusedCallerLog.h) and gives the
// method's refusal answer. The row's TRun tells the server where the call runs.

#include "common/xmlrpc/XmlRpcMethodHost.h"
#include "common/xmlrpc/XmlRpcServerMethod.h"
#include "common/xmlrpc/XmlRpcValue.h"
#include "engine/rpc/served/CallerAccess.h"

#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class TDoor {
    Open,         // every caller (the method keeps its own rules)
    CallbackPeer, // the central's and gateways' callbacks
    Values,       // values, views and time tables, within a user's rights
    EveryRight,   // as Values, for a caller with every right only
    Control,      // engine control, files and code
    Closed,       // nobody (a method the table does not name)
};

bool Passes(TDoor door, const TCallerAccess& caller);

// How a method answers a caller its door refuses.
struct TRefusal {
    enum class TKind {
        NotAllowed,  // the fault "<method>: caller not allowed (<address>)"
        NotAccepted, // the fault "<method>: caller not accepted"
        Text,        // the answer [Text] ("*A" of comdravix: a one-element array)
        Number,      // the answer [Number]
    };
    TKind Kind = TKind::NotAllowed;
    const char* Text = "";
    int Number = 0;
};

// Where a call runs once its door let it in: in order on the server thread (every
// call that changes state beyond a value: a set request of an object goes from there
// through the input queue to the cycle), or, for a call that reads the tables (under
// EngineLock shared, the values under ValueLock) or sets variables through the value
// setter alone (which orders its writers under ValueLock), on the I/O thread that
// parsed it, beside the others.
enum class TRun {
    InOrder,
    WhereParsed,
};

struct TDoorRow {
    std::string_view Method;
    int FirstCode = -1; // for "comdravix": the codes of the row (params[0]); -1: any call
    int LastCode = -1;
    TDoor Door = TDoor::Closed;
    TRefusal Refusal;
    TRun Run = TRun::InOrder;
};

// The rows, first match first: the one list of the served methods. Every name
// the engine serves besides the server's own "system." methods has a row, and
// every row's name is served (tests check both, and the manual's table).
std::span<const TDoorRow> DoorRows();

// The served methods' names, each once, in the order of their first rows.
std::vector<std::string_view> ServedMethodNames();

// The row of a call: the first row of the method whose codes hold params[0]
// (or that has none); a method without a row gets a closed door.
const TDoorRow& DoorRowOf(std::string_view method, const XmlRpc::XmlRpcValue& parameters);

// Stands between the served methods and the server: each method that
// registers with it gets a door registered under its name with the server.
// Outlives the methods registered with it. The served methods get only this
// host (ServedMethods.h), never the server.
class TDoorHost : public XmlRpc::XmlRpcMethodHost {
public:
    explicit TDoorHost(XmlRpc::XmlRpcMethodHost& server) : server_(server) {}
    ~TDoorHost();
    TDoorHost(const TDoorHost&) = delete;
    TDoorHost& operator=(const TDoorHost&) = delete;

    void registerMethod(XmlRpc::XmlRpcServerMethod* method) override;
    void unregisterMethod(XmlRpc::XmlRpcServerMethod* method) override;
    XmlRpc::XmlRpcServerMethod* findMethodByName(const std::string& name) const override;
    void listMethodNames(XmlRpc::XmlRpcValue& result) const override;
    const std::string& currentPeerAddress() const override { return server_.currentPeerAddress(); }
    // The method is one of the doors this host registered (what the server
    // lists under a name must be, but for its own introspection).
    bool IsDoor(const XmlRpc::XmlRpcServerMethod* method) const;

private:
    XmlRpc::XmlRpcMethodHost& server_;
    std::map<XmlRpc::XmlRpcServerMethod*, std::unique_ptr<XmlRpc::XmlRpcServerMethod>> doors_;
};
