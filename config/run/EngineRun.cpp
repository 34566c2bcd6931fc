// TRunController::StartExecution and StopExecution: the engine on this PC as our child.
#include "config/run/RunController.h"
#include "config/run/RunFiles.h"

#include "common/qt/QtCp1252.h"
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectModel.h"

#include <QDeadlineTimer>
#include <QFileInfo>

#include <cstring>

namespace {

constexpr int kReplySize = 128;

QString noAddress() { return QStringLiteral("IP-Adresse der Zentrale fehlt"); }
QString startFailed() { return QStringLiteral("Fehler beim Starten der Dravix"); }

} // namespace

bool TRunController::EngineAnswered(int result, const char* reply) {
    if (result <= 0) return false;
    return std::strncmp(reply, "*A", 2) != 0 && std::strncmp(reply, "*E", 2) != 0;
}

int TRunController::engineCommand(int code, QString* reply) {
    if (!hooks_.comDravix) return -1;
    char buffer[kReplySize] = {};
    const TEinstData& e = model_.EinstData;
    const int result = hooks_.comDravix(buffer, code, kReplySize, e.IPDravx, e.PortDravx);
    buffer[kReplySize - 1] = '\0';
    if (reply) *reply = fromCp1252(buffer);
    return EngineAnswered(result, buffer) ? result : -1;
}

void TRunController::startExecution(std::uint8_t withHdwOption) {
    TEinstData& e = model_.EinstData;
    if (PCUlmoActive()) return;
    if (e.IPDravx.trimmed().size() <= 6) {
        warning(noAddress());
        return;
    }
    const bool pcMode = !e.DravxInCent;
    if (withHdwOption == 1 && pcMode && !e.HardwareDisabled && !e.DeactivateBidCos &&
        model_.EnabledSystems.contains(QLatin1String("HM;")) && hooks_.serviceGetState && hooks_.serviceStart &&
        hooks_.serviceGetState(QStringLiteral("BidCos-Service")) != 4 &&
        !hooks_.serviceStart(QStringLiteral("BidCos-Service")) &&
        !model_.EnabledSystems.contains(QLatin1String("FHZ;")))
        warning(QStringLiteral("Fehler beim Starten des Bidcos-Services"));

    // An engine of ours still open is asked to end first.
    if (engine_.running()) {
        engine_.terminate();
        if (!engine_.waitEnded(Pauses.stopLimit)) {
            engine_.kill();
            engine_.waitEnded(Pauses.stopLimit);
        }
    }
    if (e.DelObjTTPC) DeletePCModeTT(model_, settings_, QStringLiteral("ObjTT.TCF"));
    if (e.DelMacTTPC) DeletePCModeTT(model_, settings_, QStringLiteral("MacTT.TCF"));
    if (e.DelPSiTTPC) DeletePCModeTT(model_, settings_, QStringLiteral("PSiTT.TCF"));

    const RunFiles files = ProjectRunFiles(model_, settings_);
    QStringList arguments{files.pcEngine()};
    if (e.HardwareDisabled && withHdwOption == 1) arguments << QStringLiteral("NOHDW");
    QString why;
    if (!startProgram(engine_, QStringLiteral("Dravix"), arguments, files.dir, &why)) {
        error(startFailed() + u'\n' + why);
        return;
    }

    if (!e.HardwareDisabled) {
        bool fhzOk = true;
        if (model_.FHZ2000Count > 0 && hooks_.startFHZ2000) fhzOk = hooks_.startFHZ2000() && fhzOk;
        if (model_.FHZ1xxxCount > 0) {
            if (hooks_.startFHZ1xxx) fhzOk = hooks_.startFHZ1xxx() && fhzOk;
            FHZ1xxxStarted = true;
        }
        if (!fhzOk) error(QStringLiteral("Fehler beim Starten der FHZ-Interface-Software"));
    }

    // The engine answers once it has loaded the engine file and opened its port.
    QString version;
    bool answered = false;
    const QDeadlineTimer deadline(Pauses.engineAnswerLimit);
    while (true) {
        answered = engineCommand(10, &version) > 0;
        if (answered || !engine_.running() || deadline.hasExpired()) break;
        PauseWithEvents(Pauses.engineAnswerRetry);
    }
    if (!answered) {
        QString reason = startFailed();
        if (!engine_.running() && engine_.exitStatus() >= 0)
            reason += u'\n' + QStringLiteral("Exit-Status %1").arg(engine_.exitStatus());
        error(reason);
        return;
    }
    setPCUlmoActive(version, true);
}

void TRunController::stopExecution() {
    const TEinstData& e = model_.EinstData;
    if (e.IPDravx.trimmed().size() <= 6) {
        warning(noAddress());
        return;
    }
    if (engineCommand(300, nullptr) > 0)
        setPCUlmoActive(QString(), false);
    else
        error(QStringLiteral("Fehler beim Beenden der Dravix"));
    // Our own engine gets time to end by itself, then SIGTERM, then SIGKILL.
    if (!engine_.running()) return;
    PauseWithEvents(Pauses.afterStopRequest);
    if (engine_.waitEnded(0)) return;
    engine_.terminate();
    if (!engine_.waitEnded(Pauses.stopLimit)) {
        engine_.kill();
        engine_.waitEnded(Pauses.stopLimit);
    }
    if (!engine_.running() && PCUlmoActive()) setPCUlmoActive(QString(), false);
}
