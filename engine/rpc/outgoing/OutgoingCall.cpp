/*
 * Turns a peer target into an XML-RPC call with bounded waits and tells an answer, a fault and a
 * failure apart. A target is first rewritten through the port map into a URL, then run on a client
 * that the connection keeps for the next call. Calls share one process-wide give-up time, held in
 * an atomic and mirrored by a timer descriptor, so a call asleep in poll notices when it passes.
 * Code that changes that time must call LimitChanged afterwards, or the timer and the waker keep
 * following the old one.
 */
#include "engine/rpc/outgoing/OutgoingCall.h"

#include "common/NumberText.h"
#include "common/PeerPorts.h"
#include "common/xmlrpc/XmlRpcClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>

namespace {

// Guards portMap only; the reply limit and the give-up time are atomics read without it.
std::mutex mapMutex;
std::map<int, int> portMap;
std::atomic<int> replyTimeoutMs{PeerReplyTimeoutMs};
// Steady-clock time (ns since its epoch) after which calls give up; 0: never.
std::atomic<std::int64_t> giveUpAt{0};

std::int64_t SteadyNow() {
    return std::chrono::steady_clock::now().time_since_epoch().count();
}

bool GivingUp() {
    // Loaded once, so a limit lifted between the two tests cannot leave a comparison with 0, which
    // would count as passed.
    const std::int64_t at = giveUpAt.load();
    return at != 0 && SteadyNow() >= at;
}

std::atomic<void (*)()> giveUpWaker{nullptr};

// A timer on the steady clock, armed at the limit: readable once it passed.
class TGiveUpTimer {
public:
    // When creation fails, fd_ stays -1: Follow then does nothing and Fd hands out -1.
    TGiveUpTimer() : fd_(::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK)) {}
    ~TGiveUpTimer() {
        if (fd_ >= 0) ::close(fd_);
    }
    TGiveUpTimer(const TGiveUpTimer&) = delete;
    TGiveUpTimer& operator=(const TGiveUpTimer&) = delete;
    int Fd() const { return fd_; }
    // Arms the timer at the limit as it now stands (disarmed without one);
    // a new setting also makes it unreadable until it passes.
    void Follow() {
        if (fd_ < 0) return;
        std::lock_guard lock(mutex_);
        // Read under the lock: of two threads changing the limit, the one that arms last also
        // reads last, so an older time cannot overwrite a newer one in the timer.
        const std::int64_t at = giveUpAt.load();
        itimerspec due{};
        if (at != 0) {
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                std::chrono::steady_clock::duration(std::max<std::int64_t>(at, 1)))
                                .count();
            // The timer takes seconds and a rest: 12345678901 ns becomes 12 s and 345678901 ns.
            due.it_value.tv_sec = static_cast<time_t>(ns / 1000000000);
            due.it_value.tv_nsec = static_cast<long>(ns % 1000000000);
            // An all-zero time would disarm the timer instead of firing it.
            if (due.it_value.tv_sec == 0 && due.it_value.tv_nsec == 0) due.it_value.tv_nsec = 1;
        }
        ::timerfd_settime(fd_, TFD_TIMER_ABSTIME, &due, nullptr);
    }

private:
    const int fd_;
    std::mutex mutex_; // leaf: orders the settings
};

TGiveUpTimer& GiveUpTimer() {
    static TGiveUpTimer timer;
    return timer;
}

// The limit was set, moved or lifted.
void LimitChanged() {
    // The timer is armed before the waker runs, so a wait that is woken already finds the
    // descriptor following the new limit.
    GiveUpTimer().Follow();
    if (void (*wake)() = giveUpWaker.load()) wake();
}

} // namespace

void LoadPeerPortMap() {
    std::map<int, int> fresh = PeerPortPairsFromEnvironment("DRAVIX_PEER_PORTS");
    int reply = PeerReplyTimeoutMs;
    if (const char* text = std::getenv("DRAVIX_PEER_REPLY_MS")) {
        bool ok = false;
        const int ms = CStrToIntOk(text, ok);
        // Text that is no number, or a number out of range, leaves the default: "250" gives 250
        // ms, "50" gives 8000 ms.
        if (ok && ms >= 100 && ms <= 60000) reply = ms;
    }
    replyTimeoutMs.store(reply);
    std::lock_guard lock(mapMutex);
    // The map is replaced whole, so pairs gone from the environment stop applying; parsing was
    // done before the lock, which keeps it short.
    portMap = std::move(fresh);
}

