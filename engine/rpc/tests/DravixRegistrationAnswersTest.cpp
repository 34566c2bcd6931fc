// The registration against centrals that answer "init" in every way a central
// can: what the engine withdraws at its quit. A registration the central
// refused (a fault, an HTTP error status) or never got (no connection) is not
// withdrawn; one it may have taken (accepted, answered with any value, or
// sent and not answered, answered in a way that cannot be read) is. Each
// registration goes out once before the quit (a failed one is tried again
// only a second or more later), except that the communication library sends
// a call once more when its connection closes before any answer.

#include "testsupport/ServedEngineFixture.h"
#include "testsupport/TestProject.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace {

enum class TAnswer {
    Accept,
    WrongType,
    Fault,
    Status500,
    Status404,
    Status403,
    Garbage,
    Close,
    Silent,
    NoListener
};

// A central on a free loopback port that answers every "init" with a
// registration id as told, and a withdrawal (the empty id) with an empty
// string, except when it closes or keeps silent. It records the id of every
// "init" as it comes.
class ScriptedCentral {
public:
    explicit ScriptedCentral(TAnswer answer) : answer_(answer) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof addr;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(listener_, 16) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &length) != 0)
            return;
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~ScriptedCentral() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        for (auto& [fd, unused] : connections_)
            ::close(fd);
        if (listener_ >= 0) ::close(listener_);
    }
    ScriptedCentral(const ScriptedCentral&) = delete;
    ScriptedCentral& operator=(const ScriptedCentral&) = delete;

    int port() const { return port_; }
    std::vector<std::string> ids() const {
        std::lock_guard lock(mutex_);
        return ids_;
    }
    // How many times the central looked and found no connection waiting to
    // be taken and none open: all it got was read and every caller had closed.
    int idleLooks() const { return idleLooks_.load(); }

private:
    static std::string Response(const std::string& status, const std::string& body) {
        return "HTTP/1.1 " + status +
               "\r\nContent-Type: text/xml\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
               body;
    }
    static std::string Value(const std::string& value) {
        return Response("200 OK", "<?xml version=\"1.0\"?><methodResponse><params><param><value>" + value +
                                      "</value></param></params></methodResponse>");
    }
    // The answer to one "init" with the id; empty: none.
    std::string AnswerTo(const std::string& id) const {
        if (id.empty()) return Value("");
        switch (answer_) {
        case TAnswer::Accept:
            return Value("");
        case TAnswer::WrongType:
            return Value("<array><data><value><i4>0</i4></value></data></array>");
        case TAnswer::Fault:
            return Response("200 OK", "<?xml version=\"1.0\"?><methodResponse><fault><value><struct>"
                                      "<member><name>faultCode</name><value><i4>-1</i4></value></member>"
                                      "<member><name>faultString</name><value>refused</value></member>"
                                      "</struct></value></fault></methodResponse>");
        case TAnswer::Status500:
            return "HTTP/1.1 500 Internal Server Error\r\nContent-Type: text/html\r\nContent-Length: "
                   "21\r\n\r\n"
                   "<html>failure</html>\n";
        case TAnswer::Status404:
            return "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
        case TAnswer::Status403:
            return "HTTP/1.0 403 Forbidden\r\nConnection: close\r\n\r\n";
        case TAnswer::Garbage:
            return Response("200 OK", "this is no answer");
        default:
            return {};
        }
    }
    // The id of the "init" in a request's body; none for another method.
    static std::optional<std::string> InitId(const std::string& body) {
        if (body.find("<methodName>init</methodName>") == std::string::npos) return std::nullopt;
        const std::string open = "<param><value>", close = "</value></param>";
        const size_t second = body.find(open, body.find(open) + 1);
        if (second == std::string::npos) return std::string();
        const size_t from = second + open.size();
        std::string id = body.substr(from, body.find(close, from) - from);
        for (const std::string tag : {"<string>", "</string>", "<string/>"})
            for (size_t at; (at = id.find(tag)) != std::string::npos;)
                id.erase(at, tag.size());
        return id;
    }

    // Reads what came on fd; false once the connection is to be closed.
    bool Read(int fd, std::string& buffer) {
        char chunk[4096];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) return false;
        buffer.append(chunk, static_cast<size_t>(n));
        for (;;) {
            const size_t headerEnd = buffer.find("\r\n\r\n");
            if (headerEnd == std::string::npos) return true;
            const size_t lengthAt = buffer.find("Content-length: ");
            const size_t length =
                lengthAt < headerEnd ? static_cast<size_t>(std::stoul(buffer.substr(lengthAt + 16))) : 0;
            if (buffer.size() < headerEnd + 4 + length) return true;
            const std::string body = buffer.substr(headerEnd + 4, length);
            buffer.erase(0, headerEnd + 4 + length);
            const std::optional<std::string> id = InitId(body);
            if (!id) return false;
            {
                std::lock_guard lock(mutex_);
                ids_.push_back(*id);
            }
            if (answer_ == TAnswer::Silent) continue;
            if (answer_ == TAnswer::Close && !id->empty()) return false;
            const std::string answer = AnswerTo(*id);
            if (::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(answer.size()))
                return false;
        }
    }

    void Serve() {
        while (!stop_) {
            std::vector<pollfd> fds{{listener_, POLLIN, 0}};
            for (const auto& [fd, unused] : connections_)
                fds.push_back({fd, POLLIN, 0});
            const int ready = ::poll(fds.data(), fds.size(), 20);
            if (ready == 0) {
                if (connections_.empty()) ++idleLooks_;
                continue;
            }
            if (fds[0].revents & POLLIN) {
                const int c = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (c >= 0) connections_[c];
            }
            for (size_t i = 1; i < fds.size(); ++i) {
                if (!fds[i].revents) continue;
                if (!Read(fds[i].fd, connections_[fds[i].fd])) {
                    ::close(fds[i].fd);
                    connections_.erase(fds[i].fd);
                }
            }
        }
    }

    const TAnswer answer_;
    int listener_ = -1;
    int port_ = 0;
    std::map<int, std::string> connections_; // what each has sent and was not yet taken
    mutable std::mutex mutex_;
    std::vector<std::string> ids_;
    std::atomic<bool> stop_{false};
    std::atomic<int> idleLooks_{0};
    std::thread thread_;
};

