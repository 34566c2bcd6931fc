// Registering every channel of a key module ("M&odul registrieren"): each channel's
// press datapoint at the chosen gateway; a refused first channel ends it, a later
// refused channel is tried once more at the central address after a second. The
// calls and pauses come from the caller, so the steps run without a window.
#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

namespace quintor {

class UserPrompts;

namespace hmkeys {

struct ModuleChannel {
    QString address; // the channel's AdrS
    int busTyp = 0;  // 2001 radio, 2010 HmIP
};

struct ModuleRegistrationCalls {
    // InterfaceReportValueUsage at the gateway: true when accepted.
    std::function<bool(const ModuleChannel&)> atGateway;
    // ReportValueUsage at the central address: negative when refused.
    std::function<int(const ModuleChannel&)> atCentral;
    // A pause that keeps the event loop.
    std::function<void(int ms)> pause;
};

enum class ModuleRegistrationResult { Done, Aborted };

// Runs the steps and tells the user through prompts (errors, warnings, the final
// information for modId).
ModuleRegistrationResult RegisterModule(const QList<ModuleChannel>& channels, std::uint32_t modId,
                                        const ModuleRegistrationCalls& calls, UserPrompts& prompts);

// The final information after the last channel.
QString ModuleRegisteredText(std::uint32_t modId);

} // namespace hmkeys

} // namespace quintor
