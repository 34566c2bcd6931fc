#pragma once
// The RPC server: a listening socket, a table of served methods by name and a
// dispatcher over the listening socket and every accepted connection. One thread
// runs it (serverWork); methods execute one at a time on that thread. Only wake,
// requestStop, stopRequested and connectionCount may be used from other threads.
//
// With I/O threads (setIoThreads) the server thread accepts and runs the calls, still
// one at a time, while each connection's reading, framing, parsing, answer encoding and
// writing run on the I/O thread it was given; the connection limits, deadlines and the
// order of pipelined answers hold as without them. A call whose method guards itself
// (XmlRpcServerMethod::runsWhereParsed) runs on the I/O thread that parsed it instead, beside
// such calls on other I/O threads and beside the server thread's calls: such a method
// is unregistered and destroyed only while the I/O threads are stopped.

#include "common/BoundedMap.h"
#include "common/Limits.h"
#include "common/Published.h"
#include "common/SpinWait.h"
#include "common/WorkerThread.h"
#include "common/xmlrpc/XmlRpcBrowserGuard.h"
#include "common/xmlrpc/XmlRpcByteBudget.h"
#include "common/xmlrpc/XmlRpcConnectionHost.h"
#include "common/xmlrpc/XmlRpcDispatch.h"
#include "common/xmlrpc/XmlRpcMethodHost.h"
#include "common/xmlrpc/XmlRpcSource.h"
#include "common/xmlrpc/XmlRpcValue.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace XmlRpc {

class XmlRpcIoThread;
class XmlRpcServerConnection;
class XmlRpcServerMethod;

class XmlRpcServer : public XmlRpcSource, public XmlRpcMethodHost, public XmlRpcConnectionHost {
public:
    // Limits. A longer request is refused with "413" (Bin: the connection closes); an
    // answer beyond the answer limit, or a multicall of more calls, becomes a fault. An
    // HTTP header is at most kMaxHeaderSize (XmlRpcConnectionHost).
    static constexpr std::size_t kDefaultMaxRequestSize = LimitOf("request size");
    static constexpr std::size_t kDefaultMaxAnswerSize = LimitOf("answer size");
    static constexpr int kDefaultMaxMulticallCalls = LimitOf("multicall calls");
    // Callers without rights (setStrangerPeer): the bytes they hold at once (request
    // bytes as they arrive, their parsed form as it grows, answers not taken) share one
    // budget, with a share for each address and connection (XmlRpcByteBudget.h); a
    // request past it is refused ("503", a Bin fault; a body larger than a connection's
    // share before it is read), a parse past it and an answer past it become a short
    // fault. Their multicalls hold at most this many calls.
    static constexpr std::size_t kDefaultStrangerBudget = LimitOf("stranger budget");
    static constexpr int kStrangerMulticallCalls = LimitOf("stranger multicall calls");
    // Connections: at most this many open, at most this many from one peer address
    // (privileged peers excepted), and with a privileged-peer predicate (setPrivilegedPeer)
    // kReservedPlaces of them (at most a quarter) kept for privileged peers. A new
    // connection beyond a limit closes another one instead (see
    // XmlRpcServerConnection::Phase): the one longest stalled (an answer of which its
    // peer took nothing for the stall grace), else of the phases silent, idle and
    // receiving, from the one that holds the most connections, the one longest in it;
    // never one whose call runs or whose peer takes its answer, and never a privileged
    // peer's for a stranger. The newcomer of an address at its limit closes one of its
    // own. With privileged peers, when none of those is left, a stranger's connection
    // whose call waits or runs, or whose peer takes its answer, is closed for a
    // privileged newcomer, and for a stranger newcomer of an address that is not
    // crowding (kCrowdedMs) when it is of a crowding one; a stranger's connection
    // chosen is closed whatever it does meanwhile. When none is left to close, the
    // new connection is closed.
    static constexpr std::size_t kDefaultMaxConnections = LimitOf("connections");
    static constexpr std::size_t kDefaultMaxPerPeer = LimitOf("connections per address");
    static constexpr std::size_t kReservedPlaces = LimitOf("kept places");
    // A privileged peer that is not a kept one (setKeptPeer) holds a share of this
    // many connections: when a newcomer of another address needs a place (a
    // stranger's only when every place is taken), the connections of an address
    // beyond its share are closed first, between calls (silent, idle, or its peer
    // taking nothing of its answer), from the address holding the most. A kept
    // peer's connections are never closed for a newcomer of another address; a
    // newcomer of an address that holds its share already closes only one of its
    // own when the places are full.
    static constexpr std::size_t kRightsShare = LimitOf("rights share");
    static constexpr int kDefaultStallGraceMs = LimitOf("stall grace");
    // Deadlines: a connection that sends nothing at all, a whole request (header and
    // body, from its first byte), an answer the peer does not take, and a kept-alive
    // connection between requests.
    static constexpr int kDefaultSilentTimeoutMs = LimitOf("silent");
    static constexpr int kDefaultRequestTimeoutMs = LimitOf("request");
    static constexpr int kDefaultIdleTimeoutMs = LimitOf("idle");
    // An answer of which the peer acknowledges not one byte for this long closes its
    // connection; a stranger's whole answer must be taken within kStrangerAnswerMs and
    // a second more for each kStrangerAnswerStep bytes of it.
    static constexpr int kDefaultAnswerTimeoutMs = LimitOf("answer not taken");
    static constexpr int kStrangerAnswerMs = LimitOf("stranger answer");
    static constexpr std::size_t kStrangerAnswerStep = LimitOf("stranger answer step");
    // A stranger address that lost a connection for another, or whose newcomer was
    // refused, within this long is crowding (see makeRoom); at most kCrowdedAddresses
    // are remembered (the lapsed, then the oldest forgotten first: a forgotten one is
    // not crowding).
    static constexpr int kCrowdedMs = LimitOf("crowded address");
    static constexpr std::size_t kCrowdedAddresses = LimitOf("crowded addresses");
    // At most this many connection error lines a minute; the rest are counted in one line.
    static constexpr int kErrorLinesPerMinute = LimitOf("error lines");
    // An I/O thread waits at most kIoRoundMs (XmlRpcConnectionHost) between looks at
    // its deadlines.
    static constexpr int kMaxIoThreads = 64;

