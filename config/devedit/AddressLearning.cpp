/*
 * Carries an editor's talk with the devices through as a chain of callbacks: programs are started,
 * registrations or the teach-in mode are set up, then incoming events are offered to the editor's
 * rule until one matches. Connecting and waiting share one cancel window and keep their state in
 * members that are replaced at the start, so one of them runs at a time. Answers that come late
 * are told apart by running numbers and dropped, though a late success still raises its flag.
 * Release reads these flags to undo just what was set up, and needs nothing of the editor
 * afterwards.
 */
#include "config/devedit/AddressLearning.h"

#include "common/qt/QtCp1252.h"
#include "config/devedit/DevEditServices.h"
#include "config/devedit/LearnCancelF.h"
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectModel.h"
#include "config/model/SharedHelpers.h"
#include "config/peers/ConfigModePrograms.h"
#include "config/peers/InterfacePrograms.h"
#include "config/peers/LibraryCalls.h"
#include "config/peers/PeerPorts.h"
#include "config/peers/PeerRegistration.h"
#include "config/peers/PeerService.h"

#include <QLabel>

#include <memory>

namespace quintor {

using namespace Qt::StringLiterals;

namespace {

// The cancel window is brought to the front this often while a wait runs.
constexpr int kRaiseIntervalMs = 1050;
// A watched gateway is asked this long after its last answer, and counts as gone
// when it has not answered within the deadline: told within about 3 s.
constexpr int kWatchIntervalMs = 1000;
constexpr int kWatchDeadlineMs = 2000;

} // namespace

AddressLearning::AddressLearning(DevEditServices& services, QWidget* editor, QLabel* status)
    : QObject(editor), services_(services), editor_(editor), status_(status),
      cancel_(new TLearnCancelF(editor)) {
    setObjectName(u"AddressLearning"_s);
    raise_.setInterval(kRaiseIntervalMs);
    connect(&raise_, &QTimer::timeout, this, [this] { cancel_->raise(); });
    // Single shot, because askWatched arms it again only after a positive answer: a slow gateway
    // is not asked a second time while a question of the same wait is still open.
    watch_.setSingleShot(true);
    watch_.setInterval(kWatchIntervalMs);
    connect(&watch_, &QTimer::timeout, this, &AddressLearning::askWatched);
    // One button serves both uses of the window, and waiting_ decides first. In the pause after a
    // wait has ended waiting_ is already false, so a second press does not end it twice.
    connect(cancel_, &TLearnCancelF::cancelled, this, [this] {
        if (waiting_)
            endWait(false);
        else if (connectDone_)
            endConnect();
    });
}

AddressLearning::~AddressLearning() {
    disconnect(events_);
}

TLearnCancelF* AddressLearning::cancelWindow() const {
    return cancel_;
}

// A caller that gets true must reach End() on each of its paths, or its next press is refused
// because busy_ stays set.
bool AddressLearning::Begin() {
    if (busy_) return false;
    busy_ = true;
    return true;
}

void AddressLearning::End() {
    if (!busy_) return;
    // Cleared before the signal, so that a slot of finished may begin the next talk at once.
    busy_ = false;
    emit finished();
}

void AddressLearning::after(int ms, std::function<void()> then) {
    QTimer::singleShot(std::max(ms, 0), this, std::move(then));
}

void AddressLearning::error(const QString& text) {
    services_.model.prompts().showMessage(MessageKind::Error, text);
}

// Runs the two programs in sequence: the answer of the first starts the second, and the answer of
// the second calls then. When the engine runs in the central, or there are no interface programs,
// then is called before this returns.
void AddressLearning::StartConfigPrograms(std::function<void()> then) {
    ProjectModel& m = services_.model;
    const TEinstData& e = m.EinstData;
    if (e.DravxInCent) {
        then();
        return;
    }
    CountFHZInterfaces(m);
    const QString engine = e.IPDravx + u':' + QString::number(e.PortDravx);
    QString comPort;
    // The loop has no break: with several FHZ1000 entries the last one's address is passed on, and
    // with none the first argument stays empty.
    for (int i = 0; i < m.FHZInterfList.count(); ++i)
        if (const THdwInterface* entry = m.FHZInterfList.object(i); entry && entry->IType == ITypeFHZ1000)
            comPort = entry->HdwAddr;
    // Without the interface programs (a test of an editor alone) none is started.
    TInterfacePrograms* programs = services_.programs;
    if (!programs) {
        then();
        return;
    }
    // The owner of every interface program runs one in configuration mode unless
    // it runs already (in either mode).
    const QPointer<TConfigModeRuns> runs(&programs->configMode());
    const QPointer<AddressLearning> self(this);
    // The wish and the arguments are captured by value now, so the second step does not depend on
    // what happens to the interface list while the first program starts.
    const auto fhz1xxx = [self, runs, want = m.FHZ1xxxCount > 0,
                          args = QStringList{comPort, engine, u"CFG"_s}, then] {
        if (!self || !runs) return;
        runs->prepare(TFhzProgram::Fhz1xxx, want, args, [self, then](bool started) {
            if (!self) return;
            if (started) self->TempConnectToFHZ1xxx = true;
            then();
        });
    };
    runs->prepare(TFhzProgram::Fhz2000, m.FHZ2000Count > 0, QStringList{engine, u"CFG"_s},
                  [self, fhz1xxx](bool started) {
                      if (!self) return;
                      if (started) self->TempConnectToFHZ2000 = true;
                      fhz1xxx();
                  });
}

void AddressLearning::ConnectFHZInterfaces(std::function<void(bool)> done, const QString& failureHint) {
    ProjectModel& m = services_.model;
    CountFHZInterfaces(m);
    const QPointer<TPeerRegistration> hardware = services_.registration;
    const QPointer<AddressLearning> self(this);
    const QString address = hardware ? hardware->interfaceProgramsAddress() : QString();
    // The failures, told in one message at the end (with the hint when none answered).
    auto failures = std::make_shared<QStringList>();
    // Wraps the caller's done, so that all outcomes pass through one place for the message. After
    // "Abbruch" connectStep calls End() instead, so this wrapper does not run and failures
    // collected until then are not told.
    done = [self, failures, failureHint, done = std::move(done)](bool connected) {
        if (!self) return;
        QStringList text = *failures;
        if (!connected && !failureHint.isEmpty()) text << failureHint;
        if (!text.isEmpty()) self->error(text.join(u"\n\n"_s));
        done(connected);
    };
    // One registration; next gets whether it succeeded. A late success after
    // "Abbruch" still sets the flag, so that Release takes it back.
    const auto connectAt = [self, hardware, address, failures](const QString& interface, const QString& id, int port,
                                                     bool AddressLearning::*flag,
                                                     std::function<void(bool)> next) {
        if (!self) return;
        self->connectStep<TProgramRegistration>(
            u"Verbindung zum %1 (%2) wird aufgebaut …"_s.arg(interface, address),
            [self, hardware, id, port, flag](std::function<void(TProgramRegistration)> connected) {
                // Answers before the step returns. That works because connectStarted has stored
                // the end callback before it runs the step.
                if (!hardware) return connected(TProgramRegistration::Refused);
                hardware->registerAtInterfaceProgram(id, port,
                                                     [self, flag, connected](TProgramRegistration r) {
                                                         if (self && r == TProgramRegistration::Registered)
                                                             self->*flag = true;
                                                         connected(r);
                                                     });
            },
            [self, hardware, next, interface, address, failures](TProgramRegistration r) {
                if (r == TProgramRegistration::Registered) {
                    if (self->status_) self->status_->setText(u"Verbindung zu Zentrale wird aufgebaut"_s);
                    next(true);
                    return;
                }
                *failures << (r == TProgramRegistration::NoCallbackServer
                                  ? (hardware ? hardware->callbackServerFailure()
                                              : u"Fehler beim Starten des Verbindungsservers"_s)
                                  : u"Fehler beim Verbindungsaufbau mit dem %1 (%2)"_s.arg(interface, address));
                next(false);
            });
    };
    const bool want2000 = m.FHZ2000Count > 0;
    const bool want1xxx = m.FHZ1xxxCount > 0;
    // Gets the outcome of the first registration and joins it with its own. If 12000 registers and
    // 12001 is refused, done gets true: the message names the failed interface, but the hint is
    // left out. With neither kind in the project done gets false, and the hint, if given, is the
    // whole message.
    const auto second = [connectAt, want1xxx, done](bool first) {
        if (!want1xxx) {
            done(first);
            return;
        }
        connectAt(u"FHZ1xxx-Interface"_s, u"10071"_s, 12001, &AddressLearning::ConfigConnect1xxx,
                  [first, done](bool ok) { done(first || ok); });
    };
    if (want2000)
        connectAt(u"FHZ2000-Interface"_s, u"10070"_s, 12000, &AddressLearning::ConfigConnect2000, second);
    else
        second(false);
}

void AddressLearning::ConnectEno(const QString& gateway, std::function<void(bool)> done) {
    const THdwInterface* entry = services_.model.HdwInterfList.find(gateway);
    if (gateway.isEmpty() || !entry) {
        error(u"Das Enocean-Gateway zum Empfang der Konfigurationsdaten wurde noch nicht ausgewählt."_s);
        done(false);
        return;
    }
    const QPointer<TPeerRegistration> hardware = services_.registration;
    const QPointer<AddressLearning> self(this);
    connectStep<TEnoConfiguration>(
        u"Verbindung zum Gateway %1 (%2) wird aufgebaut …"_s.arg(gateway, entry->IPAdr),
        [self, hardware, gateway](std::function<void(TEnoConfiguration)> connected) {
            if (!hardware) return connected(TEnoConfiguration::Refused);
            // A late success after "Abbruch" still counts, so that Release ends the teach-in mode.
            hardware->configureEnoGateway(gateway, 1, [self, connected](TEnoConfiguration r) {
                if (self && r == TEnoConfiguration::Done) self->EnoConfig = true;
                connected(r);
            });
        },
        [self, done, gateway, address = entry->IPAdr, port = int(entry->IPPort)](TEnoConfiguration r) {
            // A gateway becomes watched only here, after an answer that was not cancelled. A late
            // success raises EnoConfig alone, which is enough for Release. Address and port are
            // copies, because the list entry is not held while the call is out.
            const bool configured = r == TEnoConfiguration::Done;
            if (!configured)
                self->error(u"Fehler beim Verbindungsaufbau mit dem Gateway %1 (%2)"_s.arg(gateway, address));
            else
                self->watched_ = WatchedGateway{gateway, address, port};
            done(configured);
        });
}

// The flags are copied and cleared first, so a second call has nothing left to take back. The
// caller must name the gateway it gave to ConnectEno, since the watched one is forgotten here and
// the name is not checked against it.
void AddressLearning::Release(const QString& enoGateway) {
    const QPointer<TPeerRegistration> hardware = services_.registration;
    const bool from2000 = ConfigConnect2000;
    const bool from1xxx = ConfigConnect1xxx;
    const bool eno = EnoConfig;
    ConfigConnect2000 = ConfigConnect1xxx = EnoConfig = false;
    watched_.reset();
    if (!hardware) return;
    // One after the other, as the editor did them; they need nothing of the editor.
    const auto endTeachIn = [hardware, eno, enoGateway] {
        if (hardware && eno) hardware->configureEnoGateway(enoGateway, 2, [](TEnoConfiguration) {});
    };
    // The outcome of each unregistration is ignored, so a failed one does not keep the following
    // steps from running.
    const auto from1xxxStep = [hardware, from1xxx, endTeachIn] {
        if (hardware && from1xxx)
            hardware->unregisterAtInterfaceProgram(12001, [endTeachIn](bool) { endTeachIn(); });
        else
            endTeachIn();
    };
    if (from2000)
        hardware->unregisterAtInterfaceProgram(12000, [from1xxxStep](bool) { from1xxxStep(); });
    else
        from1xxxStep();
}

void AddressLearning::showCancel(const QString& text) {
    cancel_->setText(text);
    if (editor_) {
        const QRect frame = editor_->frameGeometry();
        cancel_->move((frame.left() + frame.width()) / 2, (frame.top() + frame.height()) / 2);
    }
    cancel_->show();
    // The timer runs on until endConnect or endWait stops it, so each path that closes the window
    // has to go through one of them.
    raise_.start();
}

void AddressLearning::connectStarted(const QString& prompt, std::function<void(std::function<void()>)> step,
                                     std::function<void()> ended) {
    // Stored before the step runs, because a step may answer at once.
    connectDone_ = std::move(ended);
    // Tells the running step from one that was cancelled. The first Connect gets 1, "Abbruch"
    // moves the counter to 2 and the next Connect gets 3, so a late answer that carries 1 no
    // longer matches and is dropped.
    const quint64 generation = ++connectGeneration_;
    showCancel(prompt);
    step(guard([this, generation] {
        if (generation == connectGeneration_ && connectDone_) endConnect();
    }));
}

void AddressLearning::endConnect() {
    ++connectGeneration_;
    // The window is closed before the callback runs, because that callback may start the next
    // Connect, which shows the window again.
    raise_.stop();
    cancel_->close();
    // Taken out of the member before it is called: a follow-up Connect stores its own callback
    // there, which clearing afterwards would wipe out.
    if (auto done = std::exchange(connectDone_, {})) done();
}

// There is room for one wait only: rule, callback and widget list replace those of the wait
// before. The widgets are held weakly, so one that is deleted meanwhile is skipped at the end.
void AddressLearning::Wait(const QString& prompt, Rule rule, const QList<QWidget*>& disabled,
                           std::function<void(bool)> done) {
    disabled_.clear();
    for (QWidget* w : disabled) {
        if (w) w->setEnabled(false);
        disabled_.append(w);
    }
    rule_ = std::move(rule);
    waitDone_ = std::move(done);
    pending_.clear();
    // False after an FHZ registration, where no gateway is watched. Such a wait ends only by a
    // record or by "Abbruch".
    const bool watching = watched_ && EnoConfig && services_.peers;
    showCancel(watching ? prompt + u"\n(über das Gateway %1, %2)"_s.arg(watched_->name, watched_->address)
                        : prompt);
    if (status_) status_->setText(u"Warte auf Empfang"_s);
    waiting_ = true;
    ++waitNumber_;
    // Connected for the length of the wait only, so events outside of one do not reach the rule.
    if (services_.peers)
        events_ = connect(services_.peers, &TPeerService::deviceEvents, this, &AddressLearning::takeEvents);
    if (watching) watch_.start();
}

void AddressLearning::askWatched() {
    if (!waiting_ || !watched_ || !services_.peers) return;
    // A copy, because Release may forget the watched gateway while the question is out, and the
    // message still needs its name and address.
    const WatchedGateway gateway = *watched_;
    const LibraryCall alive =
        CommandCall(*services_.peers, "ALIVE", toCp1252(gateway.address), PeerPort(gateway.port));
    if (!alive) return; // without the library nothing can be asked
    const quint64 wait = waitNumber_;
    services_.peers->callAside(
        alive,
        [this, wait, gateway](std::optional<int> answer) {
            // The number matters when one wait has ended and another has begun: an answer to wait
            // 1 must not end wait 2.
            if (!waiting_ || wait != waitNumber_) return;
            // No answer within the deadline, zero and negative values all count as gone.
            if (answer && *answer > 0) {
                watch_.start();
                return;
            }
            // The wait is ended before the message is shown, so that events or a press of
            // "Abbruch" coming while it is open find no wait to end.
            endWait(false);
            error(
                u"Das Gateway %1 (%2) antwortet nicht mehr, das Warten auf die Adresse wurde beendet."_s.arg(
                    gateway.name, gateway.address));
        },
        kWatchDeadlineMs, this);
}

void AddressLearning::takeEvents(const QList<EventRecord>& records) {
    if (!waiting_) return;
    pending_.append(records);
    // A rule that asks the user lets the event loop run: what comes meanwhile
    // waits in pending_ and is walked after it.
    if (!walking_) walkPending();
}

// Offers the records to the rule, copy by copy and in order of arrival. With records a, b and c
// and a verdict on a: Next passes on to b, DropRest leaves out b and c and keeps waiting, End
// leaves them out and ends the wait, EndAfterCopy still offers both and then ends it.
void AddressLearning::walkPending() {
    walking_ = true;
    bool matched = false;
    while (waiting_ && !matched && !pending_.isEmpty()) {
        // Taken out by value, because the rule may let the event loop run, and then pending_ can
        // grow or be cleared under the loop.
        const QList<EventRecord> copy = pending_.takeFirst();
        for (const EventRecord& record : copy) {
            const Verdict verdict = rule_(record);
            if (!waiting_) break; // cancelled while a rule asked
            if (verdict == Verdict::Next) continue;
            if (verdict == Verdict::EndAfterCopy) {
                matched = true;
                continue;
            }
            if (verdict == Verdict::End) matched = true;
            break;
        }
    }
    walking_ = false;
    if (matched && waiting_) endWait(true);
}

// Stops the wait at once, but leaves the window and the switched-off widgets as they are for the
// end pause. Only then is the callback told, for a match and for a cancelled wait alike.
void AddressLearning::endWait(bool matched) {
    waiting_ = false;
    raise_.stop();
    watch_.stop();
    disconnect(events_);
    pending_.clear();
    const QPointer<AddressLearning> self(this);
    QTimer::singleShot(std::max(services_.learnEndPauseMs, 0), this, [self, matched] {
        if (!self) return;
        self->cancel_->close();
        // The widgets are switched on whatever their state was before the wait, so the list is
        // meant for widgets that were on.
        for (const QPointer<QWidget>& w : self->disabled_)
            if (w) w->setEnabled(true);
        self->disabled_.clear();
        if (self->status_) self->status_->clear();
        self->rule_ = {};
        // Last, after rule, widgets and window are cleared, and moved out of the member first: the
        // callback may start a new Wait, whose state would otherwise be wiped here.
        if (auto done = std::exchange(self->waitDone_, {})) done(matched);
    });
}

} // namespace quintor
