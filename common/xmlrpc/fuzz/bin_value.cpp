// Decodes arbitrary bytes as a Bin value and as a Bin request body; what decodes must
// encode to bytes that decode to the same encoding again.

#include "common/xmlrpc/XmlRpcServerConnection.h"
#include "common/xmlrpc/fuzz/BoundedParse.h"
#include "common/xmlrpc/XmlRpcValue.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    XmlRpc::XmlRpcValue value;
    std::size_t offset = 0;
    if (value.readBin(bytes, offset)) {
        if (offset > bytes.size()) std::abort();
        const std::string first = value.writeBin();
        XmlRpc::XmlRpcValue again;
        std::size_t againOffset = 0;
        if (!again.readBin(first, againOffset) || againOffset != first.size() || again.writeBin() != first)
            std::abort();
        (void)value.writeXml();
    } else if (offset != 0 || value.valid()) {
        std::abort();
    }
    XmlRpc::XmlRpcValue parameters;
    bool tooDeep = false;
    const std::string name = XmlRpc::XmlRpcServerConnection::parseRequestBody(bytes, true, parameters, tooDeep);
    fuzz::checkBoundedParse(bytes, true, name, parameters, tooDeep);
    return 0;
}
