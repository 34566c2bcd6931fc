/*
 * Provides both ends of the measurement: server loops that take over a bound loopback socket, the
 * setup of an engine process, and a blocking client that times its calls. answerLength is the
 * framing step the two ends share: the canned servers cut whole requests out of their byte buffers
 * with it, driveThreads whole answers. A server gets the open descriptor from listenOnFreePort,
 * while clients get only the port and retry in connectTo until someone listens. In the per-core
 * shape the workers share coreWorkers, which is filled before their threads start, and sockets
 * change owner only through a worker's locked inbox.
 */
#include "loadbench/xmlrpc/LoadBenchPeers.h"

#include "common/EngineFileBuilder.h"

#include <xmlrpc-c/base.h>
#include <xmlrpc-c/server.h>
#include <xmlrpc-c/server_abyss.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace loadbench {
namespace {

using Clock = std::chrono::steady_clock;

// Objects and variables are numbered 0 to 99; the number 42 in the bench's engine requests has to
// stay inside this range.
constexpr int kEngineObjects = 100;

// The format "(i)" demands exactly one int. Anything else sets the fault in env, and returning
// nullptr with it makes the library answer with that fault. The built value passes to the library,
// which releases it.
xmlrpc_value* abyssPing(xmlrpc_env* env, xmlrpc_value* parameters, void*) {
    xmlrpc_int32 n = 0;
    xmlrpc_decompose_value(env, parameters, "(i)", &n);
    if (env->fault_occurred) return nullptr;
    return xmlrpc_build_value(env, "i", n);
}

} // namespace

// Binds but does not listen; runCannedServer does that itself. Keeping the socket open from here
// on means no other process can take the port before the server runs. A failed bind ends the
// calling process with status 2.
int listenOnFreePort(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // The zeroed sin_port asks the kernel to pick a free port.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) std::exit(2);
    // addr still holds port 0 after bind, so the chosen port has to be read back, in network byte
    // order.
    socklen_t length = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length);
    port = ntohs(addr.sin_port);
    return fd;
}


void runAbyssServer(int fd) {
    xmlrpc_env env;
    xmlrpc_env_init(&env);
    xmlrpc_registry* registry = xmlrpc_registry_new(&env);
    xmlrpc_registry_add_method(&env, registry, nullptr, "ping", &abyssPing, nullptr);
    xmlrpc_server_abyss_parms parms{};
    parms.config_file_name = nullptr;
    parms.registryP = registry;
    parms.log_file_name = nullptr;
    parms.keepalive_timeout = 60;
    // A practically endless number of calls per connection, so Abyss does not close a keep-alive
    // connection in the middle of a run, which the clients would count as an error.
    parms.keepalive_max_conn = 1u << 30;
    parms.timeout = 60;
    // Makes Abyss use socket_handle as it is instead of opening a port of its own.
    parms.socket_bound = 1;
    parms.socket_handle = fd;
    // Equals the largest connection count measured by default; a longer --connections list needs a
    // higher value here.
    parms.max_conn = 64;
    parms.max_conn_backlog = 100;
    // The size macro tells the library how far the struct is filled in. Members that lie behind
    // max_conn_backlog are ignored unless the macro names a later one.
    xmlrpc_server_abyss(&env, &parms, XMLRPC_APSIZE(max_conn_backlog));
    // Leaves without running the exit handlers and static destructors that the forked child took
    // over from its parent.
    std::_Exit(env.fault_occurred ? 4 : 0);
}


namespace {

// Built on the first call, which is thread-safe for a local static, and then shared by all serving
// threads. The text must not contain "fault", since both clients count an answer with that word as
// an error.
const std::string& cannedAnswer() {
    static const std::string answer = [] {
        const std::string body = "<?xml version=\"1.0\"?>\r\n<methodResponse><params><param><value><array><data>"
                                 "<value>7</value></data></array></value></param></params></methodResponse>\r\n";
        return "HTTP/1.1 200 OK\r\nServer: canned\r\nContent-Type: text/xml\r\nContent-length: " +
               std::to_string(body.size()) + "\r\n\r\n" + body;
    }();
    return answer;
}

// Answers every whole request in `in`; false when the peer is gone.
bool answerWhole(int fd, std::string& in) {
    std::size_t length;
    // One receive may bring several requests or a part of one. With one and a half requests in the
    // buffer, the first is answered and erased, and the half stays for the next receive.
    while ((length = answerLength(in, false)) != 0) {
        in.erase(0, length);
        const std::string& answer = cannedAnswer();
        // A short send is treated like a lost peer, because the rest of the answer is not kept for
        // later. MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE.
        if (::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(answer.size()))
            return false;
    }
    return true;
}

// The next connection on the listening socket, without delayed sends; -1 on a failed accept.
int acceptClient(int fd) {
    const int client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return -1;
    const int on = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return client;
}

// Owns the socket: it runs on a detached thread, so nobody else closes it. A receive of 0 (peer
// closed) and a negative one (error) both end the loop.
void serveBlocking(int fd) {
    std::string in;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        in.append(buffer, static_cast<std::size_t>(n));
        if (!answerWhole(fd, in)) break;
    }
    ::close(fd);
}

