#pragma once
// What "setValue", "putParamset", "setvalueidx" and "setvalueipadr" send for
// an output entry: the datapoint name and the typed value. No network here.

#include "common/xmlrpc/XmlRpcValue.h"
#include "engine/core/Queues.h"

#include <optional>
#include <string>

struct TSetValueArgs {
    std::string Name;
    XmlRpc::XmlRpcValue Value;
};

// The name and value of "setValue" by the entry's datapoint, interface kind and
// value; none when the rules say no call. submit: the entry is a "SUBMIT"
// request (object index -99).
std::optional<TSetValueArgs> SetValueArgs(const TQueueEntry& entry, bool submit);

// The struct of "putParamset" for "*ASIR" and "*WRCD"; none for other datapoints.
std::optional<XmlRpc::XmlRpcValue> ParamsetStruct(const std::string& datapoint, const std::string& text);

// The value of "setvalueidx" and of "setvalueipadr"; none for a type that
// sends nothing.
std::optional<XmlRpc::XmlRpcValue> IndexedValue(const TQueueEntry& entry);
std::optional<XmlRpc::XmlRpcValue> IpAddressValue(const TQueueEntry& entry);

// The entry's value text, " " when it has none.
std::string ValueTextOrBlank(const TQueueEntry& entry);
