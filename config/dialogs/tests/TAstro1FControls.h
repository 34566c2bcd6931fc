// The astro dialog's controls as the tests reach them, by object name.
#pragma once

#include "config/dialogs/Astro1F.h"
#include "controls/ClockInp.h"
#include "testsupport/qt/WindowChild.h"

#include <QLineEdit>
#include <QSpinBox>

namespace quintor {

// Finds the astro dialog's input widgets for the tests by looking up their Qt object names on each
// call. The dialog needs no friend declaration for this, but the strings must match the names it
// gives its widgets: a renamed widget still compiles here and shows up only when a test runs.
struct TAstro1FControls {
    static QLineEdit* geoLangEdt(const TAstro1F& w) { return child<QLineEdit>(w, "geoLangEdt"); }
    static QLineEdit* geoBreitEdt(const TAstro1F& w) { return child<QLineEdit>(w, "geoBreitEdt"); }
    static QSpinBox* sunriseK(const TAstro1F& w) { return child<QSpinBox>(w, "sunriseK"); }
    static QSpinBox* sunsetK(const TAstro1F& w) { return child<QSpinBox>(w, "sunsetK"); }
    static TClockInp* sunriseFrueh(const TAstro1F& w) { return child<TClockInp>(w, "sunriseFrueh"); }
    static TClockInp* sunriseSpaet(const TAstro1F& w) { return child<TClockInp>(w, "sunriseSpaet"); }
    static TClockInp* sunsetFrueh(const TAstro1F& w) { return child<TClockInp>(w, "sunsetFrueh"); }
    static TClockInp* sunsetSpaet(const TAstro1F& w) { return child<TClockInp>(w, "sunsetSpaet"); }
};

} // namespace quintor