    using PeerPredicate = std::function<bool(const std::string& address)>;

    XmlRpcServer();
    ~XmlRpcServer() override;

    // Address to listen on (dotted IPv4); empty, the default, listens on all.
    void setListenAddress(std::string address) { listenAddress_ = std::move(address); }
    bool bindAndListen(int port, int backlog = 5);
    // The port listened on (useful after binding port 0), or -1.
    int getPort() const;
    // Connections are served on this many I/O threads (0, the default: on the server
    // thread itself); taken up by the next serverWork. Set before serving, from the
    // server thread.
    void setIoThreads(int count);
    int ioThreads() const { return ioThreadCount_; }
    // Up to this many I/O threads in all (never fewer than setIoThreads'): while every
    // running one serves kConnectionsPerIoThread connections or more, a new connection
    // starts one more. Many connections then do not wait behind few threads, each of
    // which a busy machine gives only its turns. Set before serving, from the server thread.
    void setMaxIoThreads(int count) { maxIoThreads_ = std::clamp(count, 0, kMaxIoThreads); }
    static constexpr std::size_t kConnectionsPerIoThread = 1;
    // One beyond setIoThreads' count that has served no connection for this long ends.
    static constexpr std::chrono::seconds kIoThreadLinger{10};
    // The server thread (the one that calls serverWork) and the I/O threads ask the
    // kernel for a short scheduler slice (common/SchedulerSlice.h): on a machine whose
    // cores are taken they then run soon after a request wakes them. Off by default;
    // set before serving, from the server thread.
    void setShortSlice(bool on) { shortSlice_ = on; }
    // I/O threads running now; from any thread.
    int runningIoThreads() const { return runningIoThreads_.load(std::memory_order_relaxed); }
    // Ends the I/O threads and closes their connections (the next serverWork starts
    // them again).
    void stopIoThreads();
    // One pass of the dispatcher, waiting at most ms (or until wake); then the calls
    // handed over by the I/O threads run and the deadlines are applied.
    void serverWork(int ms);
    // serverWork that waits at most until the next deadline of a connection served on
    // this thread (or maxMs): a server with nothing due sleeps in the kernel until a
    // socket is ready or a wake comes, instead of passing at a fixed rate.
    void serverWorkUntilDue(int maxMs);
    // Ends the current (or next) wait of serverWork at once. Safe from any thread and
    // from signal handlers.
    void wake() { dispatcher_.wake(); }
    // Sets the stop flag and wakes the server; serveUntilStopped then returns.
    void requestStop();
    bool stopRequested() const { return stopRequested_.load(); }
    // Runs passes of up to ms each until requestStop (clears the flag on return).
    void serveUntilStopped(int ms);

