// The channels and objects of a module new from the central's device record.
#pragma once

#include "config/model/ProjectModel.h"

#include <QString>

#include <functional>

namespace quintor {

// What the channels of a new module take from the import run.
struct ChannelSource {
    QString names; // the central's name list; empty without names
    // The "MASTER" or other parameter set of a channel; may be empty.
    std::function<QString(const QString& channel, const QString& ip, const QString& key, int port)> paramSet;
    // Gets one line per special channel the device's list lacks (no object is made for it).
    QStringList* missing = nullptr;
};

// One channel of module with its object: the links every channel has. Nil when
// CreateObj refused the name (after its message and "Fehler bei Objekterstellung").
PDevice CreateChannelWithObject(ProjectModel& m, const PPSModul& module, const QString& name,
                                const QString& address);
// Creates the channels of the CHILDREN list of record; false when an object was
// refused (the module keeps the channels made so far). A type that takes its whole
// list gets no object for a special channel the list lacks.
bool CreateModuleChannels(ProjectModel& m, const ChannelSource& run, const PPSModul& module,
                          const TModuleRec& rec, const QString& record, const QString& ip, int port);

} // namespace quintor
