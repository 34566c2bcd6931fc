// Completing an imported channel and its object from the device data
// DEV<SysID>.QVX (ModuleImport::CreateDevicesFromCentRecord).

#include "common/DeviceCodes.h"
#include "common/qt/QtNumbers.h"
#include "config/model/ModuleCatalogue.h"
#include "config/model/ObjectOperations.h"
#include "config/model/SharedHelpers.h"
#include "config/model/TypeTables.h"
#include "config/modulelogic/DeviceListRecords.h"
#include "config/modulelogic/ModuleImport.h"

namespace quintor {

namespace {

// Entries of SysVars: the name stands before the first & and is what setSysVars copies into ZInfo.
const QString kTimeTable = QStringLiteral("Zeittabelle&4&1&0&1&");
const QString kSabotage = QStringLiteral("Sabotage&-6&0&20&2&");

QString marker(const QString& key) {
    return u'<' + key + u'>';
}

// The text from marker to the next ';', commas read as ';'.
QString markerText(const QString& area, const QString& mark) {
    // The marker itself stays at the front of the result, so callers cut up to the first
    // semicolon. A missing marker gives an empty text, which callers test for. For marker <3>, the
    // area "<3>,U,1;<4>" gives "<3>;U;1".
    const qsizetype at = area.indexOf(mark);
    if (at < 0) return {};
    const qsizetype end = area.indexOf(u';', at);
    QString text = end < 0 ? area.mid(at) : area.mid(at, end - at);
    text.replace(u',', u';');
    return text;
}

QString afterFirstSemicolon(const QString& text) {
    const qsizetype at = text.indexOf(u';');
    return at < 0 ? QString() : text.mid(at + 1);
}

// Removes one character at most, so a text ending in two brackets keeps the first.
QString dropTrailing(QString text, QStringView chars) {
    if (!text.isEmpty() && chars.contains(text.back())) text.chop(1);
    return text;
}

// Leaves out unchanged when the text is no integer; callers rely on this to keep a default or an
// earlier value.
bool toInt(const QString& text, int& out) {
    const auto v = ParseIntText(text);
    if (v) out = *v;
    return v.has_value();
}

int channelNumber(const QString& address, bool& ok) {
    // Without a colon the position is -1 and the whole address is read as the number.
    const qsizetype colon = address.indexOf(u':');
    const auto n = ParseIntText(address.mid(colon + 1));
    ok = n.has_value();
    return n.value_or(0);
}

// Replaces SysVars and ZInfo instead of adding to them, so a repeated import does not pile up
// entries. With joinNames the names read A;B, otherwise each is closed by a semicolon, as in A;B;.
void setSysVars(TPSObj& obj, TDevice& d, const QStringList& entries, bool joinNames) {
    QString vars;
    QStringList names;
    for (const QString& e : entries) {
        vars += e;
        names << e.section(u'&', 0, 0);
    }
    obj.SysVars = vars;
    d.ZInfo = joinNames ? names.join(u';') : names.join(u';') + u';';
}

void addTimeTable(TPSObj& obj) {
    // The name alone has 11 characters, so a text that short cannot hold an entry. The search
    // keeps a second import from adding the table again.
    if (obj.SysVars.size() <= 11 || !obj.SysVars.contains(QStringLiteral("Zeittabelle")))
        obj.SysVars += kTimeTable;
}

// A display object of a counter channel: name_var, one macro line reading the variable.
void createDisplayObject(ProjectModel& m, const TPSObj& channelObj, const QString& var,
                         std::uint16_t execTime, const QString& startVal, int devCode) {
    // For channel Regen and variable ATag the object is Regen_ATag and its line reads
    // -Regen_ATag:=Regen.ATag. An object that already has this name is left as it is.
    const QString name = channelObj.ObjNam + u'_' + var;
    if (m.ObjList.contains(name)) return;
    const PPSObj obj = CreateObj(m, name, true, false);
    if (!obj) return;
    obj->AnwList.add(u'-' + name + QStringLiteral(":=") + channelObj.ObjNam + u'.' + var);
    obj->StartVal = startVal;
    obj->ObjTyp = QStringLiteral("Zahl");
    obj->ObjArt = u'N';
    obj->HdwKind = 0;
    obj->DevCode = devCode;
    obj->ExecTime = execTime;
}

void setNumberObject(TPSObj& obj, const QString& type, double low, double high) {
    obj.ObjArt = u'N';
    obj.ObjTyp = type;
    obj.minVal = low;
    obj.maxVal = high;
}

// The entries every room thermostat begins with; thermostatTail holds those it ends with. They are
// kept apart so that a variant can put its own entries, such as Modus, in between.
const QStringList& thermostatBase() {
    static const QStringList base = {QStringLiteral("Temperatur&-2&0.0&150&51;"),
                                     QStringLiteral("Luftfeuchtigkeit&-1&0&150&53;")};
    return base;
}
const QStringList& thermostatTail() {
    static const QStringList tail = {QStringLiteral("TCTemperatur&-2&0.0&0&51;"),
                                     QStringLiteral("Heizung&-1&1&0&2;"),
                                     QStringLiteral("Kuehlung&-1&1&0&2;")};
    return tail;
}

} // namespace

// Completes the channels that belong to one record of the central. The device data line for the
// DevID names a scheme in its second field, and the scheme decides how the channel's definition is
// cut out of that line. Every scheme ends in the same numbered field layout, which is then written
// to the device and its object before the templates by device code and module refine them. Schemes
// with a pass count repeat this for further channels.
void ModuleImport::CreateDevicesFromCentRecord(const QString& record, const QString& ip) {
    const QString address = RecordValue(record, QStringLiteral("[ADDRESS:"));
    int index = FindDeviceByAddress(0, address);
    if (index < 0) return;
    TDevice* d = m_.DevList.object(index);
    // Entries with source J are left alone; the ones completed here are marked O.
    if (d->CreateSource == u'J') return;
    const QChar last = address.isEmpty() ? QChar() : address.back();
    // For these devices a record counts for one channel address alone, told by its last character:
    // 6023 is completed by the address ending in 3, and its other records do nothing.
    switch (d->DevID) {
    case 6003:
    case 6512:
        if (last != u'1') return;
        break;
    case 6023:
        if (last != u'3') return;
        break;
    case 6027:
        if (last != u'4') return;
        break;
    case 6028:
        if (last != u'2') return;
        break;
    default:
        break;
    }
    // Schemes for several channels raise this inside the loop, once the device data has been read.
    int passCount = 1;
    // i counts passes from 0 for keys and field positions, passNo from 1 for numbered definitions.
    // The loop also ends when no next channel is found and d is null.
    for (int i = 0, passNo = 1; i < passCount && d; ++i, ++passNo) {
        TDevice& dev = *d;
        TPSObj* obj = dev.ObjP.get();
        TPSModul* module = dev.ModulP.get();
        if (!obj || !module) return;
        // Searches onward for the next entry with the same address, or takes the direct neighbour
        // in DevList. Starting at index + 1 keeps it from finding the current entry again.
        auto nextChannel = [&](bool sameAddress) {
            index = sameAddress ? FindDeviceByAddress(index + 1, dev.AdrS) : index + 1;
            d = index >= 0 && index < m_.DevList.count() ? m_.DevList.object(index) : nullptr;
        };
        // The siren's passes: the further channels of the record's address, then
        // those of the address ending "1" and "2"; none after the fourth pass.
        auto nextSirenChannel = [&] {
            // i is still the pass just finished: after passes 0 and 1 the search goes on with the
            // same address, after pass 2 it looks for the address ending in 1, after pass 3 for
            // the one ending in 2.
            if (i <= 1) {
                index = FindDeviceByAddress(index + 1, address);
            } else if (i <= 3 && !address.isEmpty()) {
                index = FindDeviceByAddress(0, address.chopped(1) + (i == 2 ? u'1' : u'2'));
            } else {
                index = -1;
            }
            d = index >= 0 ? m_.DevList.object(index) : nullptr;
        };
        // An object the user has edited keeps its settings unless its module was reset. The
        // channel still uses up a pass, so the later channels keep their pass numbers.
        if (obj->EditChanged && !module->Reseted) {
            if (dev.DevID == 6595 && passCount > 1)
                nextSirenChannel();
            else
                nextChannel(true);
            continue;
        }
        // Stays 0 when the record has no direction. Addresses beginning with @ are set to 1
        // whatever the record says.
        int direction = 0;
        toInt(RecordValue(record, QStringLiteral("DIRECTION:")), direction);
        if (dev.AdrS.startsWith(u'@')) direction = 1;
        // Clears what an earlier import may have left. The object's DevCode, HdwKind and ValCode
        // are not cleared, because below they are filled only while they are 0.
        dev.CreateSource = u'O';
        dev.AdrTyp = 1;
        dev.FormatMsg = 0;
        dev.ExtPtr.clear();
        dev.DevCode = 0;
        obj->Format = 0;
        // The data line is kept between passes and calls, so channels of the same device do not
        // search the file again.
        if (dev.DevID != LastDevice || LastDeviceData.isEmpty()) {
            LastDeviceData = FindDeviceRecord(m_, programDir_, QStringLiteral("DEV%1.QVX").arg(module->SysID),
                                              QString::number(dev.DevID));
        }
        const QString data = LastDeviceData;
        if (data.isEmpty()) return;
        const QString scheme = data.section(u';', 1, 1);
        const QString devId = QString::number(dev.DevID);
        QString result;
        // The move to the next channel is only noted here, since dev and obj are still needed to
        // the end of the pass.
        bool moveToNext = false;  // the next pass takes the next DevList entry
        bool sirenPasses = false; // the next pass takes the siren's next channel
        // Cuts out definition n and puts two filler fields in front, so that the object kind lands
        // in field 3 as in a full line: "<3>,U,1]" becomes "x;3;U;1". Without a marker for n the
        // whole data line serves as the definition.
        auto numbered = [&](int n) {
            const QString text = markerText(data, marker(QString::number(n)));
            if (text.isEmpty()) return data;
            return QStringLiteral("x;") + QString::number(n) + u';' + afterFirstSemicolon(text.chopped(1));
        };
        if (scheme == QLatin1String("ALL")) {
            result = data;
        } else if (scheme.endsWith(u'S')) {
            bool ok = false;
            int n = channelNumber(dev.AdrS, ok);
            if (!ok) return;
            // Channels of an @ address have their definitions 16 numbers higher: channel 2 reads
            // marker <18>.
            if (dev.AdrS.startsWith(u'@')) n += 16;
            result = numbered(n);
        } else if (scheme.endsWith(u'X')) {
            // The number before the X is the pass count, so 3X allows three passes.
            toInt(scheme.chopped(1), passCount);
            QString area = data;
            if (dev.DevID == 6595) {
                // The siren's passes must begin at the channel ending in 0, as the later addresses
                // are worked out from it.
                if (i == 0 && !address.endsWith(u'0')) return;
                sirenPasses = i + 1 < passCount;
            } else if ((dev.DevID == 6512 && i < passCount) || (dev.DevID != 6512 && i + 1 < passCount)) {
                // Pass i reads its own field, which for i = 0 is the one right after the scheme.
                // Except for 6512, the last pass skips this and searches the whole line.
                area = data.section(u';', i + 2, i + 2);
                if (area.startsWith(u'[')) area.remove(0, 1);
                area = dropTrailing(area, u"]");
                moveToNext = true;
            }
            // The key joins up to five characters after the colon with the pass number: the
            // address X:1 on pass 0 looks for <1#0>.
            const QString key = dev.AdrS.section(u':', 1).left(5) + u'#' + QString::number(i);
            const QString text = markerText(area, marker(key));
            if (text.isEmpty()) return;
            result = QStringLiteral("x;") + QString::number(i) + u';' +
                     dropTrailing(afterFirstSemicolon(text), u"]");
        } else if (scheme.contains(u'V')) {
            // One line describes both directions; the channel takes the <I> part for direction 1
            // and the <O> part otherwise.
            const QString text =
                markerText(data, direction == 1 ? QStringLiteral("<I>") : QStringLiteral("<O>"));
            if (text.isEmpty()) {
                m_.prompts().showMessage(MessageKind::Error,
                                         QStringLiteral("Error reading device data: ") + data);
                return;
            }
            result = devId + QStringLiteral(";x;") + dropTrailing(afterFirstSemicolon(text), u"]");
        } else if (scheme.contains(u'Y')) {
            bool ok = false;
            const int n = channelNumber(dev.AdrS, ok);
            if (!ok) return;
            const QString mark = marker(QString::number(n));
            if (!data.contains(mark)) return;
            // The channel's entry runs to the next semicolon, and its second & field is the
            // definition or a reference to one.
            const qsizetype at = data.indexOf(mark);
            const qsizetype end = data.indexOf(u';', at);
            QString def = data.mid(at, end < 0 ? -1 : end - at).section(u'&', 1, 1);
            // An X definition lists letters of shared sections. For X{KO}, HdwPoss becomes KO,
            // HdwDetail the first letter K, and the real definition is read from the section
            // starting with {<K>&. The length test guards the access to the third character.
            if (def.startsWith(u'X') && def.size() > 2) {
                const QChar c = def.at(2);
                const qsizetype close = def.indexOf(u'}');
                dev.HdwPoss = def.mid(2, close < 0 ? -1 : close - 2);
                dev.HdwDetail = c;
                const QString section = QStringLiteral("{<") + c + QStringLiteral(">&");
                const qsizetype s = data.indexOf(section);
                if (s < 0) return;
                const qsizetype e = data.indexOf(u';', s);
                def = data.mid(s, e < 0 ? -1 : e - s).section(u'&', 1, 1);
            }
            def.replace(u',', u';');
            result = devId + QStringLiteral(";x;") + dropTrailing(def, u"]}");
        } else {
            // The scheme without its last character is the pass count, and each pass takes the
            // definition with its own number, 17 on the first pass of an @ address.
            toInt(scheme.left(scheme.size() - 1), passCount);
            result = numbered(passNo + (dev.AdrS.startsWith(u'@') ? 16 : 0));
        }
        LastDevice = dev.DevID;
        if (result.isEmpty()) {
            m_.prompts().showMessage(MessageKind::Error, QStringLiteral("Device not found: ") + dev.DevNam);
            return;
        }
        const QStringList f = result.split(u';');
        // Field numbers count from 1. A field past the end reads as empty, so a short definition
        // leaves the matching numbers as they were.
        auto field = [&f](int n) { return n - 1 < f.size() ? f[n - 1] : QString(); };
        obj->ObjArt = field(3).isEmpty() ? QChar(u' ') : field(3).at(0);
        int v = 0;
        if (toInt(field(4), v)) dev.HdwTyp = obj->HdwTyp = v;
        toInt(field(5), obj->Format);
        // HdwKind, ValCode and ValueType are filled only while unset, so a value already present
        // wins over the device data.
        if (obj->HdwKind == 0) toInt(field(7), obj->HdwKind);
        // The device takes the code from the data in either case, but an object with a code of its
        // own keeps it. The template below goes by the object's code, so the two may differ.
        if (toInt(field(8), v)) {
            if (obj->DevCode != 0)
                dev.DevCode = v;
            else
                dev.DevCode = obj->DevCode = v;
        }
        if (obj->ValCode == 0) toInt(field(9), obj->ValCode);
        toInt(field(10), dev.FormatData);
        dev.TypeCode = field(11);
        if (dev.ValueType.isEmpty()) dev.ValueType = field(12);
        toInt(field(13), obj->HdwConfirm);
        toInt(field(14), dev.BusTyp);
        const QString typeText = field(15);
        int flags = 0;
        // Bit 0 asks for the sabotage entry: flags of 1 or 3 add it, 2 does not.
        if (toInt(field(16), flags) && (flags & 1)) {
            // Once: a re-import completes the same object again.
            if (!obj->SysVars.contains(kSabotage)) obj->SysVars += kSabotage;
            dev.ZInfo = QStringLiteral("Sabotage");
            obj->BitInfos |= 4;
        }
        dev.SysID = module->SysID;
        // 0x8000 is the one value replaced here; any other event setting is kept.
        if (obj->ExecEvent == 0x8000)
            obj->ExecEvent = dev.HdwTyp == 2 ? (dev.DevCode < DevCode::FirstInputSensor ? 1 : 5) : 0;
        // Sets the range by value code first, so that bounds given in the definition can overwrite
        // it below.
        if (obj->ValCode > 99) DefaultValueRange(obj->ValCode, obj->minVal, obj->maxVal);
        const QString range = field(6);
        // Field 6 decides between a number and a state object, so without it the import of this
        // record stops, including its remaining passes.
        if (range.isEmpty()) {
            m_.prompts().showMessage(MessageKind::Error, QStringLiteral("Error reading device data: ") +
                                                             dev.DevNam + QStringLiteral(" Config-Data: ") +
                                                             result);
            return;
        }
        // A field like (0/100) makes a number object with these bounds; any other text leads to
        // the state branch.
        if (range.startsWith(u'(') && range.endsWith(u')') && range.contains(u'/')) {
            const QString inner = range.mid(1, range.size() - 2);
            // The central's numbers: '.' as the mark; "inf" and "nan" are no bound.
            const auto low = ParseDecimalText(inner.section(u'/', 0, 0), DecimalMark::Dot, true);
            const auto high = ParseDecimalText(inner.section(u'/', 1), DecimalMark::Dot, true);
            // With an unreadable lower bound the upper one is not used either, and maxVal keeps
            // its value. An unreadable upper bound alone counts as 100.
            if (!low) {
                obj->minVal = 0;
            } else {
                obj->minVal = *low;
                obj->maxVal = high.value_or(100);
            }
            obj->ObjTyp = obj->DevCode == DevCode::Blind || obj->DevCode == DevCode::PercentBlind
                              ? QStringLiteral("Jalousie")
                          : obj->DevCode == DevCode::SlatBlind ? QStringLiteral("JaloLam")
                                                               : QStringLiteral("Zahl");
            // With an @ the text holds value name and type, as in LEVEL@Dimmer, and both replace
            // what was set. Without it the text is a value name and fills an empty one only.
            if (typeText.contains(u'@')) {
                obj->ObjTyp = typeText.section(u'@', 1, 1);
                dev.ValueName = typeText.section(u'@', 0, 0);
            } else if (!typeText.isEmpty() && dev.ValueName.isEmpty()) {
                dev.ValueName = typeText;
            }
            // Gives as many zeros after the point as Format says, so 3 yields 0.000. Above 8 the
            // text ends at the point, and below 1 it is a plain 0.
            obj->StartVal = obj->Format >= 1 && obj->Format <= 8
                                ? QStringLiteral("0.") + QString(obj->Format, u'0')
                            : obj->Format > 8 ? QStringLiteral("0.")
                                              : QStringLiteral("0");
        } else {
            // An access key picks its state row directly. Otherwise the type code leads to the
            // type name and that to the pictures: MARQ gives Markise and then its three pictures.
            obj->TypInfoB = !typeText.isEmpty()
                                ? StateInfoByAccessKey(m_, typeText)
                                : TypPictByType(m_, TypInfoByTypeCode(m_, dev.TypeCode).section(u';', 0, 0));
            // The type name is taken from the picture text, so both texts describe the same type.
            // When nothing is found, the object keeps its former type.
            if (!obj->TypInfoB.isEmpty()) {
                obj->TypInfo = TypInfoFromTypList(m_, obj->TypInfoB.section(u';', 0, 0));
                obj->ObjTyp = obj->TypInfo.section(u';', 0, 0);
            }
            if (dev.HdwTyp == 2 &&
                (dev.ValueType == QLatin1String("PRESS") || dev.ValueType == QLatin1String("MOTION") ||
                 dev.ValueType == QLatin1String("PRESENCE_DETECTION_STATE")))
                obj->AllVal = 3;
        }
        // Comes after both branches, because text channels must end as string objects whichever
        // type was set before.
        if (dev.TypeCode == QLatin1String("TEXT") || dev.TypeCode == QLatin1String("DISPLAYSTATE")) {
            obj->ObjArt = u'S';
            obj->ObjTyp = QStringLiteral("Zeichen");
        }
        // The templates run after the general fields since they overwrite type, range and SysVars;
        // the module step follows because it may change the template's result.
        applyDeviceCodeTemplate(dev, *obj);
        applyModuleAdjustments(dev, *obj, ip);
        // Moves on last, as it changes d. The schemes S, ALL, V and Y do not set a pass count or
        // move on.
        if (sirenPasses)
            nextSirenChannel();
        else if (moveToNext)
            nextChannel(false);
        else if (!scheme.endsWith(u'S') && scheme != QLatin1String("ALL") && !scheme.contains(u'V') &&
                 !scheme.contains(u'Y'))
            nextChannel(true);
    }
}

// Shapes object and device by the object's DevCode. Templates that use setSysVars or assign
// SysVars replace its earlier content, while the others add the time table to what is there.
void ModuleImport::applyDeviceCodeTemplate(TDevice& dev, TPSObj& obj) {
    switch (obj.DevCode) {
    case DevCode::Rain:
        if (dev.ValueType != QLatin1String("RAIN_COUNTER")) break;
        dev.IData = {295};
        dev.IDataCount = 1;
        setSysVars(obj, dev,
                   {QStringLiteral("ATag&-2&0&36&55&;"), QStringLiteral("AStunde&-2&0&36&55&;"),
                    QStringLiteral("LTag&-2&0&36&55&;"), QStringLiteral("LStunde&-2&0&36&55&;")},
                   true);
        // The user is asked only while the object has no macro lines. The list is tested again
        // after the answer, so lines added while the question was open also prevent the creation.
        if (obj.AnwList.isEmpty() &&
            m_.prompts().showMessage(
                MessageKind::Information,
                QStringLiteral("Sollen die Anzeigeobjekte für Regenmengen automatisch erstellt werden?"),
                MessageButtons::YesNo) == MessageAnswer::Yes &&
            obj.AnwList.isEmpty()) {
            // Each variable is paired with the ExecTime its display object gets.
            const std::pair<const char*, std::uint16_t> vars[] = {
                {"ATag", 512}, {"AStunde", 512}, {"LTag", 4096}, {"LStunde", 2048}};
            for (const auto& [var, time] : vars)
                createDisplayObject(m_, obj, QLatin1String(var), time, QStringLiteral("0.0"), 55);
        }
        break;
    case DevCode::PassageCounter:
        obj.ObjArt = u'U';
        obj.ObjTyp = QStringLiteral("Durchgangssensor");
        obj.AllVal = 3;
        setSysVars(obj, dev, {QStringLiteral("Zaehler&-1&0&36&99&;")}, true);
        break;
    case DevCode::VarGroup: {
        obj.ObjArt = u'S';
        obj.ObjTyp = QStringLiteral("Zeichen");
        // The last field of each entry carries the channel's own key, such as ARROW_DOWN, and the
        // names before the first & go into ZInfo. The texts are read as UTF-8 because of the
        // umlaut in one name.
        static const char* const keys[] = {"PfeilUnten&-7&0&8&11&ARROW_DOWN;",
                                           "PfeilOben&-7&0&8&11&ARROW_UP;",
                                           "Beleuchtung&-1&0&8&11&BACKLIGHT;",
                                           "Beep&-1&0&8&11&BEEP;",
                                           "Klingel&-7&0&8&11&BELL;",
                                           "Rollo&-7&0&8&11&BLIND;",
                                           "Licht&-7&0&8&11&BULB;",
                                           "Uhr&-7&0&8&11&CLOCK;",
                                           "Tür&-7&0&8&11&DOOR;",
                                           "Telefon&-7&0&8&11&PHONE;",
                                           "Szene&-7&0&8&11&SCENE;",
                                           "Schalter&-7&0&8&11&SWITCH;",
                                           "Einheit&-1&0&8&11&UNIT;",
                                           "Fenster&-7&0&8&11&WINDOW;"};
        QStringList entries;
        for (const char* k : keys)
            entries << QString::fromUtf8(k);
        setSysVars(obj, dev, entries, true);
        break;
    }
    case DevCode::HexText:
        obj.ObjArt = u'S';
        obj.ObjTyp = QStringLiteral("Zeichen");
        break;
    case DevCode::LevelDimmer:
        setNumberObject(obj, QStringLiteral("Dimmer"), 0, 100);
        obj.AllVal = 0;
        addTimeTable(obj);
        break;
    case DevCode::RgbwColour:
        setNumberObject(obj, QStringLiteral("RGBW-Contr-Farbe"), 0, 200);
        obj.AllVal = 0;
        addTimeTable(obj);
        break;
    case DevCode::NumberChannel:
        setNumberObject(obj, QStringLiteral("Zahl"), 0, 99);
        obj.AllVal = 0;
        addTimeTable(obj);
        break;
    case DevCode::SlatBlind:
        // Assigned as a whole with the time table included, so a second import gives the same
        // text.
        obj.SysVars = QStringLiteral("Lamellen&-1&0&46&30&;") + kTimeTable;
        dev.ZInfo = QStringLiteral("Lamellen;");
        break;
    case DevCode::Thermostat:
        setNumberObject(obj, QStringLiteral("Raumthermostat"), 6, 30);
        setSysVars(obj, dev, thermostatBase() + thermostatTail(), false);
        break;
    case DevCode::Thermostat11:
    case DevCode::Thermostat12:
        setNumberObject(obj, QStringLiteral("Raumthermostat"), 6, 30);
        // The mode and battery entries go between the shared beginning and end; the order here is
        // also the order of the names in ZInfo.
        setSysVars(obj, dev,
                   thermostatBase() +
                       QStringList{QStringLiteral("Modus&-1&1&190&2&SET_CONTROL_MODE;"),
                                   QStringLiteral("Batteriestatus&-2&0.0&150&96;")} +
                       thermostatTail(),
                   false);
        break;
    case DevCode::Thermostat14:
        setNumberObject(obj, QStringLiteral("Raumthermostat"), 6, 30);
        setSysVars(obj, dev,
                   thermostatBase() +
                       QStringList{QStringLiteral("Modus&-1&1&190&2&CONTROL_MODE;"),
                                   QStringLiteral("Aktorstatus&-1&0&46&2;")} +
                       thermostatTail(),
                   false);
        break;
    case DevCode::Radiator16:
    case DevCode::Radiator17:
        setNumberObject(obj, QString::fromUtf8("Heizköperthermostat"), 6, 30);
        // Takes just the temperature from the shared beginning, as this list has no humidity
        // entry.
        setSysVars(obj, dev,
                   {thermostatBase().first(), QStringLiteral("VentilPos&-1&0&150&80;"),
                    QStringLiteral("Modus&-1&1&190&2&CONTROL_MODE;"),
                    QStringLiteral("Batteriestatus&-2&0.0&150&96;"),
                    QStringLiteral("TCTemperatur&-2&0.0&0&51;")},
                   false);
        break;
    default:
        // Codes without a template get the time table for HdwTyp 1 alone.
        if (obj.HdwTyp == 1) addTimeTable(obj);
        break;
    }
}

// Applies what depends on the module instead of the channel's code. A device without a module
// counts as ModID 0 and is left unchanged.
void ModuleImport::applyModuleAdjustments(TDevice& dev, TPSObj& obj, const QString& ip) {
    const TPSModul* module = dev.ModulP.get();
    switch (module ? module->ModID : 0) {
    case 6065: {
        // The query is optional: with no function set, or an empty reply, the value type from the
        // device data stays. Of a reply, the part before the first colon is used.
        const QString reply = peer_.valueIdType ? peer_.valueIdType(dev.AdrS, ip, dev.IPPort) : QString();
        if (!reply.isEmpty()) dev.ValueType = reply.section(u':', 0, 0);
        const bool frequency = dev.ValueType == QLatin1String("FREQUENCY");
        // HdwTyp 1 has two letters, K for a frequency and O for the rest; other types use F, V or
        // I. The letter and the value type are settled before the definition is read with this
        // device.
        if (dev.HdwTyp == 1)
            dev.HdwDetail = frequency ? u'K' : u'O';
        else
            dev.HdwDetail = frequency ? u'F' : dev.ValueType == QLatin1String("VALUE") ? u'V' : u'I';
        ReadDevDefinition(m_, programDir_, dev);
        break;
    }
    case 6316:
        obj.ObjTyp = QStringLiteral("Zeichen");
        break;
    case 6591:
        // Sets one bit and keeps the others, such as the sabotage bit set earlier.
        obj.BitInfos |= 256;
        break;
    case 6901: {
        // Builds seven entries: the current value, five that differ in name alone, and the time of
        // the last hour value with codes of its own.
        QStringList entries{QStringLiteral("WAktuell&-2&0&54&71&;")};
        for (const char* var : {"ATag", "LTag", "LStunde", "StandLTag", "StandLStunde"})
            entries << QLatin1String(var) + QStringLiteral("&-2&0&36&71&;");
        entries << QStringLiteral("ZeitLStunde&-1&0&36&100&;");
        setSysVars(obj, dev, entries, true);
        // The flag is set before asking, so later channels get their SysVars but neither a
        // question nor display objects here.
        if (AutoCreateEMObjectsAsked) break;
        AutoCreateEMObjectsAsked = true;
        // An existing object for the current value is taken as a no, and the user is not asked.
        if (m_.ObjList.contains(obj.ObjNam + QStringLiteral("_WAktuell"))) {
            AutoCreateEMObjects = false;
            break;
        }
        AutoCreateEMObjects =
            m_.prompts().showMessage(
                MessageKind::Information,
                QStringLiteral("Sollen die Anzeigeobjekte für Energiemodule automatisch erstellt werden?"),
                MessageButtons::YesNo) == MessageAnswer::Yes;
        if (!AutoCreateEMObjects) break;
        const std::pair<const char*, std::uint16_t> vars[] = {
            {"WAktuell", 256}, {"ATag", 512}, {"LTag", 4096}, {"LStunde", 2048}};
        for (const auto& [var, time] : vars)
            createDisplayObject(m_, obj, QLatin1String(var), time, QStringLiteral("0.0000"), 71);
        break;
    }
    default:
        break;
    }
}

} // namespace quintor
