/*
 * Builds the entries of the channel list and rewrites channel addresses. Entries carry their
 * device index, so skipped channels do not shift the others. MoveModuleAddress works in place on
 * the module and its devices, while ChangedChannelAddress only computes one text for the caller to
 * store.
 */
#include "config/hmanalog/rules/AnalogChannels.h"

namespace quintor {

namespace analogrules {

QList<ChannelEntry> ChannelEntries(const TPSModul& module, int minChannel, int maxChannel) {
    QList<ChannelEntry> entries;
    const int count = int(module.DeviceList.size());
    const bool whole = minChannel < 0;
    const int first = whole ? 0 : minChannel;
    // Cuts a range to the module: 2..9 of four channels ends at 3, and 7..8 gives last 3 below
    // first 7, so no entry.
    const int last = whole ? count - 1 : std::min(maxChannel, count - 1);
    for (int i = first; i <= last; ++i) {
        const TDevice* dev = module.DeviceList.at(i).get();
        if (!dev || !dev->ObjP) continue;
        const TPSObj& obj = *dev->ObjP;
        const bool number = obj.ObjArt == u'N' || obj.ObjArt == u'F';
        const bool byValue = !dev->ValueName.isEmpty() && (!whole || number);
        entries.append({byValue ? dev->ValueName : obj.ObjNam, i, !byValue});
    }
    // Channels listed alike (a thermostat's temperature and set point, both "°C")
    // are told apart by their object names.
    QStringList texts;
    // Counted on a copy of the texts, because the entries change in the loop: otherwise the second
    // of two "°C" entries would be found only once and stay bare.
    for (const ChannelEntry& e : entries) texts << e.text;
    for (ChannelEntry& e : entries) {
        if (e.byObjectName || texts.count(e.text) < 2) continue;
        const TPSObj& obj = *module.DeviceList.at(e.deviceIndex)->ObjP;
        e.text = obj.ObjNam + QStringLiteral(" (") + e.text + u')';
    }
    return entries;
}

std::optional<QString> ModuleAddressOf(const QString& channelAddress) {
    const qsizetype colon = channelAddress.indexOf(u':');
    if (colon <= 0) return std::nullopt;
    return channelAddress.left(colon);
}

bool MoveModuleAddress(TPSModul& module, const QString& channelAddress) {
    const std::optional<QString> address = ModuleAddressOf(channelAddress);
    if (!address || *address == module.AdrS) return false;
    module.AdrS = *address;
    for (const PDevice& dev : module.DeviceList) {
        if (!dev) continue;
        const qsizetype colon = dev->AdrS.indexOf(u':');
        // mid(colon, 5) is the ':' and four characters, so ABC0001234:12345678 becomes
        // NEW0000001:1234.
        if (colon >= 0) dev->AdrS = *address + dev->AdrS.mid(colon, 5);
    }
    return true;
}

QString ChangedChannelAddress(const QString& newAddress, const QString& oldChannelAddress, int index) {
    const qsizetype colon = oldChannelAddress.indexOf(u':');
    if (colon < 0) return newAddress + u':' + QString::number(index + 1);
    return newAddress + oldChannelAddress.mid(colon, 4);
}

} // namespace analogrules

} // namespace quintor
