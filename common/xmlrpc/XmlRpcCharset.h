#pragma once
// The text encoding of XML-RPC messages. The library holds texts as Windows-1252
// bytes; messages in UTF-8 are converted at the edge.

#include <string>
#include <string_view>

namespace XmlRpc {

enum class XmlRpcCharset { Windows1252, Utf8 };

// The encoding named by the XML declaration at the start of the text, or empty.
std::string_view xmlDeclaredEncoding(std::string_view xml);

// The charset of a name ("UTF-8", "utf8", "windows-1252", "ISO-8859-1", "us-ascii" ...);
// false for a name the library does not read.
bool charsetByName(std::string_view name, XmlRpcCharset& charset);

// How a message's text is read: by its XML declaration, else by the charset of its
// Content-Type, else as UTF-8 when its bytes are valid UTF-8 holding a character beyond
// ASCII, else as Windows-1252.
XmlRpcCharset messageCharset(std::string_view xml, std::string_view contentTypeCharset);

bool isAscii(std::string_view text);
// Valid UTF-8 (no overlong forms, no surrogates, nothing beyond U+10FFFF).
bool isUtf8(std::string_view text);

// The name written into declarations and Content-Type fields.
std::string_view charsetName(XmlRpcCharset charset);

} // namespace XmlRpc
