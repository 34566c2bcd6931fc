#pragma once
// The fuzz targets' check of a bounded parse: with a small allowance a request body
// either parses to what the unbounded parse made or tells that it ran out.

#include "common/xmlrpc/XmlRpcServerConnection.h"

#include <cstdlib>
#include <string_view>

namespace fuzz {

inline void checkBoundedParse(std::string_view body, bool binMode, const std::string& name,
                              const XmlRpc::XmlRpcValue& parameters, bool tooDeep) {
    struct Allowance : XmlRpc::XmlRpcGrowthSource {
        std::size_t left = 8u << 10;
        std::size_t more(std::size_t atLeast) override {
            if (atLeast > left) return 0;
            left -= atLeast;
            return atLeast;
        }
    } allowance;
    XmlRpc::XmlRpcValue bounded;
    bool boundedTooDeep = false, overGrown = false;
    const std::string boundedName = XmlRpc::XmlRpcServerConnection::parseRequestBody(
        body, binMode, bounded, boundedTooDeep, &allowance, &overGrown);
    if (overGrown) return;
    if (boundedName != name || boundedTooDeep != tooDeep || bounded.writeXml() != parameters.writeXml())
        std::abort();
}

} // namespace fuzz
