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
