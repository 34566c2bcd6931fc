// The interface programs' part: the FHZ interface programs Ambrel2 (port 12000)
// and Ambrel1 (port 12001), our own children or one started elsewhere that
// answers on its port, beside the configuration-mode runs and the BidCoS service
// it owns.

#include "config/peers/InterfacePrograms.h"

#include "common/qt/ChildProgram.h"
#include "common/qt/QtCp1252.h"
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectModel.h"
#include "config/peers/BidCosService.h"
#include "config/peers/ConfigModePrograms.h"
#include "config/peers/PeerPorts.h"
#include "config/peers/PeerService.h"

#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <chrono>

namespace quintor {

namespace {

const QString kStartError = QStringLiteral("Fehler beim Starten der FHZ-Interface-Software");

int standardPort(TFhzProgram which) {
    return which == TFhzProgram::Fhz2000 ? 12000 : 12001;
}

QString programName(TFhzProgram which) {
    return which == TFhzProgram::Fhz2000 ? QStringLiteral("Ambrel2") : QStringLiteral("Ambrel1");
}

} // namespace

TInterfacePrograms::TInterfacePrograms(TPeerService& core, ProjectModel& model, ProgramSettings& settings,
                                       QObject* parent)
    : QObject(parent), core_(core), model_(model),
      settings_(settings), fhz2000_{new TChildProgram(this)}, fhz1xxx_{new TChildProgram(this)},
      configMode_(std::make_unique<TConfigModeRuns>(
          settings, [this] { return programStartPauseMs_; },
          [this](TFhzProgram which) { return running(which); })),
      bidCos_(std::make_unique<TBidCosService>()) {
    // Each program ends on its "ENDPGM" request, SIGTERM 1.5 s later, SIGKILL 2 s after that.
    for (TChildProgram* program : {fhz2000_.child, fhz1xxx_.child}) {
        program->setStopTimes(std::chrono::milliseconds(1500), std::chrono::milliseconds(2000));
        connect(program, &TChildProgram::listening, this, &TInterfacePrograms::programsChanged);
        connect(program, &TChildProgram::stopped, this, &TInterfacePrograms::programsChanged);
    }
}

// The stop sequence begins (SIGTERM); the ChildProgram ends what is left
// (SIGKILL) when it goes with this part.
TInterfacePrograms::~TInterfacePrograms() {
    for (TChildProgram* program : {fhz2000_.child, fhz1xxx_.child}) {
        program->setStopRequest({});
        program->stop();
    }
}

void TInterfacePrograms::say(const QString& text) {
    emit core_.message(MessageKind::Error, text);
}

bool TInterfacePrograms::running(TFhzProgram which) const {
    return of(which).child->running();
}

bool TInterfacePrograms::runsElsewhere(TFhzProgram which) const {
    return of(which).elsewhere;
}

void TInterfacePrograms::askAlive(int port, std::function<void(bool)> done) {
    const auto command = core_.library().Command;
    if (!command) {
        done(false);
        return;
    }
    const int target = PeerPort(port);
    core_.callAside([command, target] { return command("ALIVE", "127.0.0.1", target); },
                    [done = std::move(done)](std::optional<int> n) { done(n && *n >= 1); }, 0, this);
}

void TInterfacePrograms::lookAt(TFhzProgram which, std::function<void(bool)> done) {
    Program& program = of(which);
    if (program.child->running()) {
        done(true);
        return;
    }
    askAlive(standardPort(which), [this, which, done = std::move(done)](bool alive) {
        Program& looked = of(which);
        looked.elsewhere = alive && !looked.child->running();
        done(alive || looked.child->running());
    });
}

// The stored engine address (or the own one) and port, unless the hardware window
// names what it shows.
QString TInterfacePrograms::engineTarget() const {
    if (engineTarget_) return engineTarget_();
    const TEinstData& e = model_.EinstData;
    QString address = e.IPDravx.trimmed();
    if (address.isEmpty()) address = e.IPAdrOwn.trimmed();
    return address + u':' + QString::number(e.PortDravx);
}

QString TInterfacePrograms::programPath(const QString& name) const {
    return settings_.ProgramDir + u'/' + name;
}

bool TInterfacePrograms::startChild(TFhzProgram which, const QStringList& arguments) {
    const QString path = programPath(programName(which));
    if (!QFileInfo(path).isExecutable()) return false;
    TChildProgram* program = of(which).child;
    program->process().setWorkingDirectory(settings_.ProgramDir);
    program->setListenPort(PeerPort(standardPort(which)));
    return program->start(path, arguments); // each one argument, never a shell line
}

bool TInterfacePrograms::start(TFhzProgram which) {
    return startProgram(which, {});
}

QString TInterfacePrograms::startError(TFhzProgram which) const {
    const QString name = programName(which);
    const QString path = programPath(name);
    QString why;
    if (which == TFhzProgram::Fhz2000 && model_.EinstData.DravxInCent)
        why = QStringLiteral("im Zentralenbetrieb wird %1 nicht auf diesem PC gestartet").arg(name);
    else if (!QFileInfo::exists(path))
        why = QStringLiteral("das Programm %1 fehlt im Programmordner %2").arg(name, settings_.ProgramDir);
    else if (!QFileInfo(path).isExecutable())
        why = QStringLiteral("das Programm %1 ist nicht ausführbar").arg(path);
    else
        why = QStringLiteral("das Programm %1 ließ sich nicht starten").arg(path);
    return kStartError + QStringLiteral(": ") + why;
}

void TInterfacePrograms::startForProject() {
    if (model_.EinstData.DravxInCent) return;
    QStringList errors;
    for (const auto& [which, count] :
         {std::pair{TFhzProgram::Fhz2000, model_.FHZ2000Count}, std::pair{TFhzProgram::Fhz1xxx, model_.FHZ1xxxCount}})
        if (count > 0 && !start(which)) errors << startError(which);
    if (!errors.isEmpty()) say(errors.join(u'\n'));
}

// One answering on its port is looked for first (asked aside), then ours started.
bool TInterfacePrograms::startProgram(TFhzProgram which, std::function<void()> ready) {
    const bool fhz2000 = which == TFhzProgram::Fhz2000;
    if (fhz2000 && model_.EinstData.DravxInCent) return false;
    const Program& program = of(which);
    if (program.child->running() || program.elsewhere) {
        emit programsChanged();
        return true;
    }
    if (!QFileInfo(programPath(programName(which))).isExecutable()) {
        emit programsChanged();
        return false;
    }
    const QStringList arguments =
        fhz2000 ? QStringList{engineTarget()} : QStringList{model_.EinstData.ComPort, engineTarget()};
    askAlive(standardPort(which), [this, which, arguments, ready](bool alive) {
        Program& asked = of(which);
        asked.elsewhere = alive;
        if (alive && ready) ready();
        if (!alive && !asked.child->running()) {
            if (!startChild(which, arguments)) {
                say(startError(which));
                return;
            }
            asked.startedHere = true;
            if (which == TFhzProgram::Fhz2000) emit fhz2000Started();
        }
        emit programsChanged();
    });
    return true;
}

// Started first when neither ours nor one elsewhere is there; ready once it listens.
void TInterfacePrograms::whenFhz1xxxReady(std::function<void()> ready) {
    if (model_.EinstData.DravxInCent || fhz1xxx_.startedHere || fhz1xxx_.elsewhere) {
        ready();
        return;
    }
    auto* once = new QObject(this);
    const QPointer<QObject> pending = once;
    if (!startProgram(TFhzProgram::Fhz1xxx, [pending, ready] {
            if (!pending) return;
            pending->deleteLater();
            ready();
        })) {
        // Not installed: no one answers for it.
        once->deleteLater();
        say(startError(TFhzProgram::Fhz1xxx));
        return;
    }
    connect(fhz1xxx_.child, &TChildProgram::listening, once, [once, ready] {
        once->deleteLater();
        ready();
    });
    connect(fhz1xxx_.child, &TChildProgram::stopped, once, [once] { once->deleteLater(); });
    QTimer::singleShot(std::chrono::milliseconds(core_.peerDeadlineMs()), once,
                       [once] { once->deleteLater(); });
}

// "ENDPGM" goes first (to ours or one started elsewhere); our own child then gets
// SIGTERM and SIGKILL from its stop sequence.
void TInterfacePrograms::stop(TFhzProgram which) {
    Program& entry = of(which);
    TChildProgram* program = entry.child;
    const QString name =
        which == TFhzProgram::Fhz2000 ? QStringLiteral("FHZ2000") : QStringLiteral("FHZ1xxx");
    entry.startedHere = false;
    entry.elsewhere = false;
    const std::string engine = toCp1252(model_.EinstData.IPDravx);
    const int target = PeerPort(standardPort(which));
    const auto command = core_.library().Command;
    const auto sendEnd = [this, which, program, command, engine, target, name] {
        // A program that ends on "ENDPGM" may close before it answers: ours ends by
        // its stop sequence anyway, one started elsewhere is asked again after a
        // while, and only one that still answers then is named.
        const auto reportFailure = [this, which, program, name] {
            if (model_.EinstData.HardwareDisabled || program->running()) return;
            QTimer::singleShot(1000, this, [this, which, name] {
                lookAt(which, [this, name](bool runs) {
                    if (runs)
                        say(QStringLiteral("Das %1-Programm läuft weiter: es hat die Aufforderung zum Beenden "
                                           "nicht angenommen.")
                                .arg(name));
                });
            });
        };
        if (!command) {
            reportFailure();
            return;
        }
        core_.callAside([command, engine, target] { return command("ENDPGM", engine.c_str(), target); },
                        [this, program, reportFailure](std::optional<int> sent) {
                            if (!sent || *sent < 1) reportFailure();
                            // One started elsewhere: look again once its port has closed.
                            if (!program->running())
                                QTimer::singleShot(500, this, &TInterfacePrograms::programsChanged);
                        },
                        0, this);
    };
    if (!program->running()) {
        sendEnd();
        return;
    }
    program->setStopRequest(sendEnd);
    program->stop();
}

// Ours get SIGTERM, then SIGKILL after 2 s (their stop sequence without the
// request); programsChanged follows their end.
void TInterfacePrograms::closeStartedPrograms() {
    const bool anyRunning = fhz2000_.child->running() || fhz1xxx_.child->running();
    for (Program* program : {&fhz2000_, &fhz1xxx_}) {
        program->child->setStopRequest({});
        program->child->stop();
        program->startedHere = false;
    }
    if (!anyRunning) emit programsChanged();
}

void TInterfacePrograms::takeComPort() {
    for (int i = 0; i < model_.FHZInterfList.count(); ++i) {
        const THdwInterface* fhz = model_.FHZInterfList.object(i);
        if (fhz && fhz->IType == ITypeFHZ1000) {
            if (!fhz->HdwAddr.isEmpty()) model_.EinstData.ComPort = fhz->HdwAddr;
            return;
        }
    }
}

} // namespace quintor
