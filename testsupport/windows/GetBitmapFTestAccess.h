// The representation chooser's controls as the tests see them:
// GetBitmapFTestAccess(chooser).TypPictLB.
#pragma once

#include "config/viewedit/GetBitmapF.h"

namespace quintor {

struct GetBitmapFTestAccess {
    explicit GetBitmapFTestAccess(TGetBitmapF& window) : w(window) {}
    TGetBitmapF& w;
    QListWidget* TypPictLB = w.TypPictLB;
    QListWidget* ZustLB = w.ZustLB;
    ImageWidget* Image = w.Image;
    QPushButton* NewTypViewBtn = w.NewTypViewBtn;
    QPushButton* DelTypViewBtn = w.DelTypViewBtn;
    QPushButton* MoreBmpsBtn = w.MoreBmpsBtn;
    // The text of entry row ("kind;name;representation").
    QString entryText(int row) const { return w.entryText(row); }
    // Selects the entry shown as shown; false when there is none.
    bool selectEntry(const QString& shown) { return w.selectEntry(shown); }
};

} // namespace quintor
