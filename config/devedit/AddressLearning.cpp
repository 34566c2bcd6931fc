#include "config/devedit/AddressLearning.h"

#include "config/devedit/DevEditServices.h"
#include "config/devedit/LearnCancelF.h"
#include "config/peers/PeerService.h"
#include "config/peers/PeerPorts.h"
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectModel.h"
#include "config/model/SharedHelpers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QTcpSocket>

#include <memory>
#include <QEventLoop>
#include <QTimer>
#include <optional>

namespace quintor {

using namespace Qt::StringLiterals;

namespace {

// Lets the event loop run for ms milliseconds (a nested loop, listed in
// tools/window-waits.list).
void Pause(int ms) {
    if (ms <= 0) return;
    QEventLoop wait;
    QTimer::singleShot(ms, &wait, &QEventLoop::quit);
    wait.exec();
}

// Waits in a nested loop (user input held back) for a hardware call's done; the
// peer deadline bounds it. Listed in tools/window-waits.list until this flow runs
// on the callbacks.
template <typename T, typename Start> T awaitDone(Start start) {
    auto value = std::make_shared<std::optional<T>>();
    auto loop = std::make_shared<QEventLoop>();
    start([value, loop](T result) {
        *value = std::move(result);
        loop->quit();
    });
    if (!*value) loop->exec(QEventLoop::ExcludeUserInputEvents);
    return std::move(**value);
}

// The configuration-mode programs, owned here so they outlive the editor.
struct ConfigPrograms {
    std::unique_ptr<QProcess> fhz2000;
    std::unique_ptr<QProcess> fhz1xxx;
    ~ConfigPrograms() { end(); }
    static void stop(std::unique_ptr<QProcess>& p) {
        if (!p) return;
        if (p->state() != QProcess::NotRunning) {
            p->terminate();
            if (!p->waitForFinished(3000)) {
                p->kill();
                p->waitForFinished(3000);
            }
        }
        p.reset();
    }
    void end() {
        stop(fhz2000);
        stop(fhz1xxx);
    }
};

ConfigPrograms& configPrograms() {
    static ConfigPrograms programs;
    return programs;
}

bool running(const std::unique_ptr<QProcess>& p) {
    return p && p->state() != QProcess::NotRunning;
}

// Starts the program of the program folder with its arguments (never a shell) and
// waits (at most 10 s, the event loop running) until it listens on its port.
bool startProgram(std::unique_ptr<QProcess>& process, const QString& folder, const QString& name,
                  const QStringList& arguments, int port, int startPauseMs) {
    const QString path = folder + u'/' + name;
    if (!QFileInfo(path).isExecutable()) return false;
    process = std::make_unique<QProcess>();
    process->setProgram(path);
    process->setArguments(arguments);
    process->setWorkingDirectory(folder);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start();
    if (!process->waitForStarted(5000)) {
        process.reset();
        return false;
    }
    Pause(startPauseMs);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000 && process->state() == QProcess::Running) {
        QTcpSocket probe;
        probe.connectToHost(u"127.0.0.1"_s, quint16(PeerPort(port)));
        if (probe.waitForConnected(200)) return true;
        Pause(50);
    }
    return process->state() == QProcess::Running;
}

} // namespace

void EndConfigModePrograms() {
    configPrograms().end();
}

AddressLearning::AddressLearning(DevEditServices& services, QWidget* editor, QLabel* status)
    : services_(services), editor_(editor), status_(status), cancel_(new TLearnCancelF(editor)) {}

AddressLearning::~AddressLearning() = default;

TLearnCancelF* AddressLearning::cancelWindow() const {
    return cancel_;
}

void AddressLearning::error(const QString& text) {
    services_.model.prompts().showMessage(MessageKind::Error, text);
}

void AddressLearning::StartConfigPrograms() {
    ProjectModel& m = services_.model;
    const TEinstData& e = m.EinstData;
    if (e.DravxInCent) return;
    CountFHZInterfaces(m);
    const QString engine = e.IPDravx + u':' + QString::number(e.PortDravx);
    const QString folder = services_.settings.ProgramDir;
    const int startPause = services_.hardware ? services_.hardware->programStartPauseMs() : 1000;
    ConfigPrograms& programs = configPrograms();
    const QStringList fhz2000Args{engine, u"CFG"_s};
    // A program of ours started for another engine address (or COM port) reports
    // to that one: it is ended and started with the current arguments.
    const auto restartIfChanged = [](std::unique_ptr<QProcess>& p, const QStringList& args) {
        if (running(p) && p->arguments() != args) ConfigPrograms::stop(p);
    };
    restartIfChanged(programs.fhz2000, fhz2000Args);
    const bool fhz2000Runs = running(programs.fhz2000) || (services_.hardware && services_.hardware->fhz2000Running());
    if (m.FHZ2000Count > 0 && !fhz2000Runs) {
        TempConnectToFHZ2000 = true;
        startProgram(programs.fhz2000, folder, u"Ambrel2"_s, fhz2000Args, 12000, startPause);
    }
    QString comPort;
    for (int i = 0; i < m.FHZInterfList.count(); ++i)
        if (const THdwInterface* entry = m.FHZInterfList.object(i); entry && entry->IType == ITypeFHZ1000)
            comPort = entry->HdwAddr;
    const QStringList fhz1xxxArgs{comPort, engine, u"CFG"_s};
    restartIfChanged(programs.fhz1xxx, fhz1xxxArgs);
    const bool fhz1xxxRuns = running(programs.fhz1xxx) || (services_.hardware && services_.hardware->fhz1xxxRunning());
    if (m.FHZ1xxxCount > 0 && !fhz1xxxRuns) {
        TempConnectToFHZ1xxx = true;
        startProgram(programs.fhz1xxx, folder, u"Ambrel1"_s, fhz1xxxArgs, 12001, startPause);
    }
}

