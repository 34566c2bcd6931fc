// The texts of the project printout that depend only on the model: an object's
// definition lines and the address texts of modules and channels.
#pragma once

#include "config/model/ProjectModel.h"

#include <QString>
#include <QStringList>

namespace quintor {

// The definition lines of an object, in printing order.
QStringList ObjectDefinitionLines(const TPSObj& obj);
// The views an object is placed in, joined by ", ".
QString ObjectViewNames(const TPSObj& obj);
// The address text of a system-2000 module, made from its first channel's address.
QString ModuleAddressText(const TPSModul& module);
// The address text of one channel of a multi-channel system-2000 module.
QString ChannelAddressText(const TPSModul& module, const TDevice& device);

} // namespace quintor
