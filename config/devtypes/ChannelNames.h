// Names of new channel objects and modules: the shared naming rule of the module
// logic (UniqueObjName, NumberedName) and the character rule of names read from
// the central.
#pragma once

#include "config/modulelogic/ModuleNaming.h"

#include <QString>

namespace quintor {

namespace devtypes {

// Every character above code 255 becomes 'X'.
QString WideToX(QString text);

} // namespace devtypes

} // namespace quintor