void GiveUpPeerCallsAfter(int ms) {
    const auto delay = std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::milliseconds(ms));
    const std::int64_t at = SteadyNow() + delay.count();
    // An earlier limit stands (the quit's first one is not moved by a later ask).
    std::int64_t current = giveUpAt.load();
    // A failed exchange reloads current, so the test runs again against what another thread just
    // set. With a limit 50 ms away, asking for 1000 changes nothing, while asking for 20 brings it
    // nearer.
    while ((current == 0 || at < current) && !giveUpAt.compare_exchange_weak(current, at)) {
    }
    LimitChanged();
}

void GraceLastPeerCalls(int ms) {
    const auto delay = std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::milliseconds(ms));
    const std::int64_t at = SteadyNow() + delay.count();
    std::int64_t current = giveUpAt.load();
    // The reverse of GiveUpPeerCallsAfter: the limit only moves later, and 0 stays 0, so this
    // never starts a limit. With one 50 ms away, asking for 1000 moves it to 1000 ms from now.
    while (current != 0 && current < at && !giveUpAt.compare_exchange_weak(current, at)) {
    }
    LimitChanged();
}

void AllowPeerCalls() {
    giveUpAt.store(0);
    LimitChanged();
}

std::chrono::steady_clock::time_point PeerCallsGiveUpTime() {
    const std::int64_t at = giveUpAt.load();
    if (at == 0) return std::chrono::steady_clock::time_point::max();
    return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(at));
}

int PeerCallsGivenUpFd() {
    return GiveUpTimer().Fd();
}

void SetPeerGiveUpWaker(void (*wake)()) {
    giveUpWaker.store(wake);
}

int PeerReplyTimeout() {
    return replyTimeoutMs.load();
}

bool PeerCallsGivenUp() {
    return GivingUp();
}

int MappedPeerPort(int standardPort) {
    std::lock_guard lock(mapMutex);
    return MapPeerPort(portMap, standardPort);
}

std::string PeerTarget(const std::string& host, int port) {
    return host + ":" + IntToCStr(port);
}

namespace {

// The mapped "xmlrpc://host:port/path" URL of a target; empty when there is none.
std::string CallUrl(std::string_view target) {
    if (target.starts_with("xmlrpc://")) target.remove_prefix(9);
    if (target.empty()) return {};
    const size_t pathAt = target.find('/');
    const std::string path(pathAt == std::string_view::npos ? std::string_view() : target.substr(pathAt));
    std::string hostPort(target.substr(0, pathAt));
    const size_t colon = hostPort.rfind(':');
    if (colon != std::string::npos) {
        bool ok = false;
        const int port = CStrToIntOk(std::string_view(hostPort).substr(colon + 1), ok);
        if (ok) hostPort = hostPort.substr(0, colon + 1) + IntToCStr(MappedPeerPort(port));
    }
    return "xmlrpc://" + hostPort + path;
}

} // namespace

std::string CalledTarget(std::string_view target) {
    const std::string url = CallUrl(target);
    return url.empty() ? std::string(target) : url.substr(9);
}

// Defined here because the header only forward-declares XmlRpcClient, and unique_ptr needs the
// full type to delete it.
TPeerConnection::TPeerConnection() = default;
TPeerConnection::~TPeerConnection() = default;

void TPeerConnection::Close() {
    client_.reset();
    target_.clear();
}

bool TPeerConnection::KeptOpen() const {
    return client_ && client_->getfd() >= 0 && client_->state() == XmlRpc::XmlRpcClient::ClientState::Idle &&
           !client_->serverCloses();
}

