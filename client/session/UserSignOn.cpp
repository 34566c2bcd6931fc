// The user step of a sign-on in a project with users. The engine checks the user:
// the client proves name and password with an HMAC over the engine's one-time
// challenge, keyed with a key derived from the password (client/model/UserProof.h).
//
// The challenge is fetched after the person typed: while the sign-on dialog is
// open the client holds no slot, and each try signs on again for a fresh
// challenge and proves at once, so a challenge never lapses however long the
// person takes, and a try the engine never checked (no slot, no answer) costs
// none of the three. The derived key (never the password) stays in memory while
// the user is signed on: when the slot is lost or the connection comes back, the
// client proves with it again without asking, as long as the engine runs with
// the same derivation; otherwise it asks.

#include "client/session/ConnectionFlows.h"

#include "client/model/ClientTimings.h"
#include "client/model/EngineReplies.h"

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <memory>

namespace lumara {

namespace {

using Checked = UserCheck;

const QString kNoConnection = QStringLiteral("Fehler - keine Verbindung");
// The derivation is the client's own work, bounded by its rounds: on a busy computer
// it may take longer than an engine call is given.
constexpr std::chrono::seconds kDerivationDeadline{60};

Checked NotChecked(const QString& why) {
    return {Checked::Outcome::NotChecked, why};
}

// The pause before the try after the retry-th proof the engine did not check:
// it doubles from the first (0.5, 1, 2, 4 s).
int NotCheckedPauseMs(int retry) {
    return Timings().notCheckedFirstPauseMs << std::clamp(retry, 0, 8);
}

// The engine a device token belongs to.
QString EngineOf(const SessionTarget& target) {
    return target.host + u':' + QString::number(target.port);
}

// The check request with the device token the client keeps for the user at that
// engine; empty when the key gives no proof.
QString CheckRequest(const TProofKey& key, int slot, const QString& challenge, const SessionTarget& target) {
    const QString request = key.checkRequest(slot, challenge);
    return request.isEmpty() ? request
                             : request + UserCheckFields(LoadDeviceToken(EngineOf(target), key.name()));
}

// A right check's rights; a device token the engine gave with them is kept.
QString TakeRights(const QString& reply, const QString& name, const SessionTarget& target) {
    const UserCheckReply r = ParseUserCheckReply(reply);
    if (!r.deviceToken.isEmpty()) SaveDeviceToken(EngineOf(target), name, r.deviceToken);
    return r.rights;
}

} // namespace

void TConnectionFlows::proveUser(const QString& challenge) {
    if (!proofKey_.fits(challenge)) {
        proofKey_.clear(); // another engine run (or none kept): the person is asked
        giveBackSlotAndAskUser();
        return;
    }
    QElapsedTimer age;
    age.start();
    const QString name = proofKey_.name();
    sendProof(CheckRequest(proofKey_, slot_, challenge, session_.target()), age, [this, name](const SessionAnswer& a) {
        if (a.result == 1 && !a.text.startsWith(u'*')) {
            notCheckedLeft_ = kNotCheckedTries;
            adoptUser(name, TakeRights(a.text, name, session_.target()));
            signOnSucceeded();
            return;
        }
        if (a.result == EngineResult::NotChecked) {
            // not checked (its challenge lapsed, its slot went to another, the
            // engine holds the name's proofs back): no wrong password; a fresh
            // sign-on proves again without asking, after the wait the engine told
            if (notCheckedLeft_ > 0) {
                const int told = NotCheckedWaitSeconds(a.text);
                if (told * 1000 > Timings().notCheckedLongestSilentMs) setStatus(SignOnWaitText(told));
                const int pause = told > 0 ? told * 1000 : NotCheckedPauseMs(kNotCheckedTries - notCheckedLeft_);
                --notCheckedLeft_;
                after(pause, [this] { signOn(); });
                return;
            }
            notCheckedLeft_ = kNotCheckedTries;
            signOnFailed();
            return;
        }
        if (a.result == 1) { // refused: the password changed, or the user's rights
            proofKey_.clear();
            giveBackSlotAndAskUser();
            return;
        }
        signOnFailed(); // no answer: as any sign-on that failed
    });
}

void TConnectionFlows::giveBackSlotAndAskUser() {
    // Nobody proves the slot while the person types: it goes back at once (each
    // try waits for that sign-off before it signs on).
    giveBackSlot();
    askUser();
}

void TConnectionFlows::giveBackSlot() {
    signOff(32);
    slotText_.clear(); // nothing signs the number off again: it may be another's by then
}

void TConnectionFlows::askUser() {
    host_.tickStop();
    setStatus(QStringLiteral("Anmeldung an Zentrale"));
    const quint64 id = flowId_;
    const Flow flow = flow_;
    // The window asks the person (a dialog whose check runs here); it returns
    // when the person has answered.
    const TConnectionHost::UserGiven given = host_.askUser(
        [this](const QString& name, const QString& password, std::function<void(const UserCheck&)> answer) {
            checkUser(name, password, std::move(answer));
        });
    if (!flowCurrent(id)) return;                      // the window closed meanwhile
    session_.cancel(TEngineSession::Lane::Connection); // a check still on its way is dropped
    const bool accepted = given.accepted && !given.name.isEmpty();
    if (accepted) adoptUser(given.name, given.rights);
    if (!accepted) {
        if (given.cancelled) userTable_.clear();
        curUsrIdx_ = -1;
        proofKey_.clear();
    }
    host_.tickStart();
    // signed on: with the user checked, or with a project that has no users any more
    if (accepted && slot_ >= 0) {
        signOnSucceeded();
        return;
    }
    // no user: give back the slot of a check that came too late
    const bool firstShow = firstShow_;
    firstShow_ = false;
    waitingForNewEngine_ = false;
    firstEnginePending_ = false;
    activeConnection_ = true;
    userDisconnect();
    if (flow == Flow::Connect && !firstShow) host_.noUserAfterConnect();
}

void TConnectionFlows::checkUser(const QString& name, const QString& password,
                                 std::function<void(const UserCheck&)> answer, int notCheckedLeft,
                                 std::shared_ptr<TProofKey> derived) {
    // A fresh slot and challenge for this try (after a sign-off still on its way).
    if (session_.running(TEngineSession::Lane::SignOff)) {
        const quint64 id = flowId_;
        QTimer::singleShot(50, this, [this, id, name, password, answer, notCheckedLeft, derived] {
            if (flowCurrent(id)) checkUser(name, password, answer, notCheckedLeft, derived);
        });
        return;
    }
    if (name == heldBackName_) {
        const auto left = heldBackUntil_ - std::chrono::steady_clock::now();
        if (left > std::chrono::milliseconds(0))
            return answer(NotChecked(SignOnWaitText(static_cast<int>(
                std::chrono::ceil<std::chrono::seconds>(left).count()))));
    }
    const quint64 id = flowId_;
    const bool started = requestSlot([this, id, name, password, answer, notCheckedLeft,
                                      derived](const SessionAnswer& a) {
        const SignOnReply reply = a.result == 1 ? ParseSignOnReply(a.text) : SignOnReply{};
        if (reply.noFreeSlot) return answer(NotChecked(TooManyClientsText()));
        if (reply.slot < 0) return answer(NotChecked(kNoConnection));
        slot_ = reply.slot;
        slotText_ = reply.slotText;
        pgmName_ = reply.PgmName;
        pgmDate_ = reply.PgmDate;
        userTable_ = reply.users;
        if (reply.slot > 6 || reply.users.empty()) {
            if (reply.slot <= 6) return answer({Checked::Outcome::Passed, QString()}); // no users any more
            giveBackSlot();
            return answer(NotChecked(TooManyClientsText()));
        }
        const QString challenge = reply.challenge;
        QElapsedTimer age;
        age.start();
        // The proof with the derived key; a proof the engine did not check is
        // sent again at once with a fresh challenge, the person not asked.
        auto prove = [this, id, name, password, answer, notCheckedLeft, challenge,
                      age](std::shared_ptr<TProofKey> key) {
            const QString request = CheckRequest(*key, slot_, challenge, session_.target());
            sendProof(request, age,
                      [this, id, key, name, password, answer, notCheckedLeft](const SessionAnswer& proved) {
                          if (proved.result == 1 && !proved.text.startsWith(u'*')) {
                              const QString rights = TakeRights(proved.text, name, session_.target());
                              proofKey_ = std::move(*key);
                              answer({Checked::Outcome::Passed, rights});
                              return;
                          }
                          if (proved.result == EngineResult::NotChecked) {
                              // nothing was checked and the engine holds nothing of this try
                              slotText_.clear();
                              // A wait the engine told: a short one is waited out, a
                              // longer one is said to the person.
                              const int told = NotCheckedWaitSeconds(proved.text);
                              if (told * 1000 > Timings().notCheckedLongestSilentMs) {
                                  heldBackName_ = name;
                                  heldBackUntil_ = std::chrono::steady_clock::now() + std::chrono::seconds(told);
                                  return answer(NotChecked(SignOnWaitText(told)));
                              }
                              if (notCheckedLeft > 0) {
                                  // the engine's budget of checks may be spent: the next try
                                  // waits, longer each time
                                  after(told > 0 ? told * 1000 : NotCheckedPauseMs(kNotCheckedTries - notCheckedLeft),
                                        [this, name, password, answer, notCheckedLeft, key] {
                                            checkUser(name, password, answer, notCheckedLeft - 1, key);
                                        });
                                  return;
                              }
                              return answer(NotChecked(told > 0 ? SignOnWaitText(told) : NotCheckedText()));
                          }
                          giveBackSlot(); // the slot of a failed try goes back
                          if (proved.result == EngineResult::Refused) // her other clients hold her share
                              return answer(NotChecked(proved.text == QStringLiteral("*K")
                                                           ? SlotsKeptText() // the slots left are kept for others
                                                           : UserSlotsFullText(name)));
                          answer(proved.result == 1 ? Checked{} : NotChecked(kNoConnection));
                      });
        };
        if (derived && derived->fits(challenge)) return prove(derived); // this run's derivation: no new key
        // The key is derived on the lane's worker (it takes a while); the password
        // goes no further. A challenge that gets no proof (its rounds beyond the
        // bound) fails the try as a wrong password does; nothing is sent.
        const bool deriving =
            session_.deriveProofKey(name, password, challenge, kDerivationDeadline,
                                    [this, id, answer, prove](std::shared_ptr<TProofKey> key) {
                                        if (!flowCurrent(id)) return;
                                        if (!key || key->empty()) {
                                            giveBackSlot();
                                            return answer(!key ? NotChecked(kNoConnection) : Checked{});
                                        }
                                        prove(key);
                                    });
        if (!deriving) {
            giveBackSlot();
            answer(NotChecked(kNoConnection));
        }
    });
    if (!started) answer(NotChecked(kNoConnection));
}

void TConnectionFlows::sendProof(const QString& request, const QElapsedTimer& challengeAge,
                                 std::function<void(const SessionAnswer&)> done) {
    const int wait = Timings().personsPaceMs - static_cast<int>(challengeAge.elapsed());
    after(wait, [this, request, done] {
        const quint64 id = flowId_;
        const bool started = session_.command(TEngineSession::Lane::Connection, 1003, request, 32000,
                                              callDeadline(), [this, id, done](const SessionAnswer& a) {
                                                  if (flowCurrent(id)) done(a);
                                              });
        if (!started) done(SessionAnswer{});
    });
}

void TConnectionFlows::adoptUser(const QString& name, const QString& rights) {
    for (std::size_t i = 0; i < userTable_.size(); ++i)
        if (userTable_[i].Name == name) curUsrIdx_ = static_cast<int>(i);
    if (curUsrIdx_ >= 0) userTable_[static_cast<std::size_t>(curUsrIdx_)].Views = u'&' + rights;
}

} // namespace lumara
