#include "common/xmlrpc/XmlRpcTools.h"

#include "common/xmlrpc/XmlRpcXmlScanner.h"

#include <array>
#include <atomic>
#include <mutex>
#include <unistd.h>

namespace XmlRpc {
namespace {

struct Entity {
    char c;
    std::string_view name; // after '&'
};
constexpr std::array<Entity, 5> kEntities{
    {{'<', "lt;"}, {'>', "gt;"}, {'&', "amp;"}, {'\'', "apos;"}, {'"', "quot;"}}};

constexpr std::size_t kMaxLine = 1023;

std::mutex& sinkMutex() {
    static std::mutex mutex;
    return mutex;
}

// Writes the line and its line end with one write call, so lines never interleave.
void writeLine(int fd, std::string_view text) {
    std::string line(text.substr(0, kMaxLine));
    line += '\n';
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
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

std::string decodeEntities(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '&') {
            bool replaced = false;
            for (const auto& entity : kEntities) {
                if (text.substr(i + 1, entity.name.size()) == entity.name) {
                    out += entity.c;
                    i += entity.name.size();
                    replaced = true;
                    break;
                }
            }
            if (replaced) continue;
        }
        out += c;
    }
    return out;
}

std::string encodeEntities(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        bool replaced = false;
        for (const auto& entity : kEntities) {
            if (c == entity.c) {
                out += '&';
                out += entity.name;
                replaced = true;
                break;
            }
        }
        if (!replaced) out += c;
    }
    return out;
}

bool logEnabled(int level) {
    return level <= verbosity.load(std::memory_order_relaxed);
}

void log(int level, std::string_view text) {
    if (!logEnabled(level)) return;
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
    std::lock_guard lock(sinkMutex());
    XmlRpcErrorHandler* handler = errorHandler.load();
    (handler ? *handler : static_cast<XmlRpcErrorHandler&>(defaultErrorHandler))
        .error(text.substr(0, kMaxLine));
}

void setErrorHandler(XmlRpcErrorHandler* handler) {
    std::lock_guard lock(sinkMutex());
    errorHandler = handler;
}

void setLogHandler(XmlRpcLogHandler* handler) {
    std::lock_guard lock(sinkMutex());
    logHandler = handler;
}

} // namespace XmlRpcTools
} // namespace XmlRpc
