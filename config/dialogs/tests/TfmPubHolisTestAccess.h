// The holidays dialog's chosen texts and controls as the tests see them.
#pragma once

#include "config/dialogs/PubHolisF.h"

namespace quintor {

struct TfmPubHolisTestAccess {
    // After OK: the texts as chosen.
    static const QString& feiertage(const TfmPubHolis& w) { return w.Feiertage; }
    static const QString& freieTage(const TfmPubHolis& w) { return w.FreieTage; }
    static QCheckBox* holidayBox(const TfmPubHolis& w, int i) { return w.boxes_.at(i); }
    static QListWidget* lbPubHolis(const TfmPubHolis& w) { return w.lbPubHolis_; }
    static QWidget* pnDate(const TfmPubHolis& w) { return w.pnDate_; }
    static QDateEdit* datePickerVon(const TfmPubHolis& w) { return w.von_; }
    static QDateEdit* datePickerBis(const TfmPubHolis& w) { return w.bis_; }
};

} // namespace quintor
