// The channels and objects of a module new from the central's device record.
#pragma once

#include "config/model/ProjectModel.h"

#include <QString>

class ModuleImport;

// One channel of module with its object: the links every channel has. Nil when
// CreateObj refused the name (after its message and "Fehler bei Objekterstellung").
PDevice CreateChannelWithObject(ProjectModel& m, const PPSModul& module, const QString& name,
                                const QString& address);
// Creates the channels of the CHILDREN list of record; false when an object was
// refused (the module keeps the channels made so far).
bool CreateModuleChannels(ModuleImport& run, const PPSModul& module, const TModuleRec& rec,
                          const QString& record, const QString& ip, int port);
