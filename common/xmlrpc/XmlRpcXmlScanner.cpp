/*
 * Finds tags in one XML text for callers that hold the offset and pass it in by reference.
 * Searches go through find, which remembers the last result for each needle, so repeated lookups
 * do not scan the same stretch again. Matching the next tag and testing the end of the text
 * compare directly instead. Remembered positions and returned views refer to the text, which must
 * stay unchanged while they are in use.
 */
#include "common/xmlrpc/XmlRpcXmlScanner.h"

#include "common/xmlrpc/XmlRpcValue.h"

namespace XmlRpc {
namespace {

// Takes vertical tab and form feed as well, which XML itself does not count as white space.
bool isXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

std::size_t XmlRpcXmlScanner::find(std::string_view needle, std::size_t from) {
    Memo* slot = nullptr;
    for (auto& memo : memo_) {
        if (memo.needle != needle) continue;
        slot = &memo;
        // No match lies between memo.from and memo.found, so any start in that range has the same
        // answer: after a search from 10 that found 50, a start at 30 gives 50 and one at 51
        // searches anew. A remembered miss holds for all later starts.
        if (from >= memo.from && (memo.found == std::string_view::npos || from <= memo.found))
            return memo.found;
        break;
    }
    const std::size_t found = text_.find(needle, from);
    if (slot) {
        slot->from = from;
        slot->found = found;
    } else {
        // The needle is copied because the caller's may be a view of a local buffer, as in
        // tagContentView.
        memo_.push_back({std::string(needle), from, found});
    }
    return found;
}

std::size_t XmlRpcXmlScanner::skipWhiteSpace(std::size_t offset) const {
    while (offset < text_.size() && isXmlSpace(text_[offset]))
        ++offset;
    return offset;
}

// An empty result can mean a missing tag or empty content; offset moves in the second case alone.
// The end tag is one character longer than the tag, so the limit of 62 keeps it within the 64-byte
// buffer.
std::string_view XmlRpcXmlScanner::tagContentView(std::string_view tag, std::size_t& offset) {
    if (offset >= text_.size() || tag.empty() || tag.size() > 62) return {};
    const std::size_t start = find(tag, offset);
    if (start == std::string_view::npos) return {};
    const std::size_t contentStart = start + tag.size();
    char endTagBuffer[64] = {'<', '/'};
    tag.substr(1).copy(endTagBuffer + 2, tag.size() - 1);
    const std::string_view endTag(endTagBuffer, tag.size() + 1);
    const std::size_t end = find(endTag, contentStart);
    if (end == std::string_view::npos) return {};
    offset = end + endTag.size();
    return text_.substr(contentStart, end - contentStart);
}

bool XmlRpcXmlScanner::skipPastTag(std::string_view tag, std::size_t& offset) {
    if (offset >= text_.size()) return false;
    const std::size_t start = find(tag, offset);
    if (start == std::string_view::npos) return false;
    offset = start + tag.size();
    return true;
}

// Compares in place without searching the rest of the text. Without a match the white space stays
// unskipped for the caller.
bool XmlRpcXmlScanner::nextTagMatches(std::string_view tag, std::size_t& offset) const {
    if (offset >= text_.size()) return false;
    const std::size_t start = skipWhiteSpace(offset);
    if (text_.substr(start, tag.size()) != tag || tag.empty()) return false;
    offset = start + tag.size();
    return true;
}

bool XmlRpcXmlScanner::endsWithTag(std::string_view tag) const {
    std::size_t end = text_.size();
    while (end > 0 && isXmlSpace(text_[end - 1]))
        --end;
    // The length test comes before the subtraction, which would wrap around for a text shorter
    // than the tag.
    return !tag.empty() && end >= tag.size() && text_.substr(end - tag.size(), tag.size()) == tag;
}

std::string_view XmlRpcXmlScanner::nextTagView(std::size_t& offset) {
    if (offset >= text_.size()) return {};
    const std::size_t start = skipWhiteSpace(offset);
    if (start >= text_.size() || text_[start] != '<') return {};
    const std::size_t close = find(">", start);
    // A tag that is not closed runs to the end of the text.
    const std::size_t end = close == std::string_view::npos ? text_.size() : close + 1;
    offset = end;
    return text_.substr(start, end - start);
}

} // namespace XmlRpc
