/*
 * Both methods answer from the host they are registered with, so a reply shows the method table as
 * it stands when the call runs.
 */
#include "common/xmlrpc/XmlRpcIntrospection.h"

#include "common/xmlrpc/XmlRpcException.h"
#include "common/xmlrpc/XmlRpcMethodHost.h"

namespace XmlRpc {

void ListMethods::execute(XmlRpcValue&, XmlRpcValue& result) {
    server()->listMethodNames(result);
}

std::string ListMethods::helpText() {
    return "List all methods available on a server as an array of strings";
}

void MethodHelp::execute(XmlRpcValue& parameters, XmlRpcValue& result) {
    // The type is tested before size and checkedAt are used, so a wrong or missing argument gives
    // this fault. Parameters after the first are ignored.
    if (parameters.type() != XmlRpcValueType::Array || parameters.size() < 1 ||
        parameters.checkedAt(0).type() != XmlRpcValueType::String)
        throw XmlRpcException(std::string(kMethodHelpName) + ": Invalid argument type");
    XmlRpcServerMethod* method = server()->findMethodByName(parameters.checkedAt(0).getString());
    if (!method) throw XmlRpcException(std::string(kMethodHelpName) + ": Unknown method name");
    result = XmlRpcValue(method->helpText());
}

std::string MethodHelp::helpText() {
    return "Retrieve the help string for a named method";
}

} // namespace XmlRpc
