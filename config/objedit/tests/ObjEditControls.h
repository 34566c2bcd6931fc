// The object dialogs' controls as the tests reach them, by object name.
#pragma once

#include "config/objedit/DeviceF.h"
#include "config/objedit/SelectModuleF.h"
#include "testsupport/qt/WindowChild.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

namespace quintor {

// Each call looks the control up again by its object name, so nothing is cached. The dialog is
// held by reference and has to outlive this struct.
struct TfmDeviceControls {
    explicit TfmDeviceControls(TfmDevice& dialog) : d(dialog) {}
    TfmDevice& d;
    QLineEdit* channelEdit() const { return child<QLineEdit>(d, "edChannel"); }
    QLineEdit* valueKeyEdit() const { return child<QLineEdit>(d, "edValueKey"); }
    QComboBox* busBox() const { return child<QComboBox>(d, "cbBusType"); }
    QString moduleName() const { return child<QLabel>(d, "lbModuleName")->text(); }
};

// The same lookup by name for the module list, again on a dialog the caller keeps alive.
struct TfmSelectModuleControls {
    explicit TfmSelectModuleControls(TfmSelectModule& dialog) : d(dialog) {}
    TfmSelectModule& d;
    QListWidget* modules() const { return child<QListWidget>(d, "lbModules"); }
};

} // namespace quintor
