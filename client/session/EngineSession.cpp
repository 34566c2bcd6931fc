/*
 * Carries each engine call from the session's thread to a lane's worker and its answer back, over
 * one library object that all lanes share. The engine's address is read when a call is made and
 * copied into the work, so a worker never asks for it. Answers pass through one translation of
 * result codes before the caller sees them. In the other direction, the library's notices arrive
 * as Qt events, become a signal, and the waiting changes are then pulled out. The library must be
 * loaded by bind before the callback server can start or changes can be taken.
 */
#include "client/session/EngineSession.h"

#include "client/model/UserProof.h"
#include "comm/qt/EngineLane.h" // and the library itself (comm/Skervil.h)
#include "comm/qt/SkervilChanges.h"
#include "comm/qt/SkervilNotices.h"
#include "common/qt/QtCp1252.h"

#include <QPointer>

namespace lumara {

// Callers compare results with the header's own numbers, while most results pass through here
// untranslated. If the library's values differed, a busy engine could read as a refusal, so the
// build stops instead.
static_assert(EngineResult::Failed == SKERVIL_FAILED);
static_assert(EngineResult::Refused == SKERVIL_REFUSED);
static_assert(EngineResult::Busy == SKERVIL_BUSY);
static_assert(EngineResult::NotChecked == SKERVIL_NOT_CHECKED);

// The lanes are plain pointers that nothing here deletes: each gets the session as its owner.
struct TEngineSession::Library {
    explicit Library(TEngineSession* session)
        : library(std::make_shared<SkervilLibrary>()), notices(std::make_unique<SkervilNotices>(session)),
          connection(new TEngineLane(library, session)), view(new TEngineLane(library, session)),
          value(new TEngineLane(library, session)), signOff(new TEngineLane(library, session)) {}
    TEngineLane* of(Lane lane) const {
        switch (lane) {
        case Lane::Connection:
            return connection;
        case Lane::View:
            return view;
        case Lane::Value:
            return value;
        case Lane::SignOff:
            return signOff;
        }
        // Reached only by a value outside the four enumerators, as each case returns.
        return connection;
    }
    // Stays the first member: members are initialised in declaration order, and the lanes are
    // built from this pointer.
    std::shared_ptr<SkervilLibrary> library;
    std::unique_ptr<SkervilNotices> notices;
    TEngineLane* connection;
    TEngineLane* view;
    TEngineLane* value;
    TEngineLane* signOff;
};

namespace {

EngineTarget LaneTarget(const SessionTarget& target) {
    return {target.host, target.port};
}

// An engine that took no connection is one that did not answer: the session's
// callers read both as the engine lost.
int OurResult(int result) {
    // Other results keep their value: 1 stays 1, and -4 stays Busy.
    return result == SKERVIL_NOT_REACHED ? EngineResult::Failed : result;
}

SessionAnswer Ours(const EngineAnswer& answer) {
    return {answer.timedOut, OurResult(answer.result), answer.text};
}

// The session's done as a lane's.
TEngineLane::Done LaneDone(TEngineSession::Done done) {
    return [done = std::move(done)](const EngineAnswer& answer) { done(Ours(answer)); };
}

// The reply grows with the project; the library says when the buffer was short.
EngineAnswer FetchDefinitions(SkervilLibrary& library, const EngineTarget& target, int code,
                              const QString& argument) {
    // The tries ask for 1, 4, 16 and at most 64 million, all inside one lane job, so a single
    // deadline covers them together.
    int size = 1000000;
    EngineAnswer answer;
    for (int tries = 0; tries < 4; ++tries) {
        answer = RunEngineCommand(library, target, code, argument, size);
        // A reply that leaves room to spare is whole; one that fills the buffer counts as cut, and
        // the command is sent again. At the first size, 999998 characters are accepted and 999999
        // are not. A failed call with little or no text also stops here, so it is not repeated.
        if (answer.text.size() < size - 1) break;
        size *= 4;
    }
    return answer;
}

} // namespace

TEngineSession::TEngineSession(std::function<SessionTarget()> target, QObject* parent)
    : QObject(parent), target_(std::move(target)), d_(std::make_unique<Library>(this)) {
    // The four lanes share one signal that does not name its lane. With two calls overlapping, a
    // listener gets true twice, and the first false does not mean the session is idle.
    for (TEngineLane* lane : {d_->connection, d_->view, d_->value, d_->signOff})
        connect(lane, &TEngineLane::busyChanged, this, &TEngineSession::busyChanged);
}

TEngineSession::~TEngineSession() {
    // nothing is taken for a session that is gone: its server stops with it
    close();
}

bool TEngineSession::bind(const QString& programDir, int connectMs, int replyMs) {
    // A failed load returns before the limits are set and the notices attached, and bound() then
    // stays false for the methods that ask it.
    if (d_->library->load(programDir.toStdString()) != SkervilLibrary::Status::Loaded) return false;
    d_->library->SetCallTimeouts(connectMs, replyMs);
    d_->library->SetAcceptedPeers(""); // nobody pushes before a sign-on
    d_->notices->attach(*d_->library);
    return true;
}

bool TEngineSession::bound() const {
    return d_->library->loaded();
}

QString TEngineSession::bindError() const {
    return bound() ? QString() : QString::fromStdString(d_->library->clientErrorText());
}

bool TEngineSession::startCallbackServer(const QString& ownAddress, int ownPort) {
    const QString address = ownAddress.trimmed();
    // Asking again for the same place leaves the running server alone. The address is compared
    // trimmed, so blanks around it cause no restart.
    if (serverRunning_ && address == serverAddress_ && ownPort == serverPort_) return true;
    if (!bound()) return false;
    if (serverRunning_) d_->library->StopXMLServer();
    const std::string own = address.toStdString();
    serverRunning_ = d_->library->StartXMLServerOn(own.c_str(), ownPort) == 1;
    // Kept even when the start failed. The comparison above asks serverRunning_ first, so the next
    // call with the same address still tries again.
    serverAddress_ = address;
    serverPort_ = ownPort;
    return serverRunning_;
}

void TEngineSession::close() {
    if (serverRunning_ && bound()) d_->library->StopXMLServer();
    // Cleared so that a second close, such as the destructor's after an explicit one, does not
    // stop the server twice.
    serverRunning_ = false;
    d_->notices->detach();
}

void TEngineSession::acceptPushesFrom(const QString& addresses) {
    if (bound()) d_->library->SetAcceptedPeers(addresses.toStdString().c_str());
}

int TEngineSession::refusedCalls() const {
    return bound() ? d_->library->GetLibraryCounter(SKERVIL_COUNTER_REFUSED_CALLS) : 0;
}

bool TEngineSession::command(Lane lane, int code, const QString& text, int size, Ms deadline, Done done) {
    return d_->of(lane)->command(LaneTarget(target()), code, text, size, deadline, LaneDone(std::move(done)));
}

bool TEngineSession::running(Lane lane) const {
    return d_->of(lane)->running();
}

void TEngineSession::cancel(Lane lane) {
    d_->of(lane)->cancel();
}

bool TEngineSession::fetchDefinitions(int code, const QString& argument, Ms deadline, Done done) {
    const EngineTarget at = LaneTarget(target());
    return d_->view->run(
        [at, code, argument](SkervilLibrary& library) {
            return FetchDefinitions(library, at, code, argument);
        },
        deadline, LaneDone(std::move(done)));
}

bool TEngineSession::sendValues(int source, std::vector<OutgoingValue> values, Ms deadline, ValuesDone done) {
    // The worker fills in the results and done reads them, so both closures share the vector and
    // it lives as long as either needs it.
    auto results = std::make_shared<std::vector<OutgoingValue>>(std::move(values));
    const EngineTarget at = LaneTarget(target());
    return d_->value->run(
        [results, at, source](SkervilLibrary& library) {
            const std::string host = at.host.toStdString();
            for (OutgoingValue& value : *results) {
                const std::string text = toCp1252(value.text);
                value.result = OurResult(
                    library.DravxSetObjValue(source, value.objIdxMain, text.c_str(), host.c_str(), at.port));
                // a failed connection ends the batch: the rest waits
                if (value.result < 0 && value.result != SKERVIL_BUSY) break;
            }
            // The 1 only fills the lane's answer: done looks at timedOut and takes the real
            // results from the vector.
            return EngineAnswer{false, 1, QString()};
        },
        deadline,
        [results, done = std::move(done)](const EngineAnswer& answer) { done(*results, answer.timedOut); });
}

bool TEngineSession::localAddressTowards(Ms deadline, Done done) {
    const EngineTarget at = LaneTarget(target());
    return d_->connection->run(
        [at](SkervilLibrary& library) {
            char buffer[64] = "";
            const std::string host = at.host.toStdString();
            const int length = library.LocalAddressTowards(buffer, sizeof buffer, host.c_str(), at.port);
            // The length travels as the result; zero or a negative one gives an empty text.
            return EngineAnswer{false, length, length > 0 ? QString::fromLatin1(buffer) : QString()};
        },
        deadline, LaneDone(std::move(done)));
}

bool TEngineSession::deriveProofKey(const QString& name, const QString& password, const QString& challenge,
                                    Ms deadline, std::function<void(std::shared_ptr<TProofKey>)> done) {
    // Starts empty and is filled on the worker. The library is not used: the lane only lends its
    // thread, and no other connection call can start on it meanwhile.
    auto key = std::make_shared<TProofKey>();
    return d_->connection->run(
        [key, name, password, challenge](SkervilLibrary&) {
            *key = TProofKey::derive(name, password, challenge);
            return EngineAnswer{false, 1, QString()};
        },
        deadline,
        [key, done = std::move(done)](const EngineAnswer& answer) { done(answer.timedOut ? nullptr : key); });
}

bool TEngineSession::checkAlive(const QString& slotText, const QString& ownAddress, int ownPort,
                                Ms deadline) {
    // an empty own address is filled in by the library, as at the sign-on; the
    // port tells this client from another of the same address
    const QString text = slotText + u';' + ownAddress + u';' + QString::number(ownPort);
    return d_->connection->command(LaneTarget(target()), 1300, text, 32, deadline,
                                   [this](const EngineAnswer& answer) {
                                       // Comes before the verdict, so directly connected listeners
                                       // hear that the check is over before slotLost or lost.
                                       emit aliveChecked();
                                       if (answer.result == 1) return;
                                       // Whatever is neither 1 nor 2 to 4 counts as lost: 0, a
                                       // refusal and a passed deadline alike.
                                       if (answer.result >= 2 && answer.result <= 4)
                                           emit slotLost();
                                       else
                                           emit lost();
                                   });
}

void TEngineSession::takeChanges(const std::function<void(const PushedChange&)>& apply) {
    if (!bound()) return;
    // The whole batch leaves the library before the first record is read, so returning early drops
    // the rest. From a value, the end and another value, apply sees only the first.
    for (const SkervilChange& record : TakeSkervilChanges(*d_->library)) {
        const std::optional<PushedChange> change = ReadPushedChange(record.index, record.text);
        // A record that cannot be read is skipped and the rest of the batch still counts.
        if (!change) continue;
        if (change->kind == u'I' && change->payload == u"E") {
            emit engineEnded();
            return;
        }
        apply(*change);
    }
}

void TEngineSession::dropChanges() {
    // The records are not read, so an engine's end among them raises no engineEnded.
    if (bound()) TakeSkervilChanges(*d_->library);
}

TEngineSession::SideLane TEngineSession::sideLane(QObject* owner, std::function<void(bool)> busy,
                                                  Ms deadline) {
    auto* lane = new TEngineLane(d_->library, owner);
    // The owner is the connection's context, so busy is no longer called once the owner is gone.
    if (busy) connect(lane, &TEngineLane::busyChanged, owner, std::move(busy));
    // The returned functions may be copied and outlive the window or the session. These pointers
    // turn null when their object is deleted; command then returns false without calling reply,
    // and cancel does nothing.
    QPointer<TEngineLane> held(lane);
    QPointer<TEngineSession> session(this);
    SideLane side;
    side.command = [held, session, deadline](int code, const QString& text, int size,
                                             std::function<void(int, const QString&)> reply) {
        if (!held || !session) return false;
        return held->command(LaneTarget(session->target()), code, text, size, deadline,
                             [reply](const EngineAnswer& answer) { reply(OurResult(answer.result), answer.text); });
    };
    side.cancel = [held] {
        if (held) held->cancel();
    };
    return side;
}

bool TEngineSession::event(QEvent* event) {
    if (event->type() == SkervilNoticeEvent::kType) {
        if (static_cast<SkervilNoticeEvent*>(event)->lparam() == SKERVIL_CHANGES_WAITING)
            emit changesWaiting();
        // A notice of another kind is consumed too, without a signal.
        return true;
    }
    // QObject needs the other events, among them queued signal calls and deferred deletion.
    return QObject::event(event);
}

} // namespace lumara
