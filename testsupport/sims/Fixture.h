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

} // namespace sim