// One worker per core for the shape that serves a connection on the worker of its
// peer's core: its own epoll set, and connections handed over by the others.
struct CoreWorker {
    // Waited on by this worker's thread only; it holds the bell and the connections the worker
    // owns now.
    int poller = ::epoll_create1(EPOLL_CLOEXEC);
    // An event counter that wakes the worker out of epoll_wait when another thread has filled the
    // inbox.
    int bell = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    std::mutex inboxMutex;
    std::vector<std::pair<int, std::string>> inbox; // socket, its unanswered bytes
};

// Indexed by core number. Held by pointer because a CoreWorker contains a mutex and cannot be
// moved when the vector grows. Once the threads run the vector is only read, so it needs no lock.
std::vector<std::unique_ptr<CoreWorker>> coreWorkers; // set up before any worker starts

// The core on which the socket's last segment came in: on loopback, the sender's.
int peerCore(int fd) {
    int core = -1;
    socklen_t length = sizeof core;
    if (::getsockopt(fd, SOL_SOCKET, SO_INCOMING_CPU, &core, &length) != 0) return -1;
    // A core without a worker counts as unknown: with 8 workers, core 9 gives -1.
    return core >= 0 && core < static_cast<int>(coreWorkers.size()) ? core : -1;
}

// Passes ownership of the socket; the caller must not use it afterwards, since the other worker
// may already be reading or closing it.
void handTo(int worker, int fd, std::string in) {
    CoreWorker& to = *coreWorkers[static_cast<std::size_t>(worker)];
    {
        // The entry goes in before the bell rings, so the woken worker finds it. The lock is
        // released first, so that worker does not wake up only to wait for it.
        std::lock_guard lock(to.inboxMutex);
        to.inbox.emplace_back(fd, std::move(in));
    }
    const std::uint64_t one = 1;
    (void)!::write(to.bell, &one, sizeof one);
}

// Level-triggered: bytes that arrived before the socket was added are reported at the next wait,
// so a handover loses no request.
void watch(int poller, int fd) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    ::epoll_ctl(poller, EPOLL_CTL_ADD, fd, &event);
}

// Answers its connections; one whose last request came from another core moves to
// that core's worker, so the connections one client thread drives end up on one
// worker (one wake-up for all of them), those of clients on several cores on several.
void runCoreWorker(int index) {
    CoreWorker& me = *coreWorkers[static_cast<std::size_t>(index)];
    watch(me.poller, me.bell);
    // The incomplete request of each connection owned here. Only this thread touches it, so there
    // is no lock.
    std::unordered_map<int, std::string> ins;
    char buffer[65536];
    epoll_event events[64];
    for (;;) {
        const int ready = ::epoll_wait(me.poller, events, 64, -1);
        for (int i = 0; i < ready; ++i) {
            const int fd = events[i].data.fd;
            if (fd == me.bell) {
                // The read resets the counter and must come before the swap. The other way round,
                // a connection handed over between the two would have its ring swallowed and wait
                // unserved until the next one.
                std::uint64_t rings;
                (void)!::read(me.bell, &rings, sizeof rings);
                std::vector<std::pair<int, std::string>> handed;
                {
                    std::lock_guard lock(me.inboxMutex);
                    handed.swap(me.inbox);
                }
                for (auto& [client, in] : handed) {
                    watch(me.poller, client);
                    ins[client] = std::move(in);
                }
                continue;
            }
            // Accepted sockets are blocking, so MSG_DONTWAIT keeps one without data from stalling
            // the worker's other connections.
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n < 0 && errno == EAGAIN) continue;
            std::string& in = ins[fd];
            bool open = n > 0;
            if (open) {
                in.append(buffer, static_cast<std::size_t>(n));
                open = answerWhole(fd, in);
            }
            const int core = open ? peerCore(fd) : -1;
            // Stays here when the core is unknown or this worker's own. Otherwise the socket
            // leaves this poller before the handover, or two workers could receive from it at
            // once.
            if (open && (core < 0 || core == index)) continue;
            ::epoll_ctl(me.poller, EPOLL_CTL_DEL, fd, nullptr);
            if (open)
                handTo(core, fd, std::move(in));
            else
                ::close(fd);
            // Comes last because `in` refers into the map and handTo still moves from it.
            ins.erase(fd);
        }
    }
}

