#include "config/peers/ConfigModePrograms.h"

#include "common/qt/ChildProgram.h"
#include "config/peers/PeerPorts.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <chrono>

namespace quintor {

namespace {

using std::chrono::milliseconds;

// How long a started interface program may take until it listens.
constexpr int kListenDeadlineMs = 10000;

// Programs being stopped stay in all until they have ended.
struct ConfigPrograms {
    QPointer<TChildProgram> fhz2000;
    QPointer<TChildProgram> fhz1xxx;
    QList<QPointer<TChildProgram>> all;
};

ConfigPrograms& configPrograms() {
    static ConfigPrograms programs;
    return programs;
}

QPointer<TChildProgram>& slotOf(TConfigModeProgram which) {
    return which == TConfigModeProgram::Fhz2000 ? configPrograms().fhz2000 : configPrograms().fhz1xxx;
}

bool running(const QPointer<TChildProgram>& p) {
    return p && p->running();
}

} // namespace

bool ConfigModeProgramRunning(TConfigModeProgram which) {
    return running(slotOf(which));
}

QStringList ConfigModeProgramArguments(TConfigModeProgram which) {
    const QPointer<TChildProgram>& p = slotOf(which);
    return running(p) ? p->process().arguments() : QStringList();
}

void EndConfigModeProgram(TConfigModeProgram which, std::function<void()> then) {
    QPointer<TChildProgram>& slot = slotOf(which);
    TChildProgram* p = slot;
    slot.clear();
    if (!p) {
        if (then) then();
        return;
    }
    if (!p->running()) {
        p->deleteLater();
        if (then) then();
        return;
    }
    QObject::connect(p, &TChildProgram::stopped, p, [p, then] {
        p->deleteLater();
        if (then) then();
    });
    p->stop();
}

void StartConfigModeProgram(TConfigModeProgram which, const QString& folder, const QStringList& arguments,
                            int startPauseMs, std::function<void()> then) {
    const bool fhz2000 = which == TConfigModeProgram::Fhz2000;
    const QString path = folder + (fhz2000 ? QStringLiteral("/Ambrel2") : QStringLiteral("/Ambrel1"));
    if (!QFileInfo(path).isExecutable()) {
        then();
        return;
    }
    // Owned by the application object: what still runs when it goes is killed then.
    auto* program = new TChildProgram(QCoreApplication::instance());
    slotOf(which) = program;
    configPrograms().all.append(program);
    program->process().setWorkingDirectory(folder);
    program->setStopTimes(milliseconds(0), milliseconds(3000));
    program->setListenPort(PeerPort(fhz2000 ? 12000 : 12001), milliseconds(50));

    // The steps below end in one call of then, whichever comes first; their
    // connections and timers hang on context, which goes with the first.
    auto* context = new QObject(program);
    const auto finish = [context, then] {
        if (context->property("done").toBool()) return;
        context->setProperty("done", true);
        context->deleteLater();
        then();
    };
    QObject::connect(program, &TChildProgram::startFailed, context, finish);
    QObject::connect(program, &TChildProgram::stopped, context, finish);
    QObject::connect(program, &TChildProgram::started, context, [program, context, startPauseMs, finish] {
        QTimer::singleShot(std::max(startPauseMs, 0), context, [program, context, finish] {
            if (program->isListening()) {
                finish();
                return;
            }
            QObject::connect(program, &TChildProgram::listening, context, finish);
            QTimer::singleShot(kListenDeadlineMs, context, finish);
        });
    });
    program->start(path, arguments);
}

void EndConfigModePrograms() {
    EndConfigModeProgram(TConfigModeProgram::Fhz2000, {});
    EndConfigModeProgram(TConfigModeProgram::Fhz1xxx, {});
}

bool ConfigModeProgramsRunning() {
    ConfigPrograms& programs = configPrograms();
    programs.all.removeAll(QPointer<TChildProgram>());
    for (const QPointer<TChildProgram>& p : programs.all)
        if (running(p)) return true;
    return false;
}

} // namespace quintor
