// The engine's pushed changes and the update tick's paint. Changes come in one
// place: the library's change notice takes them as records (takePushedChanges) and
// the live views store each in its object and mark it changed (TLiveViews::apply).
// The user's values are marked the same way (postValue). The tick paints the
// objects marked since the last tick and nothing else.

#include "client/LumaraMainF.h"
#include "client/LumaraShowF.h"
#include "client/model/ChangeList.h"

namespace lumara {

void TLumaraMainF::takePushedChanges() {
    // The flows say when changes wait: not while closing, and not while waiting
    // for a new engine (they belong to the execution before the loss and were
    // dropped). The engine's end among them comes as the session's signal
    // engineEnded, which the flows answer.
    session_->takeChanges([this](const PushedChange& change) { live_->apply(change); });
}

void TLumaraMainF::showChangedObjects() {
    live_->paintChanged([this](TPSObj& obj) {
        for (QPointer<TLumaraShowF>& window : viewWindows_) {
            if (!window) continue;
            window->ShowObj(obj);
            if (obj.RefreshState) window->showStateMark(obj);
        }
    });
}

} // namespace lumara
