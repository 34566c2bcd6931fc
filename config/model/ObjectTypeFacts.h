// What each built-in object type means, one row per type name: the kind fields
// a new object and the editor's OK take from it (SetObjKindByType), what the
// object editor's choice of the type sets (EvaluateObjectType), its default
// value code (ValCodeByType) and the lists it stands in (the new-object window,
// the type-list dialog, the time table, the representation). A type without a
// row is a project's own switch type.
#pragma once

#include <QChar>
#include <QStringList>
#include <QStringView>

#include <climits>
#include <span>

namespace quintor {

// A field the row leaves as it is.
inline constexpr int kTypeKeeps = INT_MIN;
// The editor's value code comes from ValCodeByType (the row's look-up code).
inline constexpr int kTypeLooksUp = INT_MIN + 1;

enum ObjectTypeFlags : unsigned {
    TypeOfferedNew = 1,      // the new-object window offers it, after the project's own types
    TypeReservedEntry = 2,   // a reserved entry of the type-list dialog
    TypeRefusedName = 4,     // a user type may not take the name (case ignored)
    TypeAlwaysTimeTable = 8, // offers a time table even while it is empty
    TypeNeedsClimate = 16,   // only for an object of a thermostat's device code
    TypeShutterPanel = 32,   // a number object shows as a shutter panel ('J')
    // The kind table: hardware kind and value code 0 only for an object without
    // device code, else both unchanged.
    TypeKindOnlyWithoutDevice = 64,
    // The kind table: a two-part colour lamp's object keeps its hardware kind.
    TypeKeepsTwoPartLampKind = 128,
    // The editor: the value code only after the first evaluation.
    TypeEditCodeAfterFirst = 256,
    // The editor: with the blind's device code, value code 30 and 0..100 instead.
    TypeEditBlindPercent = 512,
};

struct TypeRange {
    bool set = false;
    double minVal = 0;
    double maxVal = 0;
};

struct ObjectTypeFacts {
    const char16_t* name;

    // The kind table (a new object, the editor's OK): kind letter (null: kept),
    // hardware kind (kTypeKeeps: the type has no row there), value code, hardware
    // type and device code, value range.
    QChar kind{};
    int hdwKind = kTypeKeeps;
    int valCode = kTypeKeeps;
    int hdwTyp = kTypeKeeps;
    int devCode = kTypeKeeps;
    TypeRange range{};

    // The object editor's choice of the type: kind letter (null: none of its
    // own, the type is a switch type 'U' with its looked-up code), value code,
    // device code and value range it sets.
    QChar editKind{};
    int editValCode = kTypeKeeps;
    int editDevCode = kTypeKeeps;
    TypeRange editRange{};

    // The default value code for an object of kind lookUpKind (ValCodeByType).
    QChar lookUpKind{};
    int lookUpValCode = 0;

    unsigned flags = 0; // ObjectTypeFlags
};

std::span<const ObjectTypeFacts> ObjectTypeFactsTable();
// The row of a type name (exact case); null for a project's own type.
const ObjectTypeFacts* ObjectTypeFactsOf(QStringView typeName);
// The names of the rows with the flag, in the table's order.
QStringList ObjectTypeNames(unsigned flag);
// The row of the name has the flag.
bool ObjectTypeHas(QStringView typeName, unsigned flag);

} // namespace quintor
