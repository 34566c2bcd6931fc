// The steps that complete the tables after an engine or add-on file was
// read. They run while the loader holds EngineLock.
#pragma once

#include <vector>

#include "engine/core/file/EngineFileContext.h"

// Owner pointers from the variables' owner indices (an index outside ObjTable
// gives none); value and change-time variables that were named before their
// @VAR section was read.
void LinkVariableOwners(TEngineFileContext& ctx);
// ObjCount, or in projects of 1001 objects and more the objects with &PL lines.
int CountActiveObjects();
// Gives empty ObjTable slots an object, names nameless objects "Object <index>"
// and gives objects without a description " ". Returns the indices of the
// objects it named, for the log (written once EngineLock is released).
std::vector<int> NameObjects();
// Logs "Name set for object with index <i>" for each of them.
void LogNamedObjects(const std::vector<int>& indices);
// Devices without address or datapoint get " "; counter devices of type
// 2755, 2765, 2766 raise their owner's AV= divisor to at least 1.0.
void CompleteDevices();
// Objects listed in a module's MOB= get the module's index.
void SetModuleIndices();
// Bit 0 of IN= on the history-level and system-log objects.
void MarkLogSwitchObjects();
