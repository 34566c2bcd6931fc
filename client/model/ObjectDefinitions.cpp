/*
 * Turns an engine reply into entries of the object list and, for a view, a list grid.
 * ReadObjectDefinitions cuts the reply into bracketed records and hands them to LoadListView or,
 * once the index is read, to ParseObjDef. PopField takes fields off the front of the text, so the
 * order of the calls is the layout of the record and must not change. Both readers write to the
 * same value parts: a list record reaches only objects already in the list, and an object record
 * read after it sets the parts' ExecType back.
 */
#include "client/model/ObjectDefinitions.h"

#include "common/DeviceCodes.h"
#include "common/qt/QtNumbers.h"
#include "common/qt/TextFields.h"

#include <algorithm>

namespace lumara {

namespace {

constexpr int kNoInputBit = 0x100;

// def stands in for whatever ReadInt refuses, so the caller cannot tell a damaged field from a
// deliberate default.
int IntOr(const QString& text, int def) {
    int v = 0;
    return ReadInt(text, v) ? v : def;
}

// Null for an index outside the object's parts, which callers must test. The pointer leads into
// ValDataList and holds only until that vector is resized.
TValData* Part(TPSObj& obj, int index) {
    if (index < 0 || index >= static_cast<int>(obj.ValDataList.size())) return nullptr;
    return &obj.ValDataList[static_cast<std::size_t>(index)];
}

void SetIntPart(TPSObj& obj, int index, const QString& field) {
    if (TValData* p = Part(obj, index)) p->Value.asInt = IntOr(field, 0);
}

// Unlike SetIntPart, which writes 0 for an unreadable field, this leaves the part's old value in
// place.
void SetDecimalPart(TPSObj& obj, int index, const QString& field) {
    double v = 0;
    if (TValData* p = Part(obj, index); p && ReadDecimal(field, v)) p->Value.asDouble = v;
}

// The bracketed value that starts at text[0] == '[': its inside; rest after ']'.
QString TakeBracketed(QString& text) {
    // "[a[b]c]&PL=…" reaches depth 2 at the inner '[' and depth 0 at index 6, so the inside is
    // "a[b]c". The '&' behind it goes too, which puts the next key at the front of text.
    int depth = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == u'[') ++depth;
        else if (text[i] == u']' && --depth == 0) {
            const QString inside = text.mid(1, i - 1);
            text.remove(0, i + 1);
            if (text.startsWith(u'&')) text.remove(0, 1);
            return inside;
        }
    }
    // Without a matching ']' everything after the first '[' is the value; the emptied text then
    // ends the key loop in ParseObjDef.
    const QString inside = text.mid(1);
    text.clear();
    return inside;
}

