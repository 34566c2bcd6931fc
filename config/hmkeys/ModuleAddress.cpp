/*
 * Keeps the addresses of a module and its channels in step. Both ways of changing them end in the
 * same loop, where ChannelAddress rebuilds each device's address from the module's new AdrS. They
 * differ in the source of that new part: a channel's address or the user's answer.
 */
#include "config/hmkeys/ModuleAddress.h"

#include "config/model/ModuleAddressChange.h"
#include "config/model/ProjectModel.h"

namespace quintor {

using namespace Qt::StringLiterals;

namespace hmkeys {

QString ChannelAddress(const QString& newModule, const QString& old, int index, int maxSuffix) {
    const qsizetype colon = old.indexOf(u':');
    if (colon < 0) return newModule + u':' + QString::number(index + 1);
    // The ':' takes one of the characters, hence + 1: with maxSuffix 3, "OLD:12345" gives
    // newModule + ":123".
    return newModule + old.mid(colon, maxSuffix + 1);
}

bool MoveModuleToChannelAddress(TPSModul& module, const QString& channelAddress) {
    const qsizetype colon = channelAddress.indexOf(u':');
    // Below 1 catches both a missing ':' (-1) and one at the very start (0).
    if (colon < 1) return false;
    const QString prefix = channelAddress.left(colon);
    if (prefix == module.AdrS) return false;
    module.AdrS = prefix;
    for (int i = 0; i < module.DeviceList.size(); ++i)
        if (TDevice* dev = module.DeviceList[i].get()) dev->AdrS = ChannelAddress(prefix, dev->AdrS, i, 4);
    return true;
}

bool AskAndChangeModuleAddress(ProjectModel& m, TPSModul& module) {
    if (!AskNewModuleAddress(m, module)) return false;
    const QString address = module.AdrS;
    for (int i = 0; i < module.DeviceList.size(); ++i)
        if (TDevice* dev = module.DeviceList[i].get()) dev->AdrS = ChannelAddress(address, dev->AdrS, i, 3);
    return true;
}

} // namespace hmkeys

} // namespace quintor
