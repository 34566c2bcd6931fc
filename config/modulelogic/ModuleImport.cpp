/*
 * Reads the device list of a central or gateway and brings its devices into the project. The text
 * is split into records: a device record creates a module with its channels or rebinds a known
 * one, and other records go on to the existing channels' step. What could not be imported, was
 * left out or changed gateway is collected in lists that last for the whole run, so startRun comes
 * before the first list. After a list the channel counts of the modules are brought into line with
 * what was really created.
 */
#include "config/modulelogic/ModuleImport.h"

#include "config/model/ObjectOperations.h"
#include "config/modulelogic/DeviceListRecords.h"
#include "config/modulelogic/ModuleChannels.h"
#include "config/modulelogic/ModuleNaming.h"

namespace quintor {

namespace {

bool isVirtual(const QString& address, const QString& type) {
    return address.toUpper().startsWith(QStringLiteral("BIDCOS")) ||
           type.startsWith(QStringLiteral("HmIP-RCV-50"));
}

// Characters below 32 or above 255 become 'X'; empty gives the address.
QString cleanName(QString name, const QString& address) {
    for (QChar& c : name)
        if (c.unicode() < 32 || c.unicode() > 255) c = u'X';
    return name.isEmpty() ? address : name;
}

} // namespace

QString DeviceListFailure(const QString& address, int port, const QString& reply) {
    const QString head =
        QStringLiteral("Die Geräteliste von %1 (Port %2) wurde nicht gelesen: ").arg(address).arg(port);
    // Drops everything up to the first colon: "ERROR: no answer" leaves "no answer". Without a
    // colon indexOf gives -1, and the whole reply stays.
    const QString said = reply.mid(reply.indexOf(u':') + 1).trimmed();
    if (said.startsWith(QLatin1String("no answer")) || said.startsWith(QLatin1String("keine Antwort")))
        return head + QStringLiteral("keine Antwort.");
    if (said.startsWith(QLatin1String("no connection")))
        return head + QStringLiteral("die Verbindung wurde nicht angenommen.");
    if (said.startsWith(QLatin1String("address "))) return head + QStringLiteral("die Adresse ist ungültig.");
    if (said.startsWith(QLatin1String("Skervil.DLL not loaded")))
        return head + QStringLiteral("die Kommunikationsbibliothek ist nicht geladen.");
    // A fault of the central: its own words, bounded.
    return head + QStringLiteral("die Zentrale meldet „%1“.").arg(said.left(200));
}

ModuleImport::ModuleImport(ProjectModel& m, QString programDir, ImportPeer peer, DeviceTypeServices types)
    : m_(m), programDir_(std::move(programDir)), peer_(std::move(peer)), types_(std::move(types)) {}

// DeviceDataFromCent is emptied here, so names have to be filled in after this call and before a
// list is imported; otherwise modules are named by their address. ImportVirtual stays as set.
void ModuleImport::startRun() {
    AutoCreateEMObjects = false;
    AutoCreateEMObjectsAsked = false;
    DeviceDataFromCent.clear();
    NotImported.clear();
    ChannelsLeftOut.clear();
    Notes.clear();
    Rebound.clear();
    ListsRead = 0;
    DevicesFound = 0;
    FailureShown = false;
}

THdwInterface* ModuleImport::gateway(int index) const {
    return index >= 0 && index < m_.HdwInterfList.count() ? m_.HdwInterfList.object(index) : nullptr;
}

QString ModuleImport::listAddress(int gatewayIndex) const {
    const THdwInterface* gw = gateway(gatewayIndex);
    // A negative index, or one without a gateway, means the central itself.
    return gatewayIndex < 0 || !gw ? m_.EinstData.IPCentr : gw->IPAdr;
}

void ModuleImport::CreateModulsfromCent(int gatewayIndex, int port, bool quiet) {
    const QString address = listAddress(gatewayIndex);
    if (!peer_.deviceList) return;
    ImportPeer::ListReply reply = peer_.deviceList(address, port, kFirstListBuffer);
    if (reply.result != 0) {
        if (reply.text.startsWith(QStringLiteral("ERROR"))) {
            if (!quiet) Notes << DeviceListFailure(address, port, reply.text);
            return;
        }
        // A positive result is taken as the size needed, and the list is read once more with 8 to
        // spare: 1000 asks for 1008. The sum is compared as long long, so a result near the int
        // limit cannot overflow.
        if (reply.result > 0 && static_cast<long long>(reply.result) + 8 < kListBufferLimit)
            reply = peer_.deviceList(address, port, reply.result + 8);
        // Reached by a negative result, a size beyond the limit and a failed second read alike; no
        // record is imported then.
        if (reply.result != 0) {
            m_.prompts().showMessage(MessageKind::Error, QStringLiteral("Speicherüberlauf"));
            FailureShown = true;
            afterList();
            return;
        }
    }
    ImportListText(address, gatewayIndex, port, reply.text);
}

void ModuleImport::ImportListText(const QString& ip, int gatewayIndex, int port, const QString& text) {
    LastDevice = 0;
    ++ListsRead;
    for (QString record : DeviceListRecords(text)) {
        const QString address = RecordValue(record, QStringLiteral("[ADDRESS:"));
        if (!ImportVirtual && isVirtual(address, RecordValue(record, QStringLiteral(",TYPE:")))) continue;
        if (IsDeviceRecord(record)) {
            ++DevicesFound;
            if (CreateModulFromCentRecord(ip, gatewayIndex, port, record) == -1) {
                const QString type = RecordValue(record, QStringLiteral(",TYPE:"));
                if (!type.isEmpty() && types_.readDeviceTypeFile)
                    types_.readDeviceTypeFile(QStringLiteral("SHM-") + type + QStringLiteral(".dev"), 2,
                                              gatewayIndex, address, DeviceDataFromCent);
                // Looked up again because the type file may have brought in the module; only an
                // address still without one is reported.
                if (!FindModulByAddress(address)) NotImported << unknownType(address, type);
            }
            continue;
        }
        CreateDevicesFromCentRecord(record, ip);
        // The LED channels' companions ("@" addresses) complete from a copy of the record.
        if (RecordValue(record, QStringLiteral(",PARENT_TYPE:")) == QLatin1String("HM-OU-LED16")) {
            record.insert(10, u'@');
            CreateDevicesFromCentRecord(record, ip);
        }
    }
    afterList();
}

QString ModuleImport::unknownType(const QString& address, const QString& type) const {
    bool named = false;
    const QString name =
        DeviceDataFromCent.isEmpty() ? QString() : NameFromList(DeviceDataFromCent, u'@', address, &named);
    const QString who = named && !name.isEmpty() ? address + QStringLiteral(" \"") + name + u'"' : address;
    return type.isEmpty() ? who + QStringLiteral(": ohne Gerätetyp")
                          : who + QStringLiteral(": Gerätetyp ") + type + QStringLiteral(" ist nicht im Katalog");
}

void ModuleImport::afterList() {
    for (int i = 0; i < m_.ModulList.count(); ++i) {
        TPSModul* module = m_.ModulList.object(i);
        if (!module) continue;
        module->Reseted = false;
        // The count is only lowered: a type with CntDev 4 whose device yielded 3 channels ends
        // with 3. It has to wait until the channels are made, since CreateModuleChannels uses
        // CntDev as its upper bound.
        if (module->DeviceList.size() < module->CntDev)
            module->CntDev = static_cast<std::uint16_t>(module->DeviceList.size());
    }
}

PPSModul ModuleImport::FindModulByAddress(const QString& address) const {
    for (int i = 0; i < m_.ModulList.count(); ++i)
        if (TPSModul* module = m_.ModulList.object(i); module && module->AdrS == address)
            return module->ModulP;
    return {};
}

// Searching on from the last hit plus 1 finds further devices with the same address; a negative
// start counts as 0.
int ModuleImport::FindDeviceByAddress(int start, const QString& address) const {
    for (int i = std::max(start, 0); i < m_.DevList.count(); ++i)
        if (const TDevice* d = m_.DevList.object(i); d && d->AdrS == address) return i;
    return -1;
}

// Returns 1 for a new module with its channels, 0 for a known address or a refused object, and -1
// when the catalogue has no usable type. After a refusal the new module stays in the project. Only
// -1 makes ImportListText try a type file.
int ModuleImport::CreateModulFromCentRecord(const QString& ip, int gatewayIndex, int port,
                                            const QString& record) {
    const QString address = RecordValue(record, QStringLiteral("[ADDRESS:"));
    const THdwInterface* gw = gateway(gatewayIndex);
    const QString gatewayName = gw ? gw->Name : QString();
    if (const PPSModul known = FindModulByAddress(address)) {
        // A known module follows the gateway that lists it now, channels included. When no gateway
        // is given, its old binding stays.
        if (gw && gw->Name != known->HdwInterf) {
            Rebound << QStringLiteral("%1: von %2 an %3")
                           .arg(known->Name,
                                known->HdwInterf.isEmpty() ? QStringLiteral("der Zentrale") : known->HdwInterf,
                                gw->Name);
            known->HdwInterf = gw->Name;
            for (const PDevice& d : known->DeviceList)
                if (d) d->HdwInterf = gw->Name;
        }
        return 0;
    }
    const QString type = RecordValue(record, QStringLiteral(",TYPE:"));
    const std::optional<TModuleRec> rec = FindModuleType(m_, type);
    if (!rec || rec->ModID == 0) return -1;

    QString name;
    if (!DeviceDataFromCent.isEmpty()) {
        name = cleanName(NameFromList(DeviceDataFromCent, u'@', address), address);
    } else if (address.startsWith(QStringLiteral("BidCoS-RF")) ||
               address.startsWith(QStringLiteral("BidCoS-Wir"))) {
        name = u'_' + gatewayName + u'_' + address;
    } else {
        // A leading digit gets an A before it: 0012 gives _A0012, ABC1 gives _ABC1. The test for
        // empty keeps at(0) within the text.
        name = u'_' + (address.isEmpty() || !address.at(0).isDigit() ? address : u'A' + address);
    }
    // An underscore, up to ten characters and the six of "Gruppe": CreateModuleChannels takes 16
    // characters from position 1 as the channel's name, so the two lengths belong together.
    if (rec->ModID == 6521) name = u'_' + name.mid(2, 10) + QStringLiteral("Gruppe");
    name = NumberedName(name, [this](const QString& n) { return m_.ModulList.contains(n); });

    const PPSModul module = CreateModule(m_, name);
    TPSModul& mod = *module;
    mod.AdrS = address;
    mod.SerNo = address;
    mod.IPPort = static_cast<std::uint16_t>(port);
    // CreateModuleChannels reads address, port, gateway and CntDev from the module, so the module
    // is filled before it runs.
    SetModuleFromRecord(mod, *rec, type, gatewayName);
    m_.ProjectChanged = true;
    const ChannelSource source{DeviceDataFromCent, peer_.paramSet, &ChannelsLeftOut};
    return CreateModuleChannels(m_, source, module, *rec, record, ip, port) ? 1 : 0;
}

} // namespace quintor
