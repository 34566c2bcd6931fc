#pragma once
// "NotifyAlert" [Int a, Int b, String text, String detail]: an alarm
// notifier's alert becomes a mail to the project's alarm mail address and
// the alert object's value. Answers [result of queueMail]; [-1] to a caller
// that is not a callback peer.

#include "common/xmlrpc/XmlRpcServerMethod.h"

class xmlNotifyAlert : public XmlRpc::XmlRpcServerMethod {
public:
    explicit xmlNotifyAlert(XmlRpc::XmlRpcMethodHost& server) : XmlRpcServerMethod("NotifyAlert", &server) {}
    void execute(XmlRpc::XmlRpcValue& parameters, XmlRpc::XmlRpcValue& result) override;
};

// The mail subject of an alert: "a / b / text", without line breaks.
std::string AlertSubject(int a, int b, const std::string& text);
