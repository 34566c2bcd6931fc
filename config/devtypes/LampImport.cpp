/*
 * Turns the replies of lamp gateways into project modules. ParseHueLights walks a JSON body light
 * by light, ParseLightifyNodes a binary reply record by record, and both fetch the lamp type's
 * description through LampDescription, which keeps the last file in the LampImportRun. Unknown
 * lamps go to CreateLampModule, which fills a module from the description and has makeLampChannel
 * add its channels. A known Hue lamp is found by its unique id and bound to the given gateway; a
 * known Lightify lamp is found by its address and left alone.
 */
#include "config/devtypes/LampImport.h"

#include "common/qt/QtCp1252.h"
#include "common/qt/TextFields.h"
#include "config/devtypes/ChannelNames.h"
#include "config/devtypes/DescriptionValues.h"
#include "config/devtypes/DeviceTypeFile.h"
#include "config/devtypes/SysVarEntries.h"
#include "config/model/JsonReader.h"
#include "config/model/ObjectOperations.h"
#include "config/model/TypeTables.h"

namespace quintor {

namespace devtypes {

namespace {

QString gatewayName(const ProjectModel& m, int index) {
    const THdwInterface* g = LampGatewayAt(m, index);
    return g ? g->Name : QString();
}

// Linear search that passes over null entries. Lightify modules are made without a SerNo, so this
// address is what keeps a repeated import from adding the same lamp twice.
TPSModul* moduleWithAddress(const ProjectModel& m, const QString& address) {
    for (int i = 0; i < m.ModulList.count(); ++i)
        if (TPSModul* mod = m.ModulList.object(i); mod && mod->AdrS == address) return mod;
    return nullptr;
}

// Fills channel n of a lamp module; false when its object could not be made.
bool makeLampChannel(ProjectModel& m, const PPSModul& modCell, bool& listed, const QString& json,
                     const QString& channel, int busTyp) {
    TPSModul& mod = *modCell;
    QString name = mod.Name;
    // The module's name is the base for the object of each channel, so a lamp with several
    // channels needs the name adjusted in place before CreateObj takes it.
    UniqueObjName(m, name);
    const PPSObj objCell = CreateObj(m, name, true, true);
    if (!objCell) {
        m.prompts().showMessage(MessageKind::Error, QStringLiteral("Fehler bei Objekterstellung"));
        return false;
    }
    TPSObj& o = *objCell;
    o.ObjDescr = o.ObjNam;
    const PDevice devCell = PDevice::create(std::make_unique<TDevice>());
    TDevice& d = *devCell;
    d.OwnP = devCell;
    d.ObjP = objCell;
    d.BusTyp = busTyp;
    // Runs before the assignments below, so whatever it may put into AdrS, HdwInterf, HdwTyp or
    // ValueType is replaced by the values of the module and the channel.
    SetDeviceFromModule(d, o, modCell);
    d.AdrS = mod.AdrS;

    o.ObjTyp = TextValue(channel, QStringLiteral("object;type"));
    const QString key = TextValue(channel, QStringLiteral("object;defvisu"));
    o.TypInfoB = !key.isEmpty() ? StateInfoByAccessKey(m, key)
                                : TypPictByType(m, GetSepField(1, TypInfoByTypeCode(m, d.TypeCode)));
    if (!o.TypInfoB.isEmpty()) {
        o.TypInfo = TypInfoFromTypList(m, GetSepField(1, o.TypInfoB));
        // The type named by the channel wins; the first field of the type list only fills the gap.
        if (o.ObjTyp.isEmpty()) o.ObjTyp = GetSepField(1, o.TypInfo);
    }
    d.HdwTyp = IntValue(channel, QStringLiteral("kind"));
    o.HdwTyp = d.HdwTyp;
    d.ValueType = TextValue(channel, QStringLiteral("valkey"));
    d.HdwInterf = mod.HdwInterf;
    d.DevNam = o.ObjNam;
    mod.DeviceList.append(devCell);
    m.DevList.add(o.ObjNam, &d);
    // The flag belongs to CreateLampModule and is shared by the channels of one module. The first
    // channel adds the module to the project, later ones find the flag set, and the caller reads
    // from it whether there is at least one channel.
    if (!listed) {
        m.ModulList.add(mod.Name, &mod);
        listed = true;
    }
    o.DeviceP = devCell;

    const QString kind = TextValue(channel, QStringLiteral("object;kind"));
    const QChar k = kind.isEmpty() ? QChar() : kind.at(0);
    if (k == u'I' || k == u'F') {
        o.ObjArt = u'N';
        o.StartVal = TextValue(channel, QStringLiteral("object;startval"));
        if (o.StartVal.isEmpty()) o.StartVal = QStringLiteral("0");
        const QString range = RawValue(channel, QStringLiteral("object;range"));
        if (!range.isEmpty()) {
            // Array items count from 1, so a range [5,100] gives minVal 5 and maxVal 100. A lower
            // bound that is no number becomes 0, while an unreadable upper bound leaves maxVal as
            // it was.
            o.minVal = static_cast<float>(DecimalNumber(GetJSONArrayItem(range, 1)).value_or(0.0));
            if (auto v = DecimalNumber(GetJSONArrayItem(range, 2))) o.maxVal = static_cast<float>(*v);
        }
    } else if (k == u'U') {
        o.minVal = 0;
        const QString count = RawValue(channel, QStringLiteral("object;scount"));
        // A count of 4 sets maxVal to 4. A count of 1 or less is a valid number but leaves maxVal
        // untouched, and text that is no whole number sets it to 0.
        if (auto v = WholeNumber(count)) {
            if (*v > 1) o.maxVal = *v;
        } else {
            o.maxVal = 0;
        }
    }
    o.HdwKind = IntValue(channel, QStringLiteral("object;hdwkind"));
    o.DevCode = IntValue(channel, QStringLiteral("object;devcode"));
    o.ValCode = IntValue(channel, QStringLiteral("object;valcode"));
    // Replaces the "kind" copied into the object above. The device keeps "kind", so the two HdwTyp
    // values may differ from here on.
    o.HdwTyp = IntValue(channel, QStringLiteral("object;hdwtype"));
    o.BitInfos = IntValue(channel, QStringLiteral("object;bitinfos"));
    o.SysVars = TimeTableEntry() + u';';

    const QString vars = RawValue(json, QStringLiteral("vars"));
    // The "vars" array is read from the whole description, not from the channel, so all channels
    // of a lamp get the same entries behind the time table entry. The first empty item ends the
    // list.
    for (int i = 1; !vars.isEmpty(); ++i) {
        const QString element = GetJSONArrayItem(vars, i);
        if (element.isEmpty()) break;
        QString varName;
        o.SysVars += VarEntry(element, VarEntryRules{false, false}, varName);
    }
    return true;
}

} // namespace

const THdwInterface* LampGatewayAt(const ProjectModel& m, int index) {
    if (index < 0 || index >= m.HdwInterfList.count()) return nullptr;
    return m.HdwInterfList.object(index);
}

QString LampModuleName(const ProjectModel& m, const QString& name) {
    QString candidate = name;
    if (!m.ModulList.contains(candidate)) return candidate;
    for (int round = 0; round < 999; ++round) {
        const QString tail = candidate.right(3);
        // All three characters must be digits: "Lamp-12" does not count on to 13 but becomes
        // "Lamp-12_002".
        const auto number = tail.size() == 3 && tail.at(0).isDigit() && tail.at(1).isDigit() && tail.at(2).isDigit()
                                ? WholeNumber(tail)
                                : std::nullopt;
        if (number) {
            // Padding to three digits keeps the name countable in the next round, as in
            // "Lamp_002", "Lamp_003". "Lamp999" grows to "Lamp1000", whose last three digits then
            // count on to "Lamp1001".
            candidate = candidate.left(candidate.size() - 3) +
                        QStringLiteral("%1").arg(*number + 1, 3, 10, QLatin1Char('0'));
        } else {
            candidate += QStringLiteral("_002");
        }
        if (!m.ModulList.contains(candidate)) return candidate;
    }
    return {};
}

bool CreateLampModule(ProjectModel& m, int mode, const QString& address, const QString& name, const QString& type,
                      const QString& description, const QString& uniqueId, int gatewayIndex) {
    const QString moduleName = LampModuleName(m, name.trimmed().isEmpty() ? type : name);
    if (moduleName.isEmpty()) {
        m.prompts().showMessage(MessageKind::Error, QStringLiteral("Fehler bei Objekterstellung"));
        return false;
    }
    const PPSModul modCell = PPSModul::create(std::make_unique<TPSModul>());
    TPSModul& mod = *modCell;
    mod.ModulP = modCell;
    mod.Name = moduleName;
    mod.ModTyp = type;
    // AddHueLight recognises a lamp by this field on a later import, so the id has to be stored
    // exactly as it was read.
    mod.SerNo = mode == 500 ? uniqueId : QString();
    mod.AdrS = address;
    mod.IPPort = 0;
    mod.Bez = mod.Name;
    mod.ResName = TextValue(description, QStringLiteral("hdwmodule;pict"));
    mod.SysID = static_cast<std::uint16_t>(IntValue(description, QStringLiteral("hdwmodule;sysid")));
    mod.ModID = static_cast<std::uint32_t>(IntValue(description, QStringLiteral("hdwmodule;modid")));
    mod.ModIDStr = QString::number(mod.ModID);
    // Without the clamp the 16-bit cast would wrap: 65537 would become 1, and -1 would become
    // 65535 channels.
    mod.CntDev = static_cast<std::uint16_t>(
        std::clamp(IntValue(description, QStringLiteral("hdwmodule;devcnt")), 0, 0xFFFF));
    mod.AdrTyp = static_cast<std::uint8_t>(IntValue(description, QStringLiteral("hdwmodule;addrtype")));
    mod.AktModus = 1;
    mod.SyncInfo = 0;
    mod.EditPgm = TextValue(description, QStringLiteral("hdwmodule;editpgm"));
    const THdwInterface* gateway = LampGatewayAt(m, gatewayIndex);
    mod.HdwInterf = gateway ? gateway->Name : QString();
    mod.IPAdr = gateway ? gateway->IPAdr : QString();

    bool listed = false;
    const QString devices = RawValue(description, QStringLiteral("devices"));
    // The first channel that fails ends the loop, but those made before it stay and the module
    // still counts as created. A device count of 0 makes no channel at all and returns false
    // below.
    for (int n = 1; n <= mod.CntDev; ++n) {
        if (!makeLampChannel(m, modCell, listed, description, GetJSONArrayItem(devices, n),
                             gateway ? gateway->IType : 0))
            break;
    }
    if (!listed) {
        // No channel: the module never joined the project.
        PPSModul(modCell).free();
        return false;
    }
    // Brings the count in line with the channels that exist: with 3 announced and the third
    // failed, CntDev becomes 2.
    mod.CntDev = static_cast<std::uint16_t>(mod.DeviceList.size());
    m.ProjectChanged = true;
    return true;
}

QString LampDescription(ProjectModel& m, const DevTypeSession& s, LampImportRun& run, const QString& fileName) {
    if (fileName == run.lastFile) return run.description;
    // The name is stored before the read, so a failed read is remembered too and consecutive lamps
    // of one missing type report it once. Just the last file is held: types in the order A, A, B,
    // A cost three reads.
    run.lastFile = fileName;
    run.description.clear();
    const QString path = DeviceTypeFilePath(s.programDir, fileName);
    ++run.fileReads;
    if (ReadDeviceTypeText(m, path, run.description, false) == DevTypeRead::Missing && run.description.isEmpty()) {
        const QString shown = path.isEmpty() ? fileName : path;
        m.prompts().showMessage(MessageKind::Error,
                                QStringLiteral("Gerätetypdatei ") + shown + QStringLiteral(" nicht gefunden!"));
    }
    return run.description;
}

void AddHueLight(ProjectModel& m, const QString& address, const QString& light, const QString& description,
                 int gatewayIndex) {
    QString uniqueId = RawValue(light, QStringLiteral("uniqueid"));
    if (uniqueId == kJsonStructureError) uniqueId.clear(); // no value: matches nothing
    const QString gateway = gatewayName(m, gatewayIndex);
    // An empty id must not enter the search, because modules made in mode 600 have an empty SerNo
    // and the first of them would be taken for this light.
    if (!uniqueId.isEmpty()) {
        for (int i = 0; i < m.ModulList.count(); ++i) {
            TPSModul* mod = m.ModulList.object(i);
            if (!mod || mod->SerNo != uniqueId) continue;
            mod->HdwInterf = gateway;
            for (int c = 0; c < mod->CntDev && c < mod->DeviceList.size(); ++c) {
                TDevice* d = mod->DeviceList[c].get();
                if (!d || d->AdrS.isEmpty()) continue;
                d->HdwInterf = gateway;
                // Swaps the gateway part and keeps the lamp number behind the colon: "Old:3"
                // becomes "New:3". Channels without an address were skipped above and keep their
                // old gateway name too.
                d->AdrS = gateway + u':' + GetDelimField(2, d->AdrS, u':');
            }
            m.ProjectChanged = true;
            return;
        }
    }
    QString name = TextValue(light, QStringLiteral("name"));
    // The reader's error text must not end up as a module name; with an empty name
    // CreateLampModule falls back to the type.
    if (name == kJsonStructureError) name.clear();
    CreateLampModule(m, 500, address, name, TextValue(light, QStringLiteral("type")), description, uniqueId,
                     gatewayIndex);
}

void ParseHueLights(ProjectModel& m, const DevTypeSession& s, const QString& body, int gatewayIndex,
                    LampImportRun* given) {
    LampImportRun own;
    LampImportRun& run = given ? *given : own;
    int n = 1;
    qsizetype consumed = 0;
    QString light = RawValue(body, QStringLiteral("1"));
    while (light != kJsonStructureError) {
        // The reader hands an object value out without its closing brace; with it
        // back, a value that ends the object (often "uniqueid") reads whole.
        const QString whole = light.startsWith(u'{') && !light.endsWith(u'}') ? light + u'}' : light;
        const QString type = TextValue(whole, QStringLiteral("type"));
        if (!type.isEmpty() && type != kJsonStructureError) {
            const QString description = LampDescription(m, s, run, TypeFileName(QStringLiteral("S5000-"), type));
            if (!description.isEmpty() && !light.isEmpty())
                AddHueLight(m, gatewayName(m, gatewayIndex) + u':' + QString::number(n), whole, description,
                            gatewayIndex);
        }
        ++n;
        // Estimates how much of the body has been used: the value, the digits of the next number
        // and 4 characters around them. A first value of 965 characters in a body of 1000 gives
        // 970, which leaves 30, fewer than 32, and ends the loop without another search.
        consumed += light.size() + QString::number(n).size() + 4;
        if (body.size() - consumed < 32) break;
        light = RawValue(body, QString::number(n));
    }
}

bool LightifyKind(int kind, QString& fileName, QString& kindText) {
    switch (kind) {
    case 1:
    case 16:
        fileName = QStringLiteral("S5000-Osram-On-Off-plug-in-unit.dev");
        kindText = QStringLiteral("On/Off plug-in unit");
        return true;
    case 2:
        fileName = QStringLiteral("S5000-Osram-Color-temperature-light.dev");
        kindText = QStringLiteral("Color temperature light");
        return true;
    case 4:
        fileName = QStringLiteral("S5000-Osram-Dimmable-light.dev");
        kindText = QStringLiteral("Dimmable light");
        return true;
    case 10:
        fileName = QStringLiteral("S5000-Osram-Extended-color-light.dev");
        kindText = QStringLiteral("Extended color light");
        return true;
    default:
        // Both texts keep what they held, so a caller may use them only after true.
        return false;
    }
}

void ParseLightifyNodes(ProjectModel& m, const DevTypeSession& s, const QByteArray& reply, int gatewayIndex,
                        LampImportRun* given) {
    constexpr int kFirst = 11;
    constexpr int kRecord = 50;
    if (reply.size() < 2) return;
    // The length field counts the bytes after its own two (as in the probe).
    const int announced = static_cast<unsigned char>(reply[0]) | (static_cast<unsigned char>(reply[1]) << 8);
    const int length = static_cast<int>(std::min<qsizetype>({announced + 2, reply.size(), 65535}));
    LampImportRun own;
    LampImportRun& run = given ? *given : own;
    for (int i = 0; kFirst + kRecord * (i + 1) <= length; ++i) {
        const int record = kFirst + kRecord * i;
        QString fileName, kindText;
        if (!LightifyKind(static_cast<unsigned char>(reply[record + 10]), fileName, kindText)) continue;
        const QString description = LampDescription(m, s, run, fileName);
        if (description.isEmpty()) continue;
        // The number is the record's position, skipped records included, so a lamp's address does
        // not depend on whether the records before it were usable.
        const QString address = gatewayName(m, gatewayIndex) + u':' + QString::number(i + 1);
        if (moduleWithAddress(m, address)) continue;
        // The name may take the last 24 bytes of the record. It can fill them without a closing
        // zero, so the search must also stop at the record's end.
        const int from = record + 26;
        const int end = record + kRecord;
        int to = from;
        while (to < end && reply[to] != '\0') ++to;
        const QString name = fromCp1252(std::string_view(reply.constData() + from, static_cast<size_t>(to - from)));
        CreateLampModule(m, 600, address, name, kindText, description, QString(), gatewayIndex);
    }
}

} // namespace devtypes

} // namespace quintor
