/*
 * Plays an XML-RPC device central on loopback, with an optional small HTTP script server beside
 * it. Calls reach serve(), which records them and answers from tables filled by the setters;
 * "init" notes the callback addresses to which events and pongs are later sent. RPC serving,
 * scripts and late pongs run on threads of their own and share the tables under mutex_, which is
 * released before a callback goes out. Delays must be set before start(), which reads them to
 * choose its threads. After stop() the object cannot be started again, since its methods are gone
 * and stop_ stays true.
 */
#include "testsupport/SimulatedCentral.h"

#include "common/xmlrpc/XmlRpcClient.h"
#include "common/xmlrpc/XmlRpcException.h"
#include "common/xmlrpc/XmlRpcParams.h"

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

using XmlRpc::XmlRpcException;
using XmlRpc::Params;
using XmlRpc::XmlRpcValue;

namespace {

// A name added here also needs a branch in serve(); without one the call is recorded and its
// result left as it came.
const char* const kMethods[] = {
    "init",     "listDevices", "getParamsetDescription", "getParamset",      "putParamset",
    "getValue", "setValue",    "reportValueUsage",       "readserialnumber", "ping"};

// Tested before each read, so a request can pass it by up to 4095 bytes; reading then ends and
// what has arrived is answered.
constexpr std::size_t kMaxScriptRequest = 1u << 20;

std::string TextAt(const XmlRpcValue& params, int i) {
    return params.checkedAt(i).getString();
}

} // namespace

// One class stands for each name in kMethods: it passes its own name to serve(), which picks the
// answer.
class SimulatedCentral::Method : public XmlRpc::XmlRpcServerMethod {
public:
    Method(const char* name, XmlRpc::XmlRpcServer& server, SimulatedCentral& central)
        : XmlRpcServerMethod(name, &server), central_(central) {}
    void execute(XmlRpcValue& params, XmlRpcValue& result) override {
        // The wait comes before serve(), so mutex_ is not held during it and the call shows up in
        // calls() only once the delay is over.
        if (central_.answerDelay_.count() > 0) std::this_thread::sleep_for(central_.answerDelay_);
        central_.serve(name(), params, result);
    }
    // A slow central's calls wait beside each other, each on its connection's thread.
    bool runsWhereParsed(const XmlRpcValue&) const override { return central_.answerDelay_.count() > 0; }

private:
    SimulatedCentral& central_;
};

namespace {
// A slow central answers this many calls at once.
constexpr int kSlowCentralThreads = 16;
} // namespace

SimulatedCentral::SimulatedCentral() {
    for (const char* name : kMethods)
        methods_.push_back(std::make_unique<Method>(name, server_, *this));
}

SimulatedCentral::~SimulatedCentral() {
    stop();
}

