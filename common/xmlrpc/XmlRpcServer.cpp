/*
 * Accepts connections, runs the calls that arrive on them and decides which connection goes when
 * places are short. One thread runs serverWork and owns the listening socket and methods_. Without
 * I/O threads it owns the connections too; with them each connection belongs to one I/O thread,
 * which queues its calls through submitCall and gets the results back through postAnswer. Calls
 * that may run where they were parsed use a published copy of the method table. The call queue,
 * the registry of connections and the error counters each have a mutex, and no two of these are
 * held together here.
 */
#include "common/xmlrpc/XmlRpcServer.h"

#include "common/SchedulerSlice.h"
#include "common/SpinWait.h"

#include "common/xmlrpc/XmlRpcIntrospection.h"
#include "common/xmlrpc/XmlRpcIoThread.h"
#include "common/xmlrpc/XmlRpcServerConnection.h"
#include "common/xmlrpc/XmlRpcServerMethod.h"
#include "common/xmlrpc/XmlRpcSocket.h"
#include "common/xmlrpc/XmlRpcTools.h"

#include <algorithm>
#include <array>
#include <malloc.h>
#include <vector>

namespace XmlRpc {
namespace {

const char* const kMethodName = "methodName";
const char* const kParams = "params";

// The peer of the call running on this thread (null: none).
thread_local const std::string* callPeer = nullptr;

// Sets callPeer for a call's run.
class CallPeerScope {
public:
    // Keeps the outer peer, so a call made from inside another call gives it back at its end. Only
    // the address of peer is stored: the string must outlive the scope.
    explicit CallPeerScope(const std::string& peer) : outer_(callPeer) { callPeer = &peer; }
    ~CallPeerScope() { callPeer = outer_; }
    CallPeerScope(const CallPeerScope&) = delete;
    CallPeerScope& operator=(const CallPeerScope&) = delete;

private:
    const std::string* outer_;
};

} // namespace

XmlRpcServer::XmlRpcServer() = default;

XmlRpcServer::~XmlRpcServer() {
    // The I/O threads end first, because their connections still call back into this object, for
    // instance unregisterConnection, while they close.
    stopIoThreads();
    trimmer_.Stop();
    // Forced, so errors suppressed in the current minute are still reported.
    flushErrorCount(true);
    dispatcher_.closeAllSources(); // every connection, and the listening socket
    // The table does not own the methods, and they may outlive the server: none may keep a pointer
    // to it.
    for (auto& [name, method] : methods_)
        method->server_ = nullptr;
    methods_.clear();
    // After setIntrospection(false) these two are not in the table, so the loop above does not
    // reach them.
    if (listMethods_) listMethods_->server_ = nullptr;
    if (methodHelp_) methodHelp_->server_ = nullptr;
    connections_.clear();
    closeSocket();
}

bool XmlRpcServer::bindAndListen(int port, int backlog) {
    const int fd = XmlRpcSocket::openTcpSocket();
    if (fd < 0) {
        XmlRpcTools::error("XmlRpcServer::bindAndListen: Could not create socket (" +
                           XmlRpcSocket::socketErrorText() + ").");
        return false;
    }
    // The old socket is given up only once a new descriptor exists: when openTcpSocket fails, a
    // server already listening goes on as before.
    closeSocket();
    setfd(fd);
    auto fail = [this](const char* what) {
        // Taken before closeSocket, which could replace the error it describes.
        const std::string reason = XmlRpcSocket::socketErrorText();
        closeSocket();
        XmlRpcTools::error(std::string("XmlRpcServer::bindAndListen: ") + what + " (" + reason + ").");
        return false;
    };
    if (!XmlRpcSocket::makeNonBlocking(fd)) return fail("Could not set socket to non-blocking input mode");
    if (!XmlRpcSocket::allowAddressReuse(fd)) return fail("Could not set SO_REUSEADDR socket option");
    if (!XmlRpcSocket::bindAddress(fd, listenAddress_, port)) return fail("Could not bind to specified port");
    if (!XmlRpcSocket::startListening(fd, backlog)) return fail("Could not set socket in listening mode");
    XmlRpcTools::trace(2, [&] {
        return "XmlRpcServer::bindAndListen: server listening on port " + std::to_string(port) + " fd " +
               std::to_string(fd);
    });
    // A server bound a second time is watched already; it is removed first so that it is
    // registered just once.
    dispatcher_.unwatchSource(this);
    dispatcher_.watchSource(this, XmlRpcDispatch::ReadableEvent);
    return true;
}

int XmlRpcServer::getPort() const {
    return getfd() < 0 ? -1 : XmlRpcSocket::getPort(getfd());
}

// Only sets the number: the threads start in the next serverWork or adoptConnection. A change
// stops the running threads, which closes every connection they own.
void XmlRpcServer::setIoThreads(int count) {
    count = std::clamp(count, 0, kMaxIoThreads);
    if (count == ioThreadCount_) return;
    stopIoThreads();
    ioThreadCount_ = count;
}

void XmlRpcServer::startIoThreads() {
    for (int i = 0; i < ioThreadCount_; ++i) {
        ioThreads_.push_back(std::make_unique<XmlRpcIoThread>(*this, shortSlice_));
        ioThreads_.back()->start();
    }
    runningIoThreads_ = static_cast<int>(ioThreads_.size());
}

void XmlRpcServer::stopIoThreads() {
    if (ioThreads_.empty()) return;
    // Two passes, so the threads wind down side by side and the joins take as long as the slowest,
    // not as long as all together.
    for (auto& thread : ioThreads_)
        thread->requestStop(); // every thread wakes at once
    for (auto& thread : ioThreads_)
        thread->stop();
    ioThreads_.clear();
    // emptySince_ goes with ioThreads_ index by index, so the two are emptied together.
    emptySince_.clear();
    runningIoThreads_ = 0;
    // Locked only after the joins: a thread still running may be inside submitCall, and waiting
    // for it with this mutex held would block both. Queued calls must go, as they point to owners
    // that no longer exist.
    std::lock_guard lock(callMutex_);
    calls_.clear(); // their connections have closed
}

void XmlRpcServer::serverWork(int ms) {
    // Asked here and not at construction, because the request is for the thread that runs the
    // rounds.
    if (shortSlice_ && !sliceAsked_) {
        AskSchedulerSlice(); // where the kernel has no such slices, nothing changes
        sliceAsked_ = true;
    }
    if (ioThreadCount_ > 0 && ioThreads_.empty()) startIoThreads();
    if (!trimmerStarted_) startTrimmer();
    // When the last round ran calls the next is often close, so a short spin takes the place of a
    // sleep and a wake-up. Once it sees a call the sockets are only looked at, without waiting.
    if (ranCalls_ && SpinForCalls())
        dispatcher_.workNow();
    else
        dispatcher_.work(ms);
    // Without I/O threads the deadlines are this thread's work. With them each I/O thread applies
    // them to its own connections, and this one runs the calls they handed over.
    if (ioThreads_.empty()) {
        applyDeadlines();
    } else {
        runSubmittedCalls();
        endIdleIoThreads();
    }
    flushErrorCount(false);
}

void XmlRpcServer::endIdleIoThreads() {
    const Clock::time_point now = Clock::now();
    // A time of max stands for a thread that has connections; threads added since the last round
    // start that way.
    emptySince_.resize(ioThreads_.size(), Clock::time_point::max());
    // Runs backwards, so erasing entry i does not shift the entries still to be visited.
    for (std::size_t i = ioThreads_.size(); i-- > 0;) {
        if (ioThreads_[i]->connectionCount() > 0) {
            emptySince_[i] = Clock::time_point::max();
            continue;
        }
        if (emptySince_[i] == Clock::time_point::max()) emptySince_[i] = now;
        // Only threads beyond the configured number end, and only after kIoThreadLinger without a
        // connection, so a short lull costs no restart. With 2 configured and 4 empty for long
        // enough, two end and the test then holds for the rest.
        if (static_cast<int>(ioThreads_.size()) <= ioThreadCount_ || now - emptySince_[i] < kIoThreadLinger)
            continue;
        {
            // No call of its connections waits (they are all gone): none names it.
            std::lock_guard lock(callMutex_);
            // runSubmittedCalls posts each answer through call.owner, so a thread still named by a
            // queued call must stay until that call has run.
            if (std::any_of(calls_.begin(), calls_.end(),
                            [&](const Call& call) { return call.owner == ioThreads_[i].get(); }))
                continue;
        }
        ioThreads_[i]->stop(); // it sleeps with nothing to serve: joined at once
        ioThreads_.erase(ioThreads_.begin() + static_cast<std::ptrdiff_t>(i));
        emptySince_.erase(emptySince_.begin() + static_cast<std::ptrdiff_t>(i));
        runningIoThreads_ = static_cast<int>(ioThreads_.size());
    }
}

void XmlRpcServer::serverWorkUntilDue(int maxMs) {
    int ms = maxMs;
    if (nextDue_ != Clock::time_point::max()) {
        // Rounded up and at least 1 ms, so the wait neither ends just before the deadline nor
        // turns into a busy loop: 0.3 ms left gives 1, and 250 ms left with a maxMs of 100 gives
        // 100. maxMs must be at least 1, as clamp needs ordered bounds.
        const long long left = std::chrono::ceil<std::chrono::milliseconds>(nextDue_ - Clock::now()).count();
        ms = static_cast<int>(std::clamp<long long>(left, 1, maxMs));
    }
    serverWork(ms);
}

void XmlRpcServer::requestStop() {
    // Set before the wake, so the round that the wake ends is followed by a test that sees it.
    stopRequested_ = true;
    wake();
}

void XmlRpcServer::serveUntilStopped(int ms) {
    while (!stopRequested_.load())
        serverWork(ms);
    // Cleared on the way out, so the server can be run again. A stop requested before
    // serveUntilStopped is called ends it without a round.
    stopRequested_ = false;
}

const std::string& XmlRpcServer::currentPeerAddress() const {
    static const std::string none;
    // Kept for each thread, since calls run on I/O threads as well as on the server thread.
    return callPeer ? *callPeer : none;
}

bool XmlRpcServer::runCall(const std::string& name, XmlRpcValue& parameters, bool tooDeep,
                           const std::string& peer, XmlRpcValue& result) {
    // The null method makes runCallOf search methods_, so this is for the server thread.
    return runCallOf(nullptr, name, parameters, tooDeep, peer, result);
}

// Tries to answer a call on the thread that parsed it. True means result and fault are filled in;
// false leaves both untouched, and the call has to go to the server thread.
bool XmlRpcServer::runCallHere(const std::string& name, XmlRpcValue& parameters, bool tooDeep,
                               const std::string& peer, XmlRpcValue& result, bool& fault) {
    if (tooDeep) return false;
    // A multicall beyond its caller's cap is refused where it was parsed: its
    // parameters never cross to the server thread, nor are they freed there.
    if (name == kMulticallName && parameters.type() == XmlRpcValueType::Array && parameters.size() == 1 &&
        parameters.checkedAt(0).type() == XmlRpcValueType::Array) {
        const int maxCalls = multicallCap(peer);
        // Only the outer list is counted here: with a cap of 10, a list of 10 goes on and one of
        // 11 is refused. Lists nested in it are counted by runMulticall.
        if (parameters.checkedAt(0).size() > maxCalls) {
            result = faultValue(-1, std::string(kMulticallName) + ": too many calls (at most " +
                                        std::to_string(maxCalls) + " in one request)");
            fault = true;
            return true;
        }
    }
    thread_local TPublished<MethodTable>::TReader reader;
    // The server thread may be changing methods_ meanwhile, so the search uses the published copy.
    const MethodTable* table = reader.Get(publishedMethods_);
    if (table == nullptr) return false;
    const auto it = table->find(name);
    if (it == table->end() || !it->second->runsWhereParsed(parameters)) return false;
    // The method found is passed along, which keeps runCallOf from searching methods_ on this
    // thread.
    fault = runCallOf(it->second, name, parameters, tooDeep, peer, result);
    return true;
}

// Runs one call and turns its outcome into a value, returning true for a fault. The order is:
// refuse what is nested too deeply, then the method given, then the table, then system.multicall,
// and last the fault for an unknown name. Putting the table before system.multicall lets a
// registered method of that name take its place.
bool XmlRpcServer::runCallOf(XmlRpcServerMethod* method, const std::string& name, XmlRpcValue& parameters,
                             bool tooDeep, const std::string& peer, XmlRpcValue& result) {
    const CallPeerScope scope(peer);
    bool fault = false;
    try {
        // One count for the whole request: nested multicalls add to it by reference.
        int calls = 0;
        if (tooDeep) {
            result = faultValue(-1, name + ": parameters nested too deeply");
            fault = true;
        } else if (method) {
            method->execute(parameters, result);
            // An answer has to carry a value, so a result the method left unset becomes one here.
            if (!result.valid()) result.asString(); // an empty String
        } else if (!runMethod(name, parameters, result) &&
                   !runMulticall(name, parameters, result, calls, multicallCap(peer))) {
            result = faultValue(-1, name + ": unknown method name");
            fault = true;
        }
    } catch (const XmlRpcException& e) {
        XmlRpcTools::trace(2, [&] { return "XmlRpcServer::runCall: fault " + e.getMessage() + "."; });
        result = faultValue(e.getCode(), e.getMessage());
        fault = true;
    } catch (const std::exception& e) { // a fault instead of the end of the server thread
        result = faultValue(-1, name + ": " + e.what());
        fault = true;
    }
    return fault;
}

int XmlRpcServer::multicallCap(const std::string& peer) const {
    // The smaller of the two, so a general limit set below kStrangerMulticallCalls holds for
    // strangers too.
    return isStranger(peer) ? std::min(kStrangerMulticallCalls, maxMulticallCalls()) : maxMulticallCalls();
}

bool XmlRpcServer::runMethod(const std::string& name, XmlRpcValue& parameters, XmlRpcValue& result) {
    XmlRpcServerMethod* method = findMethodByName(name);
    if (!method) return false;
    method->execute(parameters, result);
    if (!result.valid()) result.asString(); // an empty String
    return true;
}

// Runs the listed calls in order and puts each outcome at the same index of result. A success is
// wrapped in an Array of one value while a failure is a bare fault value, which is how the client
// tells them apart. False only means that the name is another one.
bool XmlRpcServer::runMulticall(const std::string& name, XmlRpcValue& parameters, XmlRpcValue& result,
                                int& calls, int maxCalls) {
    if (name != kMulticallName) return false;
    if (parameters.size() != 1 || parameters.checkedAt(0).type() != XmlRpcValueType::Array)
        throw XmlRpcException(std::string(kMulticallName) + ": Invalid argument (expected an array)");
    XmlRpcValue& list = parameters.checkedAt(0);
    const int count = list.size();
    // Added before any call of this list runs. With a cap of 100, an outer list of 60 whose third
    // call holds a list of 50 is refused there, as 110 is over the cap; the two calls before it
    // have run by then.
    calls += count;
    if (calls > maxCalls)
        throw XmlRpcException(std::string(kMulticallName) + ": too many calls (at most " +
                              std::to_string(maxCalls) + " in one request)");
    result.reset();
    result.ensureArraySize(count);
    for (int i = 0; i < count; ++i) {
        XmlRpcValue& call = list.checkedAt(i);
        // A malformed entry costs only its own place; the calls after it still run.
        if (!call.contains(kMethodName) || !call.contains(kParams)) {
            result[i] = faultValue(
                -1, std::string(kMulticallName) +
                        ": Invalid argument (expected a struct with members methodName and params)");
            continue;
        }
        const std::string methodName = call[kMethodName].asString();
        XmlRpcValue& callParameters = call[kParams];
        try {
            // Built apart from result[i], so a method that throws after writing part of its result
            // leaves none of that in the answer.
            XmlRpcValue single;
            single.ensureArraySize(1);
            if (runMethod(methodName, callParameters, single[0]) ||
                runMulticall(methodName, callParameters, single[0], calls, maxCalls))
                result[i] = std::move(single);
            else
                result[i] = faultValue(-1, methodName + ": unknown method name");
        } catch (const XmlRpcException& e) {
            // calls never goes down, so this holds at each enclosing level as well and the
            // exception travels up to runCallOf, which faults the request as a whole.
            if (calls > maxCalls) throw; // the whole request is refused
            result[i] = faultValue(e.getCode(), e.getMessage());
        }
        callParameters.reset(); // what the call was given is no longer needed
    }
    return true;
}

void XmlRpcServer::submitCall(XmlRpcServerConnection& connection, std::string name, XmlRpcValue parameters,
                              bool tooDeep) {
    bool first;
    {
        std::lock_guard lock(callMutex_);
        // Only the call that finds the queue empty has to wake the server thread: later ones leave
        // with the same swap in runSubmittedCalls.
        first = calls_.empty();
        // The peer and the size flag are copied, because the connection may be closed before its
        // call runs.
        calls_.push_back({connection.id(), connection.owner(), std::move(name), std::move(parameters),
                          connection.peerAddress(), tooDeep, connection.largeRequest()});
    }
    // The order counts: queue the call, raise the flag, then look at spinning_. If the server
    // thread is just ending its spin and this still reads true, no wake is sent, but the thread
    // then finds the call under the lock in SpinForCalls.
    callsWaiting_.store(true, std::memory_order_release);
    if (first && !spinning_.load(std::memory_order_seq_cst)) dispatcher_.wake();
}

// True when a call is waiting. Does not spin without a spare core, nor while spinBackoff_ advises
// against it after spins that saw nothing.
bool XmlRpcServer::SpinForCalls() {
    if (!MachineHasSpareCore() || !spinBackoff_.ShouldSpin()) return false;
    spinBackoff_.Begin();
    spinning_.store(true, std::memory_order_seq_cst);
    const bool seen = SpinUntilSet(callsWaiting_, kHandOffSpin);
    spinning_.store(false, std::memory_order_seq_cst);
    spinBackoff_.Spun(seen);
    if (seen) return true;
    // A call handed over while spinning_ was still seen set gave no wake.
    std::lock_guard lock(callMutex_);
    return !calls_.empty();
}

void XmlRpcServer::runSubmittedCalls() {
    {
        std::lock_guard lock(callMutex_);
        // The swap and the clearing of the flag share one lock, so a call submitted later raises
        // the flag again. The calls then run without the mutex, and I/O threads can go on
        // submitting. callsNow_ was cleared in the last round, so an empty queue is swapped in.
        callsNow_.swap(calls_);
        callsWaiting_.store(false, std::memory_order_relaxed);
    }
    // The next serverWork spins only if this round had calls.
    ranCalls_ = !callsNow_.empty();
    bool large = false;
    for (Call& call : callsNow_) {
        XmlRpcValue result;
        const bool fault = runCall(call.name, call.parameters, call.tooDeep, call.peer, result);
        // Addressed by id and not by pointer: if the connection closed while its call ran, its
        // thread finds no such id and drops the answer.
        call.owner->postAnswer(call.id, fault, std::move(result));
        large = large || call.large;
    }
    callsNow_.clear(); // a large call's parsed parameters are freed here
    // Asked for after the clear, so the parameters are already freed when the heap is trimmed.
    if (large) releaseMemory();
}

void XmlRpcServer::applyDeadlines() {
    // Stays at max when there is no connection, and serverWorkUntilDue then waits its full time.
    nextDue_ = Clock::time_point::max();
    if (connections_.empty()) return;
    // A list of its own, because closing an expired connection takes it out of connections_.
    std::vector<XmlRpcServerConnection*> open;
    open.reserve(connections_.size());
    for (const auto& [connection, owned] : connections_)
        open.push_back(connection);
    const Clock::duration next = applyDeadlines(open); // at most kIoRoundMs
    // Every connection may have expired just now, so the table is looked at again.
    if (!connections_.empty()) nextDue_ = Clock::now() + next;
}

// Closes the connections of the list that are over their phase's limit and returns the time to the
// nearest deadline left, at most kIoRoundMs. Each I/O thread calls this with its own connections,
// so it must touch no others.
XmlRpcServer::Clock::duration XmlRpcServer::applyDeadlines(const std::vector<XmlRpcServerConnection*>& open) {
    using Phase = XmlRpcServerConnection::Phase;
    const Clock::time_point now = Clock::now();
    Clock::duration next = std::chrono::milliseconds(kIoRoundMs);
    // Gathered first and closed after the loop; the log line is composed while the connection
    // still exists.
    std::vector<std::pair<XmlRpcServerConnection*, std::string>> expired;
    for (XmlRpcServerConnection* connection : open) {
        if (connection->awaitingAnswer()) continue; // its call runs: no deadline, as on the server thread
        int limitMs = 0;
        const char* why = nullptr;
        switch (connection->phase()) {
        case Phase::Running:
            break;
        case Phase::Silent:
            limitMs = silentTimeoutMs_;
            why = "nothing received within ";
            break;
        case Phase::Idle:
            limitMs = idleTimeoutMs_;
            break;
        case Phase::Receiving:
            limitMs = requestTimeoutMs_;
            why = "request not complete within ";
            break;
        case Phase::Answering: {
            connection->refreshTaken();
            limitMs = answerTimeoutMs_;
            why = "answer not taken within ";
            // A stranger's whole answer has a deadline of its own, by its size.
            const Clock::time_point end = connection->answerDeadline(kStrangerAnswerMs, kStrangerAnswerStep);
            // With no deadline for the whole answer, only answerTimeoutMs_ applies further down.
            // With one still ahead both apply, and the nearer one sets next.
            if (end == Clock::time_point::max()) break;
            if (end > now) {
                next = std::min(next, end - now);
                break;
            }
            expired.emplace_back(connection, "XmlRpcServerConnection: a stranger's answer not taken whole in time; "
                                             "closed (peer " + connection->peerAddress() + ").");
            // Skips the general check below, which could otherwise enter the same connection in
            // expired a second time.
            limitMs = 0;
            break;
        }
        }
        // A limit of 0 or less is switched off, and a connection in Running leaves here too, as it
        // has none.
        if (limitMs <= 0) continue;
        // With a limit of 5000 ms and a phase begun 4 s ago, left is 1 s and next shrinks to that
        // if it was longer; begun 5 s ago, the connection has expired.
        const Clock::duration left = connection->phaseSince() + std::chrono::milliseconds(limitMs) - now;
        if (left > Clock::duration::zero()) {
            next = std::min(next, left);
            continue;
        }
        // Idle sets no reason, so its line is empty and is not logged below: ending a connection
        // that rests between calls is no error.
        expired.emplace_back(connection, why ? std::string("XmlRpcServerConnection: ") + why +
                                                   std::to_string(limitMs) + " ms; closed (peer " +
                                                   connection->peerAddress() + ")."
                                             : std::string());
    }
    for (auto& [connection, line] : expired) {
        if (!line.empty()) connectionError(line);
        connection->close();
    }
    return next;
}

// Takes a snapshot of the open connections to choose a victim from. With I/O threads it reads what
// each connection last published, because the live state belongs to another thread; evict
// therefore sends phase and since along to be compared again.
std::vector<XmlRpcServer::Candidate> XmlRpcServer::candidates() {
    std::vector<Candidate> open;
    if (ioThreads_.empty()) {
        open.reserve(connections_.size());
        for (const auto& [connection, owned] : connections_)
            open.push_back({connection, 0, nullptr, connection->peerAddress(),
                            static_cast<int>(connection->phase()), connection->phaseSince(), false, false, false});
    } else {
        std::lock_guard lock(registryMutex_);
        open.reserve(registry_.size());
        for (const auto& [id, connection] : registry_) {
            // Its place was counted free when it was chosen, so it is neither counted nor chosen
            // again.
            if (connection->evicted()) continue; // closing already
            open.push_back({nullptr, id, connection->owner(), connection->peerAddress(),
                            static_cast<int>(connection->publishedPhase()), connection->publishedSince(), false,
                            false, false});
        }
    }
    // Asked once for each address (outside the registry's lock).
    std::unordered_map<std::string, std::pair<bool, bool>> asked; // privileged, kept
    for (Candidate& candidate : open) {
        // added is true for the first connection of an address only, so 50 connections from one
        // address ask about its rights once.
        const auto [it, added] = asked.try_emplace(candidate.peer, false, false);
        if (added) {
            it->second.first = isPrivileged(candidate.peer);
            it->second.second = it->second.first && kept_ && kept_(candidate.peer);
        }
        candidate.privileged = it->second.first;
        candidate.kept = it->second.second;
        candidate.crowding = !candidate.privileged && crowding(candidate.peer);
    }
    return open;
}

void XmlRpcServer::evict(const Candidate& victim, bool force) {
    // A stranger's connection chosen goes whatever it does meanwhile: one kept after
    // all would leave strangers holding a place kept for callers with rights.
    if (privileged_ && !victim.privileged) {
        force = true;
        markCrowding(victim.peer);
    }
    // Set only without I/O threads, when the connection belongs to this thread and can be closed
    // directly.
    if (victim.connection) {
        if (force || victim.connection->mayBeEvicted()) victim.connection->close();
        return;
    }
    {
        std::lock_guard lock(registryMutex_);
        const auto it = registry_.find(victim.id);
        // markEvicted fails when the connection is marked already, which keeps evictedOpen_ from
        // counting it twice.
        if (it == registry_.end() || !it->second->markEvicted()) return; // gone already
        ++evictedOpen_;
        // The place counts as free at once, before the owning thread has closed the connection.
        // keepConnection takes it back if that thread decides otherwise.
        connectionCount_ = registry_.size() - evictedOpen_;
    }
    // Phase and start time let the owner see whether the connection has moved on since it was
    // chosen; with force it closes in any case.
    victim.owner->closeLater(victim.id, victim.phase, victim.since, force);
}

bool XmlRpcServer::crowding(const std::string& address) const {
    const auto it = crowded_.find(address);
    // A mark older than kCrowdedMs counts as none, even while its entry is still held.
    return it != crowded_.end() && Clock::now() - it->second < std::chrono::milliseconds(kCrowdedMs);
}

void XmlRpcServer::markCrowding(const std::string& address) {
    if (!privileged_) return;
    const Clock::time_point now = Clock::now();
    // Outdated marks are removed only when a new address finds the table full, so the usual mark
    // costs no walk over it.
    if (crowded_.size() >= kCrowdedAddresses && !crowded_.contains(address))
        crowded_.erase_if([&](const std::string&, Clock::time_point marked) {
            return now - marked >= std::chrono::milliseconds(kCrowdedMs);
        });
    crowded_.Touch(address) = now; // still full: the one marked longest ago goes
}

// Sorts a connection by what closing it would cost. None means that it may not be chosen in the
// ordinary way, as its call runs or its answer is being taken.
XmlRpcServer::EvictionGroup XmlRpcServer::evictionGroup(const Candidate& candidate, Clock::time_point now) const {
    using Phase = XmlRpcServerConnection::Phase;
    switch (static_cast<Phase>(candidate.phase)) {
    case Phase::Silent:
        return EvictionGroup::Silent;
    case Phase::Idle:
        return EvictionGroup::Idle;
    case Phase::Receiving:
        return EvictionGroup::Receiving;
    case Phase::Answering: {
        // A peer that takes nothing of its answer is not being answered.
        const int graceMs = stallGraceMs_.load(std::memory_order_relaxed);
        // With a grace of 2000 ms, an answering connection whose time stands 3 s back is Stalled
        // and one at 1 s is None. A grace of 0 switches this off.
        return graceMs > 0 && now - candidate.since >= std::chrono::milliseconds(graceMs) ? EvictionGroup::Stalled
                                                                                          : EvictionGroup::None;
    }
    case Phase::Running:
        break;
    }
    return EvictionGroup::None;
}

// Chooses the connection that gives way to a newcomer, or null when none may. The result points
// into open, so it must be used before that vector changes. force tells evict to close the
// connection even if its call is waiting or running.
const XmlRpcServer::Candidate* XmlRpcServer::stalest(const std::vector<Candidate>& open, const std::string& peer,
                                                     bool newcomerPrivileged, bool sameAddress, bool& force) const {
    force = false;
    const Candidate* chosen = stalestMayClose(open, peer, newcomerPrivileged, sameAddress);
    // Within one address, or without a test for rights, there are no strangers to fall back on.
    if (sameAddress || !privileged_) return chosen;
    // A caller with rights closes a stranger's before one of another caller with rights.
    if (chosen && !(newcomerPrivileged && chosen->privileged)) return chosen;
    // A connection of another caller with rights is held back and given up only if no stranger's
    // is found below.
    const Candidate* ofRights = chosen;
    chosen = nullptr;
    // None of those: a stranger's connection whose call waits or runs, or whose
    // peer takes its answer, goes for a caller with rights, and for a newcomer of an
    // address that is not crowding when it is of a crowding one: from the stranger
    // address holding the most connections, the one longest in its phase.
    if (!newcomerPrivileged && crowding(peer)) return nullptr;
    std::unordered_map<std::string, int> held;
    for (const Candidate& candidate : open)
        if (!candidate.privileged) ++held[candidate.peer];
    for (const Candidate& candidate : open) {
        if (candidate.privileged || (!newcomerPrivileged && !candidate.crowding)) continue;
        // If one stranger address holds 5 connections and another 2, the victim is one of the 5,
        // and among those the one whose phase began first.
        if (!chosen || held[candidate.peer] > held[chosen->peer] ||
            (held[candidate.peer] == held[chosen->peer] && candidate.since < chosen->since))
            chosen = &candidate;
    }
    force = chosen != nullptr;
    return chosen ? chosen : ofRights;
}

// Chooses among the connections that may close without force: first it gathers those allowed for
// this newcomer, then takes the oldest stalled one, and failing that the oldest of the phase
// holding the most.
const XmlRpcServer::Candidate* XmlRpcServer::stalestMayClose(const std::vector<Candidate>& open,
                                                             const std::string& peer, bool newcomerPrivileged,
                                                             bool sameAddress) const {
    const Clock::time_point now = Clock::now();
    // A newcomer of a crowding address closes no connection of an address that is
    // not crowding unless its peer takes nothing of its answer.
    const bool newcomerCrowding = privileged_ && !newcomerPrivileged && !sameAddress && crowding(peer);
    // Strangers first, privileged peers only for a privileged newcomer when no
    // stranger is left; never a connection whose call runs, nor one whose peer
    // takes its answer.
    std::vector<std::pair<const Candidate*, EvictionGroup>> strangers, privileged;
    for (const Candidate& candidate : open) {
        if (sameAddress && candidate.peer != peer) continue;
        const EvictionGroup group = evictionGroup(candidate, now);
        if (group == EvictionGroup::None) continue;
        if (newcomerCrowding && !candidate.privileged && !candidate.crowding && group != EvictionGroup::Stalled)
            continue;
        // With sameAddress all candidates go into strangers, with or without rights, since an
        // address may replace its own.
        if (!sameAddress && candidate.privileged) {
            // a kept peer's connections are never closed for another address
            if (newcomerPrivileged && !(candidate.kept && candidate.peer != peer))
                privileged.emplace_back(&candidate, group);
        } else {
            strangers.emplace_back(&candidate, group);
        }
    }
    // Connections with rights come into question only when no stranger's can be closed.
    const auto& pool = strangers.empty() ? privileged : strangers;
    if (pool.empty()) return nullptr;
    // A peer that takes nothing of its answer costs least to close: it goes first.
    const Candidate* chosen = nullptr;
    for (const auto& [candidate, group] : pool)
        if (group == EvictionGroup::Stalled && (!chosen || candidate->since < chosen->since)) chosen = candidate;
    if (chosen) return chosen;
    // A flood fills one phase (connections that send nothing, or send slowly, or
    // stay idle): the one closed comes from the phase that holds the most, so a
    // client of another phase (one idle between its calls) keeps its connection.
    std::array<int, kEvictionGroups> counts{};
    for (const auto& [candidate, group] : pool)
        ++counts[static_cast<std::size_t>(group)];
    // On a tie: silent before receiving before idle (a kept-alive client is idle).
    EvictionGroup fullest = EvictionGroup::None;
    for (const EvictionGroup group : {EvictionGroup::Silent, EvictionGroup::Receiving, EvictionGroup::Idle}) {
        // Only a larger count replaces the one found so far, so the order of the list settles a
        // tie.
        if (fullest == EvictionGroup::None ||
            counts[static_cast<std::size_t>(group)] > counts[static_cast<std::size_t>(fullest)])
            fullest = group;
    }
    // With 30 silent, 4 idle and 1 receiving, the silent one that has waited longest goes and the
    // idle clients stay.
    for (const auto& [candidate, group] : pool) {
        if (group != fullest) continue;
        if (!chosen || candidate->since < chosen->since) chosen = candidate;
    }
    return chosen;
}

std::string XmlRpcServer::browserRefusal(const Http::Header& header) const {
    thread_local TPublished<BrowserGuard>::TReader reader;
    const BrowserGuard* guard = reader.Get(browserGuard_);
    // Without a published guard no request is refused here; an empty text means the request may go
    // on.
    if (!guard) return {};
    // The qualified name reaches the free function; unqualified, the lookup would stop at this
    // member.
    std::string refusal = XmlRpc::browserRefusal(header, *guard);
    if (!refusal.empty()) ++browserRefusals_;
    return refusal;
}

// Writes at most kErrorLinesPerMinute lines in a window of a minute and counts the others, so a
// flood of failing connections does not fill the log. I/O threads call this too, hence the mutex.
void XmlRpcServer::connectionError(const std::string& line) {
    const Clock::time_point now = Clock::now();
    long long suppressed = 0;
    bool write = false;
    {
        std::lock_guard lock(errorMutex_);
        if (now - errorWindowStart_ >= std::chrono::minutes(1)) {
            // The count of the past window is taken over here and written ahead of the first line
            // of the new one.
            suppressed = suppressedErrors_;
            suppressedErrors_ = 0;
            errorWindowStart_ = now;
            errorLinesInWindow_ = 0;
        }
        if (errorLinesInWindow_ < kErrorLinesPerMinute) {
            ++errorLinesInWindow_;
            write = true;
        } else {
            ++suppressedErrors_;
        }
    }
    // Written after the lock is released, so a slow log does not hold up other threads with errors
    // to report.
    if (suppressed > 0)
        XmlRpcTools::error("XmlRpcServer: " + std::to_string(suppressed) +
                           " further connection errors in the last minute not shown.");
    if (write) XmlRpcTools::error(line);
}

// Reports the suppressed lines when no further error comes along to do it in connectionError.
// serverWork calls it in each round, and it writes only once the window is over.
void XmlRpcServer::flushErrorCount(bool force) {
    long long suppressed = 0;
    {
        std::lock_guard lock(errorMutex_);
        if (suppressedErrors_ == 0) return;
        if (!force && Clock::now() - errorWindowStart_ < std::chrono::minutes(1)) return;
        suppressed = suppressedErrors_;
        suppressedErrors_ = 0;
        if (!force) {
            errorWindowStart_ = Clock::now();
            errorLinesInWindow_ = 0;
        }
    }
    XmlRpcTools::error("XmlRpcServer: " + std::to_string(suppressed) +
                       " further connection errors in the last minute not shown.");
}

void XmlRpcServer::releaseMemory() {
    if (trimWanted_.exchange(true, std::memory_order_acq_rel)) return; // asked already
    // The trim runs on a thread of its own, so the calls do not wait for it. Requests made before
    // it takes the flag become one.
    trimmer_.Wake();
}

void XmlRpcServer::startTrimmer() {
    // While this stays false, serverWork tries again in its next round.
    trimmerStarted_ = trimmer_.Start([this](TWorkerRun& run) { trimWhileWanted(run); });
}

void XmlRpcServer::trimWhileWanted(TWorkerRun& run) {
    // A trim walks the whole heap: at most one every kTrimGap, however often asked.
    constexpr auto kTrimGap = std::chrono::milliseconds(100);
    while (!run.StopRequested()) {
        // The flag is taken down before the trim, so memory freed during the trim can ask for
        // another.
        if (!trimWanted_.exchange(false, std::memory_order_acq_rel)) {
            run.Pause(std::chrono::minutes(1)); // releaseMemory wakes it
            continue;
        }
#if defined(__GLIBC__)
        ::malloc_trim(0);
#endif
        trims_.fetch_add(1, std::memory_order_relaxed);
        const Clock::time_point next = Clock::now() + kTrimGap;
        // A wake from releaseMemory ends a pause early: woken after 30 ms of the 100, the loop
        // pauses again for the remaining 70. A stop leaves it at once.
        for (Clock::time_point now = Clock::now(); now < next && !run.StopRequested(); now = Clock::now())
            run.Pause(std::chrono::ceil<std::chrono::milliseconds>(next - now));
    }
}

void XmlRpcServer::setIntrospection(bool enabled) {
    if (introspection_ == enabled) return;
    introspection_ = enabled;
    if (enabled) {
        // The two objects are built once and kept when introspection is switched off, so switching
        // it on again only registers them.
        if (!listMethods_) {
            listMethods_ = std::make_unique<ListMethods>(this);
            methodHelp_ = std::make_unique<MethodHelp>(this);
        } else {
            registerMethod(listMethods_.get());
            registerMethod(methodHelp_.get());
        }
    } else {
        removeMethod(kListMethodsName);
        removeMethod(kMethodHelpName);
    }
}

void XmlRpcServer::registerMethod(XmlRpcServerMethod* method) {
    // A method already registered under this name is replaced in the table.
    methods_[method->name()] = method;
    publishMethods();
}

void XmlRpcServer::unregisterMethod(XmlRpcServerMethod* method) {
    const auto it = methods_.find(method->name());
    // Another method may have taken the name since, so the entry goes only if it still points to
    // this one.
    if (it != methods_.end() && it->second == method) methods_.erase(it);
    publishMethods();
}

void XmlRpcServer::removeMethod(const std::string& name) {
    methods_.erase(name);
    publishMethods();
}

void XmlRpcServer::publishMethods() {
    // I/O threads get a whole new constant copy, and a search in the former one is not disturbed.
    // The copy holds pointers and does not keep a method alive.
    publishedMethods_.Publish(std::make_shared<const MethodTable>(methods_));
}

XmlRpcServerMethod* XmlRpcServer::findMethodByName(const std::string& name) const {
    const auto it = methods_.find(name);
    return it == methods_.end() ? nullptr : it->second;
}

void XmlRpcServer::listMethodNames(XmlRpcValue& result) const {
    result.reset();
    auto& names = result.asArray();
    for (const auto& [name, method] : methods_)
        names.emplace_back(name);
    // system.multicall is run by the server itself and has no entry of its own in the table, so
    // its name is added by hand.
    names.emplace_back(kMulticallName);
}

// Finds a connection to close at an address with rights that holds more than kRightsShare, leaving
// out kept addresses and the newcomer's own. Null when no address is beyond its share or none of
// its connections is at rest.
const XmlRpcServer::Candidate* XmlRpcServer::beyondShare(const std::vector<Candidate>& open,
                                                          const std::string& peer) const {
    std::unordered_map<std::string, std::size_t> held;
    // All connections of the address count, also those whose calls run, although only one at rest
    // may be chosen.
    for (const Candidate& candidate : open)
        if (candidate.privileged && !candidate.kept) ++held[candidate.peer];
    const Clock::time_point now = Clock::now();
    const Candidate* chosen = nullptr;
    bool chosenStalled = false;
    for (const Candidate& candidate : open) {
        if (!candidate.privileged || candidate.kept || candidate.peer == peer) continue;
        const std::size_t count = held[candidate.peer];
        // Holding exactly the share is still within it.
        if (count <= kRightsShare) continue;
        // between calls only: never one whose call arrives, runs or is being taken
        const EvictionGroup group = evictionGroup(candidate, now);
        if (group != EvictionGroup::Silent && group != EvictionGroup::Idle && group != EvictionGroup::Stalled)
            continue;
        const bool stalled = group == EvictionGroup::Stalled;
        // a peer that takes nothing of its answer first, then the address holding
        // the most, then the one longest in its phase
        bool better = !chosen;
        if (chosen && stalled != chosenStalled) better = stalled;
        else if (chosen && count != held[chosen->peer]) better = count > held[chosen->peer];
        else if (chosen) better = candidate.since < chosen->since;
        if (better) {
            chosen = &candidate;
            chosenStalled = stalled;
        }
    }
    return chosen;
}

unsigned XmlRpcServer::handleEvent(unsigned) {
    XmlRpcTools::log(5, "XmlRpcServer::handleEvent: accepting connection.");
    acceptConnection();
    // Returning the mask keeps the listening socket watched for the next connection.
    return XmlRpcDispatch::ReadableEvent;
}

// Decides whether a newcomer may enter and closes others to let it in. The limit for one address
// comes first, for strangers only and off at 0, then the limits of the whole table. Both work on
// one snapshot, from which each victim is erased, so the counts stay right between the steps.
bool XmlRpcServer::makeRoom(const std::string& peerAddress, bool privileged) {
    std::vector<Candidate> open = candidates();
    // The newcomer of an address at its limit replaces one of its own, or is refused:
    // never let in beside them.
    if (!privileged && maxPerPeer_ > 0) {
        const auto fromPeer = static_cast<std::size_t>(std::count_if(
            open.begin(), open.end(), [&](const Candidate& c) { return c.peer == peerAddress; }));
        // One its thread kept after all (its request arrived meanwhile) leaves the
        // address over its limit: the next newcomer closes as many more.
        for (std::size_t left = fromPeer; left >= maxPerPeer_; --left) {
            bool force = false;
            const Candidate* victim = stalest(open, peerAddress, false, true, force);
            if (!victim) {
                markCrowding(peerAddress);
                connectionError("XmlRpcServer::acceptConnection: " + std::to_string(fromPeer) +
                                " connections from " + peerAddress + "; connection refused.");
                return false;
            }
            connectionError("XmlRpcServer::acceptConnection: " + std::to_string(fromPeer) + " connections from " +
                            peerAddress + "; closed its stalest.");
            evict(*victim, force);
            // victim points into open, so its offset is its index. Erasing invalidates the
            // pointer, which is why the log line and evict come first.
            open.erase(open.begin() + (victim - open.data()));
        }
    }
    // Strangers hold at most the places that are not kept for privileged peers.
    const std::size_t strangerPlaces = maxConnections_ - reservedPlaces();
    auto full = [&] {
        // A newcomer with rights needs just a free place; a stranger also needs one in the
        // strangers' part.
        if (open.size() >= maxConnections_) return true;
        if (privileged) return false;
        return static_cast<std::size_t>(std::count_if(open.begin(), open.end(), [](const Candidate& c) {
                   return !c.privileged;
               })) >= strangerPlaces;
    };
    // A connection chosen but kept by its thread (its request arrived meanwhile)
    // leaves the table one over: the next newcomers close two until it is back.
    // A newcomer of an address with rights that holds its share already takes a
    // place only from its own address.
    const bool atShare = privileged && !(kept_ && kept_(peerAddress)) &&
                         static_cast<std::size_t>(std::count_if(open.begin(), open.end(), [&](const Candidate& c) {
                             return c.peer == peerAddress;
                         })) >= kRightsShare;
    for (int closed = 0; full() && closed < 2; ++closed) {
        bool force = false;
        // An address with rights beyond its share gives up a place first (for a
        // stranger only when every place is taken: it would not make room in the
        // strangers' part).
        const Candidate* victim =
            !atShare && (privileged || open.size() >= maxConnections_) ? beyondShare(open, peerAddress) : nullptr;
        // atShare goes in as sameAddress, so an address that holds its share gives up one of its
        // own connections.
        if (!victim) victim = stalest(open, peerAddress, privileged, atShare, force);
        if (!victim) {
            // A place was already gained for this newcomer, so it is let in although no second
            // victim was found.
            if (closed > 0) break;
            if (!privileged) markCrowding(peerAddress);
            connectionError("XmlRpcServer::acceptConnection: Too many connections (" +
                            std::to_string(open.size()) + "); connection refused.");
            return false;
        }
        connectionError("XmlRpcServer::acceptConnection: Too many connections (" + std::to_string(open.size()) +
                        "); closed the stalest (peer " + victim->peer + ").");
        evict(*victim, force);
        open.erase(open.begin() + (victim - open.data()));
    }
    return true;
}

std::size_t XmlRpcServer::reservedPlaces() const {
    // At most a quarter, so a small table stays usable for strangers: of 20 places no more than 5
    // are kept back.
    return privileged_ ? std::min(kReservedPlaces, maxConnections_ / 4) : 0;
}

void XmlRpcServer::acceptConnection() {
    std::string peerAddress;
    const int fd = XmlRpcSocket::acceptPending(getfd(), &peerAddress);
    XmlRpcTools::log(2, "XmlRpcServer::acceptConnection: socket accepted.");
    if (fd < 0) {
        XmlRpcTools::error("XmlRpcServer::acceptConnection: Could not accept connection (" +
                           XmlRpcSocket::socketErrorText() + ").");
        return;
    }
    // Done before a connection object exists, so a refused newcomer costs only its descriptor. Up
    // to newConnection that descriptor has to be closed by hand on each way out.
    if (!makeRoom(peerAddress, isPrivileged(peerAddress))) {
        XmlRpcSocket::close(fd);
        return;
    }
    if (!XmlRpcSocket::makeNonBlocking(fd)) {
        const std::string reason = XmlRpcSocket::socketErrorText();
        XmlRpcSocket::close(fd);
        XmlRpcTools::error(
            "XmlRpcServer::acceptConnection: Could not set socket to non-blocking input mode (" + reason +
            ").");
        return;
    }
    XmlRpcTools::log(2, "XmlRpcServer::acceptConnection: creating a connection.");
    addConnection(newConnection(fd, peerAddress));
}

// Takes over a descriptor that is connected already, and closes it on failure. The limits of
// makeRoom are not applied here.
void XmlRpcServer::adoptConnection(int fd, const std::string& peerAddress) {
    if (!XmlRpcSocket::makeNonBlocking(fd)) {
        XmlRpcSocket::close(fd);
        return;
    }
    // This may come before the first serverWork, and addConnection needs the threads to choose an
    // owner.
    if (ioThreadCount_ > 0 && ioThreads_.empty()) startIoThreads();
    addConnection(newConnection(fd, peerAddress));
}

void XmlRpcServer::addConnection(std::unique_ptr<XmlRpcServerConnection> connection) {
    XmlRpcServerConnection* raw = connection.get();
    if (ioThreads_.empty()) {
        connections_.emplace(raw, std::move(connection));
        connectionCount_ = connections_.size();
        dispatcher_.watchSource(raw, XmlRpcDispatch::ReadableEvent);
        return;
    }
    XmlRpcIoThread* owner = ioThreads_.front().get();
    // The thread with the fewest connections gets it; on a tie the earlier one.
    for (const auto& thread : ioThreads_)
        if (thread->connectionCount() < owner->connectionCount()) owner = thread.get();
    // If even the least loaded thread is full, one more is started, up to maxIoThreads_.
    // endIdleIoThreads ends it again once it has stayed empty for long enough.
    if (owner->connectionCount() >= kConnectionsPerIoThread &&
        static_cast<int>(ioThreads_.size()) < maxIoThreads_) {
        ioThreads_.push_back(std::make_unique<XmlRpcIoThread>(*this, shortSlice_));
        ioThreads_.back()->start();
        runningIoThreads_ = static_cast<int>(ioThreads_.size());
        owner = ioThreads_.back().get();
    }
    // Set before the hand-over, since the owner files the connection under this id and may work on
    // it at once.
    raw->setOwner(owner, ++nextConnectionId_);
    {
        std::lock_guard lock(registryMutex_);
        // Registered before adopt: the connection could close right after it, and its
        // unregisterConnection would then find nothing and leave a dead pointer behind.
        registry_.emplace(raw->id(), raw);
        connectionCount_ = registry_.size() - evictedOpen_;
    }
    owner->adopt(std::move(connection));
}

// Takes back an eviction when the owning thread finds that the connection has moved on since it
// was chosen. Its place counts again, which can leave the table one over until makeRoom closes
// more.
void XmlRpcServer::keepConnection(std::uint64_t id) {
    std::lock_guard lock(registryMutex_);
    const auto it = registry_.find(id);
    if (it == registry_.end() || !it->second->unmarkEvicted()) return;
    --evictedOpen_;
    connectionCount_ = registry_.size() - evictedOpen_;
}

void XmlRpcServer::unregisterConnection(std::uint64_t id) {
    std::lock_guard lock(registryMutex_);
    const auto it = registry_.find(id);
    if (it == registry_.end()) return;
    // A marked connection was counted out already, so the total stays the same: 10 registered with
    // 1 marked gives 9, and 9 with none marked gives 9 again.
    if (it->second->evicted()) --evictedOpen_;
    registry_.erase(it);
    connectionCount_ = registry_.size() - evictedOpen_;
}

std::unique_ptr<XmlRpcServerConnection> XmlRpcServer::newConnection(int fd, const std::string& peerAddress) {
    return std::make_unique<XmlRpcServerConnection>(fd, *this, peerAddress);
}

void XmlRpcServer::dropConnection(XmlRpcServerConnection* connection) {
    // The connection is watched by the dispatcher of the thread that owns it, so it has to be
    // removed there.
    if (XmlRpcIoThread* owner = connection->owner())
        owner->dropConnection(connection);
    else
        dispatcher_.unwatchSource(connection);
}

// Destroys the connection whichever branch is taken, so the caller must not use the pointer
// afterwards.
void XmlRpcServer::releaseConnection(XmlRpcServerConnection* connection) {
    if (XmlRpcIoThread* owner = connection->owner()) {
        owner->releaseConnection(connection); // destroys it
        return;
    }
    auto node = connections_.extract(connection);
    connectionCount_ = connections_.size();
    // node's connection is destroyed here, after the table no longer holds it
}

} // namespace XmlRpc
