// What the object dialogs' tests read of the dialogs' own state.
#pragma once

#include "config/objedit/DeviceF.h"
#include "config/objedit/RelObjF.h"
#include "config/objedit/SelectModuleF.h"

#include <QLabel>

namespace quintor {

// Hands out a reference, not a copy, so read it while the form still exists.
struct RelObjFTestAccess {
    static const QStringList& PosList(const TRelObjF& f) { return f.PosList; }
};

// Goes through the dialog's own members, so a renamed member breaks the build, where a lookup by
// name would only fail at run time.
struct TfmDeviceTestAccess {
    explicit TfmDeviceTestAccess(TfmDevice& dialog) : d(dialog) {}
    TfmDevice& d;
    QLineEdit* channelEdit() const { return d.edChannel; }
    QLineEdit* valueKeyEdit() const { return d.edValueKey; }
    QComboBox* busBox() const { return d.cbBusType; }
    QString moduleName() const { return d.lbModuleName->text(); }
};

// Holds the dialog by reference, so it must not outlive it.
struct TfmSelectModuleTestAccess {
    explicit TfmSelectModuleTestAccess(TfmSelectModule& dialog) : d(dialog) {}
    TfmSelectModule& d;
    QListWidget* modules() const { return d.lbModules; }
};

} // namespace quintor
