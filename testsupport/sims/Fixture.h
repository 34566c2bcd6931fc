#pragma once
// The fixture files of the simulators: one entry a line, "kind rest"; blank lines
// and lines starting with '#' are skipped.

#include "common/xmlrpc/XmlRpcValue.h"

#include <string>
#include <utility>
#include <vector>

namespace sim {

// The lines of the file as (kind, rest) pairs; false when it cannot be read.
bool ReadFixture(const std::string& path, std::vector<std::pair<std::string, std::string>>& lines);
// "NAME=value;NAME=value" as a struct; a value of digits only becomes an integer,
// "a|b|c" an array of texts.
XmlRpc::XmlRpcValue StructFromPairs(const std::string& text);
// The text split at the first blank: (head, rest).
std::pair<std::string, std::string> SplitWord(const std::string& text);
// A datapoint's value text as the central answers it, by the datapoint's TYPE:
// BOOL and ACTION a boolean ("1" or "true"), FLOAT a double, INTEGER and ENUM an
// integer. A text that is no such number, or of another or no type, stays text.
XmlRpc::XmlRpcValue TypedValue(const std::string& text, const std::string& type);

} // namespace sim
