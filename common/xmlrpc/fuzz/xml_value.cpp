// Decodes arbitrary text as an XML value and as a request body; what decodes must encode
// to a text that decodes to the same encoding again.

#include "common/xmlrpc/XmlRpcServerConnection.h"
#include "common/xmlrpc/fuzz/BoundedParse.h"
#include "common/xmlrpc/XmlRpcValue.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    XmlRpc::XmlRpcValue value;
    std::size_t offset = 0;
    if (value.readXml(text, offset)) {
        if (offset > text.size()) std::abort();
        const std::string first = value.writeXml();
        XmlRpc::XmlRpcValue again;
        std::size_t againOffset = 0;
        if (!again.readXml(first, againOffset) || again.writeXml() != first) std::abort();
    } else if (offset != 0 || value.valid()) {
        std::abort();
    }
    XmlRpc::XmlRpcValue parameters;
    bool tooDeep = false;
    const std::string name = XmlRpc::XmlRpcServerConnection::parseRequestBody(text, false, parameters, tooDeep);
    fuzz::checkBoundedParse(text, false, name, parameters, tooDeep);
    return 0;
}
