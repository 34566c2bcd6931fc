// Registering the PC's callback address at centrals, gateways and interface
// programs, and unregistering it.

#include "config/peers/PeerRegistration.h"

#include "config/peers/PeerService.h"

#include "common/qt/QtCp1252.h"
#include "config/peers/PeerPorts.h"
#include "config/model/ProjectModel.h"

#include <QTimer>

#include <memory>
#include <vector>

namespace quintor {

// Tells peers where to call this PC back and later takes that back, with outcomes going to a done
// callback. Registrations and unregistrations alike pass through registerAt, which pauses, then
// hands the blocking library function to libraryCall, which runs it on a worker through the core
// and brings its int back to this thread. Work on several ports is chained, each step started from
// the callback of the one before. Because the project's gateway list may change between steps,
// callbacks keep a gateway's name and look it up again. Each gateway's Connected flag and
// pcBidCosRegistered_ record what unregisterEach has to undo.
TPeerRegistration::TPeerRegistration(TPeerService& core, ProjectModel& model, QObject* parent)
    : QObject(parent), core_(core), model_(model) {}

namespace {

constexpr int kRadioPort = 2001;
constexpr int kIpPort = 2010;
constexpr int kWiredPort = 2000;

} // namespace

void TPeerRegistration::say(MessageKind kind, const QString& text) {
    emit core_.message(kind, text);
}

void TPeerRegistration::libraryCall(std::function<int()> call, std::function<void(int)> done,
                                    int deadlineMs) {
    // Passing this as the context means done is dropped, not called, if this object goes while the
    // worker still runs. A call past its deadline arrives as an empty optional and is turned into
    // SKERVIL_FAILED, so callers test a single int for both a refusal and silence.
    core_.callAside(
        std::move(call),
        [done = std::move(done)](std::optional<int> result) { done(result.value_or(SKERVIL_FAILED)); },
        deadlineMs, this);
}

// Every registration waits 500 ms first (a timer); the port is the standard one,
// moved by QUINTORDESK_PEER_PORTS. The callback address follows ownAddressFor.
void TPeerRegistration::registerAt(const QString& interfaceId, const QString& address, int port,
                                   std::function<void(int)> done, int deadlineMs) {
    // Addresses, id and port are worked out before the pause, so a change to the project or to the
    // moved ports during the wait does not affect this call. They are kept as std::string because
    // the worker needs c_str() pointers that stay valid until the library function returns.
    const std::string callback = toCp1252(QStringLiteral("xmlrpc://") + core_.ownAddressFor(address));
    const std::string id = toCp1252(interfaceId);
    const std::string target = toCp1252(address);
    const int peerPort = PeerPort(port);
    // The timer is bound to this: if the object goes during the pause, nothing is sent and done
    // never follows.
    QTimer::singleShot(
        registerPauseMs_, this, [this, callback, id, target, peerPort, deadlineMs, done = std::move(done)] {
            // Read only after the pause and copied, so the worker does not touch the core. An
            // unset entry means the library is not open, and the failure is reported without
            // starting a worker.
            const auto init = core_.library().InitInterface;
            if (!init) {
                done(SKERVIL_FAILED);
                return;
            }
            libraryCall([init, callback, id, target,
                         peerPort] { return init(callback.c_str(), id.c_str(), target.c_str(), peerPort); },
                        done, deadlineMs);
        });
}

void TPeerRegistration::registerAtPcBidCos(int port, std::function<void(bool)> done) {
    const TEinstData& e = model_.EinstData;
    // Shared by the two ways to fail, no callback server and a refused registration, so both give
    // the same message and a single done(false).
    const auto failed = [this, done] {
        say(MessageKind::Error, QStringLiteral("Fehler bei Verbindungsaufbau mit Zentrale - Abbruch"));
        done(false);
    };
    // The server comes first because the peer is given its address to call back on.
    if (!core_.startServer()) {
        failed();
        return;
    }
    // The interface id is the port less 1920, so port 2001 registers as "81".
    registerAt(QString::number(port - 1920), e.IPCentr, port, [this, failed, done](int result) {
        if (result < 0) {
            failed();
            return;
        }
        // Set only on success. It is what makes registered() and unregisterEach consider this
        // registration at the end.
        pcBidCosRegistered_ = true;
        done(true);
    });
}

void TPeerRegistration::registerAtGatewayPort(int index, int port, bool errorMessage,
                                              std::function<void(bool)> done) {
    // Also catches the negative index that registerAtGateway passes on when the gateway has left
    // the list between two ports; the chain then goes on with done(false).
    if (index < 0 || index >= model_.HdwInterfList.count()) {
        done(false);
        return;
    }
    const QString name = model_.HdwInterfList.text(index);
    // The port is part of the id, which keeps one gateway's registrations apart: a gateway named
    // "GW" becomes "GW_81" on 2001, "GW_90" on 2010 and "GW_80" on 2000.
    const QString id = name + u'_' + QString::number(port - 1920);
    registerAt(id, model_.HdwInterfList.object(index)->IPAdr, port,
               [this, name, errorMessage, done](int result) {
                   // With errorMessage false the failure stays silent, and the caller judges the
                   // result over all ports.
                   if (result < 0) {
                       if (errorMessage)
                           say(MessageKind::Error,
                               QStringLiteral("Fehler bei Verbindungsaufbau mit Zentrale - Abbruch"));
                       done(false);
                       return;
                   }
                   // The entry as it is now (it may have gone meanwhile).
                   if (THdwInterface* gateway = model_.HdwInterfList.find(name)) gateway->Connected = true;
                   done(true);
               });
}

void TPeerRegistration::unregisterGateway(int index, int port, int deadlineMs,
                                          std::function<void(int)> done) {
    if (index < 0 || index >= model_.HdwInterfList.count()) {
        done(SKERVIL_FAILED);
        return;
    }
    THdwInterface* gateway = model_.HdwInterfList.object(index);
    // Cleared before the peer is asked and whatever it answers, so registered() no longer counts
    // this gateway and a later unregisterAll does not ask it again.
    gateway->Connected = false;
    // Runs through registerAt like a registration, so it too waits for the pause first; here the
    // interface id is left empty.
    registerAt(QString(), gateway->IPAdr, port, std::move(done), deadlineMs);
}

QString TPeerRegistration::callbackServerFailure() const {
    return core_.serverFailure();
}

// A registration on 2000 alone does not count: it is refused and the gateway is
// not marked connected, so the next call tries again.
void TPeerRegistration::registerAtGateway(const QString& name,
                                          std::function<void(TGatewayRegistration)> done) {
    // Done before the name is looked up, so device events are taken even when the gateway turns
    // out not to exist or the server does not start.
    core_.listenForDeviceEvents();
    const int index = model_.HdwInterfList.indexOf(name);
    if (index < 0) {
        done(TGatewayRegistration::NoSuchGateway);
        return;
    }
    // Registered anew each time: a gateway that went away since is found out now.
    THdwInterface* gateway = model_.HdwInterfList.object(index);
    if (!core_.startServer()) {
        done(TGatewayRegistration::NoCallbackServer);
        return;
    }
    // Every path that got as far as asking the gateway ends here. The entry is looked up by name
    // because up to three pauses and calls have passed, and the pointer taken above may no longer
    // be valid.
    const auto finish = [this, name, done](bool radio, bool ip) {
        THdwInterface* entry = model_.HdwInterfList.find(name);
        if (!entry) {
            done(TGatewayRegistration::NoSuchGateway);
            return;
        }
        // Overwrites what registerAtGatewayPort set, which marks the gateway connected after
        // success on any port. With 2001 and 2010 refused and 2000 accepted, the flag is true on
        // arrival here and is set back to false.
        entry->Connected = radio || ip;
        done(radio || ip ? TGatewayRegistration::Connected : TGatewayRegistration::Refused);
    };
    // Copied now, since the callbacks below must not use the gateway pointer.
    const bool wired = gateway->IType == 10;
    // The ports are asked strictly one after the other: type 10 goes through 2001, 2010 and 2000,
    // other types only 2001. A refusal on one port does not stop the chain, because success on
    // either 2001 or 2010 is enough.
    registerAtGatewayPort(index, kRadioPort, false, [this, name, wired, finish](bool radio) {
        const int at = model_.HdwInterfList.indexOf(name);
        if (!wired || at < 0) {
            finish(radio, false);
            return;
        }
        registerAtGatewayPort(at, kIpPort, false, [this, name, radio, finish](bool ip) {
            // The index is looked up afresh, as entries may have moved during the previous call.
            // The result on 2000 is dropped, and only radio and ip reach finish.
            registerAtGatewayPort(model_.HdwInterfList.indexOf(name), kWiredPort, false,
                                  [radio, ip, finish](bool) { finish(radio, ip); });
        });
    });
}

void TPeerRegistration::registerAtInterfaceProgram(const QString& interfaceId, int port,
                                                   std::function<void(TProgramRegistration)> done) {
    if (!core_.startServer()) {
        done(TProgramRegistration::NoCallbackServer);
        return;
    }
    // In PC mode the program's address is loopback, so ownAddressFor gives it a loopback callback
    // address as well.
    registerAt(interfaceId, interfaceProgramsAddress(), port, [done](int result) {
        done(result < 0 ? TProgramRegistration::Refused : TProgramRegistration::Registered);
    });
}

// The FHZ interface programs run in the central, or in PC mode on this PC, where
// they are started and reached on loopback.
QString TPeerRegistration::interfaceProgramsAddress() const {
    return core_.interfaceProgramsAddress();
}

void TPeerRegistration::unregisterAtInterfaceProgram(int port, std::function<void(bool)> done) {
    registerAt(QString(), interfaceProgramsAddress(), port, [this, done](int result) {
        if (result < 0)
            say(MessageKind::Warning,
                QStringLiteral("Fehler bei Kommunikation mit der angegebenen Schnittstelle"));
        done(false);
    });
}

void TPeerRegistration::configureEnoGateway(const QString& name, int mode,
                                            std::function<void(TEnoConfiguration)> done) {
    // Checked before the gateway itself, so NoCallbackServer is reported even for a name that does
    // not exist or is of another type.
    if (!core_.startServer()) {
        done(TEnoConfiguration::NoCallbackServer);
        return;
    }
    const THdwInterface* gateway = model_.HdwInterfList.find(name);
    if (!gateway) {
        done(TEnoConfiguration::NoSuchGateway);
        return;
    }
    if (gateway->IType != 100) {
        done(TEnoConfiguration::NotEnOcean);
        return;
    }
    const QString own = core_.ownAddressFor(gateway->IPAdr);
    // This library function takes host and port in one string, unlike InitInterface with its
    // separate port argument. The gateway's own IPPort still goes through PeerPort, so it can be
    // moved like the fixed ports.
    const QString address = gateway->IPAdr + u':' + QString::number(PeerPort(gateway->IPPort));
    const auto config = core_.library().EnoGatewayConfig;
    if (!config) {
        done(TEnoConfiguration::Refused);
        return;
    }
    // Not a registration, so there is no pause before it. The lambda owns both converted strings
    // for as long as the worker needs them.
    libraryCall(
        [config, gatewayAddress = toCp1252(address), ownAddress = toCp1252(own), mode] {
            return config(gatewayAddress.c_str(), ownAddress.c_str(), mode);
        },
        [done](int result) { done(result < 0 ? TEnoConfiguration::Refused : TEnoConfiguration::Done); });
}

// After a registration the report follows 100 ms later (a timer).
void TPeerRegistration::reportValueUsageAtGateway(const QString& address, const QString& valueId,
                                                  const QString& name, int busNo,
                                                  std::function<void(bool)> done) {
    const THdwInterface* gateway = model_.HdwInterfList.find(name);
    if (!gateway) {
        done(false);
        return;
    }
    // Runs after a timer and perhaps after a whole registration, so it looks the gateway up again
    // and takes the address from the present entry. If the gateway has gone or the library is not
    // open, done(false) follows without a call.
    const auto report = [this, address, valueId, name, busNo, done] {
        const THdwInterface* entry = model_.HdwInterfList.find(name);
        const auto call = core_.library().ReportValueUsage;
        if (!entry || !call) {
            done(false);
            return;
        }
        // The count reported is fixed at 1 here, while reportValueUsage lets its caller choose it;
        // busNo is used as the peer's port.
        libraryCall(
            [call, device = toCp1252(address), datapoint = toCp1252(valueId), target = toCp1252(entry->IPAdr),
             port = PeerPort(busNo)] {
                return call(device.c_str(), datapoint.c_str(), 1, target.c_str(), port);
            },
            [done](int result) { done(result >= 0); });
    };
    // Used on both paths, so a gateway that is already connected gets the 100 ms wait too.
    const auto later = [this, report] { QTimer::singleShot(100, this, report); };
    if (gateway->Connected) {
        later();
        return;
    }
    // The address is copied for the error text, because the gateway pointer may be stale by the
    // time the registration ends.
    registerAtGateway(name, [this, later, done, name, ip = gateway->IPAdr](TGatewayRegistration result) {
        if (result != TGatewayRegistration::Connected) {
            say(MessageKind::Error,
                QStringLiteral("Fehler beim Verbindungsaufbau mit dem Gateway %1 (%2)").arg(name, ip));
            done(false);
            return;
        }
        later();
    });
}

void TPeerRegistration::reportValueUsage(const QString& address, const QString& valueId, int count,
                                         const QString& ip, int port,
                                         std::function<void(TValueUsageReport)> done) {
    // Goes straight to the given address: no gateway lookup, no registration and no pause. A
    // caller that needs the peer registered first has to see to it.
    const auto call = core_.library().ReportValueUsage;
    if (!call) {
        done(TValueUsageReport::Refused);
        return;
    }
    libraryCall(
        [call, device = toCp1252(address), datapoint = toCp1252(valueId), target = toCp1252(ip), count,
         peerPort = PeerPort(port)] {
            return call(device.c_str(), datapoint.c_str(), count, target.c_str(), peerPort);
        },
        [done = std::move(done)](int result) {
            done(result < 0 ? TValueUsageReport::Refused : TValueUsageReport::Accepted);
        });
}

// One gateway after the other (radio, then wired and IP), then the PC's BidCoS
// registration.
bool TPeerRegistration::registered() const {
    for (int i = 0; i < model_.HdwInterfList.count(); ++i) {
        const THdwInterface* gateway = model_.HdwInterfList.object(i);
        // The same filter as in unregisterEach, so the answer agrees with what that method would
        // ask. A type 100 gateway, for example, does not count even when connected.
        if (gateway && gateway->IType < 50 && gateway->Connected) return true;
    }
    // With the engine in the central the PC's registration is left out, just as unregisterEach
    // skips it then.
    return !model_.EinstData.DravxInCent && pcBidCosRegistered_;
}

void TPeerRegistration::unregisterAll(std::function<void()> done) {
    // 0 selects the peer deadline, so a silent peer can hold each call that long.
    unregisterEach(0, std::move(done));
}

void TPeerRegistration::unregisterAllWithin(int graceMs, std::function<void()> done) {
    // Only a positive graceMs shortens the calls; 0 or less falls back to the peer deadline in
    // startCall.
    unregisterEach(graceMs, std::move(done));
}

// A gateway that did not answer on one port is not asked on its others: it is
// not connected any more either way, and a silent one would hold the end once
// per port.
void TPeerRegistration::unregisterEach(int deadlineMs, std::function<void()> done) {
    // A step names its gateway instead of holding an index or pointer, as both could go stale
    // while earlier steps run.
    struct Step {
        QString name;
        int port;
    };
    auto steps = std::make_shared<std::vector<Step>>();
    auto silent = std::make_shared<QStringList>();
    // The whole plan is made before the first call because unregisterGateway clears Connected at
    // once; testing the flag later would lose a gateway's second and third port. A type 10 gateway
    // A followed by a plain gateway B gives A 2001, A 2000, A 2010, B 2001.
    for (int i = 0; i < model_.HdwInterfList.count(); ++i) {
        const THdwInterface* gateway = model_.HdwInterfList.object(i);
        if (!gateway || gateway->IType >= 50 || !gateway->Connected) continue;
        const QString name = model_.HdwInterfList.text(i);
        steps->push_back({name, kRadioPort});
        if (gateway->IType == 10) {
            steps->push_back({name, kWiredPort});
            steps->push_back({name, kIpPort});
        }
    }
    // Each step starts the next from its callback, after this method has returned, so the function
    // and its lists live in shared pointers that it captures itself.
    auto next = std::make_shared<std::function<void(std::size_t)>>();
    *next = [this, steps, silent, next, done, deadlineMs](std::size_t at) {
        // If A of the plan above fails at step 0, the call for step 1 moves on to step 3, and B is
        // asked next.
        while (at < steps->size() && silent->contains((*steps)[at].name))
            ++at;
        if (at < steps->size()) {
            const QString name = (*steps)[at].name;
            // A gateway removed meanwhile gives a negative index, which unregisterGateway answers
            // with SKERVIL_FAILED without any peer call.
            unregisterGateway(model_.HdwInterfList.indexOf(name), (*steps)[at].port, deadlineMs,
                              [silent, name, next, at](int result) {
                                  if (result < 0) silent->append(name);
                                  (*next)(at + 1);
                              });
            return;
        }
        // Ends the cycle through the captures: this function object goes, so what
        // follows uses copies only.
        TPeerRegistration* self = this;
        // Copied to the stack because clearing the function object destroys its captures while
        // this body is still running.
        const std::function<void()> finished = done;
        const int callDeadlineMs = deadlineMs;
        // This copy of the shared pointer keeps the std::function itself alive while it is being
        // emptied; the captured one goes with the lambda.
        const auto cycle = next;
        *cycle = nullptr;
        const TEinstData& e = self->model_.EinstData;
        if (e.DravxInCent || !self->pcBidCosRegistered_) {
            finished();
            return;
        }
        // Undone where registerAtPcBidCos made it.
        self->registerAt(
            QString(), e.IPCentr, kRadioPort,
            [self, finished](int result) {
                // On failure the flag stays set, unlike a gateway's Connected, so registered()
                // remains true and a later unregisterAll asks again.
                if (result >= 0) self->pcBidCosRegistered_ = false;
                finished();
            },
            callDeadlineMs);
    };
    (*next)(0);
}

} // namespace quintor
