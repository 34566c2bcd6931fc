/*
 * Runs the optional hooks of the installed readers in one fixed order, skipping empty ones,
 * because calling an empty std::function throws.
 */
#include "engine/core/EngineFileReaders.h"

namespace {

template <typename Reader> void RunReset(const Reader& reader) {
    if (reader.Reset) reader.Reset();
}

template <typename Reader> void RunComplete(const Reader& reader) {
    if (reader.Complete) reader.Complete();
}

} // namespace

void TEngineFileReaders::ResetAll() const {
    RunReset(Views);
    RunReset(Presence);
    RunReset(MacroTimes);
    RunReset(MailAccounts);
    RunReset(TimeTable);
    RunReset(Devices);
}

void TEngineFileReaders::CompleteAll() const {
    RunComplete(Views);
    RunComplete(Presence);
    RunComplete(MacroTimes);
    RunComplete(MailAccounts);
    RunComplete(TimeTable);
    RunComplete(Devices);
}

TEngineFileReaders& EngineFileReaders() {
    // Built once, on first use; the returned reference lets modules install hooks into the shared
    // set.
    static TEngineFileReaders readers = MakeCoreReaders();
    return readers;
}