// Devices with several parts read '%'-separated fields by position and return from the first
// switch. Other device codes leave it for the single value below, which is read by ValType. A
// field past the end of the text counts as empty.
void ReadValueText(TPSObj& obj, const QString& text, const FormatSettings& format) {
    const QStringList f = text.split(u'%');
    auto field = [&f](int i) { return i < f.size() ? f[i] : QString(); };
    switch (obj.DevCode) {
    case DevCode::SlatBlind:
        SetIntPart(obj, 0, field(0));
        SetIntPart(obj, 1, field(1));
        if (TValData* p = Part(obj, 1)) p->OrgType = p->ExecType = TValueType::TypeInt;
        return;
    case DevCode::Dimmer:
    case DevCode::ColourTempDimmer:
        SetIntPart(obj, 0, field(0));
        // ParseObjDef has just given part 0 the record's value type; for dimmers that is
        // overridden here, so this must run after it.
        if (TValData* p = Part(obj, 0)) p->OrgType = p->ExecType = TValueType::TypeUser;
        SetIntPart(obj, 1, field(1));
        if (obj.DevCode == DevCode::ColourTempDimmer) SetIntPart(obj, 2, field(2));
        return;
    case DevCode::ColourLamp:
    case DevCode::ColourLampPercent:
        for (int i = 0; i < 6; ++i) {
            SetIntPart(obj, i, field(i));
            // This includes part 0, which MakeValueParts created as TypeUser.
            if (TValData* p = Part(obj, i)) p->OrgType = p->ExecType = TValueType::TypeInt;
        }
        return;
    case DevCode::TwoPartColourLamp:
        // Part 0 is not in the text but fixed at 1, so the fields move up by one: "30%70" gives
        // the parts 1, 30 and 70.
        if (TValData* p = Part(obj, 0)) p->Value.asInt = 1;
        SetIntPart(obj, 1, field(0));
        SetIntPart(obj, 2, field(1));
        return;
    case DevCode::Thermostat:
        SetDecimalPart(obj, 0, field(0));
        SetIntPart(obj, 1, field(1));
        SetDecimalPart(obj, 2, field(2));
        return;
    case DevCode::Thermostat11:
    case DevCode::Thermostat12:
    case DevCode::Thermostat14:
        SetDecimalPart(obj, 0, field(0));
        SetIntPart(obj, 1, field(1));
        SetDecimalPart(obj, 2, field(2));
        SetIntPart(obj, 3, field(3));
        SetDecimalPart(obj, 4, field(4));
        return;
    case DevCode::Radiator16:
    case DevCode::Radiator17:
        SetDecimalPart(obj, 0, field(0));
        SetDecimalPart(obj, 1, field(1));
        SetIntPart(obj, 2, field(2));
        return;
    case DevCode::EnOceanRoom60:
    case DevCode::EnOceanRoom65:
        SetDecimalPart(obj, 0, field(0));
        SetDecimalPart(obj, 1, field(1));
        return;
    case DevCode::Fht:
        SetDecimalPart(obj, 0, field(0));
        SetDecimalPart(obj, 1, field(1));
        for (int i = 2; i <= 4; ++i)
            SetIntPart(obj, i, field(i));
        return;
    default:
        break;
    }
    // PercentBlind also arrives here, so only its part 0 is read and part 1 keeps the -1 from
    // MakeValueParts.
    TValData* p = Part(obj, 0);
    if (!p) return;
    switch (obj.ValType) {
    case TValueType::TypeString:
        // The first and last characters are cut, so 'warm' becomes warm. Text without a leading
        // apostrophe, or a lone apostrophe, gives an empty string.
        p->Value.asString = text.startsWith(u'\'') && text.size() >= 2 ? text.mid(1, text.size() - 2) : QString();
        break;
    case TValueType::TypeUser:
        // -1 keeps an unreadable number apart from a real 0; TypeInt below makes no such
        // difference.
        p->Value.asInt = IntOr(text, -1);
        break;
    case TValueType::TypeInt:
        p->Value.asInt = IntOr(text, 0);
        break;
    case TValueType::TypeDouble: {
        double v = 0;
        p->Value.asDouble = ReadDecimal(text, v) ? v : 0;
        break;
    }
    default:
        break;
    }
    Q_UNUSED(format);
}

} // namespace

bool ReadInt(const QString& text, int& value) {
    // value is written only on success, so a caller's preset survives a failed read.
    const auto v = ParseIntText(text);
    if (v) value = *v;
    return v.has_value();
}

bool ReadDecimal(const QString& text, double& value) {
    const auto v = ParseDecimalText(text, DecimalMark::DotOrComma, true);
    if (v) value = *v;
    return v.has_value();
}

TValueType ValueTypeFromNumber(int number) {
    return number >= 0 && number <= 8 ? static_cast<TValueType>(number) : TValueType::None;
}