enginefile::Project PlainHome(int port) {
    testproject::Home h;
    h.project.config.centralAddress = "127.0.0.1";
    h.project.config.ownAddress = "127.0.0.1";
    h.project.config.ownRpcPort = port;
    h.Add("LAMPE", 'N', testproject::ValueType::Int, "0");
    return h.project;
}

bool WaitFor(const std::function<bool()>& done) {
    for (int waited = 0; waited < 30000; waited += 10) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

long Count(const std::vector<std::string>& ids, const std::string& id) {
    return std::count(ids.begin(), ids.end(), id);
}

// The central's ports 2000 and 2001 answer as the row says; 2010 accepts.
// The three go out side by side: the quit comes once the engine has taken
// the answers of the first two (or given them up).
TEST(DravixRegistrationAnswers, OnlyARegistrationTheCentralMayHaveTakenIsWithdrawnAtTheQuit) {
    struct TRow {
        const char* name;
        TAnswer answer;
        bool withdrawn;
    };
    const TRow rows[] = {
        {"accepted", TAnswer::Accept, true},
        {"answered with another value", TAnswer::WrongType, true},
        {"refused with a fault", TAnswer::Fault, false},
        {"refused with 500", TAnswer::Status500, false},
        {"refused with 404", TAnswer::Status404, false},
        {"refused with 403", TAnswer::Status403, false},
        {"answered with no XML-RPC", TAnswer::Garbage, true},
        {"closed without an answer", TAnswer::Close, true},
        {"never answered", TAnswer::Silent, true},
        {"no connection", TAnswer::NoListener, false},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedCentral central(row.answer);
        ScriptedCentral last(TAnswer::Accept);
        ASSERT_GT(central.port(), 0);
        ASSERT_GT(last.port(), 0);
        const std::string c =
            std::to_string(row.answer == TAnswer::NoListener ? EngineTest::FreePort() : central.port());
        EngineTest::TempFolder folder;
        const int port = EngineTest::FreePort();
        const std::filesystem::path file = folder.path() / "home.QVP";
        std::string error;
        ASSERT_TRUE(enginefile::saveEngineFile(file.string(), PlainHome(port), {}, &error)) << error;
        EngineTest::EngineProcess engine;
        engine.noHardware = false;
        engine.extraEnvironment = {"DRAVIX_PEER_PORTS=2000=" + c + ",2001=" + c +
                                       ",2010=" + std::to_string(last.port()),
                                   "DRAVIX_PEER_REPLY_MS=300"};
        ASSERT_TRUE(engine.start(folder.path(), file, port)) << engine.output();
        ASSERT_TRUE(WaitFor([&] { return Count(last.ids(), "80") == 1; })) << engine.output();
        if (row.answer != TAnswer::Accept && row.answer != TAnswer::WrongType) {
            // The engine's line for each failed port says it took the answer.
            ASSERT_TRUE(WaitFor([&] {
                const std::string out = engine.output();
                return out.find("Registration failed") != std::string::npos &&
                       out.find("on port 2000") != std::string::npos && out.find("on port 2001") != std::string::npos;
            })) << engine.output();
        } else {
            ASSERT_TRUE(WaitFor([&] { return Count(central.ids(), "70") >= 1 && Count(central.ids(), "71") >= 1; }));
        }

        engine.signal(SIGTERM);
        ASSERT_TRUE(engine.waitExit(30000)) << engine.output();
        EXPECT_EQ(engine.exitStatus(), EngineTest::EngineProcess::kQuitStatus) << engine.output();
        // A look that began after the exit saw every connection the engine made.
        const int looks = central.idleLooks(), lastLooks = last.idleLooks();
        ASSERT_TRUE(
            WaitFor([&] { return central.idleLooks() > looks + 1 && last.idleLooks() > lastLooks + 1; }));

        const std::vector<std::string> ids = central.ids();
        if (row.answer != TAnswer::NoListener) {
            // A registration not answered is tried again a second later,
            // which a slow machine may see before the quit.
            const long sent = row.answer == TAnswer::Close ? 2 : 1;
            const bool retried = row.answer == TAnswer::Close || row.answer == TAnswer::Silent ||
                                 row.answer == TAnswer::Garbage;
            for (const char* id : {"70", "71"}) {
                EXPECT_GE(Count(ids, id), sent) << id;
                EXPECT_LE(Count(ids, id), retried ? 2 * sent : sent) << id;
            }
        }
        EXPECT_EQ(Count(ids, ""), row.withdrawn ? 2 : 0) << engine.output();
        EXPECT_EQ(Count(last.ids(), ""), 1);
    }
}

} // namespace
