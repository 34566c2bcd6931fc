// A HomeMatic module's address and its channels' addresses ("<module>:<channel>"):
// the move of the whole module when a channel's address gets another module part,
// and the address change after a device exchange.
#pragma once

#include <QString>

namespace quintor {

class ProjectModel;
class TPSModul;

namespace hmkeys {

// The channel address with the module part newModule: its own ':' and up to
// maxSuffix following characters, or ':' and index + 1 when it has no ':'.
QString ChannelAddress(const QString& newModule, const QString& old, int index, int maxSuffix);

// When channelAddress (the shown channel's address) names another module part
// than the module's AdrS, the module and every channel move to it; true when
// they moved. An address without ':' (or with an empty module part) moves nothing.
bool MoveModuleToChannelAddress(TPSModul& module, const QString& channelAddress);

// "Adresse ä&ndern": the warning, the new address (at most 32 characters), the
// module's AdrS and SerNo and every channel's module part; true when changed.
bool AskAndChangeModuleAddress(ProjectModel& m, TPSModul& module);

} // namespace hmkeys

} // namespace quintor
