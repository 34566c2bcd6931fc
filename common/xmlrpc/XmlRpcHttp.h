#pragma once
// HTTP/1.1 framing of XML-RPC messages, shared by the client and the server: where a
// header ends, its fields (names in any letter case, blanks around values optional),
// the body length and the heads the library writes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace XmlRpc::Http {

// Case-insensitive comparison of ASCII texts.
bool equalsNoCase(std::string_view a, std::string_view b);
// True when the comma-separated list holds the token (any letter case).
bool hasToken(std::string_view list, std::string_view token);

// The position behind the blank line that ends the header ("\r\n\r\n" or "\n\n"),
// or npos while it has not arrived. scanned carries the search over calls on a
// growing text, so each byte is looked at a bounded number of times; start at 0.
std::size_t findHeaderEnd(std::string_view data, std::size_t& scanned);

struct Header {
    std::string_view startLine;
    bool http10 = false;      // the start line names HTTP/1.0
    int status = 0;           // responses: the status code
    bool hasLength = false;   // a Content-Length field was given
    bool badLength = false;   // not a number, out of range, or two that differ
    std::uint64_t length = 0; // the body length (0 without a field)
    std::string_view connection;
    std::string_view contentType;
    std::string_view acceptCharset;
    std::string_view transferEncoding;
    std::string_view expect;
    bool hasOrigin = false; // an Origin field was given (a web browser's request)
    std::string_view origin;
    std::string_view host;
};

// Parses a complete header (start line up to the blank line). False when a line is
// malformed (no ':' or a blank before it) or the start line is missing.
bool parseHeader(std::string_view head, Header& header);

// Whether the connection stays open after the answer: HTTP/1.0 only when its
// Connection field holds keep-alive, HTTP/1.1 unless it holds close.
bool keepAlive(const Header& header);

// The charset parameter of a Content-Type value ("text/xml; charset=utf-8"), or empty.
std::string_view charsetOf(std::string_view contentType);

// "HTTP/1.1 200 OK" head of an XML answer of bodyLength bytes in the charset.
void appendResponseHead(std::string& out, std::size_t bodyLength, std::string_view charset);
// A body-less answer with an error status that closes the connection ("400 Bad Request").
std::string errorResponse(int status);
// The interim answer to "Expect: 100-continue".
inline constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

} // namespace XmlRpc::Http
