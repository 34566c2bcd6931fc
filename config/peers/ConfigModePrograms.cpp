#include "config/peers/ConfigModePrograms.h"

#include "common/qt/ChildProgram.h"
#include "config/model/ProgramSettings.h"
#include "config/peers/PeerPorts.h"

#include <QFileInfo>
#include <QTimer>

#include <chrono>

namespace quintor {

namespace {

using std::chrono::milliseconds;

// How long a started interface program may take until it listens.
constexpr int kListenDeadlineMs = 10000;

bool running(const QPointer<TChildProgram>& p) {
    return p && p->running();
}

} // namespace

TConfigModeRuns::TConfigModeRuns(const ProgramSettings& settings, std::function<int()> startPauseMs,
                                 std::function<bool(TFhzProgram)> normalRuns)
    : settings_(settings), startPauseMs_(std::move(startPauseMs)), normalRuns_(std::move(normalRuns)) {}

TConfigModeRuns::~TConfigModeRuns() {
    endAll();
}

QPointer<TChildProgram>& TConfigModeRuns::slotOf(TFhzProgram which) {
    return which == TFhzProgram::Fhz2000 ? fhz2000_ : fhz1xxx_;
}

const QPointer<TChildProgram>& TConfigModeRuns::slotOf(TFhzProgram which) const {
    return which == TFhzProgram::Fhz2000 ? fhz2000_ : fhz1xxx_;
}

bool TConfigModeRuns::running(TFhzProgram which) const {
    return quintor::running(slotOf(which));
}

// A program of ours started for another engine address (or COM port) reports to
// that one, so it is ended first and started with the current arguments.
void TConfigModeRuns::prepare(TFhzProgram which, bool wanted, const QStringList& arguments,
                              std::function<void(bool)> then) {
    const QPointer<TConfigModeRuns> self(this);
    const auto startIfWanted = [self, which, wanted, arguments, then] {
        if (!self) return;
        if (!wanted || self->running(which) || self->normalRuns_(which)) {
            then(false);
            return;
        }
        self->start(which, arguments, [then] { then(true); });
    };
    const QPointer<TChildProgram>& slot = slotOf(which);
    if (quintor::running(slot) && slot->process().arguments() != arguments)
        end(which, startIfWanted);
    else
        startIfWanted();
}

// Begins its stop sequence; then follows once it has ended (at once when it does not run).
void TConfigModeRuns::end(TFhzProgram which, std::function<void()> then) {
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
    connect(p, &TChildProgram::stopped, p, [p, then] {
        p->deleteLater();
        if (then) then();
    });
    p->stop();
}

// Started from the program folder with its arguments (never a shell); then follows
// once, at once when the folder holds no such program.
void TConfigModeRuns::start(TFhzProgram which, const QStringList& arguments, std::function<void()> then) {
    const bool fhz2000 = which == TFhzProgram::Fhz2000;
    const QString folder = settings_.ProgramDir;
    const QString path = folder + (fhz2000 ? QStringLiteral("/Ambrel2") : QStringLiteral("/Ambrel1"));
    if (!QFileInfo(path).isExecutable()) {
        then();
        return;
    }
    auto* program = new TChildProgram(this);
    slotOf(which) = program;
    all_.append(program);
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
    const int startPauseMs = startPauseMs_();
    connect(program, &TChildProgram::startFailed, context, finish);
    connect(program, &TChildProgram::stopped, context, finish);
    connect(program, &TChildProgram::started, context, [program, context, startPauseMs, finish] {
        QTimer::singleShot(std::max(startPauseMs, 0), context, [program, context, finish] {
            if (program->isListening()) {
                finish();
                return;
            }
            connect(program, &TChildProgram::listening, context, finish);
            QTimer::singleShot(kListenDeadlineMs, context, finish);
        });
    });
    // A new program object runs nothing: started or startFailed follows.
    if (!program->start(path, arguments)) finish();
}

void TConfigModeRuns::endAll() {
    end(TFhzProgram::Fhz2000, {});
    end(TFhzProgram::Fhz1xxx, {});
}

bool TConfigModeRuns::anyRunning() {
    all_.removeAll(QPointer<TChildProgram>());
    for (const QPointer<TChildProgram>& p : all_)
        if (quintor::running(p)) return true;
    return false;
}

} // namespace quintor
