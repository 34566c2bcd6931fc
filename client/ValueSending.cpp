// The main window's side of the user's values: a value the user stores is marked
// for the views' next tick and handed to the value outbox (client/live), which
// sends it through the engine session; a refusal comes back as the outbox's
// signal, which the connection flows answer (session/ConnectionFlows.h).

#include "client/LumaraMainF.h"

namespace lumara {

void TLumaraMainF::postValue(TPSObj& obj) {
    if (!obj.NewValue) return;
    live_->markChanged(obj); // every open view shows it at the next tick
    wakeUpdateTick();
    outbox_->post(obj);
}

} // namespace lumara
