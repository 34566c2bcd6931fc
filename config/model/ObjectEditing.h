// The object editor's rules apart from its window: what a chosen type makes of
// the object, the state names of a switch type, and the fields a Cancel puts back.
#pragma once

#include "config/model/ProjectModel.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace quintor {

namespace ObjectEditTexts {
inline QString thermostatNeedsDevice() {
    return QStringLiteral("Dieser Typ kann nur mit entsprechender Hardware verwendet werden.");
}
} // namespace ObjectEditTexts

// True when the type is a thermostat and the object has no thermostat device
// (DevCode outside 10000..10200): the type box refuses it.
bool RefusesThermostatType(const TPSObj& obj, const QString& type);

// Writes kind, type, type texts and value settings of the chosen type into the
// object. firstEntry: the evaluation on opening, which keeps the object's own
// type texts and value code where the type leaves them open.
void EvaluateObjectType(ProjectModel& m, TPSObj& obj, const QString& type, bool firstEntry);

// The device rules of a type chosen by the user (not on opening): a device with
// several modes ("Type=VALUETYPE&..." in MultiMode) and the channels of an
// "HM-MOD-EM-8" take the value type and device code of the type (object and
// device); AllVal follows. specialAction: the text the reset field then shows,
// unset when the rules leave it as it is.
void ApplyDeviceTypeRules(TPSObj& obj, const QString& type, std::optional<QString>& specialAction);

// The start value as the object's codes fix it: device codes 10001..10899 and
// the value codes of sensors lock the entry, some with a fixed text.
struct StartValueLock {
    bool locked = false;
    std::optional<QString> text; // the text shown when locked; unset: left as it is
};
StartValueLock StartValueRule(const TPSObj& obj);

// The type box is locked for dimmer and colour-lamp channels (device codes 1250,
// 1260, 1400, 1405) and while the module window or module configuration is locked
// (access bits 1 and 2).
bool TypeBoxLocked(const TPSObj& obj, int accessMask);

// The state names "1Z:", "2Z:" ... of a state text, up to the first missing one.
QStringList StateNames(const QString& typInfo);

// Every field of the object the editor changes before OK, kept on opening and
// put back by Cancel.
struct ObjectEditSnapshot {
    QChar ObjArt;
    QString ObjTyp, TypInfo, TypInfoB;
    int HdwKind = 0, ValCode = 0, DevCode = 0, HdwTyp = 0;
    double minVal = 0, maxVal = 0, AllVal = 0;
};
ObjectEditSnapshot TakeEditSnapshot(const TPSObj& obj);
void RestoreEditSnapshot(TPSObj& obj, const ObjectEditSnapshot& snapshot);

// Whether the object has the reset-time field: a sensor switch (HdwTyp 2, kind
// 'U', HdwKind 1..8) or a "Taster"/"Taster2" that is no "Knopf".
bool HasResetField(const TPSObj& obj);
// The reset-time field's text: the rounded AllVal (empty for 0), for a "Taster"
// with a unit followed by "->" and the unit.
QString ResetFieldText(const TPSObj& obj);
// Takes the reset-time field: "number[->unit]"; a decimal number ('.' or ',')
// sets AllVal to its integer part and bit 0 of BitInfos; a "Taster" takes the
// unit (and loses its unit without "->"); an empty field sets AllVal 0.
void ApplyResetField(TPSObj& obj, const QString& text);

// A module with one channel is named after the object of that channel.
void NameSingleChannelModule(ProjectModel& m, const TPSObj& obj);

// The room code a location gives: the first two letters of each room in capitals
// ("Küche" KU, "Bad, Flur" BA,FL); a house before ';' becomes "R=" and its rooms
// ";N=" ("Haus; Bad, Flur" R=HA;N=BA,FL).
QString RoomCodeOfLocation(const QString& location);

// The refusal of a new name for obj (empty text when it is accepted); a change
// of letter case alone is accepted.
QString CheckObjectRename(const ProjectModel& m, const TPSObj& obj, const QString& newName);

} // namespace quintor
