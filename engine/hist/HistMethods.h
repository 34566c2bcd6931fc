#pragma once
// The served methods of the history service:
//   "opendb" [String folder]  opens (creates) folder/history.sqlite
//   "writehist" [[Int time, String name, String kind, String value, String text, String source]]
// Each answers 1, or a fault (nothing is written) with the reason. Texts arrive
// as Windows-1252 and are kept as UTF-8. Several calls in one
// "system.multicall" are one batch.

#include "common/xmlrpc/XmlRpcServer.h"
#include "common/xmlrpc/XmlRpcServerMethod.h"
#include "engine/hist/HistStore.h"

#include <memory>
#include <vector>

// The row of a "writehist" parameter list; false with the reason when it has
// too few fields or a field of the wrong type.
bool HistRowFromParams(const XmlRpc::XmlRpcValue& params, THistRow& row, std::string& error);
// The folder of an "opendb" parameter list; false with the reason.
bool HistFolderFromParams(const XmlRpc::XmlRpcValue& params, std::string& folder, std::string& error);

class THistMethods {
public:
    THistMethods(XmlRpc::XmlRpcServer& server, THistStore& store);
    ~THistMethods();

private:
    std::vector<std::unique_ptr<XmlRpc::XmlRpcServerMethod>> methods_;
};
