// Which display control shows an object, from plain values of the object and of
// the representation it is shown with.
#pragma once

#include <QChar>
#include <QString>

#include <optional>

struct ControlKindInput {
    QChar objArt = u' ';     // 'U' on/off, 'N' numeric, 'S' text, 'B' button, 'M' macro
    QString objTyp;          // the object's type name
    int devCode = 0;
    int outKindNumIdx = 0;   // numeric output kind of the representation
    int outForm = 0;         // on/off output form of the representation
    bool typInfoBEmpty = true; // the object has no picture text
};

// The control's letter: 'P' text frame, 'Q' object state panel, 'C' colour lamp
// panel, 'G' gauge, 'R' slider, 'D' dimmer, 'X' room thermostat, 'Y' radiator
// thermostat, 'J' shutter panel, 'B' button, 'I' picture.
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
