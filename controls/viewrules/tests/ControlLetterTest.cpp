#include "controls/viewrules/ControlLetter.h"

#include <gtest/gtest.h>

namespace {

struct KindCase {
    const char* what;
    ControlKindInput in;
    char letter;
};

ControlKindInput Numeric(const char16_t* typ, int devCode, int outKind = 0) {
    ControlKindInput in;
    in.objArt = u'N';
    in.objTyp = QString::fromUtf16(typ);
    in.devCode = devCode;
    in.outKindNumIdx = outKind;
    return in;
}

ControlKindInput OnOff(int devCode, int outForm, bool hasPicture, int outKind = 0) {
    ControlKindInput in;
    in.objArt = u'U';
    in.devCode = devCode;
    in.outForm = outForm;
    in.typInfoBEmpty = !hasPicture;
    in.outKindNumIdx = outKind;
    return in;
}

} // namespace

TEST(ControlLetter, ByObjectAndRepresentation) {
    ControlKindInput text;
    text.objArt = u'S';
    ControlKindInput button;
    button.objArt = u'B';
    const KindCase cases[] = {
        {"dimmer type on a room thermostat device", Numeric(u"Dimmer", 10005), 'X'},
        {"dimmer type on a radiator thermostat device", Numeric(u"Dimmer", 10020), 'Y'},
        {"dimmer type on device 10000", Numeric(u"Dimmer", 10000), 'D'},
        {"dimmer type on device 10021", Numeric(u"Dimmer", 10021), 'D'},
        {"on/off dimmer device whatever its kind", OnOff(1250, 1, false, 1), 'D'},
        {"on/off device 1260 whatever its kind", OnOff(1260, 0, false, 2), 'D'},
        {"shutter type", Numeric(u"Jalousie", 10005, 1), 'J'},
        {"lamella shutter type", Numeric(u"JaloLam", 0), 'J'},
        {"kind 1 gauge", Numeric(u"Temp", 0, 1), 'G'},
        {"kind 2 slider", Numeric(u"Temp", 0, 2), 'R'},
        {"kind 3 room thermostat device", Numeric(u"Temp", 10019, 3), 'X'},
        {"kind 0 text frame", Numeric(u"Temp", 0, 0), 'P'},
        {"kind 7 text frame", Numeric(u"Temp", 0, 7), 'P'},
        {"text object", text, 'P'},
        {"button object", button, 'B'},
        {"form 0 without picture", OnOff(0, 0, false), 'Q'},
        {"form 0 with picture", OnOff(0, 0, true), 'I'},
        {"form 1", OnOff(0, 1, true), 'P'},
        {"form 2 colour lamp 1400", OnOff(1400, 2, true), 'C'},
        {"form 2 colour lamp 1410", OnOff(1410, 2, true), 'C'},
        {"form 2 other device", OnOff(1401, 2, true), 'Q'},
        {"form 3", OnOff(0, 3, false), 'I'},
    };
    for (const KindCase& c : cases) EXPECT_EQ(ControlLetter(c.in), QChar(c.letter)) << c.what;
}

TEST(ControlLetter, NewRepresentationByObjectAndDevice) {
    struct Case {
        const char* what;
        QChar objArt;
        int devCode, hdwKind;
        bool hasDevice;
        const char16_t* typeCode;
        std::optional<NewKind> want;
    };
    const Case cases[] = {
        {"button", u'B', 0, 0, false, u"", NewKind{u'B'}},
        {"text", u'S', 0, 0, false, u"", NewKind{u'P'}},
        {"on/off object keeps its kind", u'U', 1250, 0, false, u"", std::nullopt},
        {"plain number", u'N', 0, 0, false, u"", NewKind{u'G', 1}},
        {"RGBW colour", u'N', 1210, 0, false, u"", NewKind{u'G', 3}},
        {"dimmer", u'I', 1250, 0, false, u"", NewKind{u'D', 3}},
        {"blind with slats", u'F', 1301, 0, false, u"", NewKind{u'J', 1}},
        {"room controller marks its device", u'N', 0, 10000, true, u"GAUGE", NewKind{u'X', 3, true}},
        {"room controller without a device", u'N', 0, 10000, false, u"", NewKind{u'X', 3, false}},
        {"device type GAUGE over a dimmer", u'N', 1250, 0, true, u"GAUGE", NewKind{u'G', 1}},
        {"device type DIMTRACK", u'N', 0, 0, true, u"DIMTRACK", NewKind{u'D', 3}},
        {"device type TRACK over a blind", u'N', 1302, 0, true, u"TRACK", NewKind{u'D', 2}},
        {"other device type", u'N', 1301, 0, true, u"SPECIAL", NewKind{u'J', 1}},
    };
    for (const Case& c : cases) {
        NewKindInput in;
        in.objArt = c.objArt;
        in.devCode = c.devCode;
        in.hdwKind = c.hdwKind;
        in.hasDevice = c.hasDevice;
        in.deviceTypeCode = QString::fromUtf16(c.typeCode);
        const std::optional<NewKind> got = NewRepresentationKind(in);
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.what;
        if (!got) continue;
        EXPECT_EQ(got->letter, c.want->letter) << c.what;
        EXPECT_EQ(got->outKindNumIdx, c.want->outKindNumIdx) << c.what;
        EXPECT_EQ(got->markSpecial, c.want->markSpecial) << c.what;
    }
}