bool AddressLearning::ConnectFHZInterfaces() {
    ProjectModel& m = services_.model;
    CountFHZInterfaces(m);
    TPeerService* hardware = services_.hardware;
    int r = 2;
    auto connect = [&](const QString& id, int port, bool& flag) {
        const int result =
            hardware ? awaitDone<int>([&](auto done) { hardware->BuildConnectionToCommonInterface(id, port, done); })
                     : 2;
        if (result == 0) {
            if (status_) status_->setText(u"Verbindung zu Zentrale wird aufgebaut"_s);
            flag = true;
            return true;
        }
        error(result == 1 ? u"Fehler beim Starten des Verbindungsservers"_s
                          : u"Fehler beim Verbindungsaufbau mit dem Gateway"_s);
        return false;
    };
    if (m.FHZ2000Count > 0 && connect(u"10070"_s, 12000, ConfigConnect2000)) r = 1;
    if (m.FHZ1xxxCount > 0 && connect(u"10071"_s, 12001, ConfigConnect1xxx)) --r;
    return r != 2;
}

bool AddressLearning::ConnectEno(const QString& gateway) {
    if (gateway.isEmpty() || !services_.model.HdwInterfList.contains(gateway)) {
        error(u"Das Enocean-Gateway zum Empfang der Konfigurationsdaten wurde noch nicht ausgewählt."_s);
        return false;
    }
    if (!services_.hardware || awaitDone<int>([&](auto done) {
                                   services_.hardware->BuildConnectionToEnoInterface(gateway, 1, done);
                               }) != 0) {
        error(u"Fehler beim Verbindungsaufbau mit dem Gateway"_s);
        return false;
    }
    EnoConfig = true;
    return true;
}

void AddressLearning::Release(const QString& enoGateway) {
    TPeerService* hardware = services_.hardware;
    if (!hardware) return;
    const auto disconnect = [hardware](int port) {
        awaitDone<bool>([&](auto done) { hardware->DisConnectFromCommonInterface(port, done); });
    };
    if (ConfigConnect2000) disconnect(12000);
    if (ConfigConnect1xxx) disconnect(12001);
    ConfigConnect2000 = ConfigConnect1xxx = false;
    if (EnoConfig) awaitDone<int>([&](auto done) { hardware->BuildConnectionToEnoInterface(enoGateway, 2, done); });
    EnoConfig = false;
}

bool AddressLearning::Wait(const QString& prompt, const Rule& rule, const QList<QWidget*>& disabled) {
    TPeerService* hardware = services_.hardware;
    for (QWidget* w : disabled)
        if (w) w->setEnabled(false);
    cancel_->setText(prompt);
    if (editor_) {
        const QRect frame = editor_->frameGeometry();
        cancel_->move((frame.left() + frame.width()) / 2, (frame.top() + frame.height()) / 2);
    }
    cancel_->show();
    if (status_) status_->setText(u"Warte auf Empfang"_s);
    QList<EventRecord> arrived;
    const QMetaObject::Connection taking =
        hardware ? QObject::connect(hardware, &TPeerService::deviceEvents, hardware,
                                    [&arrived](const QList<EventRecord>& records) { arrived += records; })
                 : QMetaObject::Connection();
    bool matched = false;
    for (int pass = 1; !cancel_->cancelState() && !matched; ++pass) {
        QCoreApplication::processEvents();
        Pause(50);
        if (pass % 21 == 0) cancel_->raise();
        if (arrived.isEmpty()) continue;
        const QList<EventRecord> copy = std::exchange(arrived, {});
        for (const EventRecord& record : copy) {
            const Verdict verdict = rule(record);
            if (verdict == Verdict::Next) continue;
            if (verdict == Verdict::EndAfterCopy) {
                matched = true;
                continue;
            }
            if (verdict == Verdict::End) matched = true;
            break;
        }
    }
    Pause(services_.learnEndPauseMs);
    QCoreApplication::processEvents();
    QObject::disconnect(taking);
    cancel_->close();
    for (QWidget* w : disabled)
        if (w) w->setEnabled(true);
    if (status_) status_->clear();
    return matched;
}

} // namespace quintor