QString PopField(QString& text, QChar separator) {
    const bool plain = !text.contains(u'"') ||
                       (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"'));
    int at = -1;
    if (plain) {
        at = static_cast<int>(text.indexOf(separator));
    } else {
        // With separator '&', a"b&c"&d is cut at index 6: the '&' at 3 lies between the quotes,
        // the one at 6 does not. The field is a"b&c" and the rest is d.
        bool quoted = false;
        for (int i = 0; i < text.size(); ++i) {
            if (text[i] == u'"' && i + 1 < text.size()) quoted = !quoted;
            else if (text[i] == separator && !quoted) {
                at = i;
                break;
            }
        }
        // Nothing is removed here, so a caller that loops must notice that the text did not get
        // shorter, as ParseObjDef does by comparing sizes.
        if (at < 0 && text.contains(separator)) return {}; // every separator quoted
    }
    if (at < 0) {
        QString all = text;
        text.clear();
        return all;
    }
    QString field = text.left(at);
    text.remove(0, at + 1);
    return field;
}

QString ScanBracketed(const QString& text, QChar open, QChar close, int& pos) {
    if (pos < 0) return {};
    int start = -1;
    for (int i = pos; i < text.size(); ++i) {
        if (text[i] == open) {
            start = i;
            break;
        }
        if (text[i] == close) break; // the end of the reply
    }
    if (start < 0) {
        pos = -1;
        return {};
    }
    int depth = 0;
    for (int i = start; i < text.size(); ++i) {
        if (text[i] == open) ++depth;
        else if (text[i] == close && --depth == 0) {
            pos = i + 1;
            return text.mid(start + 1, i - start - 1);
        }
    }
    // An opened record that never closes is dropped, whereas TakeBracketed would return what is
    // there.
    pos = -1;
    return {};
}

// LoadListView needs this before it splits a row at ';': in "7;1;0=2[a;b]" the second column would
// otherwise break in two. The result is "7;1;0=2[a@b]"; nothing here turns the '@' back.
QString MaskListSeparators(const QString& text) {
    QString out = text;
    int depth = 0;
    for (int i = 0; i + 1 < out.size(); ++i) {
        // The depth is held at 0 for a stray ']', since a negative one would hide the next '['
        // from the test for ';'.
        if (out[i] == u'[') ++depth;
        else if (out[i] == u']') depth = std::max(0, depth - 1);
        else if (out[i] == u';' && depth > 0) out[i] = u'@';
    }
    return out;
}

TObjView ParseObjView(const QString& entry) {
    const QStringList f = entry.split(u';');
    auto field = [&f](int i) { return i < f.size() ? f[i] : QString(); };
    TObjView v;
    v.Name = field(0);
    v.VisuName = field(1);
    v.Left = IntOr(field(2), 0);
    v.Top = IntOr(field(3), 0);
    // A missing or unreadable size becomes 10, whereas a position becomes 0.
    v.Width = IntOr(field(4), 10);
    v.Height = IntOr(field(5), 10);
    return v;
}

// The first three fields go by position, and a missing or empty second or third one ends the
// reading with the remaining defaults kept. After them come two-letter keys with '=' in any order;
// unknown keys are ignored.
TVisuForm ParseVisuForm(const QString& entry) {
    TVisuForm form;
    const QStringList f = entry.split(u';');
    form.VisuName = f.value(0);
    if (f.size() < 2 || f[1].isEmpty()) return form;
    form.VisuType = f[1].at(0);
    if (f.size() < 3 || f[2].isEmpty()) return form;
    form.NoInput = f[2] != u"0";
    for (int i = 3; i < f.size(); ++i) {
        const QString& k = f[i];
        // At least one character must follow the '=', so "UF=" is skipped and leaves the default.
        if (k.size() < 4 || k[2] != u'=') continue;
        const QString key = k.left(2);
        const QString value = k.mid(3);
        // Both readings are prepared before the key is known: n is 0 for text that is no number,
        // while flag is true for anything but "0". Since ';' separates the fields, a ';' within an
        // SI value arrives as '~' and is put back below.
        const int n = IntOr(value, 0);
        const bool flag = value != u"0";
        // A flag can only be switched on here: "ST=0" leaves Stretch as it was instead of clearing
        // it.
        auto setFlag = [&](bool& target) {
            if (flag) target = true;
        };
        if (key == u"UF") form.OutForm = n;
        else if (key == u"IN") form.ScreenInputKind = n;
        else if (key == u"ST") setFlag(form.Stretch);
        else if (key == u"SI") form.TypInfoB = QString(value).replace(u'~', u';');
        else if (key == u"NF") form.OutKindNumIdx = n;
        else if (key == u"CC") form.PanelChars = n;
        else if (key == u"RC") form.PanelRows = n;
        else if (key == u"GD") form.GgeDir = n;
        else if (key == u"CH") form.BarColorHigh = n;
        else if (key == u"SV") form.BarColorSwitchVal = n;
        else if (key == u"NV") setFlag(form.NoValue);
        else if (key == u"VF") {
            // VF decides NoValue in both directions: VF=2 shows value index 2 and clears it, VF=0
            // sets it. The keys take effect in their order, so a VF after "NV=1" wins.
            form.OutValIdx = n;
            form.NoValue = n <= 0;
        } else if (key == u"NH") setFlag(form.NoHeadline);
        else if (key == u"OS") setFlag(form.Panel.Border);
        else if (key == u"PC") form.Panel.Color = n;
        else if (key == u"BI") form.Panel.BevelInnerIdx = n;
        else if (key == u"BO") form.Panel.BevelOuterIdx = n;
        else if (key == u"BW") form.Panel.BevelWidth = n;
        else if (key == u"OW") form.Panel.BorderWidth = n;
        else if (key == u"CL") form.BarColor = n;
        else if (key == u"HN") form.FontHead.Name = value;
        else if (key == u"HS") form.FontHead.Size = n;
        else if (key == u"HC") form.FontHead.Color = n;
        else if (key == u"HY") form.FontHead.StyleByte = static_cast<std::uint8_t>(n);
        else if (key == u"VN") form.FontVal.Name = value;
        else if (key == u"VS") form.FontVal.Size = n;
        else if (key == u"VC") form.FontVal.Color = n;
        else if (key == u"VY") form.FontVal.StyleByte = static_cast<std::uint8_t>(n);
    }
    return form;
}

void AddObjView(TPSObj& obj, const QString& entry) {
    TObjView place = ParseObjView(entry);
    if (obj.Views.empty()) {
        // The default entry made here keeps index 0 free, so the first real place gets index 1.
        obj.Views.resize(1);
        obj.Views.push_back(place);
        return;
    }
    // The first place of a name stays: a repeated one does not update its position or size.
    for (const TObjView& v : obj.Views)
        if (v.Name == place.Name) return;
    obj.Views.push_back(place);
}

void AddVisuForm(TPSObj& obj, const QString& entry) {
    TVisuForm form = ParseVisuForm(entry);
    if (!obj.VisuForm.empty()) {
        // As with places, a layout that is already there wins over a later one of the same name.
        for (const TVisuForm& f : obj.VisuForm)
            if (f.VisuName == form.VisuName) return;
    }
    if (obj.BitInfos & kNoInputBit) form.NoInput = true;
    obj.VisuForm.push_back(form);
}

std::vector<TValData> MakeValueParts(int devCode) {
    using T = TValueType;
    // count must be at least the number of types, because v[i] is written without a check. Parts
    // beyond the listed types keep the type a new TValData has, as the last four of the eight
    // thermostat parts do.
    auto parts = [](std::initializer_list<T> types, std::size_t count) {
        std::vector<TValData> v(count);
        std::size_t i = 0;
        for (T t : types) {
            v[i].OrgType = t;
            v[i++].ExecType = t;
        }
        return v;
    };
    switch (devCode) {
    case DevCode::SlatBlind:
        return parts({T::TypeInt, T::TypeInt}, 2);
    case DevCode::PercentBlind: {
        auto v = parts({T::TypeInt, T::TypeInt}, 2);
        v[1].Value.asInt = -1;
        return v;
    }
    case DevCode::Dimmer:
        return parts({T::TypeUser, T::TypeInt}, 2);
    case DevCode::ColourTempDimmer:
        return parts({T::TypeUser, T::TypeInt, T::TypeInt}, 3);
    case DevCode::ColourLamp:
    case DevCode::ColourLampPercent:
        return parts({T::TypeUser, T::TypeInt, T::TypeInt, T::TypeInt, T::TypeInt, T::TypeInt}, 6);
    case DevCode::TwoPartColourLamp:
        return parts({T::TypeUser, T::TypeInt, T::TypeInt}, 3);
    case DevCode::Thermostat:
        return parts({T::TypeDouble, T::TypeInt, T::TypeDouble}, 3);
    case DevCode::Thermostat11:
    case DevCode::Thermostat12:
    case DevCode::Thermostat14:
        return parts({T::TypeDouble, T::TypeInt, T::TypeDouble, T::TypeInt}, 8);
    case DevCode::Radiator16:
    case DevCode::Radiator17:
        return parts({T::TypeDouble, T::TypeDouble, T::TypeInt, T::TypeInt}, 4);
    case DevCode::EnOceanRoom60:
    case DevCode::EnOceanRoom65:
        return parts({T::TypeDouble, T::TypeDouble}, 4);
    case DevCode::Fht:
        return parts({T::TypeDouble, T::TypeDouble, T::TypeInt, T::TypeInt, T::TypeInt}, 6);
    default: return std::vector<TValData>(1);
    }
}

// Creates the object or updates a known one. For a known object the value type, the value and the
// unit are replaced and new places and layouts are added; name, codes, limits and TypInfo stay as
// they were first read. This lets the loads of several views add to one object.
void ParseObjDef(PSObjList& list, int objIdxMain, QString record, int mode, const FormatSettings& format) {
    const int at = FindObjByIdx(list, objIdxMain);
    TPSObj* obj = at >= 0 ? list[static_cast<std::size_t>(at)].get() : nullptr;
    const bool isNew = obj == nullptr;
    if (isNew) {
        auto created = std::make_unique<TPSObj>();
        created->ObjIdxMain = objIdxMain;
        created->ObjNam = PopField(record, u'&');
        created->ObjDescr = PopField(record, u'&');
        const QString kind = PopField(record, u'&');
        created->ObjKind = kind.isEmpty() ? QChar(u'U') : kind.at(0);
        // Clamping comes before the narrowing cast, so 300 becomes 255 here and not 44.
        created->Format = static_cast<std::uint8_t>(std::clamp(IntOr(PopField(record, u'&'), 0), 0, 255));
        created->ValCode = static_cast<std::uint16_t>(std::clamp(IntOr(PopField(record, u'&'), 0), 0, 65535));
        created->DevCode = static_cast<std::uint16_t>(std::clamp(IntOr(PopField(record, u'&'), 0), 0, 65535));
        created->HdwTyp = static_cast<std::uint16_t>(std::clamp(IntOr(PopField(record, u'&'), 0), 0, 65535));
        // the engine's visibility field: 1 shown, 0 hidden
        created->Unvisible = PopField(record, u'&') == u"0";
        const QString beep = PopField(record, u'&');
        // The field holds two values: "1;256" switches the beep on and sets BitInfos to 256.
        // AddVisuForm tests those bits, so they must be set before a VI entry is read.
        created->DoBeep = beep.section(u';', 0, 0) == u"1";
        created->BitInfos = IntOr(beep.section(u';', 1, 1), 0);
        // The number and types of the parts depend on DevCode, which must be set by now.
        created->ValDataList = MakeValueParts(created->DevCode);
        // The size before the append is the position the object is about to get.
        created->ObjIdx = static_cast<int>(list.size());
        // Taken before ownership moves to the list; the object itself stays at its address, so the
        // pointer remains good below.
        obj = created.get();
        list.push_back(std::move(created));
    } else {
        // These are the nine fields that the other branch reads, from name to beep. A field added
        // there must be counted here, or known objects would read their value type from the wrong
        // place.
        for (int i = 0; i < 9; ++i)
            PopField(record, u'&');
    }
    obj->ValType = ValueTypeFromNumber(IntOr(PopField(record, u'&'), 0));
    // Part 0 follows the record's type, then every part's ExecType returns to its OrgType, which
    // drops types set by an earlier list record. ReadValueText comes last because it reads by
    // ValType and overrides the types of some devices.
    if (!obj->ValDataList.empty()) obj->ValDataList[0].OrgType = obj->ValType;
    for (TValData& part : obj->ValDataList)
        part.ExecType = part.OrgType;
    ReadValueText(*obj, PopField(record, u'&'), format);

    while (record.size() > 3) {
        // The text does not stand at a key, so one field is skipped to find the next. If PopField
        // removes nothing because the separators left are all quoted, the loop would never end
        // without the size test.
        if (record[2] != u'=') {
            const int before = static_cast<int>(record.size());
            PopField(record, u'&');
            if (record.size() == before) break;
            continue;
        }
        const QString key = record.left(2);
        record.remove(0, 3);
        const bool bracketed = record.startsWith(u'[');
        QString value;
        if (bracketed) {
            value = TakeBracketed(record);
        } else {
            const int before = static_cast<int>(record.size());
            value = PopField(record, u'&');
            if (value.isEmpty() && record.size() == before) break; // only quoted separators left
        }
        if (value.endsWith(u';')) value.chop(1);
        if (bracketed) {
            // TI and SI count only for a new object, but PL, VI and OU also for a known one, which
            // is how an object gets its place in a further view.
            if (key == u"TI" && isNew) obj->TypInfo = value;
            else if (key == u"SI" && isNew) obj->TypInfoB = value;
            else if (key == u"PL") AddObjView(*obj, value);
            else if (key == u"VI") AddVisuForm(*obj, value);
            else if (key == u"OU") obj->OUnit = value;
        } else if (isNew) {
            if (key == u"VM") obj->VoiceComand = value;
            else if (key == u"MI") obj->minVal = IntOr(value, 0);
            else if (key == u"MA") {
                // An upper limit not above the lower one is moved to 100 above it: MI=20 with
                // MA=10 gives 120. The test sees only a minimum read before, so MI has to precede
                // MA.
                obj->maxVal = IntOr(value, 99999999);
                if (obj->maxVal <= obj->minVal) obj->maxVal = obj->minVal + 100;
            } else if (key == u"DS") obj->DevState = IntOr(value, 0);
        }
    }
    // In the all-objects load an object without any place gets this one as entry 0. AddObjView
    // then appends later places behind it.
    if (mode == 2 && obj->Views.empty())
        obj->Views.push_back(ParseObjView(QStringLiteral("Alle Objekte;Auto-Visu;0;0;1;1")));
}

ListLoadResult LoadListView(PSObjList& objects, int listIndex, const QString& record) {
    ListLoadResult result;
    QString rest = record;
    // A record for another view is left unread, with used still false.
    if (IntOr(PopField(rest, u'&'), -1) != listIndex) return result;
    result.used = true;
    auto list = std::make_shared<TListInfoView>();
    const QStringList lay = PopField(rest, u'&').split(u';');
    // The callers pass the new list's own value as def, so a missing or unreadable layout field
    // mostly keeps the default; the height falls back to 160.
    auto layInt = [&lay](int i, int def) { return i < lay.size() ? IntOr(lay[i], def) : def; };
    list->Top = layInt(0, list->Top);
    list->Left = layInt(1, list->Left);
    list->Width = layInt(2, list->Width);
    const int colCount = layInt(3, -1);
    list->RowHeight = layInt(5, list->RowHeight);
    list->FontSize = layInt(6, list->FontSize);
    list->FontColor = layInt(7, list->FontColor);
    list->FontStyle = static_cast<std::uint8_t>(layInt(8, list->FontStyle));
    list->BgColor = layInt(9, list->BgColor);
    if (lay.size() > 10 && !lay[10].isEmpty()) list->FontName = lay[10];
    list->Height = layInt(11, 160);
    const QString widths = PopField(rest, u'&');
    // used is already true but list stays null, which tells the caller that the view has no grid.
    if (widths.isEmpty()) return result;
    const QStringList w = widths.split(u';', Qt::SkipEmptyParts);
    // Without a positive count in the layout the number of widths decides. Three columns with the
    // widths "100;50" get 100, 50 and 64.
    list->ColCount = std::clamp(colCount > 0 ? colCount : static_cast<int>(w.size()), 1, 64);
    for (int c = 0; c < list->ColCount; ++c)
        list->ColsWidths.push_back(c < w.size() ? IntOr(w[c], 64) : 64);
    list->Headlines = PopField(rest, u'&');
    int count = 0;
    // An unreadable count is reported, yet the list with its layout is still returned, without
    // rows.
    if (!ReadInt(PopField(rest, u'&'), count) || count < 0) {
        result.error = true;
        count = 0;
    }
    list->ObjCount = count;
    list->RowCount = count + 1;
    // The cap limits the memory a huge count can claim; ObjCount and RowCount keep the number that
    // was sent.
    list->ObjectList.resize(static_cast<std::size_t>(std::min(count, 100000)));
    for (TObjectRec& row : list->ObjectList) {
        QString text = PopField(rest, u'&');
        if (text.size() < 2) {
            result.error = true;
            break;
        }
        // Cuts the row's own enclosing characters. A closing character 7 goes as well, since it
        // would add an empty column in the split below.
        text = text.mid(1, text.size() - 2);
        if (text.endsWith(QChar(7))) text.chop(1);
        text = MaskListSeparators(text);
        QStringList sub = text.split(u';');
        if (sub.size() < 2 || !ReadInt(sub[0], row.ObjIdx) || !ReadInt(sub[1], row.VarCount) || row.VarCount < 0) {
            result.error = true;
            break;
        }
        // a row whose object the client does not know (the engine never sends
        // object 0 for its list alone) keeps its parts and stays empty until shown
        const int at = FindObjByIdx(objects, row.ObjIdx);
        TPSObj* obj = at >= 0 ? objects[static_cast<std::size_t>(at)].get() : nullptr;
        const QStringList columns = text.replace(u';', QChar(7)).split(QChar(7));
        row.VarCount = std::min(row.VarCount, 64);
        // -1 marks a column without a usable part and stays wherever the loop below skips or
        // stops.
        row.Vars.assign(static_cast<std::size_t>(row.VarCount), -1);
        for (int j = 0; j < row.VarCount; ++j) {
            // The first two columns are the object index and the count, hence j + 2. A column
            // missing from the text comes back empty, has no '=' and so counts as an error.
            const QString column = columns.value(j + 2);
            const int eq = static_cast<int>(column.indexOf(u'='));
            int part = -1;
            if (eq < 0 || !ReadInt(column.left(eq), part)) {
                result.error = true;
                break;
            }
            const int bracket = static_cast<int>(column.indexOf(u'[', eq));
            // In "2=1[x" the '=' is at 1 and the '[' at 3, so the part is 2 and the type is the
            // one character between them. Without a '[' the length -1 takes the rest of the
            // column.
            const int type = IntOr(column.mid(eq + 1, bracket < 0 ? -1 : bracket - eq - 1), 0);
            if (part < 0 || part > 63) continue;
            row.Vars[static_cast<std::size_t>(j)] = part;
            if (!obj || part >= static_cast<int>(obj->ValDataList.size())) continue; // outside the parts
            TValData& target = obj->ValDataList[static_cast<std::size_t>(part)];
            // Only ExecType changes; OrgType keeps the object's own type, from which ParseObjDef
            // can restore it.
            target.ExecType = ValueTypeFromNumber(type);
            target.TypInfo = bracket < 0 ? QString() : column.mid(bracket + 1);
        }
        // The break above leaves only the column loop; this one stops the rows, and those not
        // reached stay as resize made them.
        if (result.error) break;
    }
    result.list = list;
    return result;
}

ObjectDefinitionsResult ReadObjectDefinitions(PSObjList& objects, const QString& reply, const QString& argument,
                                              int mode, int viewIndex, const FormatSettings& format) {
    ObjectDefinitionsResult result;
    int pos = 0;
    // Skips the repeated argument, so that a bracket within it is not taken for a record.
    if (reply.startsWith(argument + u'=')) pos = static_cast<int>(argument.size()) + 1;
    while (pos >= 0 && pos < reply.size() - 1) {
        QString record = ScanBracketed(reply, u'[', u']', pos);
        if (pos < 0) break;
        if (record.startsWith(QStringLiteral("LI="))) {
            result.listSeen = true;
            // Drops "LI=[" and the last character: "LI=[5&x]" has 8 characters, and mid(4, 3) is
            // "5&x".
            result.list = LoadListView(objects, viewIndex, record.mid(4, record.size() - 5));
            continue;
        }
        if (record.startsWith(u'[')) record.remove(0, 1);
        const QString first = PopField(record, u'&');
        if (first.isEmpty()) continue;
        int index = 0;
        // Leaves ok false, but the objects read up to here remain in the list.
        if (!ReadInt(first, index)) return result;
        ParseObjDef(objects, index, record, mode, format);
        ++result.records;
    }
    result.ok = true;
    return result;
}

} // namespace lumara
