#pragma once
// One outgoing XML-RPC call with its own client and bounded waits, and the
// setting that moves the fixed peer ports (central 2000/2001/2010, history
// 2501, ...) elsewhere.
//
// DRAVIX_PEER_PORTS in the environment: "standard=port" pairs separated by
// ',', e.g. "2000=41000,2001=41000,2501=41002". A call whose target names a
// listed standard port goes to the mapped port; everything else is unchanged.

#include "common/xmlrpc/XmlRpcValue.h"

#include <chrono>

#include <memory>
#include <string>
#include <string_view>

namespace XmlRpc {
class XmlRpcClient;
}

enum class TOutgoingCallResult { Ok, Failed, Fault };

// Connect and reply limits of every call the engine makes.
inline constexpr int PeerConnectTimeoutMs = 3000;
inline constexpr int PeerReplyTimeoutMs = 8000;
// How long a quitting engine, or a call that must not hold up the end of
// execution, waits for a peer's answer.
inline constexpr int PeerQuitGraceMs = 50;
// How long the unregistration at the end of execution waits for the
// central's answer, also in a quit: a central answering a little late still
// learns that no events should come.
inline constexpr int PeerUnregisterGraceMs = 1000;

// Reads DRAVIX_PEER_PORTS (again); a malformed pair is ignored. Also reads
// DRAVIX_PEER_REPLY_MS, a shorter or longer reply limit (100 to 60000 ms; tests).
void LoadPeerPortMap();
// The reply limit of every call: PeerReplyTimeoutMs unless the environment set one.
int PeerReplyTimeout();
// The port a call to standardPort uses.
int MappedPeerPort(int standardPort);

// From now on, calls (running or new) that have not finished within ms are
// given up as failed: a quitting engine does not wait for a silent peer. An
// earlier limit set before stays. AllowPeerCalls lifts it again.
void GiveUpPeerCallsAfter(int ms);
// While a limit is set: moves it to ms from now when it is nearer, so the calls a
// quit makes last (the clients' end, the unregistration) get their grace from
// when they are made, not from the quit's request.
void GraceLastPeerCalls(int ms);
// The limit GiveUpPeerCallsAfter set has passed: calls give up at once.
bool PeerCallsGivenUp();
void AllowPeerCalls();
// The limit as a steady-clock time (its maximum while none is set).
std::chrono::steady_clock::time_point PeerCallsGiveUpTime();
// Readable from the moment the limit passes until it is lifted: a waiting
// call sleeps in one poll on its socket and this descriptor (-1: none could
// be made; calls then look at the limit every few milliseconds).
int PeerCallsGivenUpFd();
// Called (on the setting thread) whenever the limit is set or moved, so
// waits that are no call wait for it too; one waker.
void SetPeerGiveUpWaker(void (*wake)());

// target: "host:port" or "host" (port 80), either with a request path
// ("host:port/path"; "/RPC2" without); an "xmlrpc://" in front is allowed.
// An empty target fails without a call.
TOutgoingCallResult CallPeer(std::string_view target, const std::string& method,
                         const XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue* result = nullptr);
// CallPeer that besides gives up after giveUpMs without an answer.
TOutgoingCallResult CallPeerGivingUpAfter(int giveUpMs, std::string_view target, const std::string& method,
                                      const XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue* result = nullptr);
// CallPeer that gives up after giveUpMs without an answer and at no other
// moment: a quit's limit does not cut it short.
TOutgoingCallResult CallPeerOutlastingQuit(int giveUpMs, std::string_view target, const std::string& method,
                                       const XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue* result = nullptr);

// Calls one after the other from one thread to one peer over a kept-alive
// connection (HTTP/1.1): the next call to the same target reuses it, a call to
// another target or after a failure opens a new one. A peer that closes after
// each answer gets a new connection per call. The limits are CallPeer's.
class TPeerConnection {
public:
    TPeerConnection();
    ~TPeerConnection();
    TPeerConnection(const TPeerConnection&) = delete;
    TPeerConnection& operator=(const TPeerConnection&) = delete;

    TOutgoingCallResult Call(std::string_view target, const std::string& method, const XmlRpc::XmlRpcValue& params,
                         XmlRpc::XmlRpcValue* result = nullptr);
    void Close();
    // A connection is kept from the last call (it was answered and not asked
    // to close), and the peer has closed it since (or sent what nobody asked
    // for): the next call will go over a new connection.
    bool KeptOpen() const;
    bool KeptConnectionClosed() const;
    // Waits up to ms until the kept connection is closed by its peer (true)
    // or wakeFd is readable (false); with no kept connection, for wakeFd alone.
    bool ClosedWithin(int ms, int wakeFd) const;
    // Watches the kept connection for up to ms (or until stop() says so):
    // true when it is still kept open then.
    bool StaysOpenFor(int ms, bool (*stop)());
    // The local port of the open connection (0: none): a call that went over
    // a new connection (the library opens one when the kept one closed under
    // it) shows another.
    int LocalPort() const;
    // Of the last call: whether the whole request went out, and the HTTP status
    // of its answer (0 when no answer was read).
    bool LastRequestSent() const { return lastSent_; }
    int LastAnswerStatus() const { return lastStatus_; }
    // Each following call also gives up after ms without an answer; 0: only
    // at the quit's limit.
    void SetGiveUpAfter(int ms) { giveUpMs_ = ms; }
    // With true, each following call gives up at its own limit only, not at
    // the quit's (GiveUpPeerCallsAfter).
    void SetOutlastQuit(bool outlast) { outlastQuit_ = outlast; }

private:
    int giveUpMs_ = 0;
    bool outlastQuit_ = false;
    bool lastSent_ = false;
    int lastStatus_ = 0;
    std::string target_;
    std::unique_ptr<XmlRpc::XmlRpcClient> client_;
};

// Waits up to ms until fd is readable (true).
bool WaitReadable(int fd, int ms);
// "host:port" text.
std::string PeerTarget(const std::string& host, int port);
// The target as a call goes to it ("host:port" after DRAVIX_PEER_PORTS), for lines.
std::string CalledTarget(std::string_view target);
