// Feeds the callback server's method bodies with random arguments: the input is read
// as a method index byte followed by XML-RPC <value> elements (the parameters). Every
// call either queues a bounded text or throws the library's exception.

#include "comm/CallbackService.h"
#include "comm/RecordText.h"

#include "common/xmlrpc/XmlRpcException.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static skervil::CallbackService service;
    if (size == 0) return 0;
    const auto& names = skervil::CallbackService::methodNames();
    const std::string& method = names[data[0] % names.size()];
    const std::string_view xml(reinterpret_cast<const char*>(data + 1), size - 1);

    XmlRpc::XmlRpcValue params;
    params.asArray();
    std::size_t offset = 0;
    for (int i = 0; i < 16; ++i) {
        XmlRpc::XmlRpcValue value;
        if (!value.readXml(xml, offset)) break;
        params.asArray().push_back(value);
    }
    XmlRpc::XmlRpcValue result;
    try {
        service.handle(method, params, result);
    } catch (const XmlRpc::XmlRpcException&) {
    }
    std::string text;
    service.changes().take('\x07', 4096, text);
    if (text.size() > skervil::kMaxItemLength || text.find('\0') != std::string::npos) std::abort();
    service.events().take(';', 4096, text);
    if (text.size() >= 4096) std::abort();
    if (!text.empty() && (text.front() != '[' || text.back() != ']')) std::abort();
    return 0;
}
