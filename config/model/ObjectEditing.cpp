/*
 * Holds the rules for editing an object's type, name, reset value and start value. Choosing a type
 * rewrites the object's kind, codes, range and type texts from the type facts, and a snapshot
 * taken beforehand can put those fields back. Device rules then adjust the object and its device
 * together, so their device codes stay equal. The remaining functions convert between fields and
 * entry text or answer what may be entered.
 */
#include "config/model/ObjectEditing.h"

#include "common/DeviceCodes.h"
#include "common/qt/QtCp1252.h"
#include "common/qt/QtNumbers.h"
#include "common/qt/TextFields.h"
#include "config/model/NewObject.h"
#include "config/model/ObjectOperations.h"
#include "config/model/ObjectTypeFacts.h"

#include <cmath>

namespace quintor {

using namespace Qt::StringLiterals;

// Blocks a type that needs a climate device on an object whose device code is not one; other types
// pass.
bool RefusesThermostatType(const TPSObj& obj, const QString& type) {
    return ObjectTypeHas(type, TypeNeedsClimate) && !DevCode::isClimate(obj.DevCode);
}

// With firstEntry the object's stored type texts stay and SetObjKindByType is not run; otherwise
// the type counts as newly chosen, and both are derived again. The facts row is applied first, and
// the blank kind marks that no row has decided.
void EvaluateObjectType(ProjectModel& m, TPSObj& o, const QString& type, bool firstEntry) {
    QChar art = u' ';
    QString typInfo = o.TypInfo;
    QString typInfoB = o.TypInfoB;
    const ObjectTypeFacts* row = ObjectTypeFactsOf(type);
    if (row && !row->editKind.isNull()) {
        art = row->editKind;
        // A blind shown in percent gets code 30 and the range 0 to 100 in place of the row's value
        // code. The row's device code and range are still applied afterwards and win where set.
        if ((row->flags & TypeEditBlindPercent) && o.DevCode == DevCode::Blind) {
            o.ValCode = 30;
            o.minVal = 0;
            o.maxVal = 100;
        } else if (row->editValCode == kTypeLooksUp) {
            o.ValCode = ValCodeByType(art, type, o.ValCode);
        } else if (row->editValCode != kTypeKeeps && !(firstEntry && (row->flags & TypeEditCodeAfterFirst))) {
            o.ValCode = row->editValCode;
        }
        if (row->editDevCode != kTypeKeeps)
            o.DevCode = row->editDevCode;
        if (row->editRange.set) {
            o.minVal = row->editRange.minVal;
            o.maxVal = row->editRange.maxVal;
        }
    }
    if (art == u' ') {
        art = u'U';
        o.ValCode = ValCodeByType(u'U', type, o.ValCode);
    }
    if (art == u'U') {
        if (!firstEntry) {
            // A type missing from the lists gets empty texts, so none of the former type's texts
            // remain.
            const TStrObj* def = m.TypDefList.find(type);
            typInfo = def ? def->s : QString();
            const TStrObj* pict = m.TypPictList.find(type);
            typInfoB = pict ? pict->s : QString();
        }
        // The kind and type the object had before this choice, as specified; the
        // kind table below sets the new type's code for every type it knows.
        o.ValCode = ValCodeByType(o.ObjArt, o.ObjTyp, o.ValCode);
    }
    // Stored only now, because the lookup above still needs the former kind and type.
    o.ObjArt = art;
    o.ObjTyp = type;
    o.TypInfo = typInfo;
    o.TypInfoB = typInfoB;
    if (!firstEntry)
        SetObjKindByType(m, o.OwnP);
}

// Collects the texts under "1Z:", "2Z:" and so on up to the first empty one. A gap ends the list:
// with "3Z:" empty, a filled "4Z:" is not reached.
QStringList StateNames(const QString& typInfo) {
    QStringList names;
    for (int n = 1;; ++n) {
        const QString name = GetKeyField(QString::number(n) + u"Z:"_s, typInfo);
        if (name.isEmpty())
            break;
        names << name;
    }
    return names;
}

// The values are matched by position, so their order must follow the struct's fields; swapping two
// of the same type would still compile.
ObjectEditSnapshot TakeEditSnapshot(const TPSObj& o) {
    return {o.ObjArt, o.ObjTyp, o.TypInfo, o.TypInfoB, o.HdwKind, o.ValCode, o.DevCode, o.HdwTyp,
            o.minVal, o.maxVal, o.AllVal};
}

// Puts back only the snapshot's fields. VUnit, BitInfos and the device's own fields are not among
// them, so changes to those remain.
void RestoreEditSnapshot(TPSObj& o, const ObjectEditSnapshot& s) {
    o.ObjArt = s.ObjArt;
    o.ObjTyp = s.ObjTyp;
    o.TypInfo = s.TypInfo;
    o.TypInfoB = s.TypInfoB;
    o.HdwKind = s.HdwKind;
    o.ValCode = s.ValCode;
    o.DevCode = s.DevCode;
    o.HdwTyp = s.HdwTyp;
    o.minVal = s.minVal;
    o.maxVal = s.maxVal;
    o.AllVal = s.AllVal;
}

bool HasResetField(const TPSObj& o) {
    if (o.ObjTyp == u"Knopf"_s)
        return false;
    const bool sensor = o.HdwTyp == 2 && o.ObjArt == u'U' && o.HdwKind >= 1 && o.HdwKind <= 8;
    return sensor || o.ObjTyp == u"Taster"_s || o.ObjTyp == u"Taster2"_s;
}

// The counterpart of ApplyResetField. For a "Taster" with AllVal 3 and VUnit "X" it gives "3->X";
// with AllVal 0 the number is left out and "->X" remains.
QString ResetFieldText(const TPSObj& o) {
    QString text = o.AllVal != 0 ? QString::number(qRound64(o.AllVal)) : QString();
    if (o.ObjTyp == u"Taster"_s && !o.VUnit.trimmed().isEmpty())
        text += u"->"_s + o.VUnit;
    return text;
}

// An empty field only sets AllVal to 0. Otherwise the number before "->" and the text after it are
// taken separately, so a bad number keeps the old AllVal while the text is still stored. "5,7->X"
// on a "Taster" gives AllVal 5 and VUnit "X".
void ApplyResetField(TPSObj& o, const QString& field) {
    const QString text = field.trimmed();
    if (text.isEmpty()) {
        o.AllVal = 0;
        return;
    }
    const qsizetype arrow = text.indexOf(u"->"_s);
    const QString number = (arrow < 0 ? text : text.left(arrow)).trimmed();
    const QString unit = arrow < 0 ? QString() : text.mid(arrow + 2).left(255);
    const bool taster = o.ObjTyp == u"Taster"_s;
    if (arrow < 0 && taster)
        o.VUnit.clear();
    // The whole part; "inf", "nan" and numbers beyond a 64-bit whole number are no number.
    const auto value = ParseDecimalText(number, DecimalMark::DotOrComma, true);
    // The limits also keep the value within what qRound64 in ResetFieldText can return.
    if (value && *value > -9223372036854775808.0 && *value < 9223372036854775808.0) {
        o.AllVal = std::trunc(*value);
        o.BitInfos |= 1;
    }
    if (taster && !unit.isEmpty())
        o.VUnit = unit;
}

// Applies only to a module with exactly one channel, where object and module share a name.
void NameSingleChannelModule(ProjectModel& m, const TPSObj& obj) {
    const TDevice* device = obj.DeviceP.get();
    TPSModul* module = device ? device->ModulP.get() : nullptr;
    if (!module || module->CntDev != 1)
        return;
    // Searched under the old name, so this must come before the name changes. Another module may
    // carry the same name; the pointer comparison catches that and falls back to a search by
    // object.
    int index = m.ModulList.indexOf(module->Name);
    if (index < 0 || m.ModulList.object(index) != module)
        index = m.ModulList.indexOfObject(module);
    if (index >= 0)
        m.ModulList.setText(index, obj.ObjNam);
    module->Name = obj.ObjNam;
}

namespace {

// "Bad" gives "BA"; "Küche" gives "KU", without the umlaut.
QString roomAbbrev(const QString& name) {
    const QString abbrev = upperDe(name.left(2));
    return abbrev == u"KÜ"_s ? u"KU"_s : abbrev;
}

} // namespace

// Text before the first ';' is the house, the rest rooms split at ','. "Haus;Küche,Bad" gives
// "R=HA;N=KU,BA", "Küche,Bad" gives "KU,BA", and "Haus;" gives just "R=HA".
QString RoomCodeOfLocation(const QString& location) {
    QString l = location.trimmed();
    if (l.isEmpty())
        return {};
    const qsizetype semicolon = l.indexOf(u';');
    if (semicolon < 0 && !l.contains(u','))
        return roomAbbrev(l);
    QString house;
    int first = 1;
    if (semicolon >= 0) {
        house = u"R="_s + roomAbbrev(l.left(semicolon).trimmed());
        // Turning the ';' into a comma lets one split handle both forms; first then skips the
        // house field.
        l[semicolon] = u',';
        first = 2;
    }
    QStringList rooms;
    const QStringList fields = l.split(u',');
    for (qsizetype i = first - 1; i < fields.size(); ++i) {
        const QString name = fields[i].trimmed();
        // An empty room ends the list: "Küche,,Bad" gives only "KU".
        if (name.isEmpty())
            break;
        rooms << roomAbbrev(name);
    }
    const QString joined = rooms.join(u',');
    if (semicolon < 0)
        return joined;
    return joined.isEmpty() ? house : house + u";N="_s + joined;
}

QString CheckObjectRename(const ProjectModel& m, const TPSObj& obj, const QString& newName) {
    if (newName.isEmpty())
        return NewObjectTexts::noName();
    // The object's own name is let through in any case, so "lampe" can become "Lampe".
    if (m.ObjList.contains(newName) && newName.compare(obj.ObjNam, Qt::CaseInsensitive) != 0)
        return QStringLiteral("Es gibt schon ein Objekt mit diesem Namen!");
    return {};
}

// Without a device nothing changes. specialAction is written only where a rule sets it; otherwise
// the caller's value stays.
void ApplyDeviceTypeRules(TPSObj& o, const QString& type, std::optional<QString>& specialAction) {
    TDevice* device = o.DeviceP.get();
    if (!device)
        return;
    auto setDevCode = [&](int code) {
        o.DevCode = code;
        device->DevCode = code;
    };
    if (!device->MultiMode.isEmpty()) {
        // "Taster=PRESS&TuerFenster=STATE&Default=PRESS": up to the first entry without a type.
        QString valueType, fallback;
        bool matched = false;
        for (const QString& entry : device->MultiMode.split(u'&')) {
            const qsizetype eq = entry.indexOf(u'=');
            const QString name = eq < 0 ? entry : entry.left(eq);
            if (name.isEmpty())
                break;
            const QString value = eq < 0 ? QString() : entry.mid(eq + 1);
            if (name == type) {
                setDevCode(1);
                valueType = value;
                matched = true;
                break;
            }
            if (name == u"Default"_s && fallback.isEmpty())
                fallback = value;
        }
        // With the entries shown above, "TuerFenster" ends at STATE with device code 10 and AllVal
        // 0. A type not listed takes the PRESS of "Default", gets AllVal 3 and keeps its device
        // code.
        device->ValueType = matched ? valueType : fallback;
        if (device->ValueType == u"PRESS"_s) {
            o.AllVal = 3;
        } else if (device->ValueType == u"STATE"_s) {
            setDevCode(10);
            specialAction = QString();
            o.AllVal = 0;
        }
    }
    const TPSModul* module = device->ModulP.get();
    // Runs after the MultiMode rules, so for this module its choice replaces theirs.
    if (module && module->ModTyp == u"HM-MOD-EM-8"_s) {
        if (type == u"TuerFenster"_s) {
            setDevCode(10);
            device->ValueType = u"STATE"_s;
            specialAction = QString();
            o.AllVal = 0;
        } else if (type == u"Taster"_s || type == u"Taster2"_s) {
            setDevCode(1);
            device->ValueType = u"PRESS"_s;
            specialAction = u"3"_s;
        }
    }
}

// The device code is asked first and outranks the value code. Code 153 locks without giving a
// text, unless the device's value type is HUMIDITYF.
StartValueLock StartValueRule(const TPSObj& o) {
    if (DevCode::hasFixedStartValue(o.DevCode)) return {true, u"0.0"_s};
    switch (o.ValCode) {
    case 151:
    case 154:
    case 155:
        return {true, u"0.0"_s};
    case 156:
    case 159:
    case 161:
    case 180:
    case 195:
        return {true, u"0"_s};
    case 153: {
        const TDevice* device = o.DeviceP.get();
        if (device && device->ValueType == u"HUMIDITYF"_s)
            return {true, u"0"_s};
        return {true, std::nullopt};
    }
    default:
        return {};
    }
}

bool TypeBoxLocked(const TPSObj& o, int accessMask) {
    if (DevCode::isDimmer(o.DevCode) || o.DevCode == DevCode::ColourLamp ||
        o.DevCode == DevCode::ColourLampPercent)
        return true;
    // Either of the two lowest bits locks the box: masks 1, 2 and 3 do, 4 does not.
    return (accessMask & 0x3) != 0;
}

} // namespace quintor
