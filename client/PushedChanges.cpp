// The engine's pushed changes: the main window takes them from the library as
// records and applies them in their order, at once on the library's change notice
// after a rest of the update tick, else at the tick, which paints what they changed.

#include "client/LumaraMainF.h"
#include "client/model/ChangeList.h"
#include "comm/qt/SkervilChanges.h"

namespace lumara {

void TLumaraMainF::takePushedChanges() {
    // While the client waits for a new engine the changes stay in the library; the
    // tick takes them when it shows views again.
    if (waitingForNewDravix_ || closing_ || !library_.loaded()) {
        changesWaiting_ = true;
        return;
    }
    changesWaiting_ = false;
    std::vector<PushedChange> changes;
    for (const SkervilChange& taken : TakeSkervilChanges(library_))
        if (auto change = ReadPushedChange(taken.index, taken.text)) changes.push_back(*change);
    applyChanges(changes);
}

} // namespace lumara