    void setIntrospection(bool enabled);
    void registerMethod(XmlRpcServerMethod* method) override;
    void unregisterMethod(XmlRpcServerMethod* method) override;
    void removeMethod(const std::string& name);
    XmlRpcServerMethod* findMethodByName(const std::string& name) const override;
    // An Array of every registered name in byte-wise order, then "system.multicall".
    void listMethodNames(XmlRpcValue& result) const override;

    void setMaxRequestSize(std::size_t bytes) { maxRequestSize_ = bytes; }
    std::size_t maxRequestSize() const override { return maxRequestSize_.load(std::memory_order_relaxed); }
    void setMaxAnswerSize(std::size_t bytes) { maxAnswerSize_ = bytes; }
    std::size_t maxAnswerSize() const override { return maxAnswerSize_.load(std::memory_order_relaxed); }
    void setMaxMulticallCalls(int calls) { maxMulticallCalls_ = calls; }
    int maxMulticallCalls() const { return maxMulticallCalls_.load(std::memory_order_relaxed); }
    void setMaxConnections(std::size_t count) { maxConnections_ = count; }
    void setMaxConnectionsPerPeer(std::size_t count) { maxPerPeer_ = count; }
    // At or below 0: none.
    void setIdleTimeout(int ms) { idleTimeoutMs_ = ms; }
    void setSilentTimeout(int ms) { silentTimeoutMs_ = ms; }
    void setRequestTimeout(int ms) { requestTimeoutMs_ = ms; }
    void setAnswerTimeout(int ms) { answerTimeoutMs_ = ms; }
    // How long a peer may take nothing of its answer before its connection may be
    // closed for a newcomer; at or below 0: never.
    void setStallGrace(int ms) { stallGraceMs_ = ms; }
    // Marks the peers with rights, whom strangers never push out and for whom places
    // are kept; asked on the server thread when connections are weighed.
    void setPrivilegedPeer(PeerPredicate predicate) { privileged_ = std::move(predicate); }
    bool isPrivileged(const std::string& address) const { return privileged_ && privileged_(address); }
    // Marks the peers whose connections no newcomer of another address closes and
    // who have no share (kRightsShare); asked on the server thread.
    void setKeptPeer(PeerPredicate predicate) { kept_ = std::move(predicate); }
    // Marks the peers whose requests are read ahead (pipelined); without a
    // predicate every peer's but a stranger's are. Asked on the connection's thread
    // when it opens, so it must be safe from any thread. Set before serving.
    void setReadAheadPeer(PeerPredicate predicate) { readAhead_ = std::move(predicate); }
    bool readsAhead(const std::string& address) const override { return !readAhead_ || readAhead_(address); }
    // Marks the callers without rights, whose bytes share the budget (none without a
    // predicate); asked on the I/O threads for each request, so it must be safe from
    // any thread. Set before serving.
    void setStrangerPeer(PeerPredicate predicate) { stranger_ = std::move(predicate); }
    bool isStranger(const std::string& address) const override { return stranger_ && stranger_(address); }
    void setStrangerBudget(std::size_t bytes) { strangerBudget_.setLimit(bytes); }
    XmlRpcByteBudget* strangerBudget() override { return stranger_ ? &strangerBudget_ : nullptr; }
    int strangerMulticallCalls() const override { return std::min(kStrangerMulticallCalls, maxMulticallCalls()); }
    const XmlRpcByteBudget& strangerBytes() const { return strangerBudget_; }

    // Once set, requests a web browser could send (XmlRpcBrowserGuard.h) are
    // answered "403 Forbidden" and counted. From any thread.
    void setBrowserGuard(BrowserGuard guard) {
        browserGuard_.Publish(std::make_shared<const BrowserGuard>(std::move(guard)));
    }
    std::string browserRefusal(const Http::Header& header) const override;
    std::size_t browserRefusals() const { return browserRefusals_.load(); }

    // The dotted IPv4 address of the peer whose request is being executed on the calling
    // thread (empty outside a method's execute), for methods that accept only certain peers.
    const std::string& currentPeerAddress() const override;

    // Open connections; may be read from any thread.
    std::size_t connectionCount() const { return connectionCount_.load(); }

    unsigned handleEvent(unsigned eventType) override;
    // Serves a socket connected elsewhere (one end of a socket pair) as an accepted
    // connection from peerAddress; the server owns it from now on.
    void adoptConnection(int fd, const std::string& peerAddress);
    // The dispatcher serving the connection (the server's or its I/O thread's) stops
    // watching it.
    void dropConnection(XmlRpcServerConnection* connection) override;

