/*
 * Holds the fixed table of control kinds and answers questions about it by searching the rows in
 * order. A letter leads to its row, and the defaults letter, the copied settings and the test for
 * a known letter are all derived from that one search. Pages of the frame defaults dialog are
 * looked up in both directions, from page to letter and from row to page. Nothing is changed at
 * run time, so the pointers and the span handed out stay valid while the program runs.
 */
#include "controls/viewrules/ControlKindFacts.h"

#include "common/DeviceCodes.h"

namespace {

// White reads the same in BGR and RGB order, so no bytes need swapping.
constexpr std::int32_t kWhite = 0xFFFFFF;
// Every kind whose element kind keeps a bar colour copies it: the state panel and
// the colour lamp, the gauge, the slider, the dimmer, both thermostats and the shutter.
constexpr unsigned kPanelDefaults = DefaultsPanel | DefaultsBarColor;
// The sets build on each other as bit masks: 1 + 16 = 17 for the panel, 23 with headline and
// value, and 31 for the slider set with DefaultsStretch.
constexpr unsigned kValueDefaults = kPanelDefaults | DefaultsHeadline | DefaultsValue;
constexpr unsigned kSliderDefaults = kValueDefaults | DefaultsStretch;

// Settings a row leaves out keep the initial values from the struct, for instance no page (-1), a
// border width of 2 and a hand pointer. The named settings must follow the order of the struct's
// members, or the table does not compile. 'C' and 'Y' have no page and borrow the defaults of 'Q'
// and 'X'.
const ControlKindFacts kFacts[] = {
    {.letter = u'P', .what = "text frame",
     .defaultsLetter = u'P', .defaults = DefaultsPanel | DefaultsHeadline, .frameKind = 0,
     .framePage = {.valueColor = false},
     .showsVisibilityOnly = true, .click = ControlClick::Panel},
    {.letter = u'Q', .what = "object state panel",
     .defaultsLetter = u'Q', .defaults = kPanelDefaults, .frameKind = 1, .framePage = {.headline = false},
     .newOutForm = 2,
     .defaultValueColor = kWhite,
     .click = ControlClick::Picture},
    {.letter = u'C', .what = "colour lamp panel",
     .defaultsLetter = u'Q', .defaults = kPanelDefaults, .framePage = {},
     .placingShowsHidden = false,
     .defaultValueColor = kWhite},
    {.letter = u'G', .what = "gauge",
     .defaultsLetter = u'G', .defaults = kValueDefaults, .frameKind = 2, .framePage = {.value = true},
     .valueForm = true, .placingTip = PlacingTip::WhenHeaded,
     .widensEmptyRange = true,
     .showsVisibilityOnly = true, .click = ControlClick::Value, .timeTableMenu = false},
    {.letter = u'R', .what = "slider",
     .defaultsLetter = u'R', .defaults = kSliderDefaults, .frameKind = 3, .framePage = {.value = true, .scale = true},
     .placingTip = PlacingTip::WhenHeaded,
     .defaultValueColor = kWhite},
    {.letter = u'D', .what = "dimmer",
     .defaultsLetter = u'D', .defaults = kSliderDefaults, .frameKind = 4, .framePage = {.value = true, .scale = true},
     .placingTip = PlacingTip::WhenHeaded,
     .defaultValueColor = kWhite,
     .click = ControlClick::ColourWindow},
    {.letter = u'X', .what = "room thermostat",
     .defaultsLetter = u'X', .defaults = kSliderDefaults, .frameKind = 7, .radiatorFrameKind = 8,
     .framePage = {.value = true,
                   .scale = true,
                   .valueText = "Ist-Temperatur anzeigen",
                   .scaleText = "Luftfeuchtigkeit anzeigen",
                   .radiatorScaleText = "Ventilstellung anzeigen"},
     .leastDefaultWidth = 150, .leastDefaultHeight = 40,
     .placingTip = PlacingTip::WhenHeaded,
     .defaultValueColor = kWhite,
     .click = ControlClick::Heating},
    {.letter = u'Y', .what = "radiator thermostat",
     .defaultsLetter = u'X', .defaults = kSliderDefaults, .framePage = {}, .placingTip = PlacingTip::WhenHeaded,
     .defaultValueColor = kWhite,
     .click = ControlClick::Heating},
    {.letter = u'J', .what = "shutter panel",
     .defaultsLetter = u'J', .defaults = kValueDefaults, .frameKind = 5, .framePage = {.value = true},
     .placingTip = PlacingTip::WhenHeaded,
     .defaultValueColor = kWhite, .defaultBorderWidth = 1,
     .handCursor = false, .timeTableMenu = false},
    {.letter = u'B', .what = "button",
     .defaultsLetter = u'B', .frameKind = 6, .framePage = {.panel = false}, .keepsPictureText = true,
     .placingTip = PlacingTip::Never, .editsOnDoubleClick = false,
     .clientTip = false, .click = ControlClick::Button, .timeTableMenu = false},
    {.letter = u'I', .what = "picture",
     .framePage = {}, .keepsPictureText = true, .placingShowsHidden = false,
     .showsVisibilityOnly = true, .click = ControlClick::Picture},
};

} // namespace

std::span<const ControlKindFacts> ControlKindFactsTable() {
    return kFacts;
}

// The match is exact, so a lower case letter finds no row, and neither does the blank that
// ControlLetter returns for no control. Callers must test for null.
const ControlKindFacts* ControlKindFactsOf(QChar letter) {
    for (const ControlKindFacts& r : kFacts)
        if (r.letter == letter) return &r;
    return nullptr;
}

// Pages 7 and 8 both lead to 'X', the second through its radiator page. A number that no row uses,
// such as 9, gives a null QChar.
QChar FrameKindLetter(int frameKind) {
    for (const ControlKindFacts& r : kFacts)
        if (r.frameKind >= 0 && (frameKind == r.frameKind || frameKind == r.radiatorFrameKind)) return r.letter;
    return {};
}

int FrameKindOf(const ControlKindFacts& row, int devCode) {
    // Only the row 'X' has a radiator page: a radiator's device code gives 8 there and other codes
    // give 7. In the other rows the device code makes no difference.
    return row.radiatorFrameKind >= 0 && DevCode::isRadiator(devCode) ? row.radiatorFrameKind : row.frameKind;
}

QChar DefaultsLetter(QChar letter) {
    const ControlKindFacts* row = ControlKindFactsOf(letter);
    // An unknown letter comes back unchanged, while the picture's row yields a blank, so the two
    // cases can be told apart.
    return row ? row->defaultsLetter : letter;
}

unsigned CopiedDefaults(QChar letter) {
    const ControlKindFacts* row = ControlKindFactsOf(letter);
    // A result of 0 does not prove that the letter is unknown, since the button and the picture
    // have rows without any of these settings.
    return row ? row->defaults : 0;
}

bool IsViewControlLetter(QChar letter) {
    return ControlKindFactsOf(letter) != nullptr;
}
