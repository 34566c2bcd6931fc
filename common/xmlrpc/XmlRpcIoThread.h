#pragma once
// One I/O thread of a server: a dispatcher over the connections handed to it. They are
// read, framed, parsed, answered and written here; their calls run on the server
// thread, whose answers come back through postAnswer. The connections are created
// elsewhere and owned here from adopt on; only adopt, postAnswer, closeLater, wake and
// connectionCount may be used from other threads.

#include "common/SpinWait.h"
#include "common/WorkerThread.h"
#include "common/xmlrpc/XmlRpcDispatch.h"
#include "common/xmlrpc/XmlRpcValue.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace XmlRpc {

class XmlRpcConnectionHost;
class XmlRpcServerConnection;

class XmlRpcIoThread {
public:
    // shortSlice: the thread asks the kernel for a short slice (SchedulerSlice.h).
    XmlRpcIoThread(XmlRpcConnectionHost& server, bool shortSlice);
    // Stops the thread and closes its connections.
    ~XmlRpcIoThread();
    XmlRpcIoThread(const XmlRpcIoThread&) = delete;
    XmlRpcIoThread& operator=(const XmlRpcIoThread&) = delete;

    void start();
    // Asks the thread to stop and ends its wait at once (stop then joins it).
    void requestStop() { worker_.RequestStop(); }
    // Ends the thread's wait at once, joins it and closes every connection it owned.
    void stop();

    // Takes the connection over (its owner and id set already).
    void adopt(std::unique_ptr<XmlRpcServerConnection> connection);
    // The answer of a call the connection with this id handed to the server thread.
    void postAnswer(std::uint64_t id, bool fault, XmlRpcValue value);
    // Closes the connection with this id, if it is still open and still in the phase
    // the server chose it in (the phase and when it began, as published); else keeps
    // it (XmlRpcConnectionHost::keepConnection). Forced: closes it whatever it does.
    void closeLater(std::uint64_t id, int phase, std::chrono::steady_clock::time_point since, bool force);
    void wake() { dispatcher_.wake(); }
    std::size_t connectionCount() const { return count_.load(); }

    // From the thread's own connections.
    void dropConnection(XmlRpcServerConnection* connection);
    void releaseConnection(XmlRpcServerConnection* connection);

private:
    struct Close {
        std::uint64_t id;
        int phase;
        std::chrono::steady_clock::time_point since;
        bool force;
    };
    struct Answer {
        std::uint64_t id;
        bool fault;
        XmlRpcValue value;
    };

    void run(TWorkerRun& run);
    // Takes what other threads handed over; true when there was something.
    bool takeInbox();
    // Spins a moment for an answer, while such spins pay (answerSpin_); true when one
    // is waiting.
    bool spinForAnswers();
    // After a busy pass on a thread with one connection: looks at it without
    // sleeping for a moment (kHandOffSpin), so a lone client's next call on its kept
    // connection needs no wake-up, while such looks pay (lookAgain_); waits up to
    // waitMs when none came. True when something was ready. A thread with more connections has their calls to keep
    // it awake and does not spin: its spinning would take the cores from clients.
    bool pollAWhile(int waitMs);
    void closeAll();

    XmlRpcConnectionHost& server_;
    const bool shortSlice_;
    TWorkerThread worker_;
    std::atomic<std::size_t> count_{0};
    // owned by the thread
    TSpinBackoff answerSpin_;
    TSpinBackoff lookAgain_;
    std::unordered_map<std::uint64_t, std::unique_ptr<XmlRpcServerConnection>> connections_;
    std::vector<std::unique_ptr<XmlRpcServerConnection>> adoptedNow_;
    std::vector<Answer> answersNow_;
    std::vector<Close> closesNow_;
    // handed over from other threads
    std::mutex inboxMutex_;
    std::vector<std::unique_ptr<XmlRpcServerConnection>> adopted_;
    std::vector<Answer> answers_;
    std::vector<Close> closes_;
    // Set once answers_ has answers. While calls are out the thread spins on it a
    // moment (kHandOffSpin) with spinning_ set: an answer posted meanwhile then needs
    // no wake.
    std::atomic<bool> answersWaiting_{false};
    std::atomic<bool> spinning_{false};
    XmlRpcDispatch dispatcher_; // last: destroyed first, never closes anything
};

} // namespace XmlRpc