bool TPeerConnection::KeptConnectionClosed() const {
    if (!KeptOpen()) return false;
    pollfd watch{client_->getfd(), POLLIN | POLLRDHUP, 0};
    return ::poll(&watch, 1, 0) > 0 && (watch.revents & (POLLIN | POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

bool TPeerConnection::ClosedWithin(int ms, int wakeFd) const {
    if (!KeptOpen()) {
        WaitReadable(wakeFd, ms);
        return false;
    }
    // If both descriptors are ready at once, the closed connection wins and the result is true. A
    // negative wakeFd is ignored by poll.
    pollfd watch[2] = {{client_->getfd(), POLLIN | POLLRDHUP, 0}, {wakeFd, POLLIN, 0}};
    if (::poll(watch, 2, std::max(ms, 0)) <= 0) return false;
    return (watch[0].revents & (POLLIN | POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

bool WaitReadable(int fd, int ms) {
    // The wait is clamped at 0 because poll takes a negative timeout as endless.
    pollfd watch{fd, POLLIN, 0};
    return ::poll(&watch, 1, std::max(ms, 0)) > 0;
}

bool TPeerConnection::StaysOpenFor(int ms, bool (*stop)()) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    constexpr int kSliceMs = 100;
    while (KeptOpen()) {
        if (stop && stop()) return false;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return true;
        pollfd watch{client_->getfd(), POLLIN | POLLRDHUP, 0};
        // Sleeps in slices so stop is asked about every 100 ms: 250 ms is waited as roughly 100,
        // 100 and 50.
        if (::poll(&watch, 1, static_cast<int>(std::min<std::int64_t>(left.count(), kSliceMs))) > 0 &&
            (watch.revents & (POLLIN | POLLRDHUP | POLLHUP | POLLERR)) != 0)
            return false;
    }
    return false;
}

int TPeerConnection::LocalPort() const {
    if (!client_ || client_->getfd() < 0) return 0;
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    if (::getsockname(client_->getfd(), reinterpret_cast<sockaddr*>(&local), &length) != 0) return 0;
    if (local.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(local).sin_port);
    if (local.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(local).sin6_port);
    return 0;
}

TOutgoingCallResult TPeerConnection::Call(std::string_view target, const std::string& method,
                                      const XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue* result) {
    // Reset before the early return, so an empty target does not leave the previous call's values
    // readable.
    lastSent_ = false;
    lastStatus_ = 0;
    const std::string url = CallUrl(target);
    if (url.empty()) return TOutgoingCallResult::Failed;
    // Compares the mapped URL, not the caller's target: a reloaded port map that moves the peer
    // also gets a new client.
    if (!client_ || url != target_) {
        client_ = std::make_unique<XmlRpc::XmlRpcClient>(url);
        target_ = url;
    }
    XmlRpc::XmlRpcClient& client = *client_;
    client.setConnectTimeout(PeerConnectTimeoutMs);
    client.setReplyTimeout(PeerReplyTimeout());
    // The give-up rule is set anew for every call, since a reused client may have served one with
    // another rule. Without a limit of its own, a call follows the quit's limit even when
    // outlastQuit_ is set.
    if (giveUpMs_ > 0) {
        const std::int64_t at =
            SteadyNow() +
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::milliseconds(giveUpMs_))
                .count();
        const std::chrono::steady_clock::time_point until{std::chrono::steady_clock::duration(at)};
        if (outlastQuit_)
            client.setGiveUp({}, -1, until);
        else
            client.setGiveUp([at] { return GivingUp() || SteadyNow() >= at; }, PeerCallsGivenUpFd(), until);
    } else {
        client.setGiveUp(GivingUp, PeerCallsGivenUpFd());
    }
    XmlRpc::XmlRpcValue answer;
    const bool done = client.execute(method, params, answer);
    // Both are read before Close below, which destroys the client this reference names.
    lastSent_ = client.requestSent();
    lastStatus_ = client.answerStatus();
    if (result) *result = answer;
    if (!done) {
        // A connection left in the middle of a call is not used again.
        Close();
        return TOutgoingCallResult::Failed;
    }
    // A fault is a complete answer, so the connection is kept for the next call.
    return client.faultReceived() ? TOutgoingCallResult::Fault : TOutgoingCallResult::Ok;
}

TOutgoingCallResult CallPeer(std::string_view target, const std::string& method,
                         const XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue* result) {
    // The connection lives for this one call and is closed on return, so nothing is reused between
    // callers.
    TPeerConnection connection;
    return connection.Call(target, method, params, result);
}

TOutgoingCallResult CallPeerGivingUpAfter(int giveUpMs, std::string_view target, const std::string& method,
                                      const XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue* result) {
    TPeerConnection connection;
    connection.SetGiveUpAfter(giveUpMs);
    return connection.Call(target, method, params, result);
}

TOutgoingCallResult CallPeerOutlastingQuit(int giveUpMs, std::string_view target, const std::string& method,
                                       const XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue* result) {
    TPeerConnection connection;
    // giveUpMs must be above 0: with 0, Call takes the branch that follows the quit's limit.
    connection.SetGiveUpAfter(giveUpMs);
    connection.SetOutlastQuit(true);
    return connection.Call(target, method, params, result);
}
