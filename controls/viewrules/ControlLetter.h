// Which display control shows an object, from plain values of the object and of
// the representation it is shown with.
#pragma once

#include <QChar>
#include <QString>

#include <optional>

// What the view editor and the client both know of an object and of the
// representation a view shows it with.
struct ControlKindInput {
    enum class Value { None, Number, Text, State };
    Value value = Value::None; // the kind of the object's (first) value
    bool button = false;
    int devCode = 0;
    bool hasLayout = false;  // the view names a representation
    bool allObjects = false; // the all-objects arrangement (no representation counts)
    int outKindNumIdx = 1;   // numeric output kind of the representation
    int outForm = 0;         // on/off output form of the representation
    bool picturesEmpty = true; // no state pictures (the representation's, else the object's)
};

// The control's letter, one rule for the view editor and the client: 'P' text
// frame, 'Q' object state panel, 'C' colour lamp panel, 'G' gauge, 'R' slider,
// 'D' dimmer, 'X' room thermostat, 'Y' radiator thermostat, 'J' shutter panel,
// 'B' button, 'I' picture; ' ' no control. A representation's output kind decides
// for a number, except where the device makes it a dimmer, shutter or thermostat.
QChar ControlLetter(const ControlKindInput& in);

// The object a new representation is made for (the project model's).
struct NewKindInput {
    QChar objArt = u' ';
    int devCode = 0;
    int hdwKind = 0;
    bool hasDevice = false; // the object is bound to a device
    QString deviceTypeCode; // the bound device's type code
};

struct NewKind {
    QChar letter;
    int outKindNumIdx = 1;
    bool markSpecial = false; // the bound device takes the type code "SPECIAL"
};

// The control kind a new representation of a button, text or number object
// takes; none for other objects, whose representation keeps its kind.
std::optional<NewKind> NewRepresentationKind(const NewKindInput& in);
