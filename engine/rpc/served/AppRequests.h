#pragma once
// "appreq": the one served method of the apps. [Int connection id, Int
// request code, String data] answers [String].
//
//  1 sign on (data: the scrambled sign-on text): the id, "-1" refused, "-2" none free
//  2 sign off: "0"                      4 version: VER= and the version line
//  8, 10, 11 data list, filter 1, 3, 7  9 groups: GROUPS=
// 24 value snapshot (clears the changes) 31 changes, or "*OVERFLOW"
// 64 set variables (name=value;...): "1" or "*ERROR 1"
// 65 start program (name[=...]): "1" or "*ERROR 2"
// Any code from 2 on with an id no connection holds: "*ERROR ID"; codes above
// 3 refresh the connection's last contact. Other codes: "0".
//
// Who may: with an app sign-on text (APPUP1=) only an app that sends it signs
// on; without one, every caller in a project without users, and in a project
// with users only a local caller (CallerTrust.h) or one of the networks
// DRAVIX_TRUSTED_NETS names. An id belongs to the address that signed on with
// it: from any other address it is unknown ("*ERROR ID"). A wrong sign-on
// text and an unknown id count as wrong proofs of the address
// (ProofThrottle.h), whose waits refuse them unchecked.

#include "common/xmlrpc/XmlRpcServerMethod.h"

#include <string>

namespace AppRequest {
enum Code : int {
    SignOn = 1,
    SignOff = 2,
    Version = 4,
    DataList1 = 8,
    Groups = 9,
    DataList3 = 10,
    DataList7 = 11,
    Snapshot = 24,
    Changes = 31,
    SetVariables = 64,
    StartProgram = 65,
};
} // namespace AppRequest

// The answer to one request from the caller's address, on the RPC server thread.
std::string AnswerAppRequest(int id, int code, const std::string& data, const std::string& caller);

// Forgets that an unchecked sign-on was logged (engine initialisation).
void ResetAppSignOnNote();

class xmlAppReq : public XmlRpc::XmlRpcServerMethod {
public:
    explicit xmlAppReq(XmlRpc::XmlRpcMethodHost& server) : XmlRpcServerMethod("appreq", &server) {}
    void execute(XmlRpc::XmlRpcValue& parameters, XmlRpc::XmlRpcValue& result) override;
};
