// The texts of user-defined types as the type editor changes them: the state
// text ("Name;1Z:oben;2Z:halb;") and the default picture text
// ("Name;1B:RUP_Marq_1;3B:Pmarkise.png"), and the picture entries ("nB:") of
// an object's picture text. Keys are matched at the start of an entry only, so
// "2B:" never finds the entry "12B:".
#pragma once

#include <QString>
#include <QStringList>

namespace quintor {

namespace UserTypeTexts {
inline QString exists() { return QStringLiteral("Dieser Typ existiert schon oder ist reserviert"); }
inline QString reservedSuffix() { return QStringLiteral(" - reserviert"); }
} // namespace UserTypeTexts

// The names shown as reserved in the type editor's list.
const QStringList& ReservedTypeListNames();
// True for a name a new user type may not take (case ignored).
bool IsRefusedTypeName(const QString& name);

// The state text of a user type: the name, then ";nZ:" + state for each state and
// a final ';'; the bare name when there are no states.
QString UserTypInfo(const QString& name, const QStringList& states);

// The picture of state n (from 1); empty when it has none.
QString StatePicture(const QString& pictures, int n);
// True when the text holds any "nB:" entry.
bool HasStatePictures(const QString& pictures);

// The type editor's picture operations on a type's default picture text. An
// empty text means the type has no picture entry.
// Sets the picture of state n; a type without pictures gets "Name;nB:pictureRef".
void SetTypeStatePicture(QString& pictures, const QString& typeName, int n, const QString& pictureRef);
// Removes the picture of state n; the text empties when no picture remains.
void RemoveTypeStatePicture(QString& pictures, int n);
// State n is deleted: its picture goes and every later state's picture moves
// down by one, so each stays with its state.
void DeleteStateRenumber(QString& pictures, int n);
// States a and b trade places: their picture keys are exchanged.
void SwapStatePictures(QString& pictures, int a, int b);

// The object editor's picture operation: sets the picture of state n in an
// object's picture text, a new entry going before a closing "OZ:" entry.
void SetObjectStatePicture(QString& pictures, int n, const QString& pictureRef);
// Removes the picture of state n (the rest unchanged).
void RemoveObjectStatePicture(QString& pictures, int n);

} // namespace quintor
