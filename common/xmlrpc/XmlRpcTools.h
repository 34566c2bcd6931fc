#pragma once
// Tag scanning and entity functions of the XML encoding, and the library's log and
// error sinks.

#include <cstddef>
#include <string>
#include <string_view>

namespace XmlRpc {

// Receives the library's trace lines (levels 1 to 5) up to the verbosity.
class XmlRpcLogHandler {
public:
    virtual ~XmlRpcLogHandler() = default;
    virtual void log(int level, std::string_view text) = 0;
};

// Receives the library's error lines.
class XmlRpcErrorHandler {
public:
    virtual ~XmlRpcErrorHandler() = default;
    virtual void error(std::string_view text) = 0;
};

namespace XmlRpcTools {

// An offset at or beyond the end of the text makes every tag function fail without
// moving it.

// Text between tag and its end tag ("</" + tag without its first character); the
// offset moves past the end tag. Empty text, offset unchanged when either is missing.
std::string tagContent(std::string_view tag, std::string_view text, std::size_t& offset);
// Finds tag at or after offset and moves the offset just past it.
bool skipPastTag(std::string_view tag, std::string_view text, std::size_t& offset);
// Skips white space; true (offset past the tag) when tag follows directly.
bool nextTagMatches(std::string_view tag, std::string_view text, std::size_t& offset);
// Skips white space; when '<' follows, the text up to and including the next '>'.
std::string nextTag(std::string_view text, std::size_t& offset);

// The character of a reference, given the text between '&' and ';': one of
// the five named entities ("lt") or a character reference of at most eight
// digits ("#228", "#xE4"); false for anything else and beyond U+10FFFF.
bool referencedCharacter(std::string_view name, char32_t& code);

// Replaces the five named entities and numeric character references ("&#228;",
// "&#xE4;"; characters beyond Windows-1252 become '?'); any other '&' stays.
std::string decodeEntities(std::string_view text);
void appendDecodedEntities(std::string& out, std::string_view text);
std::string encodeEntities(std::string_view text);
void appendEncodedEntities(std::string& out, std::string_view text);

// Trace lines at level 1..5, dropped above the verbosity (0 unless changed).
void log(int level, std::string_view text);
bool logEnabled(int level);
// Builds the line only when it is logged.
template <class MakeText> void trace(int level, MakeText&& makeText) {
    if (logEnabled(level)) log(level, makeText());
}
void setVerbosity(int level);
int getVerbosity();

// Error lines, at most 1023 characters, each written whole (one write per line even
// from several threads) to the error sink; the default sink is stderr.
void error(std::string_view text);

// Replaces the sinks (nullptr restores the default). The handlers must outlive their use.
void setErrorHandler(XmlRpcErrorHandler* handler);
void setLogHandler(XmlRpcLogHandler* handler);

} // namespace XmlRpcTools
} // namespace XmlRpc
