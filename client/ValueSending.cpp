// The main window's side of the user's values: a value the user stores is marked
// for the views' next tick and handed to the value outbox (client/live), which
// sends it through the engine session; a refusal comes back as the outbox's
// signal.

#include "client/ClientMessages.h"
#include "client/LumaraMainF.h"

namespace lumara {

void TLumaraMainF::postValue(TPSObj& obj) {
    if (!obj.NewValue) return;
    markChanged(obj); // every open view shows it at the next tick
    wakeUpdateTick();
    outbox_->post(obj);
}

void TLumaraMainF::valueRefused(int result) {
    stopUpdateTick();
    if (result == 0) {
        ShowWarningMessage(this,
                           QStringLiteral("Verbindung zu Drav-Ix ist nicht aktiv, Verbindungsaufbau wird durchgeführt"));
        beginFlow(Flow::Resend);
        signOn();
        return;
    }
    ShowWarningMessage(this, QStringLiteral("Verbindungsfehler! Eventuell ist die Drav-Ix nicht aktiv"));
    showEnginePeer(true);
    activeConnection_ = false;
    lastTimeLifeTime_ = QDateTime();
    setStatus(QStringLiteral("Fehler - keine Verbindung"));
    closeAllViews();
}

} // namespace lumara
