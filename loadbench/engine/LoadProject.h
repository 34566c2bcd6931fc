#pragma once
// The project the load runs use: objects in groups of ten, six with an integer
// datapoint on the central ("D<i>"), two plain numbers ("V<i>") and two macros
// ("M<i>") that count one of the numbers up, every fifth macro once a minute.
// Object i owns variable i.
//
// DenseProject: the same objects, names and devices, each with a second
// variable (a counter, variable objects + i), a description and a unit; every
// tenth object has a time table and the macros test and count in a few
// statements, so the engine file holds about 240 bytes an object.
//
// EveryCycleProject: LoadProject whose first macro ("M9") runs every cycle
// (timer bit 0x1), so sets wait for the ordinary cycle (no early cycles).

#include "common/EngineFileBuilder.h"

#include <string>
#include <vector>

namespace loadrun {

inline constexpr const char* kDatapoint = "ISTATE";

enginefile::Project LoadProject(int objects, int rpcPort);
enginefile::Project DenseProject(int objects, int rpcPort);
enginefile::Project EveryCycleProject(int objects, int rpcPort);
// The history benches' home: objects plain numbers "N<i>", each recorded
// through the history service when history is set.
enginefile::Project HistoryProject(int objects, int rpcPort, bool history);
// The object indices with a device, in order.
std::vector<int> DeviceObjects(int objects);
std::string ObjectName(int index);
std::string DeviceAddress(int index);

} // namespace loadrun
