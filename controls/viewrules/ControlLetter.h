// Which display control shows an object, from plain values of the object and of
// the representation it is shown with.
#pragma once

#include <QChar>
#include <QString>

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
