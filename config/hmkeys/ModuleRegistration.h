// Registering every channel of a key module ("M&odul registrieren"): each channel's
// press datapoint at the chosen gateway; a refused first channel ends it, a later
// refused channel is tried once more at the central address after a second. The
// calls and pauses come from the caller, so the steps run without a window, and
// each answer may come later (the steps chain by callbacks).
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

// Each step hands its answer to its callback (at once or later); a step left
// empty counts as refused (a pause left empty as over at once).
struct ModuleRegistrationCalls {
    // reportValueUsageAtGateway at the gateway: done(true) when accepted.
    std::function<void(const ModuleChannel&, std::function<void(bool accepted)> done)> atGateway;
    // reportValueUsage at the central address: done(true) when accepted.
    std::function<void(const ModuleChannel&, std::function<void(bool accepted)> done)> atCentral;
    // then, ms later (a timer: the event loop goes on).
    std::function<void(int ms, std::function<void()> then)> after;
};

enum class ModuleRegistrationResult { Done, Aborted };

// Runs the steps one after the other and tells the user through prompts (errors,
// warnings, the final information for modId); done follows after the last one.
// prompts must outlive the steps.
void RegisterModule(const QList<ModuleChannel>& channels, std::uint32_t modId, ModuleRegistrationCalls calls,
                    UserPrompts& prompts, std::function<void(ModuleRegistrationResult)> done);

// The final information after the last channel.
QString ModuleRegisteredText(std::uint32_t modId);

} // namespace hmkeys

} // namespace quintor
