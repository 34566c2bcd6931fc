/*
 * Checks two table-driven choices of a control's letter. ControlLetter takes an object's value
 * type, device code and representation and gives the letter to show it with. NewRepresentationKind
 * gives the letter, output kind and device mark for a new representation, or nothing. Small
 * helpers fill the inputs, and each case carries a text that names it when an expectation fails.
 */
#include "controls/viewrules/ControlLetter.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct KindCase {
    const char* what;
    ControlKindInput in;
    char letter;
};

using Value = ControlKindInput::Value;

// A number shown with a representation of that output kind (none: no representation).
ControlKindInput Number(int devCode, std::optional<int> outKind) {
    ControlKindInput in;
    in.value = Value::Number;
    in.devCode = devCode;
    in.hasLayout = outKind.has_value();
    // Without a representation the output kind is still filled with 1, the gauge's number. The
    // cases without one expect 'D', 'J', 'R' or 'Y', so the 1 must not count while hasLayout is
    // false.
    in.outKindNumIdx = outKind.value_or(1);
    return in;
}

ControlKindInput OnOff(int devCode, int outForm, bool hasPicture, int outKind = 1) {
    ControlKindInput in;
    in.value = Value::State;
    in.devCode = devCode;
    in.hasLayout = true;
    in.outForm = outForm;
    // The flag is turned round here; with form 0 it decides between 'I' with a picture and 'Q'
    // without one.
    in.picturesEmpty = !hasPicture;
    in.outKindNumIdx = outKind;
    return in;
}

} // namespace

// One rule for the view editor and the client: the representation's output kind
// decides for a number, the device where it makes a dimmer, shutter or thermostat.
TEST(ControlLetter, ByObjectAndRepresentation) {
    ControlKindInput text;
    text.value = Value::Text;
    ControlKindInput button;
    button.value = Value::State;
    button.button = true;
    // Left at its defaults, which must give the blank letter.
    ControlKindInput noValue;
    // Form 3 alone would give 'I', as the last case shows; allObjects must win and give 'Q'.
    ControlKindInput allObjects = OnOff(0, 3, true);
    allObjects.allObjects = true;
    // Output kind 3 depends on the device: 'D' for 1200 and 10000, 'X' for 10005, 'Y' for 10020,
    // 'C' for 1410. Codes 1250, 1260 and 1301 keep their letter against kind 1 or 2, whereas 1200
    // and 10020 become 'G' with kind 1.
    const KindCase cases[] = {
        {"level dimmer with a dimmer representation", Number(1200, 3), 'D'},
        {"level dimmer with a gauge representation", Number(1200, 1), 'G'},
        {"level dimmer without representation", Number(1200, std::nullopt), 'D'},
        {"dimmer device whatever its kind", Number(1250, 1), 'D'},
        {"on/off dimmer device whatever its kind", OnOff(1250, 1, false, 1), 'D'},
        {"on/off device 1260 whatever its kind", OnOff(1260, 0, false, 2), 'D'},
        {"room thermostat device, kind 3", Number(10005, 3), 'X'},
        {"room controller 10060, kind 3", Number(10060, 3), 'X'},
        {"radiator thermostat device, kind 3", Number(10020, 3), 'Y'},
        {"radiator thermostat device, kind 1", Number(10020, 1), 'G'},
        {"radiator thermostat without representation", Number(10020, std::nullopt), 'Y'},
        {"device 10000, kind 3", Number(10000, 3), 'D'},
        {"shutter device with a gauge representation", Number(1301, 1), 'J'},
        {"shutter device without representation", Number(1302, std::nullopt), 'J'},
        {"signed level without representation", Number(1350, std::nullopt), 'R'},
        {"signed level, kind 1", Number(1350, 1), 'G'},
        {"kind 1 gauge", Number(0, 1), 'G'},
        {"kind 2 slider", Number(0, 2), 'R'},
        {"kind 0 text frame", Number(0, 0), 'P'},
        {"kind 7 text frame", Number(0, 7), 'P'},
        {"two-part colour lamp number", Number(1410, 3), 'C'},
        {"text object", text, 'P'},
        {"button object", button, 'B'},
        {"no value", noValue, ' '},
        {"all-objects view", allObjects, 'Q'},
        {"form 0 without picture", OnOff(0, 0, false), 'Q'},
        {"form 0 with picture", OnOff(0, 0, true), 'I'},
        {"form 1", OnOff(0, 1, true), 'P'},
        {"colour lamp 1400 in any form", OnOff(1400, 1, true), 'C'},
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
    // The order of precedence shows where inputs compete: hdwKind 10000 gives 'X' despite the type
    // GAUGE, GAUGE and TRACK override the device codes 1250 and 1302, and SPECIAL leaves the
    // choice to code 1301. Members left out of a NewKind keep their defaults, which are compared
    // too.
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
        // Ends the test on a mismatch, so got and want are both filled when the lines below
        // dereference them; a pair of empty ones is skipped.
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.what;
        if (!got) continue;
        EXPECT_EQ(got->letter, c.want->letter) << c.what;
        EXPECT_EQ(got->outKindNumIdx, c.want->outKindNumIdx) << c.what;
        EXPECT_EQ(got->markSpecial, c.want->markSpecial) << c.what;
    }
}