    void connectionError(const std::string& line) override;
    // Asks for the heap's free memory to go back to the system: a trim thread does it
    // (at most one every 100 ms), never a thread that serves requests. From any thread.
    void releaseMemory() override;
    // Trims done so far (for tests).
    std::size_t trims() const { return trims_.load(std::memory_order_relaxed); }
    bool runCall(const std::string& name, XmlRpcValue& parameters, bool tooDeep, const std::string& peer,
                 XmlRpcValue& result) override;
    bool runCallHere(const std::string& name, XmlRpcValue& parameters, bool tooDeep, const std::string& peer,
                     XmlRpcValue& result, bool& fault) override;
    void submitCall(XmlRpcServerConnection& connection, std::string name, XmlRpcValue parameters,
                    bool tooDeep) override;
    std::chrono::steady_clock::duration
    applyDeadlines(const std::vector<XmlRpcServerConnection*>& open) override;
    void unregisterConnection(std::uint64_t id) override;
    void keepConnection(std::uint64_t id) override;

protected:
    virtual void acceptConnection();
    virtual std::unique_ptr<XmlRpcServerConnection> newConnection(int fd, const std::string& peerAddress);

private:
    using Clock = std::chrono::steady_clock;

    struct Call {
        std::uint64_t id;
        XmlRpcIoThread* owner;
        std::string name;
        XmlRpcValue parameters;
        std::string peer;
        bool tooDeep;
        bool large; // memory is worth giving back after it
    };

    // Ends the life of a connection that has closed (its I/O thread's, or the server's).
    void releaseConnection(XmlRpcServerConnection* connection) override;
    void applyDeadlines();
    void startIoThreads();
    void runSubmittedCalls();
    // Spins a moment for the next call, while such spins pay (spinBackoff_); true when
    // one is waiting.
    bool SpinForCalls();
    // Takes the new connection into the table of the server or of the least busy I/O thread.
    void addConnection(std::unique_ptr<XmlRpcServerConnection> connection);
    // Makes room for a newcomer from peerAddress; false when it must be refused.
    bool makeRoom(const std::string& peerAddress, bool privileged);
    std::size_t reservedPlaces() const;
    // Ends the I/O threads beyond setIoThreads' count that served nothing for
    // kIoThreadLinger.
    void endIdleIoThreads();
    // runCall of the method given (null: the one of the name, or a multicall).
    bool runCallOf(XmlRpcServerMethod* method, const std::string& name, XmlRpcValue& parameters, bool tooDeep,
                   const std::string& peer, XmlRpcValue& result);
    bool runMethod(const std::string& name, XmlRpcValue& parameters, XmlRpcValue& result);
    // The most calls one multicall of the peer may hold.
    int multicallCap(const std::string& peer) const;
    // methods_ published for the I/O threads after each change.
    void publishMethods();
    bool runMulticall(const std::string& name, XmlRpcValue& parameters, XmlRpcValue& result, int& calls,
                      int maxCalls);
    // The stalest connection that a newcomer from peer may push out (only those of
    // peer when sameAddress), or null.
    // An open connection as the server weighs it when it must drop one.
    struct Candidate {
        XmlRpcServerConnection* connection; // only on the server thread's own ones
        std::uint64_t id;
        XmlRpcIoThread* owner;
        std::string peer;
        int phase;
        Clock::time_point since;
        bool privileged;
        bool crowding; // a stranger whose address is crowding
        bool kept;     // of a kept peer (setKeptPeer)
    };
    std::vector<Candidate> candidates();
    // The group a candidate may be closed from: its phase, or Stalled for a peer that
    // takes nothing of its answer; None while it may not be closed.
    enum class EvictionGroup : std::uint8_t { Silent, Idle, Receiving, Stalled, None };
    static constexpr std::size_t kEvictionGroups = static_cast<std::size_t>(EvictionGroup::None);
    EvictionGroup evictionGroup(const Candidate& candidate, Clock::time_point now) const;
    // force: the one chosen is closed whatever it does meanwhile.
    const Candidate* stalest(const std::vector<Candidate>& open, const std::string& peer, bool newcomerPrivileged,
                             bool sameAddress, bool& force) const;
    // A connection of a privileged address (not peer's, not a kept peer's) beyond
    // its share, between calls; null when none.
    const Candidate* beyondShare(const std::vector<Candidate>& open, const std::string& peer) const;
    // Of the connections that are silent, idle, receiving or stalled.
    const Candidate* stalestMayClose(const std::vector<Candidate>& open, const std::string& peer,
                                     bool newcomerPrivileged, bool sameAddress) const;
    // Closes a connection the server chose to drop, on its own thread; unless forced,
    // only while it still is as it was weighed.
    void evict(const Candidate& victim, bool force);
    // Stranger addresses that lost a connection for another or had one refused, and
    // when (kCrowdedMs); only with a privileged-peer predicate. Server thread's.
    bool crowding(const std::string& address) const;
    void markCrowding(const std::string& address);
    struct CrowdedAddresses {
        static constexpr std::size_t Capacity = kCrowdedAddresses;
        static Clock::time_point Rank(Clock::time_point marked) { return marked; }
    };
    TBoundedMap<std::string, Clock::time_point, CrowdedAddresses> crowded_;
    void flushErrorCount(bool force);

