#pragma once
// The service's own reading of an XML-RPC request body: a body that is not
// well-formed XML, or not an XML-RPC call, is refused as a whole, so a call
// cut off anywhere writes nothing. Texts come out as UTF-8 as sent (a body
// in Windows-1252 is converted once; a character reference gives its
// character); a NUL is kept, for the field's reader to refuse. An <int> or
// <i4> beyond 32 bits and an <i8> beyond 32 bits come out as a wide integer
// (HistWideInt), so that a field can take the <i8> and name the <int>.
// The values are common/xmlrpc's, and so are the readers of references,
// doubles and dates and the nesting limit; what stays here is what the
// engine's reader does not do (it finds its tags, skips what it does not
// know and holds texts in Windows-1252): the whole grammar checked, texts
// kept in UTF-8, integers of 64 bits, and where a refused body went wrong.

#include "common/xmlrpc/XmlRpcCharset.h"
#include "common/xmlrpc/XmlRpcValue.h"
#include "engine/hist/HistRow.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reads the body; false with the reason (and where) when it is refused.
bool ReadHistRequest(std::string_view body, XmlRpc::XmlRpcCharset charset, std::string& method,
                     XmlRpc::XmlRpcValue& params, std::string& error);

// The rows of a "writehistrows" call of the shape the engine sends
// ([folder, run, [row struct ...]], each member a field of the row once),
// read straight from the body: true when they are exactly what ReadHistRequest
// and the row readers of HistMethods.h give; false for any other body (that
// is then read with ReadHistRequest, which also names what is wrong).
struct THistRowsCall {
    std::string Folder;
    std::int64_t Run = 0;
    std::vector<THistRow> Rows;
};
bool ReadHistRowsCall(std::string_view body, XmlRpc::XmlRpcCharset charset, THistRowsCall& call);

// An integer beyond 32 bits as ReadHistRequest gives it: a text no string
// read from a body can be (it starts with a byte UTF-8 never holds).
XmlRpc::XmlRpcValue HistWideInt(std::int64_t value, bool sentAsI8);
struct THistWide {
    std::int64_t Value = 0;
    bool SentAsI8 = false;
};
std::optional<THistWide> HistWideOf(const XmlRpc::XmlRpcValue& value);
