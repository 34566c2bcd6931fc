// The channels of an analog sensor module as the editor lists them, and the
// module address carried by a channel address ("<module>:<channel>").
#pragma once

#include "config/model/ProjectModel.h"

#include <QList>
#include <QString>

#include <optional>

namespace quintor {

namespace analogrules {

struct ChannelEntry {
    QString text;    // the channel's value name or its object's name
    int deviceIndex; // index in the module's DeviceList
    bool byObjectName;
    bool operator==(const ChannelEntry&) const = default;
};

// The whole module (minChannel below 0): every channel, by its ValueName when it
// has one and its object is a number ('N' or 'F'), else by its object's name.
// A range minChannel..maxChannel: by ValueName when it has one, else by object
// name. Channels outside the module or without an object are left out.
QList<ChannelEntry> ChannelEntries(const TPSModul& module, int minChannel, int maxChannel);

// The module address of a channel address: the part before its ':'; nullopt
// without a ':' or with nothing before it (such an address moves nothing).
std::optional<QString> ModuleAddressOf(const QString& channelAddress);
// When channelAddress names another module address than the module's, the module
// and every channel holding a ':' move to it (each keeps its ':' and up to four
// characters after it). True when the module moved.
bool MoveModuleAddress(TPSModul& module, const QString& channelAddress);
// A channel's address after the module address changed to newAddress: its ':' and
// up to three characters after it, or ':' and its number from 1 when it has no ':'.
QString ChangedChannelAddress(const QString& newAddress, const QString& oldChannelAddress, int index);

} // namespace analogrules

} // namespace quintor
