/*
 * Chooses the control letter for an object, and the kind that a new representation of it starts
 * with. ControlLetter first decides whether the object counts as a number. If so, NumericKind
 * turns device code and output kind into a number that is mapped to a letter; if not, a chain of
 * tests decides, and their order matters. NewRepresentationKind works on its own, from object type
 * and device.
 */
#include "controls/viewrules/ControlLetter.h"

#include "common/DeviceCodes.h"

namespace {

// The kind number of a number object: 1 gauge, 2 slider, 3 dimmer, 4 room
// thermostat, 11 radiator thermostat, 99 shutter panel, any other a text frame.
int NumericKind(const ControlKindInput& in) {
    const int dc = in.devCode;
    if (!in.hasLayout || in.allObjects) {
        if (dc == DevCode::LevelDimmer || dc == DevCode::RgbwColour || DevCode::isDimmer(dc)) return 3;
        if (DevCode::isTwoPartBlind(dc)) return 99;
        if (dc == DevCode::SignedLevel) return 2;
        if (DevCode::isRoomController(dc)) return 4;
        if (dc == DevCode::Fht) return 11;
        return 1;
    }
    // A representation's output kind is only partly binding: dimmers and two-part blinds override
    // it, but a thermostat takes over only from kind 3. A room controller with kind 1 therefore
    // stays a gauge.
    int k = DevCode::isDimmer(dc) ? 3 : in.outKindNumIdx;
    if (DevCode::isRoomController(dc) && k == 3) k = 4;
    if (DevCode::isTwoPartBlind(dc)) k = 99;
    if (dc == DevCode::Fht && k == 3) k = 11;
    return k;
}

} // namespace

QChar ControlLetter(const ControlKindInput& in) {
    using Value = ControlKindInput::Value;
    const bool numeric =
        (in.value == Value::Number || DevCode::isDimmer(in.devCode)) && in.devCode != DevCode::TwoPartColourLamp;
    if (!numeric) {
        if (in.value == Value::Text) return u'P';
        if (in.button) return u'B';
        if (DevCode::isColourLamp(in.devCode)) return u'C';
        // This test comes after button and colour lamp, so those two get their control even
        // without a value.
        if (in.value == Value::None) return u' ';
        int form = in.hasLayout && !in.allObjects ? in.outForm : 0;
        // Without a representation the form is 0: an object with pictures becomes 'I', one without
        // them 'Q'.
        if ((form == 0 && in.picturesEmpty) || in.allObjects) form = 2;
        if (form == 1) return u'P';
        if (form == 2) return u'Q';
        return u'I';
    }
    switch (NumericKind(in)) {
    case 1: return u'G';
    case 2: return u'R';
    case 3: return u'D';
    case 4: return u'X';
    case 11: return u'Y';
    case 99: return u'J';
    default: return u'P';
    }
}

std::optional<NewKind> NewRepresentationKind(const NewKindInput& in) {
    if (in.objArt == u'B') return NewKind{u'B'};
    if (in.objArt == u'S') return NewKind{u'P'};
    if (in.objArt != u'F' && in.objArt != u'I' && in.objArt != u'N') return std::nullopt;
    NewKind kind{u'G', 1};
    if (in.devCode == DevCode::RgbwColour)
        kind = {u'G', 3};
    else if (DevCode::isDimmer(in.devCode))
        kind = {u'D', 3};
    else if (DevCode::isTwoPartBlind(in.devCode))
        kind = {u'J', 1};
    else if (in.hdwKind == 10000)
        // A room controller's device becomes "SPECIAL", which no type code below names.
        return NewKind{u'X', 3, in.hasDevice};
    if (!in.hasDevice) return kind;
    // A known type code beats the choice made from the device code: a dimmer bound to a "GAUGE"
    // device gets 'G' with output kind 1.
    if (in.deviceTypeCode == u"GAUGE") return NewKind{u'G', 1};
    if (in.deviceTypeCode == u"DIMTRACK") return NewKind{u'D', 3};
    if (in.deviceTypeCode == u"TRACK") return NewKind{u'D', 2};
    return kind;
}
