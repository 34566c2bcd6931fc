/*
 * Holds the text helpers and the log and error output of the RPC library. The tag functions build
 * a scanner over the text for each call and carry their position in the caller's offset. Entity
 * decoding and encoding share one table, and the appending forms do the work for those returning a
 * string. Log and error lines pass to a replaceable handler, or a default one writing to stdout or
 * stderr; one mutex covers both the handler calls and their replacement.
 */
#include "common/xmlrpc/XmlRpcTools.h"

#include "common/xmlrpc/XmlRpcXmlScanner.h"

#include "common/Cp1252.h"

#include <array>
#include <atomic>
#include <mutex>
#include <unistd.h>

namespace XmlRpc {
namespace {

struct Entity {
    char c;
    // Includes the closing semicolon, so encoding can append it as it stands.
    std::string_view name; // after '&'
};
constexpr std::array<Entity, 5> kEntities{
    {{'<', "lt;"}, {'>', "gt;"}, {'&', "amp;"}, {'\'', "apos;"}, {'"', "quot;"}}};

// Whether a byte is one of kEntities' characters.
constexpr std::array<bool, 256> kNeedsEntity = [] {
    std::array<bool, 256> needs{};
    for (const Entity& entity : kEntities)
        needs[static_cast<unsigned char>(entity.c)] = true;
    return needs;
}();

constexpr std::size_t kMaxLine = 1023;

std::mutex& sinkMutex() {
    // Created on first use, so logging from another file's static initialization finds it ready.
    static std::mutex mutex;
    return mutex;
}

// Writes the line and its line end with one write call, so lines never interleave.
void writeLine(int fd, std::string_view text) {
    // The cut comes before the line end is added, so even a shortened line keeps its own '\n'.
    std::string line(text.substr(0, kMaxLine));
    line += '\n';
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
        // A failed write drops the rest of the line; there is nowhere left to report it.
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
}

class DefaultErrorHandler : public XmlRpcErrorHandler {
public:
    void error(std::string_view text) override { writeLine(STDERR_FILENO, text); }
};

class DefaultLogHandler : public XmlRpcLogHandler {
public:
    void log(int level, std::string_view text) override {
        if (level <= XmlRpcTools::getVerbosity()) writeLine(STDOUT_FILENO, text);
    }
};

DefaultErrorHandler defaultErrorHandler;
DefaultLogHandler defaultLogHandler;
std::atomic<XmlRpcErrorHandler*> errorHandler{nullptr};
std::atomic<XmlRpcLogHandler*> logHandler{nullptr};
std::atomic<int> verbosity{0};

} // namespace

namespace XmlRpcTools {

std::string tagContent(std::string_view tag, std::string_view text, std::size_t& offset) {
    XmlRpcXmlScanner scanner(text);
    return scanner.tagContent(tag, offset);
}

bool skipPastTag(std::string_view tag, std::string_view text, std::size_t& offset) {
    XmlRpcXmlScanner scanner(text);
    return scanner.skipPastTag(tag, offset);
}

bool nextTagMatches(std::string_view tag, std::string_view text, std::size_t& offset) {
    XmlRpcXmlScanner scanner(text);
    return scanner.nextTagMatches(tag, offset);
}

std::string nextTag(std::string_view text, std::size_t& offset) {
    XmlRpcXmlScanner scanner(text);
    return scanner.nextTag(offset);
}

bool referencedCharacter(std::string_view name, char32_t& code) {
    // name comes without its semicolon while the table has it: "lt" (2 characters) matches "lt;"
    // (3).
    for (const auto& entity : kEntities)
        if (entity.name.size() == name.size() + 1 && entity.name.substr(0, name.size()) == name) {
            code = static_cast<unsigned char>(entity.c);
            return true;
        }
    if (name.size() < 2 || name[0] != '#') return false;
    const bool hex = name[1] == 'x' || name[1] == 'X';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    // Eight digits at most keep value within 32 bits (FFFFFFFF), so the sum below cannot overflow.
    // "#x" alone fails as empty.
    if (digits.empty() || digits.size() > 8) return false;
    unsigned long value = 0;
    for (const char c : digits) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        // For "#x41" this gives 4, then 4 * 16 + 1 = 65, the letter A.
        value = value * (hex ? 16 : 10) + static_cast<unsigned long>(d);
    }
    // Unicode ends at 0x10FFFF.
    if (value > 0x10FFFF) return false;
    code = static_cast<char32_t>(value);
    return true;
}

std::string decodeEntities(std::string_view text) {
    std::string out;
    appendDecodedEntities(out, text);
    return out;
}

void appendDecodedEntities(std::string& out, std::string_view text) {
    out.reserve(out.size() + text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t amp = text.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(text.substr(i));
            return;
        }
        out.append(text.substr(i, amp - i));
        i = amp + 1;
        // A reference is at most "#x" and eight digits long.
        const std::size_t semicolon = text.substr(i, 11).find(';');
        char32_t code = 0;
        // An unknown or unfinished reference is not an error: its '&' is kept and scanning goes on
        // right behind it, so "&foo;" comes out unchanged.
        if (semicolon == std::string_view::npos || !referencedCharacter(text.substr(i, semicolon), code)) {
            out += '&';
            continue;
        }
        // ASCII codes are one identical byte in Cp1252; higher ones go through UTF-8 to the
        // converter.
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else {
            std::string utf8;
            AppendUtf8(utf8, code);
            out += Utf8ToCp1252(utf8);
        }
        // Steps past the semicolon, so decoded output is never decoded again: "&amp;lt;" becomes
        // "&lt;", not "<".
        i += semicolon + 1;
    }
}

