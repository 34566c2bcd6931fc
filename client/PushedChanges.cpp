// The engine's pushed changes and the update tick's paint. Changes come in one
// place: the library's change notice takes them as records (takePushedChanges) and
// each is stored in its object by applyChange, which marks the object changed. The
// user's values are marked the same way (postValue). The tick paints the objects
// marked since the last tick and nothing else.

#include "client/LumaraMainF.h"
#include "client/LumaraShowF.h"
#include "client/model/ChangeList.h"

namespace lumara {

void TLumaraMainF::takePushedChanges() {
    // The flows say when changes wait: not while closing, and not while waiting
    // for a new engine (they belong to the execution before the loss and were
    // dropped). The engine's end among them comes as the session's signal
    // engineEnded, which the flows answer.
    session_->takeChanges([this](const PushedChange& change) { applyChange(change); });
}

void TLumaraMainF::applyChange(const PushedChange& change) {
    if (change.kind == u'I') {
        execInstruction(change.payload);
        return;
    }
    const int at = FindObjByIdx(psObjList_, change.index);
    if (at < 0) return;
    TPSObj& obj = *psObjList_[static_cast<std::size_t>(at)];
    if (change.kind == u'D') {
        ApplyValueText(obj, change.payload); // shown even when the text did not fit
        markChanged(obj);
    } else if (change.kind == u'V') {
        ApplyVisibility(obj, change.payload);
        markChanged(obj);
    } else if (change.kind == u'S') {
        if (ApplyDevState(obj, change.payload)) markChanged(obj, true);
    }
}

void TLumaraMainF::markChanged(TPSObj& obj, bool stateMark) {
    tick_->markChanged(obj, stateMark); // a stopped tick (a close) is not woken
}

void TLumaraMainF::showChangedObjects() {
    const std::vector<int> changed = tick_->takeChanged();
    for (const int at : changed) {
        if (at < 0 || at >= static_cast<int>(psObjList_.size())) continue;
        TPSObj& obj = *psObjList_[static_cast<std::size_t>(at)];
        for (QPointer<TLumaraShowF>& window : viewWindows_) {
            if (!window) continue;
            window->ShowObj(obj);
            if (obj.RefreshState) window->showStateMark(obj);
        }
        obj.Refresh = false;
        obj.RefreshState = false;
    }
}

} // namespace lumara
