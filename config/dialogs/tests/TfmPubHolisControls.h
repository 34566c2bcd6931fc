// The holidays dialog's controls as the tests reach them, by object name.
#pragma once

#include "config/dialogs/PubHolisF.h"
#include "testsupport/qt/WindowChild.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QListWidget>

#include <string>

namespace quintor {

// Finds the holidays dialog's widgets for the tests through their Qt object names, without access
// to its private members.
struct TfmPubHolisControls {
    // The index becomes part of the name, so 5 looks up "holiday5"; the tests use 0 to 18.
    static QCheckBox* holidayBox(const TfmPubHolis& w, int i) {
        return child<QCheckBox>(w, ("holiday" + std::to_string(i)).c_str());
    }
    static QListWidget* lbPubHolis(const TfmPubHolis& w) { return child<QListWidget>(w, "lbPubHolis"); }
    static QWidget* pnDate(const TfmPubHolis& w) { return child<QWidget>(w, "pnDate"); }
    // The two date fields carry shorter object names than their accessors.
    static QDateEdit* datePickerVon(const TfmPubHolis& w) { return child<QDateEdit>(w, "von"); }
    static QDateEdit* datePickerBis(const TfmPubHolis& w) { return child<QDateEdit>(w, "bis"); }
};

} // namespace quintor
