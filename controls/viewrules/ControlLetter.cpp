#include "controls/viewrules/ControlLetter.h"

#include "common/DeviceCodes.h"

namespace {

// Numeric objects: the kind number of the representation, overridden by type and device.
QChar NumericLetter(const ControlKindInput& in) {
    int k;
    if (in.objTyp == u"Jalousie" || in.objTyp == u"JaloLam")
        k = 99;
    else if (in.objTyp == u"Dimmer" || DevCode::isDimmer(in.devCode))
        k = 3;
    else
        k = in.outKindNumIdx;
    if (k == 3) {
        if (DevCode::isRoomThermostat(in.devCode))
            k = 4;
        else if (in.devCode == DevCode::Fht)
            k = 11;
    }
    switch (k) {
    case 1: return u'G';
    case 2: return u'R';
    case 3: return u'D';
    case 4: return u'X';
    case 11: return u'Y';
    case 99: return u'J';
    default: return u'P';
    }
}

} // namespace

QChar ControlLetter(const ControlKindInput& in) {
    if (in.objArt == u'N' || (in.objArt == u'U' && DevCode::isDimmer(in.devCode))) return NumericLetter(in);
    if (in.objArt == u'S') return u'P';
    if (in.objArt == u'B') return u'B';
    int f = in.outForm;
    if (f == 0 && in.typInfoBEmpty) f = 2;
    if (f == 1) return u'P';
    if (f == 2) return DevCode::isColourLamp(in.devCode) ? u'C' : u'Q';
    return u'I';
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
    if (in.deviceTypeCode == u"GAUGE") return NewKind{u'G', 1};
    if (in.deviceTypeCode == u"DIMTRACK") return NewKind{u'D', 3};
    if (in.deviceTypeCode == u"TRACK") return NewKind{u'D', 2};
    return kind;
}
