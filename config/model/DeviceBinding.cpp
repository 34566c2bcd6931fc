/*
 * Creates and edits the links between an object, its device and the module carrying that device,
 * and keeps references by interface name consistent. Object and device point to each other through
 * cells, the device also points to its module, and the module lists its devices. Channel data is
 * read into a ChannelSettings copy and reaches the device when that copy is applied.
 */
#include "config/model/DeviceBinding.h"

#include "common/qt/TextFields.h"

namespace quintor {

using namespace Qt::StringLiterals;

namespace {
// Indexed by busIndex, so the order must agree with ChannelBuses and with the switch in
// ReadChannelSettings: 2001 is index 0 in both directions.
constexpr int BusTypes[] = {2001, 2000, 2010, 1000};
} // namespace

QString DeviceBindingTexts::changeWarning() {
    return u"Dies ist eine spezielle Option für fortgeschrittene Benutzer.\rÄndern Sie die Harwdarezuordnung nur "
           u"wenn Sie ganz genau wissen was Sie tun, sonst funktioniert dieses Objekt nicht mehr.\rSie sollten das "
           u"Projekt vorsichtshalber vor der Änderung speichern. Wollen Sie die Hardwarezuordnung wirklich jetzt "
           u"ändern?"_s;
}

QString DeviceBindingTexts::newBindingWarning() {
    return u"Dies ist eine spezielle Option für fortgeschrittene Benutzer.\rDieses Objekt hat bisher keine "
           u"Hardwarezuordnung. Wenn eine Hardwarezuordnung vorgenommen wird liegt es in Ihrer Verantwortung "
           u"sicherzustellen, dass vorhandene Zuordnungen nicht beeinträchtigt werden.\rSie sollten das Projekt "
           u"vorsichtshalber vor der Änderung speichern.\rHardwarezuordnungen können nicht rückgängig gemacht "
           u"werden. Wenn Sie diesem Objekt jetzt eine Hardware zuordnen wollen antworten Sie mit \"Ja\". Wenn Sie "
           u"nicht sicher wissen ob das richtig ist antworten Sie mit \"Nein\"."_s;
}

// The position plus one is the device's HdwTyp: "Sensor" at index 1 is stored as 2.
const QStringList& ChannelKinds() {
    static const QStringList kinds = {u"Aktor"_s, u"Sensor"_s, u"Sensor + Aktor"_s};
    return kinds;
}

const QStringList& ChannelBuses() {
    static const QStringList buses = {u"BidCoS-RF"_s, u"Wired"_s, u"HmIP-RF"_s, u"IP"_s};
    return buses;
}

// Returns a nil cell when the object or module is gone or the object already has a live device. A
// DeviceP whose device was freed does not block a new binding.
PDevice BindObjectToModule(ProjectModel& m, const PPSObj& obj, const PPSModul& module) {
    TPSObj* o = obj.get();
    TPSModul* mod = module.get();
    if (!o || !mod || o->DeviceP) return {};
    // Fetched before the new device is appended, since the bus type, IDs and interface are copied
    // from it. Without a live predecessor those fields keep their initial values.
    const PDevice last = mod->DeviceList.isEmpty() ? PDevice() : mod->DeviceList.last();
    ++mod->CntDev;
    PDevice cell = PDevice::create(std::make_unique<TDevice>());
    TDevice& d = *cell;
    d.OwnP = cell;
    d.DevNam = o->ObjNam;
    // The object's and module's own cells are preferred; the passed ones serve while those are
    // nil.
    d.ObjP = o->OwnP.isNil() ? obj : o->OwnP;
    d.ModulP = mod->ModulP.isNil() ? module : mod->ModulP;
    d.AdrTyp = 1;
    d.FormatMsg = 0;
    d.DevCode = 0;
    d.HdwTyp = 2;
    d.OrdNo = o->OrdNo;
    d.SysID = mod->SysID;
    if (const TDevice* l = last.get()) {
        d.BusTyp = l->BusTyp;
        d.DevID = l->DevID;
        d.HdwInterf = l->HdwInterf;
        d.IPPort = l->IPPort;
    }
    o->DeviceP = cell;
    o->Format = 0;
    mod->DeviceList.append(cell);
    // The list gets a bare pointer; the cell owns the device.
    m.DevList.add(o->ObjNam, cell.get());
    return cell;
}

ChannelSettings ReadChannelSettings(const TPSModul& module, const TDevice& device) {
    ChannelSettings s;
    s.moduleName = module.Name;
    s.moduleAddress = module.AdrS;
    s.channel = GetCharField(2, device.AdrS, u':');
    s.valueKey = device.ValueType;
    // Unset types (0 or less) show as "Sensor + Aktor"; others are clamped, so 1 gives 0 and 5
    // gives 2.
    s.kindIndex = device.HdwTyp <= 0 ? 2 : qBound(0, device.HdwTyp - 1, 2);
    switch (device.BusTyp) {
    case 2000: s.busIndex = 1; break;
    case 2001: s.busIndex = 0; break;
    case 2010: s.busIndex = 2; break;
    default: s.busIndex = 3; break;
    }
    return s;
}

void ApplyChannelSettings(const TPSModul& module, TDevice& device, const ChannelSettings& s) {
    // Rebuilt from the module's address: "ABC" and " 3 " give "ABC:3", whose second field is what
    // ReadChannelSettings returns.
    device.AdrS = module.AdrS + u':' + s.channel.trimmed();
    device.ValueType = s.valueKey.trimmed();
    device.HdwTyp = s.kindIndex + 1;
    if (TPSObj* o = device.ObjP.get()) o->HdwTyp = device.HdwTyp;
    // An index outside the table, such as -1, leaves the bus type as it was.
    if (s.busIndex >= 0 && s.busIndex < 4) device.BusTyp = BusTypes[s.busIndex];
}

const THdwInterface* FindFhzInterface(const ProjectModel& m, const QString& name) {
    return name.trimmed().isEmpty() ? nullptr : m.FHZInterfList.find(name.trimmed());
}

// Returns the message to show, or an empty string when the name is free. Case is ignored, and own
// is skipped so that an interface can keep its name.
QString InterfaceNameTaken(const ProjectModel& m, const QString& name, const THdwInterface* own) {
    const auto taken = [&](const StringList<THdwInterface, true>& list) {
        for (int i = 0; i < list.count(); ++i)
            if (list.object(i) != own && list.text(i).compare(name, Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    if (taken(m.HdwInterfList))
        return u"Es gibt schon ein Gateway mit dem Namen %1. Module verweisen über den Namen auf ihr Gateway, "
               u"daher braucht jedes Gateway einen eigenen Namen."_s.arg(name);
    if (taken(m.FHZInterfList))
        return u"Es gibt schon ein FHZ-Interface mit dem Namen %1. Module verweisen über den Namen auf ihr "
               u"Interface, daher braucht jedes Interface einen eigenen Namen."_s.arg(name);
    return {};
}

void RenameInterfaceBindings(ProjectModel& m, const QString& oldName, const QString& newName) {
    if (oldName.isEmpty() || oldName == newName) return;
    // The colon belongs to the prefix: renaming "GW1" to "GW2" turns "GW1:A" into "GW2:A" but
    // leaves "GW10:A" alone.
    const QString oldPrefix = oldName + u':';
    const auto renamed = [&](QString& address) {
        if (address.startsWith(oldPrefix)) address = newName + address.mid(oldName.size());
    };
    for (int i = 0; i < m.ModulList.count(); ++i) {
        TPSModul* module = m.ModulList.object(i);
        if (!module) continue;
        // Remembered before HdwInterf is overwritten, because the devices below need it too.
        const bool moduleBound = module->HdwInterf == oldName;
        if (moduleBound) {
            module->HdwInterf = newName;
            renamed(module->AdrS);
        }
        for (const PDevice& device : module->DeviceList) {
            if (!device) continue;
            const bool bound = device->HdwInterf == oldName;
            if (bound) device->HdwInterf = newName;
            // Device addresses begin with the module's address, so they follow its rename even
            // when the device names another interface.
            if (bound || moduleBound) renamed(device->AdrS);
        }
    }
}

} // namespace quintor