bool SimulatedCentral::start(int port, int scriptPort) {
    server_.setListenAddress("127.0.0.1");
    if (!server_.bindAndListen(port, 16)) return false;
    // Started only when the delay is already set: with a delay set later, serve() would queue
    // pongs that no thread sends.
    if (pongDelay_.count() > 0) latePongThread_ = std::thread([this] { sendLatePongs(); });
    if (answerDelay_.count() > 0) {
        server_.setIoThreads(2);
        server_.setMaxIoThreads(kSlowCentralThreads);
    }
    port_ = server_.getPort();
    rpcThread_ = std::thread([this] {
        while (!stop_)
            server_.serverWork(20);
    });
    // A negative port means no script server; 0 lets the system choose one, which getsockname
    // reads back below.
    if (scriptPort < 0) return true;

    scriptFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(scriptPort));
    const int reuse = 1;
    if (scriptFd_ >= 0) ::setsockopt(scriptFd_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    socklen_t length = sizeof address;
    // On failure the RPC thread is already running and goes on until stop() or the destructor ends
    // it.
    if (scriptFd_ < 0 || ::bind(scriptFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(scriptFd_, 8) != 0 ||
        ::getsockname(scriptFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return false;
    scriptPort_ = ntohs(address.sin_port);
    scriptThread_ = std::thread([this] { serveScripts(); });
    return true;
}

void SimulatedCentral::stop() {
    {
        // Set under the mutex so that sendLatePongs() cannot test stop_, miss the notify and then
        // wait with nobody left to wake it.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    latePongAdded_.notify_all();
    if (latePongThread_.joinable()) latePongThread_.join();
    // The threads are joined before the script socket is closed and the methods destroyed, because
    // they use both. A second stop() finds nothing to join or close.
    if (rpcThread_.joinable()) rpcThread_.join();
    if (scriptThread_.joinable()) scriptThread_.join();
    if (scriptFd_ >= 0) ::close(scriptFd_);
    scriptFd_ = -1;
    methods_.clear();
}

void SimulatedCentral::addDevice(const XmlRpcValue& description) {
    std::lock_guard lock(mutex_);
    devices_.push_back(description);
}

void SimulatedCentral::setParamsetDescription(const std::string& address, const std::string& key,
                                              const XmlRpcValue& d) {
    std::lock_guard lock(mutex_);
    descriptions_[{address, key}] = d;
}

void SimulatedCentral::setParamset(const std::string& address, const std::string& key,
                                   const XmlRpcValue& values) {
    std::lock_guard lock(mutex_);
    paramsets_[{address, key}] = values;
}

// Changes only what "getValue" answers; a paramset stored under the key "VALUES" keeps its old
// content.
void SimulatedCentral::setValue(const std::string& address, const std::string& key,
                                const XmlRpcValue& value) {
    std::lock_guard lock(mutex_);
    values_[{address, key}] = value;
}

void SimulatedCentral::refuseValueUsage(const std::string& address) {
    std::lock_guard lock(mutex_);
    refusedUsage_.push_back(address);
}

// "ping" stays registered either way; when not offered, serve() records the call and answers with
// a fault.
void SimulatedCentral::offerPing(bool offered) {
    std::lock_guard lock(mutex_);
    pingOffered_ = offered;
}

void SimulatedCentral::forgetRegistrations() {
    std::lock_guard lock(mutex_);
    registrations_.clear();
    callbackUrl_.clear();
    interfaceId_.clear();
}

void SimulatedCentral::setSerialNumber(const std::string& serial) {
    std::lock_guard lock(mutex_);
    serial_ = serial;
}

void SimulatedCentral::setNameList(const std::string& names) {
    std::lock_guard lock(mutex_);
    names_ = names;
}

std::vector<SimulatedCentral::Call> SimulatedCentral::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

// Looks from the newest call back, so a call made before the wait began counts too. The list is
// checked at least once, even with a zero limit, and the lock is dropped while sleeping so that
// serve() can add calls. The call is filled in only on true.
bool SimulatedCentral::waitForCall(const std::string& method, std::chrono::milliseconds limit,
                                   Call* call) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            for (auto it = calls_.rbegin(); it != calls_.rend(); ++it)
                if (it->method == method) {
                    if (call) *call = *it;
                    return true;
                }
        }
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::pair<std::string, std::string> SimulatedCentral::registration() const {
    std::lock_guard lock(mutex_);
    return {callbackUrl_, interfaceId_};
}

std::vector<std::string> SimulatedCentral::scripts() const {
    std::lock_guard lock(mutex_);
    return scripts_;
}

void SimulatedCentral::serve(const std::string& method, XmlRpcValue& params, XmlRpcValue& result) {
    // Runs without mutex_, so the hook may use the members that lock it, and before the call is
    // recorded.
    if (onCall) onCall(method, params);
    // Handled apart from the other methods because its callbacks must go out with mutex_ released.
    if (method == "ping") {
        std::vector<Registration> all;
        {
            std::lock_guard lock(mutex_);
            calls_.push_back({method, params, std::chrono::steady_clock::now()});
            if (!pingOffered_) throw XmlRpcException("ping: unknown method name", -1);
            // A negative count means pongs without end, 0 means none. With 2, the first two pings
            // are ponged to all registrations and the third gets none, though it is still answered
            // true.
            if (pongsLeft_ != 0) all = registrations_;
            if (pongsLeft_ > 0) --pongsLeft_;
        }
        const XmlRpcValue caller = params.checkedAt(0);
        if (pongDelay_.count() > 0) {
            {
                std::lock_guard lock(mutex_);
                // Address and parameters are copied into the entry, so a pong already queued is
                // sent even if the registration is forgotten meanwhile.
                for (const Registration& r : all)
                    latePongs_.push_back({std::chrono::steady_clock::now() + pongDelay_, r.url,
                                          Params({r.id, "CENTRAL", "PONG", caller})});
            }
            latePongAdded_.notify_all();
        } else {
            // Without a delay the pongs go out before the ping itself is answered, and each one
            // waits for its receiver's reply.
            for (const Registration& r : all)
                callBackTo(r.url, "event", Params({r.id, "CENTRAL", "PONG", caller}));
        }
        result = XmlRpcValue(true);
        return;
    }
    std::lock_guard lock(mutex_);
    // Recorded before the parameters are looked at, so calls that end in a fault are listed as
    // well.
    calls_.push_back({method, params, std::chrono::steady_clock::now()});
    if (method == "init") {
        const std::string url = TextAt(params, 0);
        const std::string id = TextAt(params, 1);
        // One registration per interface id, and one per callback address: a new
        // "init" replaces both; the empty id forgets the address's registration.
        std::erase_if(registrations_,
                      [&](const Registration& r) { return r.url == url || (!id.empty() && r.id == id); });
        // With {A,1} and {B,2} registered, "init" of A with id 2 removes both and leaves {A,2}.
        if (!id.empty()) registrations_.push_back({url, id});
        // An empty id clears the address even when other registrations remain: callBack() then
        // returns false while sendEvent() still reaches the others.
        callbackUrl_ = id.empty() ? std::string() : url;
        interfaceId_ = id;
        result = XmlRpcValue("");
    } else if (method == "putParamset") {
        const std::string address = TextAt(params, 0);
        const std::string key = TextAt(params, 1);
        XmlRpcValue values = params.checkedAt(2);
        if (values.type() != XmlRpc::XmlRpcValueType::Struct) throw XmlRpcException("Invalid paramset", -1);
        XmlRpcValue& stored = paramsets_[{address, key}];
        if (stored.type() != XmlRpc::XmlRpcValueType::Struct) stored.asStruct();
        // Merges into the stored set: names not in the call keep their values. Under the key
        // "VALUES" each one is also written where "getValue" looks.
        for (const auto& [name, value] : values.asStruct()) {
            stored[name] = value;
            if (key == "VALUES") values_[{address, name}] = value;
        }
        result = XmlRpcValue("");
    } else if (method == "listDevices") {
        result.asArray() = devices_;
    } else if (method == "getParamsetDescription" || method == "getParamset") {
        auto& table = method == "getParamset" ? paramsets_ : descriptions_;
        const auto found = table.find({TextAt(params, 0), TextAt(params, 1)});
        if (found == table.end()) throw XmlRpcException("Unknown paramset", -3);
        result = found->second;
    } else if (method == "getValue") {
        const auto found = values_.find({TextAt(params, 0), TextAt(params, 1)});
        if (found == values_.end()) throw XmlRpcException("Unknown Parameter value for value key", -5);
        result = found->second;
    } else if (method == "setValue") {
        values_[{TextAt(params, 0), TextAt(params, 1)}] = params.checkedAt(2);
        result = XmlRpcValue("");
    } else if (method == "reportValueUsage") {
        const std::string address = TextAt(params, 0);
        (void)TextAt(params, 1);
        (void)params.checkedAt(2).getInt();
        result = XmlRpcValue(std::find(refusedUsage_.begin(), refusedUsage_.end(), address) == refusedUsage_.end());
    } else if (method == "readserialnumber") {
        result = XmlRpcValue(serial_);
    }
}

void SimulatedCentral::sendLatePongs() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
        if (latePongs_.empty()) {
            latePongAdded_.wait(lock);
            continue;
        }
        // The earliest pong is chosen anew on each pass, because pings may have changed the list
        // while the lock was released.
        const auto next = std::min_element(latePongs_.begin(), latePongs_.end(),
                                           [](const LatePong& a, const LatePong& b) { return a.due < b.due; });
        if (const auto due = next->due; std::chrono::steady_clock::now() < due) {
            // a copy: a ping may add to the list (and move it) while this waits
            latePongAdded_.wait_until(lock, due);
            continue;
        }
        // Copied and erased before unlocking: the iterator would not survive a ping that adds to
        // the list during the callback.
        const LatePong pong = *next;
        latePongs_.erase(next);
        lock.unlock();
        callBackTo(pong.url, "event", pong.params);
        lock.lock();
    }
}

std::vector<SimulatedCentral::Registration> SimulatedCentral::registrations() const {
    std::lock_guard lock(mutex_);
    return registrations_;
}

bool SimulatedCentral::callBack(const std::string& method, const XmlRpcValue& params) {
    std::string url;
    {
        std::lock_guard lock(mutex_);
        url = callbackUrl_;
    }
    return callBackTo(url, method, params);
}

bool SimulatedCentral::callBackTo(std::string url, const std::string& method, const XmlRpcValue& params) {
    if (url.empty()) return false;
    if (url.rfind("xmlrpc://", 0) == 0) url = "http://" + url.substr(9);
    XmlRpc::XmlRpcClient client(url);
    client.setConnectTimeout(5000);
    client.setReplyTimeout(10000);
    XmlRpcValue result;
    // A fault from the receiver counts as a failure, just like no answer.
    return client.execute(method, params, result) && !client.faultReceived();
}

bool SimulatedCentral::sendEvent(const std::string& address, const std::string& key,
                                 const XmlRpcValue& value) {
    const std::vector<Registration> all = registrations();
    // False with no registrations. In the loop the call stands before "&& taken", so one failing
    // receiver does not keep the event from the rest.
    bool taken = !all.empty();
    for (const Registration& r : all)
        taken = callBackTo(r.url, "event", Params({r.id, address, key, value})) && taken;
    return taken;
}

// Sends the events as one multicall to the address of the latest "init" only, unlike sendEvent(),
// which goes to every registration.
bool SimulatedCentral::sendEvents(const std::vector<Event>& events) {
    const std::string id = registration().second;
    XmlRpcValue list;
    // Makes the value an array even when there are no events.
    list.asArray();
    for (const Event& e : events) {
        XmlRpcValue call;
        call["methodName"] = XmlRpcValue("event");
        call["params"] = Params({id, e.address, e.key, e.value});
        list.asArray().push_back(call);
    }
    return callBack("system.multicall", Params({list}));
}

void SimulatedCentral::serveScripts() {
    while (!stop_) {
        pollfd listening{scriptFd_, POLLIN, 0};
        // The short poll lets the loop notice stop_ about every 20 ms. Connections are served one
        // after another, so a slow one holds up the next, and stop() too.
        if (::poll(&listening, 1, 20) <= 0) continue;
        const int fd = ::accept(scriptFd_, nullptr, nullptr);
        if (fd < 0) continue;
        answerScript(fd);
        ::close(fd);
    }
}

// One HTTP request: "POST /Test.exe" with a Content-Length body is answered with the
// name list, anything else with 404.
void SimulatedCentral::answerScript(int fd) {
    std::string request;
    std::size_t bodyStart = std::string::npos;
    std::size_t contentLength = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline && request.size() < kMaxScriptRequest) {
        // With the blank line ending at byte 104 and a length of 20, reading stops at 124 bytes.
        // Without a length field the request ends with its header.
        if (bodyStart != std::string::npos && request.size() >= bodyStart + contentLength) break;
        pollfd readable{fd, POLLIN, 0};
        if (::poll(&readable, 1, 50) <= 0) continue;
        char chunk[4096];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) break;
        request.append(chunk, static_cast<std::size_t>(n));
        if (bodyStart == std::string::npos) {
            const std::size_t end = request.find("\r\n\r\n");
            if (end == std::string::npos) continue;
            bodyStart = end + 4;
            // A lower-cased copy, so the field name matches in any case while the request itself
            // stays as it came.
            std::string header = request.substr(0, end);
            for (char& c : header)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            const std::size_t field = header.find("content-length:");
            if (field != std::string::npos)
                contentLength = std::strtoul(header.c_str() + field + 15, nullptr, 10);
        }
    }
    // Called for every request, including those answered with 404 or cut short by the deadline,
    // and without mutex_ held.
    if (onScript) onScript(request);
    std::string status = "404 Not Found";
    std::string body;
    if (request.rfind("POST /Test.exe ", 0) == 0 && bodyStart != std::string::npos) {
        std::lock_guard lock(mutex_);
        // Bytes beyond the stated length are dropped; a body cut short by the deadline is kept as
        // far as it came.
        scripts_.push_back(request.substr(bodyStart, contentLength));
        status = "200 OK";
        body = names_;
    }
    const std::string reply = "HTTP/1.1 " + status +
                              "\r\nContent-Type: text/plain; charset=ISO-8859-1\r\nConnection: close\r\n"
                              "Content-Length: " +
                              std::to_string(body.size()) + "\r\n\r\n" + body;
    std::size_t sent = 0;
    while (sent < reply.size()) {
        // One send may take only part of the reply, hence the loop. MSG_NOSIGNAL turns a closed
        // peer into an error instead of a SIGPIPE that would end the process.
        const ssize_t n = ::send(fd, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
}