[[noreturn]] void serveByPeerCore(int fd) {
    // hardware_concurrency may return 0 when the count is unknown.
    const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    // All workers are created before the first thread starts: the threads index the vector, and a
    // push_back could move its storage under them.
    for (int i = 0; i < cores; ++i)
        coreWorkers.push_back(std::make_unique<CoreWorker>());
    for (int i = 0; i < cores; ++i)
        std::thread(runCoreWorker, i).detach();
    for (;;) {
        const int client = acceptClient(fd);
        if (client < 0) continue;
        // An unknown core falls back to worker 0; the first answered request may move the
        // connection on.
        handTo(std::max(0, peerCore(client)), client, {});
    }
}

} // namespace

void runCannedServer(int fd, CannedShape shape) {
    ::listen(fd, 128);
    if (shape == CannedShape::ByPeerCore) serveByPeerCore(fd);
    if (shape == CannedShape::ThreadPerConnection) {
        for (;;) {
            const int client = acceptClient(fd);
            if (client >= 0) std::thread(serveBlocking, client).detach();
        }
    }
    // Entry 0 is the listening socket, with an unused string beside it, so that fds[i] and ins[i]
    // always belong together. Both must be grown and erased in step.
    std::vector<pollfd> fds{{fd, POLLIN, 0}};
    std::vector<std::string> ins(1);
    char buffer[65536];
    for (;;) {
        if (::poll(fds.data(), fds.size(), -1) <= 0) continue;
        // Runs backwards so that erasing entry i shifts only entries already handled. With 4
        // entries it visits 3, 2 and 1, and leaves out the listening socket.
        for (std::size_t i = fds.size(); i-- > 1;) {
            if (fds[i].revents == 0) continue;
            const ssize_t n = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
            bool open = n > 0;
            if (open) {
                ins[i].append(buffer, static_cast<std::size_t>(n));
                open = answerWhole(fds[i].fd, ins[i]);
            }
            if (!open) {
                ::close(fds[i].fd);
                fds.erase(fds.begin() + static_cast<std::ptrdiff_t>(i));
                ins.erase(ins.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
        // One accept per pass is enough: further waiting connections keep the socket readable for
        // the next poll.
        if (fds[0].revents != 0) {
            const int client = acceptClient(fd);
            if (client >= 0) {
                fds.push_back({client, POLLIN, 0});
                ins.emplace_back();
            }
        }
        for (pollfd& p : fds)
            p.revents = 0;
    }
}


// Writes a project file into the folder and starts the program on it. False when the file cannot
// be saved or the start fails.
bool startEngine(EngineTest::EngineProcess& engine, const std::string& program, int port,
                 const std::filesystem::path& folder) {
    enginefile::Project p;
    p.versionLine = enginefile::versionLineFor(false, "load bench");
    p.config.centralAddress = "127.0.0.1";
    p.config.ownAddress = "127.0.0.1";
    p.config.ownRpcPort = port;
    p.config.noCentralRegistration = true;
    // Variables and objects refer to each other by index, so they must be added in pairs. For i =
    // 42, variable "N42.N42" starts at "42" with owner 42, and object "N42" has valueVar 42.
    for (int i = 0; i < kEngineObjects; ++i) {
        const std::string name = "N" + std::to_string(i);
        enginefile::Variable var;
        var.name = name + "." + name;
        var.owner = i;
        var.objectValue = true;
        var.type = enginefile::ValueType::Int;
        var.startValue = std::to_string(i);
        p.variables.push_back(var);
        enginefile::Object object;
        object.name = name;
        object.kind = 'N';
        object.valueVar = i;
        p.objects.push_back(object);
    }
    const std::string file = (folder / "bench.QVP").string();
    if (!enginefile::saveEngineFile(file, p)) return false;
    engine.program = program;
    return engine.start(folder, file, port);
}


// Both arguments go into the XML unescaped, so they must already be valid there.
std::string xmlRequest(const std::string& method, const std::string& parameter) {
    const std::string body = "<?xml version=\"1.0\"?>\r\n<methodCall><methodName>" + method +
                             "</methodName>\r\n<params><param>" + parameter + "</param></params></methodCall>\r\n";
    return "POST /RPC2 HTTP/1.1\r\nUser-Agent: loadbench\r\nHost: 127.0.0.1\r\nContent-Type: text/xml\r\n"
           "Content-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}


// Also measures requests, which are framed the same way. 0 means "read on"; an HTTP header without
// a content length gives 0 too.
std::size_t answerLength(const std::string& data, bool bin) {
    if (bin) {
        if (data.size() < 8) return 0;
        // Bytes 4 to 7 hold the body length, highest byte first, without the 8 header bytes: 00 00
        // 01 04 is 260, so 268 in all. The uint8_t casts stop bytes from 0x80 up from being
        // sign-extended.
        const std::size_t length =
            (std::size_t(std::uint8_t(data[4])) << 24) | (std::size_t(std::uint8_t(data[5])) << 16) |
            (std::size_t(std::uint8_t(data[6])) << 8) | std::size_t(std::uint8_t(data[7]));
        return data.size() >= 8 + length ? 8 + length : 0;
    }
    const std::size_t end = data.find("\r\n\r\n");
    if (end == std::string::npos) return 0;
    std::size_t at = std::string::npos;
    // Header names ignore case, so the usual spellings are tried. A match behind the blank line
    // lies in the body or in a following message and does not count.
    for (const char* name : {"Content-length:", "Content-Length:", "content-length:"})
        if ((at = data.find(name)) != std::string::npos && at < end) break;
    if (at == std::string::npos || at > end) return 0;
    // Each spelling is 15 characters long, and strtoul skips the blank after it. With the header
    // ending at 60 and a length of 85, the message is whole at 60 + 4 + 85 = 149 bytes.
    const std::size_t length = std::strtoul(data.c_str() + at + 15, nullptr, 10);
    return data.size() >= end + 4 + length ? end + 4 + length : 0;
}




// Retries because a server just started may not be listening yet: 200 attempts with 25 ms between
// them wait about 5 s. Each attempt takes a new socket, as one whose connect failed is not
// portably reusable. The caller closes the result.
int connectTo(int port) {
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<std::uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
            const int on = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            return fd;
        }
        ::close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return -1;
}


// An empty request means the XML "ping" even when bin is set, so a Bin caller must pass its own.
Result driveThreads(int port, bool bin, int connections, double seconds, const std::string& given) {
    const std::string request = !given.empty() ? given : xmlRequest();
    std::vector<int> fds;
    // Everything is connected before the clock starts, so connecting is not measured. One failure
    // closes those already open and reports a single error.
    for (int i = 0; i < connections; ++i) {
        const int fd = connectTo(port);
        if (fd < 0) {
            for (const int open : fds)
                ::close(open);
            return Result{0, 0, 0, 1};
        }
        fds.push_back(fd);
    }
    // Both time points are shared by all threads. For 2 seconds the threads run 2.3 s, and the
    // first 0.3 s are driven but not recorded.
    const Clock::time_point warmEnd = Clock::now() + std::chrono::milliseconds(300);
    const Clock::time_point end =
        warmEnd + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::mutex mutex;
    std::vector<double> latencies;
    std::atomic<long> errors{0};
    std::vector<std::thread> threads;
    for (const int fd : fds) {
        threads.emplace_back([&, fd] {
            // Collected per thread and merged once at the end, so no lock disturbs the measured
            // loop.
            std::vector<double> mine;
            mine.reserve(1 << 16);
            std::string in;
            char buffer[65536];
            while (Clock::now() < end) {
                const Clock::time_point sent = Clock::now();
                if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
                    static_cast<ssize_t>(request.size())) {
                    ++errors;
                    break;
                }
                std::size_t length = 0;
                while ((length = answerLength(in, bin)) == 0) {
                    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                    if (n <= 0) break;
                    in.append(buffer, static_cast<std::size_t>(n));
                }
                if (length == 0) {
                    ++errors;
                    break;
                }
                // Looks only within this answer; npos is larger than any length, so a missing word
                // counts as no error. A fault still contributes its latency.
                if (!bin && in.find("fault") < length) ++errors;
                in.erase(0, length);
                const Clock::time_point now = Clock::now();
                if (now >= warmEnd) mine.push_back(std::chrono::duration<double, std::micro>(now - sent).count());
            }
            std::lock_guard lock(mutex);
            latencies.insert(latencies.end(), mine.begin(), mine.end());
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (const int fd : fds)
        ::close(fd);
    Result result;
    result.errors = errors.load();
    if (latencies.empty()) return result;
    std::sort(latencies.begin(), latencies.end());
    result.callsPerSecond = static_cast<double>(latencies.size()) / seconds;
    // With 1000 sorted latencies the median is entry 500 and the 99th percentile entry 990.
    result.medianUs = latencies[latencies.size() / 2];
    result.p99Us = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
    return result;
}


// The error_code overload does not throw; an unreadable link gives an empty string.
std::string programFolder() {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error).parent_path().string();
}

// atoi gives 0 for an empty or non-numeric piece, which is dropped: "1,,x,64" becomes 1 and 64.
std::vector<int> numbersOf(const std::string& list) {
    std::vector<int> out;
    std::size_t at = 0;
    while (at < list.size()) {
        std::size_t end = list.find(',', at);
        if (end == std::string::npos) end = list.size();
        const int n = std::atoi(list.substr(at, end - at).c_str());
        if (n > 0) out.push_back(n);
        at = end + 1;
    }
    return out;
}

// Takes a copy, so sorting leaves the caller's order alone. For 4, 1, 3, 2 it is (2 + 3) / 2 =
// 2.5.
double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace loadbench
