#pragma once
// A parameter array in one expression: Params({"KEQ0123456:1", "STATE", true}).

#include "common/xmlrpc/XmlRpcValue.h"

#include <initializer_list>

namespace XmlRpc {

// An Array of the values in their order; an empty Array for none.
inline XmlRpcValue Params(std::initializer_list<XmlRpcValue> values) {
    XmlRpcValue params;
    params.asArray().assign(values.begin(), values.end());
    return params;
}

} // namespace XmlRpc
