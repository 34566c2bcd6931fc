// Per-part hooks into the life of a loaded project, so the loader, the engine
// initialisation and the release of the tables call every part without
// knowing it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Hooks of one part of the engine into the life of a loaded project. Each
// hook may be empty.
//   Reset   before an engine file is read, on the loading thread while it
//           holds EngineLock exclusively (must not take EngineLock): back to
//           the state of a project without the part.
//   Loaded  after an engine file was read and linked, still under the
//           loader's exclusive EngineLock (must not take EngineLock): state
//           sized by the new tables, in place before any request can reach them.
//   Init    at every engine initialisation after a load, on the main thread
//           before the execution thread starts; the RPC server may already
//           answer, so state it reads is changed under the lock it takes.
//   Release when the tables are freed, holding EngineLock exclusively.
// Hooks run in the order their parts were added; the engine core's own parts
// come first. Add them at program start, before RunEngine, like the steps:
//   AddProjectStateHooks({.Name = "mail", .Reset = ..., .Init = ...});
// A second set under a name already added replaces the first.
struct TProjectStateHooks {
    std::string Name;
    std::function<void()> Reset = {};
    std::function<void()> Loaded = {};
    std::function<void()> Init = {};
    std::function<void()> Release = {};
};
void AddProjectStateHooks(TProjectStateHooks hooks);
// Removes the named set (a service torn down); nothing when there is none.
void RemoveProjectStateHooks(std::string_view name);
void RunProjectResetHooks();
void RunProjectLoadedHooks();
void RunProjectInitHooks();
void RunProjectReleaseHooks();
// The engine core's own sets, first in the list (start/CoreProjectHooks.cpp).
std::vector<TProjectStateHooks> CoreProjectStateHooks();