std::string encodeEntities(std::string_view text) {
    std::string out;
    appendEncodedEntities(out, text);
    return out;
}

void appendEncodedEntities(std::string& out, std::string_view text) {
    out.reserve(out.size() + text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        // Copies the run up to the next special character in one piece: "a<b" appends "a", then
        // "&lt;", then "b".
        std::size_t j = i;
        while (j < text.size() && !kNeedsEntity[static_cast<unsigned char>(text[j])])
            ++j;
        out.append(text.substr(i, j - i));
        if (j == text.size()) return;
        for (const auto& entity : kEntities) {
            if (text[j] == entity.c) {
                out += '&';
                out += entity.name;
                break;
            }
        }
        i = j + 1;
    }
}

bool logEnabled(int level) {
    // Callers ask this before building a costly message. Relaxed order is enough, as no other data
    // depends on the number.
    return level <= verbosity.load(std::memory_order_relaxed);
}

void log(int level, std::string_view text) {
    if (!logEnabled(level)) return;
    // The lock is held while the handler runs, so handler calls never overlap. The mutex is not
    // recursive: a handler must not log an enabled level, report an error or replace a handler
    // from inside its call.
    std::lock_guard lock(sinkMutex());
    XmlRpcLogHandler* handler = logHandler.load();
    (handler ? *handler : static_cast<XmlRpcLogHandler&>(defaultLogHandler))
        .log(level, text.substr(0, kMaxLine));
}

void setVerbosity(int level) {
    verbosity = level;
}
int getVerbosity() {
    return verbosity.load(std::memory_order_relaxed);
}

void error(std::string_view text) {
    // Errors have no level and are passed on whatever the verbosity.
    std::lock_guard lock(sinkMutex());
    XmlRpcErrorHandler* handler = errorHandler.load();
    (handler ? *handler : static_cast<XmlRpcErrorHandler&>(defaultErrorHandler))
        .error(text.substr(0, kMaxLine));
}

void setErrorHandler(XmlRpcErrorHandler* handler) {
    // Waits for a handler call in progress. Once this returns, the previous handler is no longer
    // used here and its owner may destroy it. Null brings back the default.
    std::lock_guard lock(sinkMutex());
    errorHandler = handler;
}

void setLogHandler(XmlRpcLogHandler* handler) {
    std::lock_guard lock(sinkMutex());
    logHandler = handler;
}

} // namespace XmlRpcTools
} // namespace XmlRpc
