/*
 * Turns a device record into the channels and objects of a new module. The record's child
 * addresses are first narrowed to what the module type uses, then merged with the special entries
 * of the catalogue record, which add a name suffix, a unit and sometimes a fixed channel number.
 * One loop walks both sources, works out address and name, and has the linked pair of object and
 * device created. The module must already carry its address, gateway and CntDev, as CntDev limits
 * how many channels the loop makes.
 */
#include "config/modulelogic/ModuleChannels.h"

#include "common/qt/QtNumbers.h"
#include "config/model/ObjectOperations.h"
#include "config/modulelogic/DeviceListRecords.h"
#include "config/modulelogic/ModuleNaming.h"

#include <vector>

namespace quintor {

namespace {

struct SpecialEntry {
    QString suffix;
    QString unit;
    QString channel; // empty: none
};

// At most 33 entries "suffix{unit}#channel" separated by ';'.
std::vector<SpecialEntry> specialEntries(const TModuleRec& rec) {
    std::vector<SpecialEntry> entries;
    const QStringList parts = rec.ExtDevInfo.split(u';');
    for (int i = 0; i < rec.SpezDevCnt && i < parts.size() && i < 33; ++i) {
        QString text = parts[i];
        SpecialEntry e;
        // The channel is cut off first, then the unit, so what remains is the suffix: _T{C}#4
        // gives channel 4, unit C and suffix _T. At most five characters of the channel are kept.
        if (const qsizetype hash = text.indexOf(u'#'); hash >= 0) {
            e.channel = text.mid(hash + 1, 5);
            text.truncate(hash);
        }
        if (const qsizetype open = text.indexOf(u'{'); open >= 0) {
            const qsizetype close = text.indexOf(u'}', open);
            e.unit = text.mid(open + 1, close < 0 ? -1 : close - open - 1);
            text.truncate(open);
        }
        e.suffix = text;
        entries.push_back(e);
    }
    return entries;
}

QString unquote(QString s) {
    s = s.trimmed();
    s.remove(u'"');
    return s;
}

// Whether the type takes a single channel of its list (or none), so that its further
// special channels are on that channel.
bool takesOneChannel(const TModuleRec& rec) {
    switch (rec.ModID) {
    case 6701:
    case 6702:
    case 6706:
    case 6115:
    case 6116:
    case 6117:
    case 6316:
    case 6215:
    case 6606:
    case 6521:
    case 6660:
        return true;
    default:
        return false;
    }
}

// The single channel some module types take from their list.
QStringList selectChannels(const TModuleRec& rec, QStringList list, QString& currentAddress) {
    // Counts from 1: out of A:0, A:1, A:2 pick(3) takes A:2. A list that is too short gives no
    // channel at all.
    auto pick = [&list](int n) { return n <= list.size() ? QStringList{list[n - 1]} : QStringList{}; };
    switch (rec.ModID) {
    case 6701:
    case 6702:
        return pick(3);
    case 6706:
    case 6115:
    case 6116:
    case 6117:
        return pick(5);
    case 6316:
        return pick(4);
    case 6215:
        return pick(rec.ModulTyp.startsWith(QStringLiteral("HmIP-FDT")) ? 5 : 3);
    case 6606:
    case 6521:
        return pick(2);
    case 6660:
        // This type gets no list; the eleventh entry becomes the address its special entries build
        // on.
        if (list.size() >= 11) currentAddress = unquote(list[10]);
        return {};
    default:
        return list;
    }
}

// Reads up to two characters after the colon as the channel number: 8, 10 and 14 are kept, 9 and
// 12 are dropped, and so is an address without a number there.
bool keeps6884(const QString& address) {
    const qsizetype colon = address.indexOf(u':');
    const auto number = ParseIntText(address.mid(colon + 1, 2));
    if (!number) return false;
    const int n = *number;
    return n <= 8 || n == 10 || n == 14 || n == 18 || n == 22 || n == 26 || n == 30 || n == 34 || n == 38;
}

// Gives the device part with its colon, ready for a channel number: A:3 and A both give "A:".
QString upToColon(const QString& address) {
    const qsizetype colon = address.indexOf(u':');
    return colon < 0 ? address.trimmed() + u':' : address.left(colon + 1);
}

} // namespace

PDevice CreateChannelWithObject(ProjectModel& m, const PPSModul& module, const QString& name,
                                const QString& address) {
    // The object comes first, so a refused name leaves no device behind.
    const PPSObj obj = CreateObj(m, name, false, true);
    if (!obj) {
        m.prompts().showMessage(MessageKind::Error, QStringLiteral("Fehler bei Objekterstellung"));
        return {};
    }
    obj->OrdNo = NextOrdNo(m);
    obj->ObjDescr = obj->ObjNam;
    QString devNam = name;
    // Only the device gets the longer name: BidCoS_1 on gateway G1 becomes _G1_BidCoS_1, while the
    // object was created with the plain one.
    if (devNam.startsWith(QStringLiteral("BidCoS_"))) devNam = u'_' + module->HdwInterf + u'_' + devNam;
    const PDevice device = AddDevice(m, module, devNam);
    TDevice& d = *device;
    obj->DeviceP = device;
    d.ObjP = obj;
    d.OrdNo = obj->OrdNo;
    d.AdrS = address;
    d.IPPort = module->IPPort;
    d.DevBez = obj->ObjDescr;
    d.DevID = module->ModID;
    d.HdwInterf = module->HdwInterf;
    d.ExtPtr.clear();
    return device;
}

bool CreateModuleChannels(ProjectModel& m, const ChannelSource& run, const PPSModul& module,
                          const TModuleRec& rec, const QString& record, const QString& ip, int port) {
    QString current = module->AdrS;
    QStringList list = RecordChildren(record);
    list = selectChannels(rec, list, current);
    const std::vector<SpecialEntry> special = specialEntries(rec);
    std::size_t sp = 0;
    int listPos = 0;
    int created = 0;
    QString lastName = QStringLiteral("x");
    bool first = true;
    // Every turn uses up a list entry or a special entry; the bound only stops a
    // special entry that is skipped over and over.
    const int turns = static_cast<int>(list.size() + special.size()) + module->CntDev + 1;
    int turn = 0;
    // Example with CntDev 3, the list A:0, A:1, A:2 and one special entry with suffix _T and no
    // channel: A:0 is skipped, A:1 takes the suffix, A:2 becomes an ordinary channel, and the
    // fourth turn finds no address and ends the loop.
    while ((!lastName.isEmpty() || sp < special.size()) && created < module->CntDev && turn++ < turns) {
        QString address;
        if (rec.ModID == 6595) {
            const QString base = first && !list.isEmpty() ? unquote(list.first()) : current;
            address = upToColon(base) + (sp < special.size() ? special[sp].channel : QString());
            if (first) ++listPos;
        } else if (sp < special.size() && !special[sp].channel.isEmpty()) {
            // A fixed channel uses no list entry, so the next one waits for a later turn.
            address = upToColon(current) + special[sp].channel;
        } else {
            address = listPos < list.size() ? unquote(list[listPos]) : QString();
            ++listPos;
            if (address.isEmpty() && sp < special.size()) {
                // A device that lacks a channel of its type: no object on another channel.
                if (!takesOneChannel(rec)) {
                    if (run.missing)
                        for (std::size_t k = sp; k < special.size(); ++k)
                            *run.missing << module->AdrS + QStringLiteral(": Kanal für „") +
                                                special[k].suffix + QStringLiteral("“ fehlt in der Geräteliste");
                    break;
                }
                // Several special entries can thus end up on the one channel; UniqueObjName keeps
                // their objects apart.
                address = current;
            }
        }
        first = false;
        lastName = address;
        if (address.isEmpty()) break;
        // A skipped list entry leaves the special entry waiting for the next channel.
        if (address.endsWith(QStringLiteral(":0")) && rec.ModID != 6595) continue;
        current = address;
        QString name = address;
        if (rec.ModID == 6701 || rec.ModID == 6706 || rec.ModID == 6901)
            name.chop(2);
        else if (rec.ModID == 6660)
            name.chop(3);
        else if (rec.ModID == 6521)
            name = module->Name.mid(1, 16);
        if (rec.ModID == 6884 && !keeps6884(address)) continue;
        int meterType = 0;
        if (rec.ModID == 6901 && run.paramSet) {
            const QString set = run.paramSet(address, ip, QStringLiteral("MASTER"), port);
            // The character after METER_TYPE: decides the counter made below: 0, or no such entry,
            // gives the gas counter, another digit the energy counter. A character that is no
            // digit, or the end of the text, counts as 1 and so gives energy too.
            const qsizetype at = set.indexOf(QStringLiteral("METER_TYPE:"));
            if (at >= 0) {
                const QChar c = set.mid(at + 11, 1).isEmpty() ? QChar(u'x') : set.at(at + 11);
                meterType = c.isDigit() ? c.digitValue() : 1;
            }
        }
        const SpecialEntry* entry = sp < special.size() ? &special[sp] : nullptr;
        if (entry && (!name.endsWith(u'0') || rec.ModID == 6595)) name += entry->suffix;
        if (rec.ModID == 6320) name += QStringLiteral("_B");
        // A name from the list replaces the built one, suffix included, so this comes after the
        // suffixes and before the name is made unique.
        if (!run.names.isEmpty()) {
            bool found = false;
            const QString listed = NameFromList(run.names, u'&', address, &found);
            if (found) name = listed;
        }
        UniqueObjName(m, name);
        const PDevice device = CreateChannelWithObject(m, module, name, address);
        if (!device) return false;
        ++created;
        TPSObj& obj = *device->ObjP;
        if (rec.ModID == 6901) {
            if (meterType != 0) {
                device->ValueType = QStringLiteral("ENERGY_COUNTER");
                obj.HdwKind = obj.DevCode = 71;
                obj.ValCode = 171;
                obj.VUnit = QStringLiteral("kWh");
                obj.StartVal = QStringLiteral("0.000");
            } else {
                device->ValueType = QStringLiteral("GAS_ENERGY_COUNTER");
                device->ValueName = QStringLiteral("cbm");
                obj.HdwKind = obj.DevCode = 75;
                obj.ValCode = 175;
            }
        }
        if (entry) {
            if (!entry->unit.isEmpty()) obj.VUnit = entry->unit;
            ++sp;
        }
    }
    // A companion takes the address of an earlier channel with @ before it: with CntDev 32,
    // numbers 17 to 32 pair with DeviceList 0 to 15. The last two characters of the source's name,
    // _B when built above, give way to _L.
    if (rec.ModID == 6320 && module->CntDev > 16) {
        for (int k = 17; k <= module->CntDev && k - 17 < module->DeviceList.size(); ++k) {
            const PDevice source = module->DeviceList[k - 17];
            if (!source) continue;
            QString name = source->DevNam;
            name.chop(2);
            name += QStringLiteral("_L");
            UniqueObjName(m, name);
            if (!CreateChannelWithObject(m, module, name, u'@' + source->AdrS)) return false;
        }
    }
    return true;
}

} // namespace quintor
