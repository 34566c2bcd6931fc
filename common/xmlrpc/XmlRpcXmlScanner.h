#pragma once
// One pass of XML decoding over one text: the tag functions with a search memo, so
// that repeated searches for a missing or distant tag cost linear time overall, and
// the guards of the value reader (XmlRpcParseGuard.h).

#include "common/xmlrpc/XmlRpcParseGuard.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace XmlRpc {

class XmlRpcXmlScanner : public XmlRpcParseGuard {
public:
    explicit XmlRpcXmlScanner(std::string_view text) : text_(text) { memo_.reserve(8); }

    std::string_view text() const { return text_; }

    // Position of needle at or after from, or npos.
    std::size_t find(std::string_view needle, std::size_t from);

    std::string tagContent(std::string_view tag, std::size_t& offset) {
        return std::string(tagContentView(tag, offset));
    }
    std::string_view tagContentView(std::string_view tag, std::size_t& offset);
    bool skipPastTag(std::string_view tag, std::size_t& offset);
    bool nextTagMatches(std::string_view tag, std::size_t& offset) const;
    std::string nextTag(std::size_t& offset) { return std::string(nextTagView(offset)); }
    // The text ends with tag, white space after it allowed: a request body cut
    // short (its length announced to match) does not end with its closing tag.
    bool endsWithTag(std::string_view tag) const;
    std::string_view nextTagView(std::size_t& offset);

private:
    struct Memo {
        std::string needle;
        std::size_t from;  // searched from here ...
        std::size_t found; // ... and found here (npos: not in the rest of the text)
    };

    std::size_t skipWhiteSpace(std::size_t offset) const;

    std::string_view text_;
    std::vector<Memo> memo_;
};

} // namespace XmlRpc