    using MethodTable = std::map<std::string, XmlRpcServerMethod*>;
    MethodTable methods_;
    TPublished<MethodTable> publishedMethods_; // methods_, for runCallHere
    bool introspection_ = false;
    std::unique_ptr<XmlRpcServerMethod> listMethods_;
    std::unique_ptr<XmlRpcServerMethod> methodHelp_;
    std::string listenAddress_;
    std::atomic<std::size_t> maxRequestSize_{kDefaultMaxRequestSize};
    TPublished<BrowserGuard> browserGuard_; // none: no check
    mutable std::atomic<std::size_t> browserRefusals_{0};
    std::atomic<std::size_t> maxAnswerSize_{kDefaultMaxAnswerSize};
    std::atomic<int> maxMulticallCalls_{kDefaultMaxMulticallCalls};
    std::size_t maxConnections_ = kDefaultMaxConnections;
    std::size_t maxPerPeer_ = kDefaultMaxPerPeer;
    std::atomic<int> silentTimeoutMs_{kDefaultSilentTimeoutMs};
    std::atomic<int> requestTimeoutMs_{kDefaultRequestTimeoutMs};
    std::atomic<int> idleTimeoutMs_{kDefaultIdleTimeoutMs};
    std::atomic<int> answerTimeoutMs_{kDefaultAnswerTimeoutMs};
    std::atomic<int> stallGraceMs_{kDefaultStallGraceMs};
    PeerPredicate privileged_;
    PeerPredicate kept_;
    PeerPredicate readAhead_;
    PeerPredicate stranger_;
    XmlRpcByteBudget strangerBudget_{kDefaultStrangerBudget};
    // Trims of the heap run on trimmer_ (started by the first serverWork, ended with the
    // server) while trimWanted_ is set; they walk the whole heap, which would hold up a
    // call on a serving thread.
    void startTrimmer();
    void trimWhileWanted(TWorkerRun& run);
    std::atomic<bool> trimWanted_{false};
    std::atomic<std::size_t> trims_{0};
    TWorkerThread trimmer_;
    bool trimmerStarted_ = false; // server thread's
    std::map<XmlRpcServerConnection*, std::unique_ptr<XmlRpcServerConnection>> connections_;
    std::atomic<std::size_t> connectionCount_{0};
    std::atomic<bool> stopRequested_{false};
    // With I/O threads: their connections by id (the threads own them), the calls they
    // handed over, and the threads. Lock order: registryMutex_, then callMutex_.
    int ioThreadCount_ = 0;
    int maxIoThreads_ = 0;
    bool shortSlice_ = false;
    bool sliceAsked_ = false; // server thread's
    std::atomic<int> runningIoThreads_{0}; // ioThreads_.size(), for other threads
    std::vector<std::unique_ptr<XmlRpcIoThread>> ioThreads_;
    std::vector<Clock::time_point> emptySince_; // of ioThreads_ (max: serving); server thread's
    std::uint64_t nextConnectionId_ = 0;
    std::mutex registryMutex_;
    std::unordered_map<std::uint64_t, XmlRpcServerConnection*> registry_;
    std::size_t evictedOpen_ = 0; // of registry_: chosen to be dropped, not closed yet
    std::mutex callMutex_;
    std::vector<Call> calls_;
    std::vector<Call> callsNow_;
    // Set once calls_ has calls. After a pass that ran calls the server thread spins
    // on it a moment (kHandOffSpin) with spinning_ set: a call handed over meanwhile
    // then needs no wake.
    std::atomic<bool> callsWaiting_{false};
    std::atomic<bool> spinning_{false};
    bool ranCalls_ = false; // server thread's
    TSpinBackoff spinBackoff_; // server thread's
    // The next deadline of the server thread's own connections (max: none); server thread's.
    Clock::time_point nextDue_ = Clock::time_point::max();
    std::mutex errorMutex_; // guards the error-line counts below
    Clock::time_point errorWindowStart_{};
    int errorLinesInWindow_ = 0;
    long long suppressedErrors_ = 0;
    XmlRpcDispatch dispatcher_; // last: destroyed first, never closes anything
};

} // namespace XmlRpc
