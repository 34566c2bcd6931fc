/*
 * Answers each call by throwing, with the parameters unread; for "event" the text is "event: not
 * available".
 */
#include "engine/rpc/UnavailableMethod.h"

TUnavailableMethod::TUnavailableMethod(std::string name, XmlRpc::XmlRpcServer& server)
    : XmlRpcServerMethod(std::move(name), &server) {}

void TUnavailableMethod::execute(XmlRpc::XmlRpcValue&, XmlRpc::XmlRpcValue&) {
    throw XmlRpc::XmlRpcException(name() + ": not available", -1);
}
