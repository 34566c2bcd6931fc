/*
 * Builds the channels of a module from text records of device data. CreateModulDevices names and
 * links an object and a device per channel, looks up the module's record, lets
 * SelectChannelSection cut out the channel's part as key;x;values and hands it to
 * applyChannelData, which spreads the fields over device and object by position.
 * SwitchIOChannelKind sends an existing channel through the same field rules with another section.
 * The two leading fields must stay in that text, since the values are counted from field 3.
 */
#include "config/devtypes/ModulDevices.h"

#include "common/qt/TextFields.h"
#include "config/devtypes/ChannelNames.h"
#include "config/devtypes/DescriptionValues.h"
#include "config/devtypes/DevCodeCompletion.h"
#include "config/model/ModuleCatalogue.h"
#include "config/model/ObjectOperations.h"
#include "config/model/SharedHelpers.h"
#include "config/model/TypeTables.h"

#include <QStringList>

namespace quintor {

namespace devtypes {

namespace {

// The section from the marker to the next ';'; nothing when the marker is missing.
std::optional<QString> sectionAt(const QString& text, const QString& marker) {
    // The first occurrence counts, and the marker itself stays at the front of the result. A last
    // section without a closing ';' runs to the end of the text.
    const int at = text.indexOf(marker);
    if (at < 0) return std::nullopt;
    const int end = text.indexOf(u';', at);
    return text.mid(at, end < 0 ? -1 : end - at);
}

// Removes one character at most, whichever of the list stands at the end: with ']' and '}' given,
// "5]}" becomes "5]".
QString dropTrailing(QString text, std::initializer_list<QChar> chars) {
    for (QChar c : chars)
        if (text.endsWith(c)) {
            text.chop(1);
            break;
        }
    return text;
}

// Commas read as ';', one trailing ']' dropped, the marker field cut off.
QString sectionValues(QString section) {
    // For example "<2>,I,5]" turns into "<2>;I;5" and then "I;5". The marker has to become a field
    // of its own first, or it could not be cut off as one.
    section.replace(u',', u';');
    section = dropTrailing(section, {u']'});
    return SepFieldRest(section);
}

QString marker(const QString& name) {
    return u'<' + name + u'>';
}

// Empty or unreadable text leaves the target alone, so a missing field keeps the earlier value
// instead of setting 0.
void setInt(const QString& field, int& target) {
    if (auto v = WholeNumber(field)) target = *v;
}

// Fields 3 to 16 of the channel data into the channel and its object.
void applyChannelData(ProjectModel& m, const QStringList& f, TDevice& d, TPSObj& o, const TPSModul& mod,
                      bool ioKind) {
    // Fields count from 1, and those beyond the end read as empty, so a short record needs no
    // length check further down.
    auto field = [&](int k) { return k <= f.size() ? f[k - 1] : QString(); };
    if (!field(3).isEmpty()) o.ObjArt = field(3).at(0);
    setInt(field(4), d.HdwTyp);
    setInt(field(4), o.HdwTyp);
    setInt(field(5), o.Format);
    setInt(field(7), o.HdwKind);
    setInt(field(8), d.DevCode);
    setInt(field(8), o.DevCode);
    setInt(field(9), o.ValCode);
    setInt(field(10), d.FormatData);
    d.TypeCode = field(11);
    d.ValueType = field(12);
    setInt(field(13), o.HdwConfirm);
    setInt(field(14), d.BusTyp);
    int flags = 0;
    setInt(field(16), flags);
    if (flags & 1) {
        o.SysVars = QStringLiteral("Sabotage&-6&0&20&2&");
        d.ZInfo = QStringLiteral("Sabotage");
        o.BitInfos |= 4;
    }
    // SwitchIOChannelKind later chooses its device data file by this value.
    d.SysID = mod.SysID;
    o.ExecEvent = d.HdwTyp == 2 ? (mod.SysID == 6000 && !ioKind ? 4 : 5) : 0;
    // Comes before the range in field 6, so that an explicit range overrides these defaults.
    if (o.ValCode > 99) DefaultValueRange(o.ValCode, o.minVal, o.maxVal);

    const QString range = field(6);
    const QString f15 = field(15);
    if (range.startsWith(u'(')) {
        QString inner = range.mid(1);
        const int close = inner.indexOf(u')');
        if (close >= 0) inner.truncate(close);
        const int slash = inner.indexOf(u'/');
        const auto minimum = DecimalNumber(slash < 0 ? inner : inner.left(slash));
        // "(0/255)" gives 0 and 255, and "(10)" gives 10 with the upper bound 100. If the lower
        // bound is no number, minVal becomes 0 and maxVal keeps its value, even when an upper
        // bound is written.
        o.minVal = minimum.value_or(0.0);
        if (minimum) o.maxVal = DecimalNumber(slash < 0 ? QString() : inner.mid(slash + 1).left(32)).value_or(100.0);
        o.ObjTyp = f15 == QLatin1String("JALOUSIE") && !ioKind ? QStringLiteral("Jalousie") : QStringLiteral("Zahl");
        // Outside the kind switch, field 15 may carry an object type behind '@': "Temp@Grad" gives
        // the value name "Temp" and replaces the object type chosen above with "Grad".
        const int at = f15.indexOf(u'@');
        if (ioKind) {
            if (!f15.isEmpty()) d.ValueName = f15;
        } else if (at >= 0) {
            o.ObjTyp = f15.mid(at + 1);
            d.ValueName = f15.left(at);
        } else {
            d.ValueName = f15;
        }
        o.StartVal = ZeroStartValue(o.Format);
    } else {
        // Without a range, field 15 is an access key for the state list. The fallback for an empty
        // key needs d.TypeCode, which was therefore set from field 11 beforehand.
        const QString key = dropTrailing(f15, {u']'});
        o.TypInfoB = !key.isEmpty() ? StateInfoByAccessKey(m, key)
                                    : TypPictByType(m, GetSepField(1, TypInfoByTypeCode(m, d.TypeCode)));
        if (!o.TypInfoB.isEmpty()) {
            o.TypInfo = TypInfoFromTypList(m, GetSepField(1, o.TypInfoB));
            o.ObjTyp = GetSepField(1, o.TypInfo);
        }
        if (ioKind ? d.ValueType == QLatin1String("PRESS")
                   : d.HdwTyp == 2 && (d.ValueType == QLatin1String("PRESS") || d.ValueType == QLatin1String("F6")))
            o.AllVal = 3;
    }
    if (mod.ModID == 2910) d.AdrS = QStringLiteral("WS71");
    // Stands last because it overrides the ObjArt from field 3 and the object type set in either
    // branch above.
    if (d.TypeCode == QLatin1String("TEXT") || d.TypeCode == QLatin1String("DISPLAYSTATE")) {
        o.ObjArt = u'S';
        o.ObjTyp = QStringLiteral("Zeichen");
    }
}

// A module with a single channel passes its name on without a suffix. Otherwise channel 2 of
// "Dimmer" becomes "Dimmer002", or "Dimmer_B" when the type's list is "_A#x;_B#y", since a suffix
// ends at '#'. Everything from the first '{' is cut off, even if it comes from the module's name.
QString channelName(const TPSModul& mod, const TModuleRec& type, int i) {
    QString name = mod.Name;
    if (mod.CntDev > 1) {
        if (!type.ExtDevInfo.isEmpty()) {
            QString suffix = GetSepField(i, type.ExtDevInfo);
            const int hash = suffix.indexOf(u'#');
            if (hash >= 0) suffix.truncate(hash);
            name += suffix;
        } else {
            name += QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
        }
    }
    const int brace = name.indexOf(u'{');
    if (brace >= 0) name.truncate(brace);
    return name;
}

} // namespace

void ApplyChannelData(ProjectModel& m, const QString& data, TDevice& d, TPSObj& o, const TPSModul& mod, bool ioKind) {
    applyChannelData(m, data.split(u';'), d, o, mod, ioKind);
}

// All checks come before the first write, so an early return leaves the channel as it was. An
// empty result also covers a channel without object or module and a record that was not found, not
// just a completed switch.
QString SwitchIOChannelKind(ProjectModel& m, const QString& programDir, TDevice& d, bool actuator) {
    TPSObj* o = d.ObjP.get();
    const TPSModul* mod = d.ModulP.get();
    if (!o || !mod) return {};
    const QString line =
        FindDeviceRecord(m, programDir, QStringLiteral("DEV%1.QVX").arg(d.SysID), QString::number(d.DevID));
    if (line.isEmpty()) return {};
    const QString error = QStringLiteral("Error reading device data: ") + line;
    if (!GetSepField(2, line).contains(u'V')) return error;
    const auto section = sectionAt(line, marker(actuator ? QStringLiteral("O") : QStringLiteral("I")));
    if (!section) return error;
    applyChannelData(m, (GetSepField(1, line) + QStringLiteral(";x;") + sectionValues(*section)).split(u';'), d, *o,
                     *mod, true);
    return {};
}

// Both ends of a range belong to it: 2999 and 50500 get channels, 3000 and 50501 do not.
bool ModIdGetsChannels(std::uint32_t id) {
    return (id >= 1000 && id <= 2999) || (id >= 6000 && id <= 6999) || (id >= 14000 && id <= 14999) ||
           (id >= 50100 && id <= 50500);
}

ChannelSection SelectChannelSection(const QString& line, int channel, std::uint32_t modId) {
    ChannelSection out;
    const QString key = GetSepField(1, line);
    const QString selector = GetSepField(2, line);
    auto missing = [&](bool deviceData) {
        out.error = (deviceData ? QStringLiteral("Error reading device data: ") : QStringLiteral("Error reading Devicedata: ")) + line;
        return out;
    };
    if (selector == QLatin1String("ALL")) {
        out.data = line;
        return out;
    }
    // The letter after 'V' names the section, so "VI" reads "<I>" for any channel number. This
    // test precedes the one for 'Y', so a selector with both letters is handled here.
    const int v = selector.indexOf(u'V');
    if (v >= 0) {
        const QString name = selector.mid(v + 1, 1);
        const auto section = name.isEmpty() ? std::nullopt : sectionAt(line, marker(name));
        if (!section) return missing(true);
        out.data = key + QStringLiteral(";x;") + sectionValues(*section);
        return out;
    }
    if (selector.contains(u'Y')) {
        const auto section = sectionAt(line, marker(QString::number(channel)));
        if (!section) return missing(true);
        QString field = GetDelimField(2, *section, u'&');
        // With "X{ABC}" the third character 'A' becomes the detail, "ABC" the possible kinds, and
        // the values are taken from the part starting with "{<A>&" instead of the channel's own
        // section.
        if (field.startsWith(u'X') && field.size() >= 3) {
            const QChar c = field.at(2);
            out.hdwDetail = c;
            out.detailSet = true;
            QString poss = field.mid(2, 16);
            const int close = poss.indexOf(u'}');
            if (close >= 0) poss.truncate(close);
            out.hdwPoss = poss;
            const auto part = sectionAt(line, QStringLiteral("{<") + c + QStringLiteral(">&"));
            if (!part) return missing(true);
            field = GetDelimField(2, *part, u'&');
        }
        field.replace(u',', u';');
        field = dropTrailing(field, {u']', u'}'});
        out.data = key + QStringLiteral(";x;") + field;
        return out;
    }
    // Channels 1 to 8 of module 6884 use their own number; channel 9 reads section 10, channel 10
    // section 14 and channel 11 section 18.
    const int number = modId == 6884 && channel > 8 ? 4 * channel - 26 : channel;
    const auto section = sectionAt(line, marker(QString::number(number)));
    if (!section) return missing(false);
    out.data = key + QStringLiteral(";x;") + sectionValues(*section);
    return out;
}

void CreateModulDevices(ProjectModel& m, DevTypeSession& s, const PPSModul& module, const TModuleRec& type) {
    TPSModul* mod = module.get();
    if (!mod) return;
    QString line;
    std::uint32_t lineFor = 0;
    bool haveLine = false;
    for (int i = 1; i <= mod->CntDev; ++i) {
        QString name = channelName(*mod, type, i);
        UniqueObjName(m, name);
        const PPSObj objCell = CreateObj(m, name, true, false);
        if (!objCell) {
            m.prompts().showMessage(MessageKind::Error, QStringLiteral("Fehler bei Objekterstellung"));
            return;
        }
        TPSObj& o = *objCell;
        o.OrdNo = NextOrdNo(m);

        const PDevice devCell = PDevice::create(std::make_unique<TDevice>());
        TDevice& d = *devCell;
        d.OwnP = devCell;
        d.ObjP = objCell;
        d.OrdNo = o.OrdNo;
        d.DevNam = name;
        d.DevBez = name;
        d.HdwInterf = mod->HdwInterf;
        d.DevID = mod->ModID;
        d.ModulP = module;
        d.HdwDetail = u' ';
        d.HdwPoss.clear();
        // The channel is linked to the module, the device list and its object before its data is
        // looked up, so after one of the returns below it stays in the project without channel
        // data.
        mod->DeviceList.append(devCell);
        m.DevList.add(name, &d);
        o.DeviceP = devCell;

        // DevID is the module's ModID for every channel, so the record is searched once and
        // reused. An empty result is kept as well and ends the channels at the check below.
        if (!haveLine || lineFor != d.DevID) {
            line = FindDeviceRecord(m, s.programDir, QStringLiteral("DEV%1.QVX").arg(mod->SysID),
                                    QString::number(d.DevID));
            lineFor = d.DevID;
            haveLine = true;
        }
        if (line.isEmpty()) {
            m.prompts().showMessage(MessageKind::Error, QStringLiteral("Error reading device ID: ") + QString::number(d.DevID));
            return;
        }
        const ChannelSection section = SelectChannelSection(line, i, mod->ModID);
        if (!section.error.isEmpty()) {
            m.prompts().showMessage(MessageKind::Error, section.error);
            return;
        }
        if (section.data.isEmpty()) {
            m.prompts().showMessage(MessageKind::Error, QStringLiteral("Device not found: ") + d.DevNam);
            return;
        }
        if (section.detailSet) {
            d.HdwDetail = section.hdwDetail;
            d.HdwPoss = section.hdwPoss;
        }
        applyChannelData(m, section.data.split(u';'), d, o, *mod, false);
        // Runs after the device data has been applied, so it gets the channel and object with
        // their codes and types filled in.
        CompleteDeviceCode(m, s, d, o, *mod);
    }
}

} // namespace devtypes

} // namespace quintor
