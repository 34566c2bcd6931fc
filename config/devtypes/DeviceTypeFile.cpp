/*
 * Turns a JSON device description into a module with its channels in the project model.
 * ReadDeviceTypeFile takes the text from the session's cache or through ReadDeviceTypeText,
 * settles the module's name, fills the module and then calls makeChannel for one channel after
 * another until the count is reached or one fails. makeChannel names and creates the object,
 * builds its device and hooks both into the model. Mode 1 asks the user for the module's name,
 * mode 2 takes names from the central's list or builds them from the address. The module's fields
 * have to be set before the channels, which read them.
 */
#include "config/devtypes/DeviceTypeFile.h"

#include "common/LineScramble.h"
#include "common/ScrambledFile.h"
#include "common/qt/QtCp1252.h"
#include "common/qt/TextFields.h"
#include "config/devtypes/ChannelNames.h"
#include "config/devtypes/DescriptionValues.h"
#include "config/devtypes/SysVarEntries.h"
#include "config/model/JsonReader.h"
#include "config/model/ObjectOperations.h"
#include "config/model/TypeTables.h"

#include <QFile>
#include <QFileInfo>

#include <optional>

namespace quintor {

namespace devtypes {

namespace {

const QString kNameCaption = QStringLiteral("Eingabe");
const QString kNameLabel = QStringLiteral("Bezeichnung für das Modul");

QString readErrorText(const QString& path) {
    return QStringLiteral("Fehler beim Lesen der Gerätetypdatei ") + path + QStringLiteral("! Import abgebrochen");
}

QString tooManyNames(const QString& name) {
    return QStringLiteral("Objekt kann nicht angelegt werden, zu viele Bezeichner \"%1\", bitte vergeben Sie "
                          "eigene Namen")
        .arg(name);
}

// Mode 1: the user's name for the module; nothing when cancelled or every
// numbered default is taken.
std::optional<QString> askModuleName(ProjectModel& m, const QString& defaultName) {
    // Finds a free proposal first: with "Dimmer" and "Dimmer1" taken it offers "Dimmer2". The
    // default and its numbers 1 to 999 are tried before the message ends the search.
    QString candidate = defaultName;
    for (int i = 1; m.ModulList.contains(candidate); ++i) {
        if (i > 999) {
            m.prompts().showMessage(MessageKind::Error, tooManyNames(defaultName));
            return std::nullopt;
        }
        candidate = defaultName + QString::number(i);
    }
    QString name = candidate;
    // The prompt comes back until a name passes or the user cancels. A taken name stays in the
    // variable for the next round, a blank one is cleared.
    for (;;) {
        if (!m.prompts().inputText(kNameCaption, kNameLabel, name, 2, 64)) return std::nullopt;
        if (m.ModulList.contains(name))
            m.prompts().showMessage(MessageKind::Error, QStringLiteral("Dieser Eintrag existiert schon"));
        if (name.trimmed().isEmpty()) {
            m.prompts().showMessage(MessageKind::Error, QStringLiteral("Kein Name eingegeben"));
            name.clear();
        }
        // A name of blanks only was cleared above and so fails here too. An accepted name is
        // returned as typed, with its outer blanks.
        if (!name.isEmpty() && !m.ModulList.contains(name)) return name;
    }
}

QString gatewayName(const ProjectModel& m, int gatewayIndex) {
    // An index outside the list, such as -1, gives an empty name, so the module is made without a
    // gateway instead of reading past the list.
    if (gatewayIndex < 0 || gatewayIndex >= m.HdwInterfList.count()) return {};
    const THdwInterface* g = m.HdwInterfList.object(gatewayIndex);
    return g ? g->Name : QString();
}

// The name of channel n's object, before it is created.
QString channelObjectName(const ProjectModel& m, const DevTypeSession& s, int mode, const TPSModul& mod,
                          const TDevice& d, const QString& channel, bool& fromCentral) {
    fromCentral = false;
    const QString fileName = TextValue(channel, QStringLiteral("object;name"));
    if (mod.SysID == 6000 && mode == 2 && !s.DeviceDataFromCent.isEmpty()) {
        // The output address wins over the channel's own one; makeChannel picks the same one for
        // the description, so name and description come from the same entry.
        const QString address = d.AdrSOutput.isEmpty() ? d.AdrS : d.AdrSOutput;
        // The '&' picks channel entries, as modules stand under '@', and the '=' keeps "ABC:1"
        // from matching the entry of "ABC:10".
        QString name = GetKeyFieldSep(u'&' + address + u'=', s.DeviceDataFromCent, u';');
        UniqueObjName(m, name);
        // "Unbenannt" counts as no name from the central: the file's name takes its place and
        // fromCentral stays false, so the description comes from the file too.
        if (name == QLatin1String("Unbenannt")) {
            name = fileName;
        } else {
            fromCentral = true;
        }
        return NumberedName(name, [&m](const QString& n) { return m.ObjList.contains(n); });
    }
    // Without the central's list an imported channel carries its module's address to tell equal
    // devices apart: address "12" and file name "Taster" give "A12Taster".
    QString name = mod.SysID == 6000 && mode == 2 ? u'A' + mod.AdrS + fileName : fileName;
    UniqueObjName(m, name);
    return name;
}

// Minimum and maximum from a two-element array; the minimum is 0 when it is no
// number, the maximum stays when it is none. False without a range.
bool applyRange(const QString& channel, TPSObj& o, bool& secondEmpty) {
    // Array items count from 1: "[5,100]" gives 5 and 100, while "[5]" sets the minimum to 5,
    // leaves the maximum alone and reports the second item as empty. secondEmpty tells a missing
    // maximum from an unreadable one.
    const QString range = RawValue(channel, QStringLiteral("object;range"));
    secondEmpty = true;
    if (range.isEmpty()) return false;
    o.minVal = DecimalNumber(GetJSONArrayItem(range, 1)).value_or(0.0);
    const QString second = GetJSONArrayItem(range, 2);
    secondEmpty = second.isEmpty();
    if (auto v = DecimalNumber(second)) o.maxVal = *v;
    return true;
}

// Fills channel n and its object from the channel's description; false when the
// object could not be made.
bool makeChannel(ProjectModel& m, DevTypeSession& s, int mode, const PPSModul& modCell, const QString& json,
                 const QString& channel) {
    TPSModul& mod = *modCell;
    TDevice probe; // the addresses, known before the object's name
    // In an import, module "ABC" with channel "1" and oc "2" gives the addresses "ABC:1" and
    // "ABC:2". In mode 1 both stay empty.
    if (mode == 2) {
        probe.AdrS = mod.AdrS + u':' + TextValue(channel, QStringLiteral("channel"));
        const QString oc = TextValue(channel, QStringLiteral("oc"));
        if (!oc.isEmpty()) probe.AdrSOutput = mod.AdrS + u':' + oc;
    }
    bool fromCentral = false;
    const QString name = channelObjectName(m, s, mode, mod, probe, channel, fromCentral);
    // A blank name never reaches CreateObj; it ends in the same message as an object that could
    // not be created. Nothing has been added to the module's device list by then, which the
    // caller's count relies on.
    const PPSObj objCell = name.trimmed().isEmpty() ? PPSObj() : CreateObj(m, name, true, true);
    if (!objCell) {
        m.prompts().showMessage(MessageKind::Error, QStringLiteral("Fehler bei Objekterstellung") +
                                                        QStringLiteral(" - Fehler in JSON-Struktur oder Anzahl "
                                                                       "Devices falsch"));
        return false;
    }
    TPSObj& o = *objCell;
    // The description takes the list's text as it stands, so it keeps the central's wording even
    // where the object's name had to be numbered.
    o.ObjDescr = fromCentral ? GetKeyFieldSep(u'&' + (probe.AdrSOutput.isEmpty() ? probe.AdrS : probe.AdrSOutput) + u'=',
                                              s.DeviceDataFromCent, u';')
                             : TextValue(channel, QStringLiteral("object;descr"));

    const PDevice devCell = PDevice::create(std::make_unique<TDevice>());
    TDevice& d = *devCell;
    d.OwnP = devCell;
    d.ObjP = objCell;
    d.AdrS = probe.AdrS;
    d.AdrSOutput = probe.AdrSOutput;
    d.CreateSource = u'J';
    d.AdrTyp = 1;
    d.FormatMsg = 0;
    d.DevCode = IntValue(channel, QStringLiteral("devcode"));

    // Without this field the object keeps the value it already has. A field that is no number
    // falls back to the module's EditPgm, and to 0 if that is none either.
    const QString editPgm = RawValue(channel, QStringLiteral("object;editpgm"));
    if (!editPgm.isEmpty())
        o.EditPgm = WholeNumber(editPgm).value_or(WholeNumber(mod.EditPgm).value_or(0));
    d.TypeCode = TextValue(channel, QStringLiteral("object;typedef"));

    // A visualisation key decides the type information, defvisu before specvisu. Only without both
    // is it derived from TypeCode, which must be set by now.
    QString key = TextValue(channel, QStringLiteral("object;defvisu"));
    if (key.isEmpty()) key = TextValue(channel, QStringLiteral("object;specvisu"));
    o.TypInfoB = !key.isEmpty() ? StateInfoByAccessKey(m, key)
                                : TypPictByType(m, GetSepField(1, TypInfoByTypeCode(m, d.TypeCode)));
    // With no type information ObjTyp stays as it is; if it is empty, the step further down fills
    // it from "object;type".
    if (!o.TypInfoB.isEmpty()) {
        o.ObjTyp = GetSepField(1, o.TypInfoB);
        o.TypInfo = TypInfoFromTypList(m, o.ObjTyp);
    }

    // Has to follow the setting of ObjDescr, which is copied into the device here.
    SetDeviceFromModule(d, o, modCell);
    // Device and object start with the same kind. A non-zero "object;hdwtype" further down changes
    // the object's alone, so the two may differ afterwards.
    d.HdwTyp = IntValue(channel, QStringLiteral("kind"));
    o.HdwTyp = d.HdwTyp;
    d.BusTyp = IntValue(json, QStringLiteral("hdwmodule;bustype"));
    if (d.BusTyp == 10000) d.Method = TextValue(channel, QStringLiteral("method"));
    o.HdwConfirm = IntValue(channel, QStringLiteral("hdwreq"));
    d.ValueType = TextValue(channel, QStringLiteral("valkey"));
    d.MultiMode = TextValue(channel, QStringLiteral("multimode"));
    d.ValueName = TextValue(channel, QStringLiteral("valname"));
    o.HdwKind = IntValue(channel, QStringLiteral("object;hdwkind"));
    // The object's own code comes first, then the channel's, and a result of 0 gives way to
    // HdwKind: no object code, channel code 0 and hdwkind 7 give 7.
    o.DevCode = WholeNumber(RawValue(channel, QStringLiteral("object;devcode"))).value_or(d.DevCode);
    if (o.DevCode == 0) o.DevCode = o.HdwKind;
    o.ValCode = IntValue(channel, QStringLiteral("object;valcode"));
    if (const int t = IntValue(channel, QStringLiteral("object;hdwtype")); t != 0) o.HdwTyp = t;

    // The default depends on the device's kind, not on the object's possibly changed one. A
    // readable "object;exe" replaces it, even with 0.
    o.ExecEvent = d.HdwTyp == 2 && mod.SysID == 6000 ? 4 : 0;
    if (auto exe = WholeNumber(RawValue(channel, QStringLiteral("object;exe"))))
        o.ExecEvent = static_cast<std::uint16_t>(*exe);
    // Only a positive reset value counts, and it never overwrites an AllVal that is already set.
    if (auto reset = WholeNumber(RawValue(channel, QStringLiteral("object;reset"))); reset && *reset > 0 && o.AllVal == 0)
        o.AllVal = *reset;
    d.HdwInterf = mod.HdwInterf;
    d.DevNam = o.ObjNam;
    // The module's list and the object hold the device's cell, while DevList gets its plain
    // address under the object's final name.
    mod.DeviceList.append(devCell);
    m.DevList.add(o.ObjNam, &d);
    o.DeviceP = devCell;

    o.Format = IntValue(channel, QStringLiteral("object;dc"));
    o.StartVal = QStringLiteral("0");
    const QString kind = TextValue(channel, QStringLiteral("object;kind"));
    if (!kind.isEmpty()) {
        const QChar k = kind.at(0);
        bool secondEmpty = true;
        // These three letters are all stored as 'N'. Without a start value one is built from the
        // decimals: Format 2 gives "0.00", Format 0 gives "0".
        if (k == u'I' || k == u'F' || k == u'N') {
            o.ObjArt = u'N';
            o.StartVal = TextValue(channel, QStringLiteral("object;startval"));
            if (o.StartVal.isEmpty()) o.StartVal = o.Format > 0 ? QStringLiteral("0.") + QString(o.Format, u'0') : QStringLiteral("0");
            applyRange(channel, o, secondEmpty);
        } else if (k == u'U') {
            o.ObjArt = u'U';
            o.minVal = 0;
            // A state count sets the maximum directly and the range is then not read. Otherwise
            // the range applies, and one without a second item lifts a maximum of 0 to 1.
            if (auto count = WholeNumber(RawValue(channel, QStringLiteral("object;scount")))) {
                o.maxVal = *count;
            } else if (applyRange(channel, o, secondEmpty) && secondEmpty && o.maxVal == 0) {
                o.maxVal = 1;
            }
            // A start value still at its default becomes the name of a state of the object's type,
            // so ObjTyp must be known before this step.
            if (o.StartVal == QLatin1String("0")) o.StartVal = TypStateName(m, o.ObjTyp, 1);
        } else {
            o.ObjArt = k;
        }
    }
    if (o.ObjTyp.isEmpty()) o.ObjTyp = TextValue(channel, QStringLiteral("object;type"));
    o.VUnit = TextValue(channel, QStringLiteral("object;unit"));
    // This assigns rather than appends, so it has to stand before the loop, whose entries it would
    // otherwise wipe out.
    if (o.HdwTyp == 1) o.SysVars = TimeTableEntry() + u';';

    const QString vars = RawValue(channel, QStringLiteral("vars"));
    const bool specVars = RawValue(json, QStringLiteral("specvars")) == QLatin1String("1");
    // Items count from 1 and the first empty one ends the loop. With specvars set to 1 the names
    // are also gathered in ZInfo, so "T" and "H" append "T;H;".
    for (int i = 1; !vars.isEmpty(); ++i) {
        const QString element = GetJSONArrayItem(vars, i);
        if (element.isEmpty()) break;
        QString varName;
        o.SysVars += VarEntry(element, VarEntryRules{}, varName);
        if (specVars) d.ZInfo += varName + u';';
    }
    return true;
}

} // namespace

void SetDeviceFromModule(TDevice& d, const TPSObj& o, const PPSModul& modCell) {
    const TPSModul& mod = *modCell;
    // Number and description are taken as they are at the call, so the object must have both
    // before it.
    d.OrdNo = o.OrdNo;
    d.IPAddr = mod.IPAdr;
    d.IPPort = mod.IPPort;
    d.DevBez = o.ObjDescr;
    d.ModulP = modCell;
    d.SysID = mod.SysID;
    d.DevID = mod.ModID;
}

QString DeviceTypeFilePath(const QString& programDir, const QString& fileName) {
    if (programDir.isEmpty() || fileName.isEmpty() || fileName == QLatin1String(".") || fileName == QLatin1String("..") ||
        fileName.contains(u'/') || fileName.contains(u'\\') || fileName.contains(QChar(0)))
        return {};
    // Works on a copy and unifies the separators, so one folder written with either slash gives
    // the same path and the cache comparison in ReadDeviceTypeFile still matches.
    return QString(programDir).replace(u'\\', u'/') + QStringLiteral("/Devices/") + fileName;
}

QString TypeFileName(const QString& prefix, const QString& type) {
    QString name = type;
    // With "SHM-" the type "A/B 2" gives "SHM-A-B-2.dev". The slash has to go because
    // DeviceTypeFilePath refuses it; a backslash is kept and makes the path empty. "A B" and "A/B"
    // share one file.
    name.replace(u' ', u'-').replace(u'/', u'-');
    return prefix + name + QStringLiteral(".dev");
}

DevTypeRead ReadDeviceTypeText(ProjectModel& m, const QString& path, QString& text, bool scrambled) {
    text.clear();
    QFile file(path);
    // An empty path, an absent file and a folder are reported as Missing without a message; only a
    // file that cannot be opened shows one.
    if (path.isEmpty() || !QFileInfo(path).isFile()) return DevTypeRead::Missing;
    if (!file.open(QIODevice::ReadOnly)) {
        m.prompts().showMessage(MessageKind::Error, readErrorText(path));
        return DevTypeRead::Missing;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        m.prompts().showMessage(MessageKind::Error, readErrorText(path));
    const std::vector<std::string> lines =
        SplitFileLines(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    std::optional<unsigned char> key;
    size_t first = 0;
    if (scrambled && !lines.empty() && lines.front().starts_with('@')) {
        key = ScrambleKeyFromHeader(lines.front());
        // The leading '@' makes comparing from position 1 valid even for a line of one character.
        // A different header or one without a key refuses the file silently.
        if (lines.front().compare(1, 8, "QVX317 -") != 0 || !key) return DevTypeRead::Rejected;
        first = 1;
    }
    for (size_t i = first; i < lines.size(); ++i) {
        std::string raw = lines[i];
        // Works on the raw bytes, so it must come before the conversion from Windows-1252.
        if (key) DescrambleLine(*key, raw);
        const QString line = fromCp1252(raw);
        // Tested before trimming, so only a line that starts with the two slashes is dropped.
        if (scrambled && line.startsWith(QLatin1String("//"))) continue;
        text += line.trimmed();
    }
    return DevTypeRead::Ok;
}

bool ReadDeviceTypeFile(ProjectModel& m, DevTypeSession& s, int mode, const QString& fileName,
                        const QString& address, int gatewayIndex) {
    const QString path = DeviceTypeFilePath(s.programDir, fileName);
    QString json;
    // A hit skips the disk, which spares rereading when several devices of one type follow each
    // other. A file changed meanwhile is not noticed until another description has replaced this
    // one.
    if (!path.isEmpty() && path == s.LastDevTypeFile) {
        json = s.LastDevTypeText;
    } else {
        if (ReadDeviceTypeText(m, path, json) != DevTypeRead::Ok) return false;
        // Only a usable description is cached, so a path never serves another file's text.
        if (json.isEmpty()) return true;
        s.LastDevTypeFile = path;
        s.LastDevTypeText = json;
    }
    if (json.isEmpty()) return true;
    const int sysId = IntValue(json, QStringLiteral("hdwmodule;sysid"));

    QString name;
    // The name is settled before the module is created, so a cancelled prompt leaves the project
    // unchanged.
    if (mode == 1) {
        const auto chosen = askModuleName(m, TextValue(json, QStringLiteral("hdwmodule;name")));
        if (!chosen) return false;
        name = *chosen;
    } else {
        if (sysId == 6000 && !s.DeviceDataFromCent.isEmpty()) {
            name = WideToX(GetKeyFieldSep(u'@' + address + u'=', s.DeviceDataFromCent, u';'));
            // An address missing from the central's list serves as the name itself; without a
            // list, address "17" gives "_A17". Either is numbered if a module already has it, so
            // an import does not ask.
            if (name.isEmpty()) name = address;
        } else {
            name = QStringLiteral("_A") + address;
        }
        name = NumberedName(name, [&m](const QString& n) { return m.ModulList.contains(n); });
    }

    const PPSModul modCell = CreateModule(m, name);
    TPSModul& mod = *modCell;
    // The fields from here to the loop are what makeChannel and SetDeviceFromModule read: address,
    // system, id, port, EditPgm and gateway name.
    mod.AdrS = address;
    mod.SerNo.clear();
    mod.IPPort = 0;
    mod.SysID = static_cast<std::uint16_t>(sysId);
    mod.ModTyp = TextValue(json, QStringLiteral("hdwmodule;manudescr"));
    mod.Bez = TextValue(json, QStringLiteral("hdwmodule;descr"));
    mod.ResName = TextValue(json, QStringLiteral("hdwmodule;pict"));
    mod.ModID = static_cast<std::uint32_t>(IntValue(json, QStringLiteral("hdwmodule;modid")));
    mod.ModIDStr = QString::number(mod.ModID);
    // Held to 0 to 65535 before the cast: -3 becomes 0 and 70000 becomes 65535, where the bare
    // cast would wrap to 4464.
    const int count = std::max(0, IntValue(json, QStringLiteral("hdwmodule;devcnt")));
    mod.CntDev = static_cast<std::uint16_t>(std::min(count, 0xFFFF));
    mod.AdrTyp = static_cast<std::uint8_t>(IntValue(json, QStringLiteral("hdwmodule;addrtype")));
    mod.EditPgm = TextValue(json, QStringLiteral("hdwmodule;editpgm"));
    mod.AktModus = 1;
    mod.SyncInfo = 0;
    mod.HdwInterf = gatewayName(m, gatewayIndex);
    mod.IPAdr.clear();
    m.ProjectChanged = true;

    const QString devices = RawValue(json, QStringLiteral("devices"));
    // n is an int, so the loop also ends at a count of 65535. If channel 4 of 5 fails, CntDev
    // becomes 3 and the call still returns true.
    for (int n = 1; n <= mod.CntDev; ++n) {
        if (!makeChannel(m, s, mode, modCell, json, GetJSONArrayItem(devices, n))) {
            mod.CntDev = static_cast<std::uint16_t>(mod.DeviceList.size());
            break;
        }
    }
    return true;
}

bool ReadImportedDeviceType(ProjectModel& m, DevTypeSession& s, const QString& type, const QString& address,
                            int gatewayIndex) {
    // Shares the cache with the other reads, so a run of devices with one type reads its file
    // once.
    return ReadDeviceTypeFile(m, s, 2, TypeFileName(QStringLiteral("SHM-"), type), address, gatewayIndex);
}

} // namespace devtypes

} // namespace quintor
