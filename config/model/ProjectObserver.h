// Windows that mirror parts of the model (the settings window's view list and
// preview) register here to hear when the model empties them.
#pragma once

namespace quintor {

class ProjectObserver {
public:
    virtual ~ProjectObserver() = default;
    // ViewList was emptied.
    virtual void viewListCleared() {}
    // The project was cleared: previews and picture paths go.
    virtual void projectCleared() {}
    // The debug entries were emptied.
    virtual void debugEntriesCleared() {}
    // A gateway or FHZ entry was added, renamed, changed or removed.
    virtual void interfacesChanged() {}
};

} // namespace quintor
