/*
 * Turns the text of fixture files into entries and XML-RPC values. ReadFixture cuts each kept line
 * with SplitWord, and the rest of such an entry is text that TypedValue or StructFromPairs can
 * convert. The conversions report no errors: what does not fit a type stays text, and a piece
 * without a name is dropped. No state is kept between calls.
 */
#include "testsupport/sims/Fixture.h"

#include <charconv>
#include <fstream>

namespace sim {

// Entries are appended, so whatever lines held before the call stays in front of them.
bool ReadFixture(const std::string& path, std::vector<std::pair<std::string, std::string>>& lines) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        // The '\r' of a CRLF file goes before the empty test, or a blank line there would count as
        // an entry.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        lines.push_back(SplitWord(line));
    }
    return true;
}

std::pair<std::string, std::string> SplitWord(const std::string& text) {
    const size_t blank = text.find(' ');
    if (blank == std::string::npos) return {text, {}};
    return {text.substr(0, blank), text.substr(blank + 1)};
}

XmlRpc::XmlRpcValue TypedValue(const std::string& text, const std::string& type) {
    const char* first = text.data();
    const char* last = first + text.size();
    if (type == "BOOL" || type == "ACTION") {
        if (text == "1" || text == "true") return XmlRpc::XmlRpcValue(true);
        if (text == "0" || text == "false") return XmlRpc::XmlRpcValue(false);
    } else if (type == "FLOAT") {
        double number = 0;
        const auto [end, error] = std::from_chars(first, last, number);
        // Requiring end == last refuses a number with a tail: "1.5x" stays text, as "1.5" does for
        // INTEGER.
        if (error == std::errc() && end == last && !text.empty()) return XmlRpc::XmlRpcValue(number);
    } else if (type == "INTEGER" || type == "ENUM") {
        int number = 0;
        const auto [end, error] = std::from_chars(first, last, number);
        if (error == std::errc() && end == last && !text.empty()) return XmlRpc::XmlRpcValue(number);
    }
    return XmlRpc::XmlRpcValue(text);
}

XmlRpc::XmlRpcValue StructFromPairs(const std::string& text) {
    XmlRpc::XmlRpcValue out;
    out.asStruct();
    size_t start = 0;
    // With "A=1;B=x" (size 7) the pieces start at 0 and 4, then start becomes 8 and the loop ends.
    // A trailing ';' gives one more, empty piece, which the missing '=' skips.
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        const std::string pair = text.substr(start, end - start);
        start = end + 1;
        const size_t eq = pair.find('=');
        if (eq == std::string::npos || eq == 0) continue;
        const std::string name = pair.substr(0, eq);
        const std::string value = pair.substr(eq + 1);
        // At most nine digits keeps std::stoi within int; a longer run of digits stays text. "007"
        // becomes 7.
        if (!value.empty() && value.find_first_not_of("0123456789") == std::string::npos &&
            value.size() < 10) {
            out[name] = XmlRpc::XmlRpcValue(std::stoi(value));
        } else if (value.find('|') != std::string::npos) {
            XmlRpc::XmlRpcValue list;
            list.asArray();
            size_t from = 0;
            for (;;) {
                const size_t bar = value.find('|', from);
                // For the last part bar is npos, and the huge length makes substr take everything
                // left. "a||b" gives an empty middle text.
                list.asArray().push_back(XmlRpc::XmlRpcValue(value.substr(from, bar - from)));
                if (bar == std::string::npos) break;
                from = bar + 1;
            }
            out[name] = list;
        } else {
            out[name] = XmlRpc::XmlRpcValue(value);
        }
    }
    return out;
}

} // namespace sim
