#pragma once
// "workfile": deletes or renames a file in the engine's folders, or ends the
// engine. Only for trusted callers (loopback or a signed-on client).

#include "common/xmlrpc/XmlRpcServerMethod.h"

#include <string>

// Closes the macros' data file when it is the file at path (an absolute,
// resolved path); its functions reopen it on their next call. Null until the
// macro file functions install it.
using TDataFileCloser = void (*)(const std::string& path);
void SetDataFileCloser(TDataFileCloser closer);

// [String command, String path, (String new path)]:
// "del" [0] deleted, [-1] not; "ren" with a new path [0] renamed, [-1] not
// (also without a new path); "end" stops execution and quits the engine, [0];
// other commands [0]. An empty parameter list, an untrusted caller or a path
// outside the engine's folders answer [-1]. Files of the engine open under
// the path (history, system log, the macros' data file) are closed first.
class xmlWorkFile : public XmlRpc::XmlRpcServerMethod {
public:
    explicit xmlWorkFile(XmlRpc::XmlRpcMethodHost& server) : XmlRpcServerMethod("workfile", &server) {}
    void execute(XmlRpc::XmlRpcValue& parameters, XmlRpc::XmlRpcValue& result) override;
};
