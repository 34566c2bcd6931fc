#pragma once
// "createvarlist": the list of every variable with its name, decimals, flags,
// value type, item names and module, as a text or as a file.

#include "common/xmlrpc/XmlRpcServerMethod.h"

#include <string>

// The list's modes, also the first element of the answer.
enum class TVarListMode : int { NotOpened = 0, File = 1, Text = 2, EscapedText = 3 };

// The lines of every variable, each ended by '&' and, in file mode, by CR LF;
// escaped text mode doubles '$' and writes Ö, Ä, Ü and ß as "$O", "$A", "$U",
// "$s". The caller holds the tables and the values.
std::string BuildVarList(TVarListMode mode);

// "createvarlist": [String target]. "*" (or empty) answers [2, list], "#"
// [3, escaped list]; any other target is a file inside the engine's folders,
// written for a trusted caller: [1] written, [0] not.
class xmlCreateVarList : public XmlRpc::XmlRpcServerMethod {
public:
    explicit xmlCreateVarList(XmlRpc::XmlRpcMethodHost& server)
        : XmlRpcServerMethod("createvarlist", &server) {}
    void execute(XmlRpc::XmlRpcValue& parameters, XmlRpc::XmlRpcValue& result) override;
};
