/*
 * Reads and writes HTTP headers as plain text. findHeaderEnd locates the end of a header in a
 * buffer that is still filling, parseHeader splits that text into a start line and a fixed set of
 * fields, and keepAlive and charsetOf interpret field values afterwards. The two response builders
 * produce the opposite direction. No state is kept here between calls; the scan position belongs
 * to the caller.
 */
#include "common/xmlrpc/XmlRpcHttp.h"

#include "common/xmlrpc/XmlRpcNumbers.h"

#include <cstring>
#include <limits>

namespace XmlRpc::Http {
namespace {

constexpr const char* kServerName = "XMLRPC++ 0.7";

// Changes ASCII letters only and does not depend on the locale; other bytes stay as they are.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (isBlank(text.front()) || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (isBlank(text.back()) || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// A decimal length without sign; false for anything else or beyond 2^53.
bool parseLength(std::string_view text, std::uint64_t& value) {
    // The limit is on digits, not on the value: 999999999999999 is the largest length taken, so
    // the sum below cannot overflow, and leading zeros count too.
    if (text.empty() || text.size() > 15) return false;
    std::uint64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
    }
    value = n;
    return true;
}

const char* reasonOf(int status) {
    switch (status) {
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 413:
        return "Payload Too Large";
    case 431:
        return "Request Header Fields Too Large";
    case 501:
        return "Not Implemented";
    case 503:
        return "Service Unavailable";
    default:
        return "Error";
    }
}

} // namespace

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// Compares whole list elements: "close" is found in "Upgrade, Close" but not in "closed".
bool hasToken(std::string_view list, std::string_view token) {
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        if (equalsNoCase(trim(list.substr(0, comma)), token)) return true;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

// Answers the position just past the empty line, or npos while it is incomplete. Lines may end in
// LF or CR LF: "A\r\n\r\n" has its first LF at 2 and gives 5. The caller keeps scanned with the
// buffer and starts it at 0 for a new header, so bytes already searched are not searched again.
std::size_t findHeaderEnd(std::string_view data, std::size_t& scanned) {
    std::size_t from = scanned;
    for (;;) {
        const void* hit =
            from < data.size() ? std::memchr(data.data() + from, '\n', data.size() - from) : nullptr;
        if (!hit) break;
        const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(hit) - data.data());
        if (at + 1 < data.size() && data[at + 1] == '\n') return at + 2;
        if (at + 2 < data.size() && data[at + 1] == '\r' && data[at + 2] == '\n') return at + 3;
        // With "A\r\n\r" the LF at 2 may be the start of the empty line, so scanned stays at 2
        // instead of moving to the end.
        if (at + 2 >= data.size()) { // the rest may still come: look here again next time
            scanned = at;
            return std::string_view::npos;
        }
        from = at + 1;
    }
    scanned = data.size();
    return std::string_view::npos;
}

// False for an empty head, an empty start line, or a field line with no colon, no name or a blank
// before the colon; header may then be partly filled. Unknown fields are skipped, and a repeated
// field replaces the earlier one, except that differing lengths are marked as bad.
bool parseHeader(std::string_view head, Header& header) {
    header = Header{};
    std::size_t pos = 0;
    bool first = true;
    while (pos < head.size()) {
        std::size_t end = head.find('\n', pos);
        if (end == std::string_view::npos) end = head.size();
        std::string_view line = head.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (first) {
            first = false;
            header.startLine = line;
            if (line.empty()) return false;
            // A request line carries its version at the end, as in "POST /RPC2 HTTP/1.0"; a status
            // line carries it at the start, so the branch below decides http10 anew.
            if (line.size() >= 8 && line.compare(line.size() - 8, 8, "HTTP/1.0") == 0) header.http10 = true;
            if (line.compare(0, 5, "HTTP/") == 0) {
                const std::size_t blank = line.find(' ');
                // In "HTTP/1.1 200 OK" the blank is at 8 and the number is read from 9.
                std::size_t at = blank == std::string_view::npos ? line.size() : blank + 1;
                int status = 0;
                if (XmlRpcNumbers::readInt(line, at, status)) header.status = status;
                header.http10 = line.compare(0, 8, "HTTP/1.0") == 0;
            }
            continue;
        }
        if (line.empty()) break;
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0 || isBlank(line[colon - 1])) return false;
        const std::string_view name = line.substr(0, colon);
        const std::string_view value = trim(line.substr(colon + 1));
        if (equalsNoCase(name, "Content-Length")) {
            std::uint64_t length = 0;
            // A bad length does not make the parse fail, so callers must look at badLength before
            // using length. Sending 5 twice is accepted; 5 and then 6 is not, and the mark stays
            // set.
            if (!parseLength(value, length) || (header.hasLength && header.length != length))
                header.badLength = true;
            header.hasLength = true;
            header.length = length;
        } else if (equalsNoCase(name, "Connection")) {
            header.connection = value;
        } else if (equalsNoCase(name, "Content-Type")) {
            header.contentType = value;
        } else if (equalsNoCase(name, "Accept-Charset")) {
            header.acceptCharset = value;
        } else if (equalsNoCase(name, "Transfer-Encoding")) {
            header.transferEncoding = value;
        } else if (equalsNoCase(name, "Expect")) {
            header.expect = value;
        } else if (equalsNoCase(name, "Origin")) {
            // Kept apart from the value, so that an empty Origin differs from none.
            header.hasOrigin = true;
            header.origin = value;
        } else if (equalsNoCase(name, "Host")) {
            header.host = value;
        }
    }
    return !first;
}

bool keepAlive(const Header& header) {
    // HTTP/1.0 closes unless asked to stay open; later versions stay open unless asked to close.
    if (header.http10) return hasToken(header.connection, "keep-alive");
    return !hasToken(header.connection, "close");
}

// Empty when no charset parameter is given. The result is a view into contentType and is valid
// only as long as that text; its case is left unchanged.
std::string_view charsetOf(std::string_view contentType) {
    std::size_t pos = contentType.find(';');
    while (pos != std::string_view::npos) {
        std::string_view parameter = contentType.substr(pos + 1);
        const std::size_t next = parameter.find(';');
        parameter = trim(parameter.substr(0, next));
        const std::size_t equals = parameter.find('=');
        if (equals != std::string_view::npos && equalsNoCase(trim(parameter.substr(0, equals)), "charset")) {
            std::string_view value = trim(parameter.substr(equals + 1));
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            return value;
        }
        // next counts from pos + 1. In "text/xml; a=b; charset=x" pos is 8 and next is 4, so the
        // following semicolon is at 13.
        pos = next == std::string_view::npos ? next : pos + 1 + next;
    }
    return {};
}

// Appends only the head; the caller must follow it with exactly bodyLength bytes, or the peer
// misjudges where the answer ends.
void appendResponseHead(std::string& out, std::size_t bodyLength, std::string_view charset) {
    out += "HTTP/1.1 200 OK\r\nServer: ";
    out += kServerName;
    out += "\r\nContent-Type: text/xml; charset=";
    out += charset;
    out += "\r\nContent-length: ";
    XmlRpcNumbers::appendInt(out, static_cast<long long>(bodyLength));
    out += "\r\n\r\n";
}

std::string errorResponse(int status) {
    std::string out = "HTTP/1.1 ";
    XmlRpcNumbers::appendInt(out, status);
    out += ' ';
    out += reasonOf(status);
    out += "\r\nServer: ";
    out += kServerName;
    // The answer has no body and announces the close, so the peer expects nothing more on this
    // connection.
    out += "\r\nContent-length: 0\r\nConnection: close\r\n\r\n";
    return out;
}

} // namespace XmlRpc::Http
