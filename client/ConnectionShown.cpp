// The window's side of the connection flows (session/ConnectionFlows.h): the
// start's choice of engine, the user's connect, the tick's passes, and what the
// flows ask of the window (TConnectionHost): messages, the view list, the views
// kept over a loss and the person's name and password.

#include "client/ClientMessages.h"
#include "client/EngineProject.h"
#include "client/LumaraMainF.h"
#include "client/LumaraShowF.h"
#include "client/SingleInstance.h"
#include "client/model/ClientTimings.h"
#include "client/model/EngineReplies.h"
#include "common/qt/QtNumbers.h"
#include "controls/ModalRun.h"

#include <QAction>
#include <QApplication>
#include <QHostAddress>
#include <QHostInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

namespace lumara {

void TLumaraMainF::startUp() {
    TConfig& c = settings_.Config;
    if (!connectionList_.empty() && c.ConListEnabled && c.AutoConnect &&
        !settings_.LastConnection.isEmpty()) {
        for (const TConnectionEntry& entry : connectionList_)
            if (entry.Name == settings_.LastConnection && entry.Object) {
                startIP_ = entry.Object->URL;
                curConLb_->setText(entry.Name);
            }
    }
    if (c.AutoConnect && !c.ConListEnabled && startIP_.isEmpty()) startIP_ = c.IPAdrCent;
    const bool listOffered = !connectionList_.empty() && c.ConListEnabled;
    // Without an address given or configured (a fresh installation, or the
    // configuration program's start while its engine does not run) the engine on
    // this computer is looked for, as the panel says; started for an engine file,
    // its engine is looked for at the configured address.
    const bool noAddress = startIP_.isEmpty() && c.IPAdrCent.trimmed().isEmpty() && !listOffered;
    const bool signOnNow = (c.AutoConnect && !listOffered) || !startIP_.isEmpty() || noAddress ||
                           (!engineProject_.expected().isEmpty() && !listOffered);
    if (!signOnNow || !session_->bound() || closing_) {
        flows_->startSkipped();
        if (!listOffered && session_->bound() && !closing_) {
            // an address is configured, and the user chose not to sign on at the start
            showEnginePeer(false);
            setStatus(QStringLiteral("Nicht verbunden: anmelden mit „Verbindung“"));
        }
        return;
    }
    if (!startIP_.isEmpty()) {
        savedCentralAddress_ = c.IPAdrCent;
        hasSavedCentralAddress_ = true;
        c.IPAdrCent = startIP_;
    }
    flows_->start();
}

void TLumaraMainF::showWaiting(bool waiting) {
    waitingCalls_ += waiting ? 1 : -1;
    if (waitingCalls_ > 0)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

void TLumaraMainF::connectClicked() {
    if (flows_->running() || closing_) return;
    if (flows_->signedOn()) {
        flows_->userDisconnect();
        if (!connectionList_.empty() && settings_.Config.ConListEnabled) {
            showConnectionList();
            return;
        }
    }
    flows_->userConnect();
}

void TLumaraMainF::updateVisuTimerTimer() {
    if (closing_) return;
    if (flows_->waiting()) {
        flows_->waitTick();
        return;
    }
    startViews();
    if (!outbox_->empty()) outbox_->sendWaiting(); // busy again, or after a new sign-on
    if (flows_->waiting()) return;
    // the objects changed since the last tick, each painted once; no other is looked at
    showChangedObjects();
    live_->tick().passed();
}

void TLumaraMainF::wakeUpdateTick() {
    live_->tick().wake(); // a stopped tick (a close) stays stopped
}

void TLumaraMainF::stopUpdateTick() {
    live_->tick().stop();
}

void TLumaraMainF::tickStart() {
    live_->tick().start();
}

void TLumaraMainF::tickLive() {
    live_->tick().setInterval(Timings().updateIntervalMs);
}

void TLumaraMainF::tickWaiting() {
    live_->tick().start(Timings().waitingIntervalMs);
}

void TLumaraMainF::showError(const QString& text) {
    ShowErrorMessage(this, text);
}

void TLumaraMainF::showWarning(const QString& text) {
    ShowWarningMessage(this, text);
}

void TLumaraMainF::beep() {
    QApplication::beep();
}

bool TLumaraMainF::viewListRead(const QString& text, const TUsers* user, bool hasUsers) {
    ViewListResult list = ParseViewList(text, user, hasUsers, settings_.Config.ShowAllObjects);
    if (!list.ok) return false;
    if (list.missingCount) ShowWarningMessage(this, QStringLiteral("Update der Dravix erforderlich"));
    QString placesError;
    LoadViewPlaces(ClientFilesFolder(settings_.Config) + u'/' +
                       ViewPlacesFileName(settings_.ConnectionCounter > 0, flows_->programName()),
                   list.views, &placesError);
    if (!placesError.isEmpty()) ShowErrorMessage(this, placesError);
    live_->setViews(std::move(list.views)); // the places kept over a loss win
    showViewList();
    return true;
}

void TLumaraMainF::loadAllObjects(std::function<void(bool)> done) {
    live_->load(-99, std::move(done));
}

void TLumaraMainF::rememberViews() {
    live_->rememberOpen([this](int index) -> std::optional<QRect> {
        if (const TLumaraShowF* window = viewWindow(index)) return window->geometry();
        return std::nullopt;
    });
}

void TLumaraMainF::reopenViews() {
    // A view leaves the list once its window is open (openView): a loss while its
    // definitions load keeps it remembered.
    for (const int index : live_->toReopen())
        if (index < static_cast<int>(live_->views().size())) openView(index);
}

void TLumaraMainF::lookUpEngine(const QString& host, std::function<void(const QString&)> found) {
    // the own address is read when the answer comes: the one the sign-on names
    const auto senders = [this, found](const QStringList& engine) {
        found(engine.isEmpty() ? QString() : PushSenders(engine, settings_.Config.IPAdrOwn));
    };
    QHostAddress address;
    if (address.setAddress(host)) return senders({address.toString()});
    QHostInfo::lookupHost(host, this, [senders](const QHostInfo& info) {
        QStringList peers;
        for (const QHostAddress& a : info.addresses())
            if (a.protocol() == QAbstractSocket::IPv4Protocol) peers << a.toString();
        senders(peers);
    });
}

void TLumaraMainF::disconnected() {
    live_->forgetPlaces();
    saveViewAndConFiles();
    closeAllViews();
    curConLb_->setText(QStringLiteral("..."));
    connectBt_->setToolTip(QStringLiteral("Verbinden"));
}

void TLumaraMainF::connectFailed() {
    if (!connectionList_.empty() && settings_.Config.ConListEnabled) showConnectionList();
}

QString TLumaraMainF::otherProjectThere(const QString& host, int port) {
    engineSeen_ = engineProject_.look(host, port);
    if (!engineSeen_.other && !engineSeen_.engineFile.isEmpty()) lastEngineFile_ = engineSeen_.engineFile;
    showTitle();
    return engineSeen_.other ? OtherProjectText(engineSeen_, engineProject_.expected()) : QString();
}

bool TLumaraMainF::servesAddress(const QString& address) const {
    return SameEngine(address, engineHost(), enginePort());
}

QString TLumaraMainF::ownEngineFile() const {
    return engineProject_.expected().isEmpty() ? lastEngineFile_ : engineProject_.expected();
}

void TLumaraMainF::serveLaterStarts(SingleInstance& instance) {
    instance.serveRequests([window = QPointer<TLumaraMainF>(this)](const SingleInstance::Request& request,
                                                                   SingleInstance::Reply reply) {
        if (!window) return reply({SingleInstance::kRefused, QStringLiteral("der laufende Lumara schließt")});
        window->showNormal();
        window->raise();
        window->activateWindow();
        window->takeLaterStart(request, std::move(reply));
    });
}

void TLumaraMainF::takeLaterStart(const SingleInstance::Request& request, SingleInstance::Reply reply) {
    const QString asked = request.address.isEmpty() ? enginePeerText().mid(9) : request.address;
    if (closing_ || !session_->bound())
        return reply({SingleInstance::kRefused, QStringLiteral("der laufende Lumara schließt")});
    if (request.address.isEmpty() && request.engineFile.isEmpty()) return reply({});
    // The engine is known by what it is, not by how its address is written:
    // "localhost", 127.0.0.1 and this computer's names reach the one engine.
    const bool sameEngine = request.address.isEmpty() || servesAddress(request.address);
    bool newFile =
        !request.engineFile.isEmpty() && !SameEngineFile(request.engineFile, engineProject_.expected());
    if (sameEngine && newFile && engineProject_.expected().isEmpty() && flows_->signedOn()) {
        // Started for no project, signed on to the engine that runs the one handed
        // over: that project is the client's, and nothing changes.
        const EngineProjectSeen there = engineProject_.look(engineHost(), enginePort());
        if (SameEngineFile(there.engineFile, request.engineFile)) {
            expectEngineFile(request.engineFile);
            newFile = false;
        }
    }
    if (sameEngine && !newFile) {
        // its own engine: a client not signed on to it signs on again (a sign-on
        // dialog open asks already)
        if (flows_->signedOn() || signOnDialog_) return reply({});
        // a try under way goes on: begun anew at every later start, tries
        // coming faster than a sign-on takes would never end
        if (!flows_->running()) followEngine(QString(), QString(), true);
        return reply({SingleInstance::kFollows, {}});
    }
    const auto refuse = [this, asked, reply](const QString& why) {
        setStatus(RefusedHandOverText(asked, why));
        reply({SingleInstance::kRefused, why});
    };
    if (!flows_->signedOn()) {
        // Not signed on, nothing works that the hand-over could break; but the client
        // keeps its project: an address alone where another project's engine runs,
        // or nobody answers, is refused as by a client signed on.
        const QString ownFile = ownEngineFile();
        if (request.engineFile.isEmpty() && !ownFile.isEmpty()) {
            const HandOverJudged judged = JudgeHandOver(request.address, enginePort(), ownFile);
            if (judged.verdict == HandOverJudged::Refuse) return refuse(judged.reason);
        }
        followEngine(request.address, request.engineFile);
        return reply({SingleInstance::kFollows, {}});
    }
    const QString askedFile = request.engineFile.isEmpty() ? engineProject_.expected() : request.engineFile;
    const HandOverJudged judged =
        JudgeHandOver(request.address.isEmpty() ? engineHost() : request.address, enginePort(), askedFile);
    if (judged.verdict == HandOverJudged::Refuse) return refuse(judged.reason);
    // The project shown now, when known: another project's start does not end it
    // without its user's word.
    const QString shownProject =
        engineSeen_.project.isEmpty() ? ExpectedProject(engineProject_.expected()) : engineSeen_.project;
    const bool otherProject =
        newFile && !shownProject.isEmpty() && shownProject != ExpectedProject(request.engineFile);
    if (judged.verdict == HandOverJudged::Follow && !otherProject) {
        followEngine(request.address, request.engineFile);
        return reply({SingleInstance::kFollows, {}});
    }
    // The user decides, after this call has answered the socket that a question runs.
    const QString there =
        judged.project.isEmpty() ? asked : QStringLiteral("%1 (Projekt „%2“)").arg(asked, judged.project);
    const QString now = shownProject.isEmpty()
                            ? enginePeerText().mid(9)
                            : QStringLiteral("%1 (Projekt „%2“)").arg(enginePeerText().mid(9), shownProject);
    const QString question =
        QStringLiteral("Ein weiterer Start von Lumara möchte zur Zentrale %1 wechseln.\nDie Verbindung zu %2 "
                       "beenden und dorthin wechseln?")
            .arg(there, now);
    QTimer::singleShot(0, this, [this, request, question, refuse, reply] {
        if (closing_)
            return reply({SingleInstance::kRefused, QStringLiteral("der laufende Lumara schließt")});
        if (!AskYesNo(this, question)) return refuse(QStringLiteral("vom Benutzer abgelehnt"));
        if (closing_)
            return reply({SingleInstance::kRefused, QStringLiteral("der laufende Lumara schließt")});
        followEngine(request.address, request.engineFile);
        reply({SingleInstance::kFollows, {}});
    });
}

bool TLumaraMainF::followEngine(const QString& address, const QString& engineFile, bool again) {
    if (closing_ || !session_->bound()) return false;
    const bool newFile = !engineFile.isEmpty() && !SameEngineFile(engineFile, engineProject_.expected());
    const bool newAddress = !address.isEmpty() && !servesAddress(address);
    if (!newFile && !newAddress && !again) return false;
    // a sign-on dialog for the old engine is left; the slot at the old address
    // goes back before the address changes
    if (signOnDialog_) signOnDialog_->reject();
    flows_->leaveEngine();
    if (newFile) engineProject_.expect(engineFile);
    if (newAddress) {
        if (!hasSavedCentralAddress_) {
            savedCentralAddress_ = settings_.Config.IPAdrCent;
            hasSavedCentralAddress_ = true;
        }
        startIP_ = address;
        settings_.Config.IPAdrCent = address;
        lastEngineFile_.clear(); // another engine's project is learnt at its look
    }
    // the connection list's choice gives way to the address handed over
    curConLb_->setText(QStringLiteral("..."));
    setConnectMode(false);
    engineSeen_ = {};
    showEnginePeer(false);
    flows_->start();
    return true;
}

TConnectionHost::UserGiven TLumaraMainF::askUser(UserChecker check) {
    TCheckSignonF dialog([check](const QString& name, const QString& password,
                                 TCheckSignonF::Answer answer) { check(name, password, std::move(answer)); },
                         this);
    signOnDialog_ = &dialog;
    const int answer = ExecModal(dialog);
    signOnDialog_ = nullptr;
    UserGiven given;
    given.accepted = answer == QDialog::Accepted;
    given.cancelled = answer != QDialog::Accepted;
    given.name = dialog.userName();
    given.rights = dialog.rights();
    return given;
}

void TLumaraMainF::noUserAfterConnect() {
    if (connectionList_.size() < 2) QTimer::singleShot(0, this, &QWidget::close);
}

} // namespace lumara
