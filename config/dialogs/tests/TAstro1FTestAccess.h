// The astro dialog's outcome and controls as the tests see them.
#pragma once

#include "config/dialogs/Astro1F.h"

namespace quintor {

struct TAstro1FTestAccess {
    // After OK: the coordinates were changed.
    static bool userGeoKo(const TAstro1F& w) { return w.UserGeoKo; }
    static QLineEdit* geoLangEdt(const TAstro1F& w) { return w.geoLangEdt_; }
    static QLineEdit* geoBreitEdt(const TAstro1F& w) { return w.geoBreitEdt_; }
    static QSpinBox* sunriseK(const TAstro1F& w) { return w.sunriseK_; }
    static QSpinBox* sunsetK(const TAstro1F& w) { return w.sunsetK_; }
    static TClockInp* sunriseFrueh(const TAstro1F& w) { return w.sunriseFrueh_; }
    static TClockInp* sunriseSpaet(const TAstro1F& w) { return w.sunriseSpaet_; }
    static TClockInp* sunsetFrueh(const TAstro1F& w) { return w.sunsetFrueh_; }
    static TClockInp* sunsetSpaet(const TAstro1F& w) { return w.sunsetSpaet_; }
};

} // namespace quintor
