/*
 * Decides in which charset an XML-RPC message is read, and tests bytes for ASCII and UTF-8.
 * messageCharset joins the parts: the name found by xmlDeclaredEncoding goes through
 * charsetByName, then the Content-Type charset does, and only when neither is known do the bytes
 * decide. No state is shared; xmlDeclaredEncoding returns a view into its argument, so the message
 * must outlive it.
 */
#include "common/xmlrpc/XmlRpcCharset.h"

#include "common/xmlrpc/XmlRpcHttp.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace XmlRpc {
namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The eight bytes at p are ASCII (a body is mostly markup: read by words).
bool asciiWord(const unsigned char* p) {
    // The caller must have checked that eight bytes are left. They are copied because p need not
    // be aligned for a 64-bit read.
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    // The mask keeps the top bit of each byte, so the answer does not depend on the machine's byte
    // order.
    return (word & 0x8080808080808080ULL) == 0;
}

} // namespace

std::string_view xmlDeclaredEncoding(std::string_view xml) {
    std::size_t start = 0;
    if (xml.substr(0, 3) == "\xEF\xBB\xBF") start = 3; // byte-order mark
    if (xml.substr(start, 5) != "<?xml") return {};
    const std::size_t end = xml.find("?>", start);
    if (end == std::string_view::npos) return {};
    const std::string_view declaration = xml.substr(start, end - start);
    std::size_t at = declaration.find("encoding");
    if (at == std::string_view::npos) return {};
    // Skips the eight letters of "encoding", after which blanks may stand on either side of the
    // equals sign.
    at += 8;
    while (at < declaration.size() && isSpace(declaration[at]))
        ++at;
    if (at >= declaration.size() || declaration[at] != '=') return {};
    ++at;
    while (at < declaration.size() && isSpace(declaration[at]))
        ++at;
    if (at >= declaration.size() || (declaration[at] != '"' && declaration[at] != '\'')) return {};
    const char quote = declaration[at];
    const std::size_t close = declaration.find(quote, at + 1);
    if (close == std::string_view::npos) return {};
    return declaration.substr(at + 1, close - at - 1);
}

bool charsetByName(std::string_view name, XmlRpcCharset& charset) {
    static constexpr std::array<std::string_view, 2> utf8{"utf-8", "utf8"};
    static constexpr std::array<std::string_view, 7> singleByte{
        "windows-1252", "cp1252", "iso-8859-1", "iso8859-1", "latin1", "us-ascii", "ascii"};
    for (std::string_view known : utf8)
        if (Http::equalsNoCase(name, known)) {
            charset = XmlRpcCharset::Utf8;
            return true;
        }
    for (std::string_view known : singleByte)
        if (Http::equalsNoCase(name, known)) {
            charset = XmlRpcCharset::Windows1252;
            return true;
        }
    return false;
}

XmlRpcCharset messageCharset(std::string_view xml, std::string_view contentTypeCharset) {
    XmlRpcCharset charset = XmlRpcCharset::Windows1252;
    // A declared name the library does not know is no error: charsetByName leaves charset alone
    // and the next source is asked.
    if (charsetByName(xmlDeclaredEncoding(xml), charset)) return charset;
    if (charsetByName(contentTypeCharset, charset)) return charset;
    // Pure ASCII reads the same in both charsets, so it needs no UTF-8 check.
    if (!isAscii(xml) && isUtf8(xml)) return XmlRpcCharset::Utf8;
    return XmlRpcCharset::Windows1252;
}

bool isAscii(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (end - p >= 8 && asciiWord(p))
        p += 8;
    for (; p < end; ++p)
        if (*p >= 0x80) return false;
    return true;
}

bool isUtf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        if (end - p >= 8 && asciiWord(p)) {
            p += 8;
            continue;
        }
        const unsigned c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int more;
        unsigned minimum, code;
        // C0 and C1 could only begin overlong forms, and bytes from F5 on only codes beyond
        // U+10FFFF.
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1, minimum = 0x80, code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2, minimum = 0x800, code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3, minimum = 0x10000, code = c & 0x07;
        } else {
            return false;
        }
        // Keeps p[more] inside the text: a three-byte lead with two bytes left gives 2 <= 2 and is
        // refused.
        if (end - p <= more) return false;
        for (int i = 1; i <= more; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            code = (code << 6) | (p[i] & 0x3F);
        }
        // E2 82 AC gives 0x20AC and passes; E0 80 80 gives 0, below 0x800, and ED A0 80 gives the
        // surrogate 0xD800, so both are refused.
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        p += more + 1;
    }
    return true;
}

std::string_view charsetName(XmlRpcCharset charset) {
    return charset == XmlRpcCharset::Utf8 ? "UTF-8" : "windows-1252";
}

} // namespace XmlRpc
