#include "config/peers/BidCosService.h"

#include "common/qt/ChildProgram.h"
#include "common/qt/SettingsStore.h"
#include "config/model/ProgramSettings.h"

#include <chrono>

namespace quintor {

namespace {

// The program and its arguments from the settings; empty when none is named.
QStringList bidCosCommand() {
    const auto key = SettingsKey::open(QStringLiteral("Software\\Zelvaro\\Quintorix\\INITALL"));
    if (!key) return {};
    const QString program = key->readText(QStringLiteral("BIDCOSPGM")).trimmed();
    if (program.isEmpty()) return {};
    QStringList command{program.contains(u'/') ? program
                                               : ProgramSettings::defaultProgramDir() + u'/' + program};
    command << key->readText(QStringLiteral("BIDCOSARGS")).split(u' ', Qt::SkipEmptyParts);
    return command;
}

} // namespace

// One still running when it goes is killed (SIGKILL) with its TChildProgram.
TBidCosService::TBidCosService(QObject* parent) : QObject(parent), program_(new TChildProgram(this)) {
    // No stop request: SIGTERM, SIGKILL 5 s later.
    program_->setStopTimes(std::chrono::milliseconds(0), std::chrono::milliseconds(5000));
    connect(program_, &TChildProgram::started, this, &TBidCosService::stateChanged);
    connect(program_, &TChildProgram::stopped, this, &TBidCosService::ended);
    connect(program_, &TChildProgram::startFailed, this, &TBidCosService::ended);
}

TBidCosState TBidCosService::state() const {
    if (startPending_ || (program_->running() && !stopping_)) return TBidCosState::Running;
    return bidCosCommand().isEmpty() ? TBidCosState::NotNamed : TBidCosState::Stopped;
}

bool TBidCosService::start() {
    if (state() != TBidCosState::Stopped) return false;
    const QStringList command = bidCosCommand();
    if (stopping_) {
        // The one still ending may hold the ports: this one starts after it.
        startPending_ = true;
        emit stateChanged();
        return true;
    }
    program_->start(command.first(), command.mid(1));
    emit stateChanged();
    return program_->running();
}

bool TBidCosService::stop() {
    if (state() != TBidCosState::Running) return false;
    if (startPending_) {
        // Not started yet: it never will be.
        startPending_ = false;
    } else {
        stopping_ = true;
        program_->stop();
    }
    emit stateChanged();
    return true;
}

void TBidCosService::ended() {
    stopping_ = false;
    if (startPending_) {
        startPending_ = false;
        const QStringList command = bidCosCommand();
        if (!command.isEmpty()) program_->start(command.first(), command.mid(1));
    }
    emit stateChanged();
}

} // namespace quintor
