#include "common/xmlrpc/XmlRpcIoThread.h"

#include "common/SchedulerSlice.h"
#include "common/SpinWait.h"

#include "common/xmlrpc/XmlRpcConnectionHost.h"
#include "common/xmlrpc/XmlRpcServerConnection.h"

#include <algorithm>
#include <chrono>

namespace XmlRpc {
namespace {

constexpr int kEmptyWaitMs = 60000;

} // namespace

XmlRpcIoThread::XmlRpcIoThread(XmlRpcConnectionHost& server, bool shortSlice)
    : server_(server), shortSlice_(shortSlice) {}

XmlRpcIoThread::~XmlRpcIoThread() {
    stop();
}

void XmlRpcIoThread::start() {
    worker_.Start([this](TWorkerRun& current) { run(current); }, [this] { dispatcher_.wake(); });
}

void XmlRpcIoThread::stop() {
    worker_.Stop();
    takeInbox(); // connections handed over after the thread's last pass
    closeAll();
}

void XmlRpcIoThread::adopt(std::unique_ptr<XmlRpcServerConnection> connection) {
    {
        std::lock_guard lock(inboxMutex_);
        adopted_.push_back(std::move(connection));
    }
    ++count_;
    dispatcher_.wake();
}

void XmlRpcIoThread::postAnswer(std::uint64_t id, bool fault, XmlRpcValue value) {
    bool first;
    {
        std::lock_guard lock(inboxMutex_);
        first = answers_.empty();
        answers_.push_back({id, fault, std::move(value)});
    }
    answersWaiting_.store(true, std::memory_order_release);
    if (first && !spinning_.load(std::memory_order_seq_cst)) dispatcher_.wake();
}

bool XmlRpcIoThread::spinForAnswers() {
    if (!MachineHasSpareCore() || !answerSpin_.ShouldSpin()) return false;
    answerSpin_.Begin();
    spinning_.store(true, std::memory_order_seq_cst);
    const bool seen = SpinUntilSet(answersWaiting_, XmlRpcConnectionHost::kHandOffSpin);
    spinning_.store(false, std::memory_order_seq_cst);
    answerSpin_.Spun(seen);
    if (seen) return true;
    // An answer posted while spinning_ was still seen set gave no wake.
    std::lock_guard lock(inboxMutex_);
    return !answers_.empty();
}

bool XmlRpcIoThread::pollAWhile(int waitMs) {
    using Clock = std::chrono::steady_clock;
    if (MachineHasSpareCore() && lookAgain_.ShouldSpin()) {
        lookAgain_.Begin();
        const Clock::time_point end = Clock::now() + XmlRpcConnectionHost::kHandOffSpin;
        do {
            if (dispatcher_.workNow()) {
                lookAgain_.Spun(true);
                return true;
            }
        } while (Clock::now() < end && !answersWaiting_.load(std::memory_order_acquire));
        lookAgain_.Spun(Clock::now() < end); // an answer ended it: not spun in vain
    }
    return dispatcher_.work(waitMs) > 0;
}

void XmlRpcIoThread::closeLater(std::uint64_t id, int phase, std::chrono::steady_clock::time_point since,
                               bool force) {
    {
        std::lock_guard lock(inboxMutex_);
        closes_.push_back({id, phase, since, force});
    }
    dispatcher_.wake();
}

void XmlRpcIoThread::run(TWorkerRun& current) {
    using Clock = std::chrono::steady_clock;
    if (shortSlice_) AskSchedulerSlice();
    int waitMs = XmlRpcConnectionHost::kIoRoundMs;
    bool callsOut = false; // a connection waits for its call's answer
    bool active = false;   // the last pass had something to do
    while (!current.StopRequested()) {
        if (callsOut && spinForAnswers())
            active = dispatcher_.workNow();
        else if (active && !callsOut && connections_.size() == 1)
            active = pollAWhile(waitMs);
        else
            active = dispatcher_.work(waitMs) > 0;
        active = takeInbox() || active;
        std::vector<XmlRpcServerConnection*> open;
        open.reserve(connections_.size());
        callsOut = false;
        for (const auto& [id, connection] : connections_) {
            open.push_back(connection.get());
            callsOut = callsOut || connection->awaitingAnswer();
        }
        const Clock::duration next = server_.applyDeadlines(open);
        waitMs = static_cast<int>(std::clamp<long long>(
            std::chrono::ceil<std::chrono::milliseconds>(next).count(), 1, XmlRpcConnectionHost::kIoRoundMs));
        // With nothing to serve it has no deadlines: it sleeps until a connection
        // comes (adopt wakes it) or it is stopped.
        if (connections_.empty()) waitMs = kEmptyWaitMs;
    }
}

bool XmlRpcIoThread::takeInbox() {
    {
        std::lock_guard lock(inboxMutex_);
        adoptedNow_.swap(adopted_);
        answersNow_.swap(answers_);
        closesNow_.swap(closes_);
        answersWaiting_.store(false, std::memory_order_relaxed);
    }
    const bool any = !adoptedNow_.empty() || !answersNow_.empty() || !closesNow_.empty();
    for (auto& connection : adoptedNow_) {
        XmlRpcServerConnection* raw = connection.get();
        connections_.emplace(raw->id(), std::move(connection));
        dispatcher_.watchSource(raw, XmlRpcDispatch::ReadableEvent);
    }
    adoptedNow_.clear();
    for (const Close& close : closesNow_) {
        const auto it = connections_.find(close.id);
        if (it == connections_.end()) continue;
        // The server weighed what the connection last published: one that has moved
        // on since (a request arrived, its answer was written), or whose request waits
        // unread, is kept.
        XmlRpcServerConnection& connection = *it->second;
        if (close.force) {
            connection.close(); // its call's answer, when it comes, finds it gone
            continue;
        }
        // One stalled then is closed while it still answers: the kernel may have let a
        // few more bytes out since, which is no peer taking its answer.
        const auto phase = connection.phase();
        const bool same = static_cast<int>(phase) == close.phase &&
                          (phase == XmlRpcServerConnection::Phase::Answering || connection.phaseSince() == close.since);
        if (connection.mayBeEvicted() && same)
            connection.close();
        else
            server_.keepConnection(close.id);
    }
    closesNow_.clear();
    for (Answer& answer : answersNow_) {
        const auto it = connections_.find(answer.id);
        if (it == connections_.end()) continue; // closed while its call ran
        XmlRpcServerConnection* connection = it->second.get();
        const unsigned mask = connection->takeAnswer(answer.fault, answer.value);
        if (mask == 0)
            connection->close();
        else
            dispatcher_.setSourceMask(connection, mask);
    }
    answersNow_.clear();
    return any;
}

void XmlRpcIoThread::closeAll() {
    std::vector<XmlRpcServerConnection*> open;
    for (const auto& [id, connection] : connections_)
        open.push_back(connection.get());
    for (XmlRpcServerConnection* connection : open)
        connection->close();
}

void XmlRpcIoThread::dropConnection(XmlRpcServerConnection* connection) {
    dispatcher_.unwatchSource(connection);
}

void XmlRpcIoThread::releaseConnection(XmlRpcServerConnection* connection) {
    server_.unregisterConnection(connection->id());
    --count_;
    auto node = connections_.extract(connection->id());
    // node's connection is destroyed here, after the table no longer holds it
}

} // namespace XmlRpc
