/*
 * Keeps one ordered list of named hook sets; at each stage of a project's life RunEach walks it
 * and calls the hook selected by a member pointer, skipping empty ones.
 */
#include "engine/core/ProjectStateHooks.h"

#include <algorithm>

namespace {

std::vector<TProjectStateHooks>& Hooks() {
    // Built at first use, so the core's sets are in place before the first one is added.
    static std::vector<TProjectStateHooks> hooks = CoreProjectStateHooks();
    return hooks;
}

// The loop walks the live list, so a hook must not add or remove sets.
template <typename Member> void RunEach(Member member) {
    for (const TProjectStateHooks& hooks : Hooks())
        if (const std::function<void()>& hook = hooks.*member) hook();
}

} // namespace

void AddProjectStateHooks(TProjectStateHooks hooks) {
    std::vector<TProjectStateHooks>& all = Hooks();
    auto same = std::find_if(all.begin(), all.end(), [&](const auto& h) { return h.Name == hooks.Name; });
    // A replaced set keeps its place, so the running order does not change.
    if (same != all.end())
        *same = std::move(hooks);
    else
        all.push_back(std::move(hooks));
}

void RemoveProjectStateHooks(std::string_view name) {
    std::erase_if(Hooks(), [&](const TProjectStateHooks& h) { return h.Name == name; });
}

void RunProjectResetHooks() {
    RunEach(&TProjectStateHooks::Reset);
}

void RunProjectLoadedHooks() {
    RunEach(&TProjectStateHooks::Loaded);
}

void RunProjectInitHooks() {
    RunEach(&TProjectStateHooks::Init);
}

void RunProjectReleaseHooks() {
    RunEach(&TProjectStateHooks::Release);
}
